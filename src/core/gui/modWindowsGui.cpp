/*
 * Widget helpers: saving and restoring window placements through cWindows, keyed by objectName;
 * selecting text; sizing columns; reading the clipboard; picking a folder; and converting between
 * QColor and the stored colour number, where the low byte is red, then green, then blue.
 * GuiPrompts shows prompts with a QMessageBox or frmGetPassword. It maps the requested buttons
 * onto Qt's standard buttons and maps the clicked button back to an answer.
 */
#include "core/gui/modWindowsGui.h"

#include "core/clsSettings.h"
#include "core/clsWindows.h"
#include "core/modClasses.h"
#include "core/gui/frmGetPassword.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The codes are 0 normal, 1 minimized and 2 maximized, the same ones LoadPos turns back into
// window states.
int stateOf(const QWidget* w) {
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}
} // namespace

void SavePos(QWidget* window, double sngOverwriteLeft, double sngOverwriteTop, double sngOverwriteWidth,
             double sngOverwriteHeight) {
    if (!window || !cWindows)
        return;
    // The place is the frame's (what move() takes back), the size the inner one (what resize() takes).
    const QRect g = window->geometry();
    const QPoint frame = window->pos();
    cWindows->SavePos(window->objectName(), {frame.x(), frame.y(), g.width(), g.height(), stateOf(window)}, sngOverwriteLeft,
                      sngOverwriteTop, sngOverwriteWidth, sngOverwriteHeight);
}

void LoadPos(QWidget* window, long lngMinWidth, long lngMinHeight, bool blnIgnoreSize) {
    if (!window || !cWindows)
        return;
    const QRect g = window->geometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a 1024 by 768 area is assumed.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowPlacement p = cWindows->LoadPos(window->objectName(), {g.x(), g.y(), g.width(), g.height(), 0},
                                                avail.width(), avail.height(), lngMinWidth, lngMinHeight, blnIgnoreSize);
    // The minimum size comes from cWindows->MinSize() and is applied only when a minimum was asked
    // for.
    if (lngMinWidth > 0 || lngMinHeight > 0)
        window->setMinimumSize(cWindows->MinSize().MinX, cWindows->MinSize().MinY);
    window->resize(p.width, p.height);
    window->move(p.left, p.top);
    // A stored state of 0 leaves the window state unchanged.
    if (p.windowState == 2)
        window->setWindowState(Qt::WindowMaximized);
    else if (p.windowState == 1)
        window->setWindowState(Qt::WindowMinimized);
}

void SelectAllText(QLineEdit* box) {
    // Deferred: a mouse click that gave the focus would otherwise clear the selection again.
    if (box)
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

void AutosizeColumns(QTreeWidget* list) {
    if (!list)
        return;
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
}

QString GetClipboardText() {
    QClipboard* cb = QGuiApplication::clipboard();
    // A null text counts as no answer, and the read is tried up to three times; an empty but
    // non-null text is returned at once.
    for (int attempt = 0; attempt < 3 && cb; ++attempt) {
        const QString text = cb->text();
        if (!text.isNull())
            return text;
    }
    return QString();
}

QString BrowseForFolder(QWidget* owner, const QString& strPrompt, const QString& strStartFolder) {
    return QFileDialog::getExistingDirectory(owner, strPrompt, strStartFolder, QFileDialog::ShowDirsOnly);
}

QColor ColorFromLong(qint64 lngColor) {
    // The vbButtonFace value stands for the palette's button colour. Otherwise 0xFF8040 gives red
    // 64, green 128 and blue 255.
    if (lngColor == clsSettings::vbButtonFace)
        return QApplication::palette().color(QPalette::Button);
    return QColor(int(lngColor & 0xFF), int((lngColor >> 8) & 0xFF), int((lngColor >> 16) & 0xFF));
}

qint64 LongFromColor(const QColor& color) { return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16); }

PromptAnswer GuiPrompts::message(const PromptRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    // Texts carry names, addresses and answers of servers: shown as they are, never as markup
    // that could draw, load files or make links.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.strText);
    // An empty caption falls back to a fixed title.
    box.setWindowTitle(request.strCaption.isEmpty() ? QStringLiteral("Linkhort") : request.strCaption);
    switch (request.icon) {
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case PromptIcon::None:
        break;
    }
    struct Map {
        PromptAnswer answer;
        QMessageBox::StandardButton button;
        const char* text;
    };
    // The order of this table sets the button order and how the caller's own texts are used. With
    // YesNoCancel and two own texts, Yes and No get them and Cancel shows "Abbrechen".
    static const Map maps[] = {{PromptAnswer::Ok, QMessageBox::Ok, "OK"},
                               {PromptAnswer::Yes, QMessageBox::Yes, "&Ja"},
                               {PromptAnswer::No, QMessageBox::No, "&Nein"},
                               {PromptAnswer::Cancel, QMessageBox::Cancel, "Abbrechen"}};
    QList<PromptAnswer> offered;
    switch (request.buttons) {
    case PromptButtons::Ok:
        offered = {PromptAnswer::Ok};
        break;
    case PromptButtons::OkCancel:
        offered = {PromptAnswer::Ok, PromptAnswer::Cancel};
        break;
    case PromptButtons::YesNo:
        offered = {PromptAnswer::Yes, PromptAnswer::No};
        break;
    case PromptButtons::YesNoCancel:
        offered = {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel};
        break;
    }
    qsizetype ownText = 0;
    for (const Map& m : maps) {
        if (!offered.contains(m.answer))
            continue;
        box.addButton(m.button);
        if (ownText < request.strButtonTexts.size()) {
            // A Yes or No symbol would say something else than the words of their own.
            box.button(m.button)->setText(request.strButtonTexts.at(ownText++));
            box.button(m.button)->setIcon(QIcon());
        } else {
            box.button(m.button)->setText(QString::fromUtf8(m.text));
        }
        // A default answer that is not among the offered buttons sets no default button.
        if (m.answer == request.defaultAnswer)
            box.setDefaultButton(m.button);
    }
    // The override cursor would show the hourglass over the box.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // The arrow cursor is pushed on top of the current override cursor and popped after the box
    // closes, so the busy cursor comes back.
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    for (const Map& m : maps)
        if (m.button == result)
            return m.answer;
    // A result that matches no table entry gives Cancel if it was offered, else No, else Ok.
    return offered.contains(PromptAnswer::Cancel) ? PromptAnswer::Cancel
           : offered.contains(PromptAnswer::No)   ? PromptAnswer::No
                                                  : PromptAnswer::Ok;
}

std::optional<QString> GuiPrompts::askPassword(const QString& strMessage) {
    frmGetPassword dlg(QApplication::activeWindow());
    if (!strMessage.isEmpty())
        dlg.lblMessage->setText(strMessage);
    dlg.exec();
    if (dlg.blnCancel || dlg.result() != QDialog::Accepted)
        return std::nullopt;
    return dlg.strKennwort;
}

// Override cursors stack, so each setBusy(true) needs its own setBusy(false).
void GuiPrompts::setBusy(bool blnBusy) {
    if (blnBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void GuiPrompts::processEvents() { QCoreApplication::processEvents(); }
