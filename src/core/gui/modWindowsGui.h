#pragma once
// Widget-side helpers: window placement applied to real windows, text boxes, list columns,
// the clipboard, the folder browser, colours kept as settings values, and the prompt service
// that answers with real message boxes.

#include "core/clsPrompts.h"

#include <QColor>
#include <QString>

class QWidget;
class QLineEdit;
class QTreeWidget;

void SavePos(QWidget* window, double sngOverwriteLeft = -1, double sngOverwriteTop = -1, double sngOverwriteWidth = -1,
             double sngOverwriteHeight = -1);
void LoadPos(QWidget* window, long lngMinWidth = 0, long lngMinHeight = 0, bool blnIgnoreSize = false);

void SelectAllText(QLineEdit* box);
void AutosizeColumns(QTreeWidget* list);
QString GetClipboardText();
QString BrowseForFolder(QWidget* owner, const QString& strPrompt, const QString& strStartFolder);

// Colours are kept as 0x00BBGGRR numbers; the button-face reference maps to the palette.
QColor ColorFromLong(qint64 lngColor);
qint64 LongFromColor(const QColor& color);

class GuiPrompts : public PromptService {
public:
    PromptAnswer message(const PromptRequest& request) override;
    std::optional<QString> askPassword(const QString& strMessage) override;
    void setBusy(bool blnBusy) override;
    void processEvents() override;
};
