/*
 * Ties the global shortcuts and the clipboard watcher to the settings, switching them off around
 * the options dialog and at unload. As the shortcuts' host it answers with the main tree, the
 * window and the callbacks in Parts. Each reported clipboard change becomes new bookmarks in the
 * folder the open store names for clipboard additions.
 */
#include "desktop/gui/clsMainWindowDesktop.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/frmOptionen.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "desktop/gui/clsWatchClipboard.h"
#include "desktop/gui/modGlobalShortcutBackend.h"
#include "desktop/modClipboardAddresses.h"
#include "store/clsDatabaseBase.h"
#include "store/clsStore.h"
#include "tree/ctlBaumstruktur.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>

clsMainWindowDesktop::clsMainWindowDesktop(const Parts& parts) : m_parts(parts) {
    m_clipboard = new clsWatchClipboard(this);
    connect(m_clipboard, &clsWatchClipboard::ClipboardChanged, this,
            [this] { cErrors->Guard([this] { cClipboard_ClipboardChanged(); }); });
    if (cShortcuts) {
        // A backend set before this point stays; one is created only when none exists.
        if (!cShortcuts->Backend())
            cShortcuts->setBackend(CreateGlobalShortcutBackend());
        cShortcuts->setHost(this);
        frmOptionen::setGlobalShortcutsAvailable(cShortcuts->blnAvailable());
    }
}

clsMainWindowDesktop::~clsMainWindowDesktop() {
    // Unload switches the shortcuts and the watcher off before the host is taken away.
    Unload();
    if (cShortcuts)
        cShortcuts->setHost(nullptr);
}

void clsMainWindowDesktop::Load() {
    ApplyClipboardSetting();
    if (cShortcuts && cSettings->blnUseGlobalShortctuts())
        cShortcuts->InstallShortCuts(true);
}

void clsMainWindowDesktop::BeforeOptions() {
    if (cShortcuts)
        cShortcuts->InstallShortCuts(false);
}

void clsMainWindowDesktop::AfterOptions() {
    if (cShortcuts && cSettings->blnUseGlobalShortctuts())
        cShortcuts->InstallShortCuts(true);
    ApplyClipboardSetting();
}

void clsMainWindowDesktop::Unload() {
    if (cShortcuts)
        cShortcuts->InstallShortCuts(false);
    if (m_clipboard && m_clipboard->blnAttached())
        m_clipboard->Detach();
}

void clsMainWindowDesktop::ApplyClipboardSetting() {
    const bool on = cSettings->blnWatchClipboard();
    // The watcher is attached or detached only when the setting differs from its state, so calling
    // this again changes nothing.
    if (on && !m_clipboard->blnAttached())
        m_clipboard->Attach(m_parts.window);
    else if (!on && m_clipboard->blnAttached())
        m_clipboard->Detach();
}

void clsMainWindowDesktop::setWatchClipboardDisabled(bool blnDisabled) {
    m_clipboard->setDisabled(blnDisabled);
}

void clsMainWindowDesktop::cClipboard_ClipboardChanged() {
    // Without an open store nothing is added. ClipboardAdditions compares the clipboard text with
    // the URL and title fields, and each addition it returns becomes one bookmark under the folder
    // from lngSaveToClipboard.
    if (!StoreOpen())
        return;
    const QList<ClipboardAddition> additions =
        ClipboardAdditions(GetClipboardText(), m_parts.txtEditURL->text(), m_parts.txtEditTitel->text());
    const long target = m_parts.tree->Store()->cDatabaseBase().lngSaveToClipboard();
    for (const ClipboardAddition& a : additions)
        m_parts.tree->NewBookmark(a.strURL, target, a.strTitle);
}

bool clsMainWindowDesktop::ModalDialogOpen() {
    // Whether the program is in front or not, and whichever of its windows (the main window, the
    // docked one, "Geänderte Dokumente", a search) had the focus last: only a dialog that waits
    // for an answer holds the shortcuts back.
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

bool clsMainWindowDesktop::StoreOpen() {
    return m_parts.tree->Store() && m_parts.tree->Store()->db();
}

long clsMainWindowDesktop::SaveToShortcuts() {
    return m_parts.tree->Store()->cDatabaseBase().lngSaveToShortcuts();
}

void clsMainWindowDesktop::NewBookmark(const QString& strURL, long lngParent, const QString& strTitle) {
    m_parts.tree->NewBookmark(strURL, lngParent, strTitle);
}

QString clsMainWindowDesktop::ClipboardText() {
    return GetClipboardText();
}

void clsMainWindowDesktop::Activate() {
    // The restore callback is optional; without it the window is only raised and activated.
    if (m_parts.fnRestoreWindow)
        m_parts.fnRestoreWindow();
    // Above every other window once, without staying there.
    QMainWindow* w = m_parts.window;
    w->raise();
    w->activateWindow();
}

void clsMainWindowDesktop::ShowSearch() {
    if (m_parts.fnShowSearch)
        m_parts.fnShowSearch();
}
