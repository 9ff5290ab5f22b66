#pragma once
// The main window's share of the desktop integration: it switches the global shortcuts and the
// clipboard watcher on and off with the settings, answers the shortcuts' actions with the main
// tree, and turns copied addresses into bookmarks.

#include "desktop/clsShortcuts.h"

#include <QObject>
#include <functional>

class QLineEdit;
class QMainWindow;
class clsWatchClipboard;
class ctlBaumstruktur;

class clsMainWindowDesktop : public QObject, public ShortcutHost {
    Q_OBJECT
public:
    struct Parts {
        QMainWindow* window = nullptr;
        ctlBaumstruktur* tree = nullptr;
        QLineEdit* txtEditURL = nullptr;
        QLineEdit* txtEditTitel = nullptr;
        std::function<void()> fnRestoreWindow;
        std::function<void()> fnShowSearch;
    };
    explicit clsMainWindowDesktop(const Parts& parts);
    ~clsMainWindowDesktop() override;

    // At load: the watcher and the shortcuts as the settings say.
    void Load();
    // Around the options dialog: the shortcuts are off while it may change them.
    void BeforeOptions();
    void AfterOptions();
    // At unload: both off.
    void Unload();

    clsWatchClipboard* cClipboard() const { return m_clipboard; }
    void setWatchClipboardDisabled(bool blnDisabled);
    // What a copied text adds (the main window's clipboard handler).
    void cClipboard_ClipboardChanged();

    // ShortcutHost
    bool ModalDialogOpen() override;
    bool StoreOpen() override;
    long SaveToShortcuts() override;
    void NewBookmark(const QString& strURL, long lngParent, const QString& strTitle) override;
    QString ClipboardText() override;
    void Activate() override;
    void ShowSearch() override;

private:
    void ApplyClipboardSetting();

    Parts m_parts;
    clsWatchClipboard* m_clipboard = nullptr;
};
