/*
 * Turns the configured global shortcuts into grabs on a platform backend and runs an action when
 * the backend reports a key. setBackend routes the backend's KeyPressed callback into this object,
 * and InstallShortCuts grabs the active combinations or releases them all. It warns once about
 * each combination that another program already holds. KeyPressed finds the first matching record
 * and runs its action through cErrors->Guard, unless a modal dialog is open or the last run was
 * under 1000 ms ago. An action either bookmarks a browser's address or the clipboard's first line,
 * or brings the main window forward.
 */
#include "desktop/clsShortcuts.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/clsSettingsShortcuts.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modVirtualKeys.h"
#include "desktop/clsGetURLFromBrowser.h"

#include <QDateTime>

clsShortcuts::clsShortcuts() : m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

clsShortcuts::~clsShortcuts() {
    if (m_backend && m_blnInstalled)
        m_backend->Release();
}

// Grabs are only released while installed; a new backend starts uninstalled, so
// InstallShortCuts(true) has to run again to grab on it.
void clsShortcuts::setBackend(std::unique_ptr<GlobalShortcutBackend> backend) {
    if (m_backend && m_blnInstalled)
        m_backend->Release();
    m_blnInstalled = false;
    m_backend = std::move(backend);
    if (m_backend)
        m_backend->KeyPressed = [this](int code, bool shift, bool control, bool alt, bool super) {
            KeyPressed(code, shift, control, alt, super);
        };
}

clsGetURLFromBrowser& clsShortcuts::AddressReader() {
    // The address reader is created on the first browser action and then kept.
    if (!m_reader)
        m_reader = std::make_unique<clsGetURLFromBrowser>();
    return *m_reader;
}

QList<ShortcutCombination> clsShortcuts::ActiveCombinations(const clsSettingsShortcuts& shortcuts) {
    QList<ShortcutCombination> out;
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const clsSettingsShortcut* s = shortcuts.Item(i);
        if (!s->blnActive || !IsGlobalCombination(s->intKeyCode, s->blnControl, s->blnAlt, s->blnSuper))
            continue;
        // strKey is carried along, but operator== ignores it, so contains compares only the key
        // code and the modifiers.
        const ShortcutCombination c{s->strKey, s->intKeyCode, s->blnShift, s->blnControl, s->blnAlt, s->blnSuper};
        // Two records with one combination: the first acts, so one grab serves both.
        if (!out.contains(c))
            out << c;
    }
    return out;
}

QString clsShortcuts::BusyText(const ShortcutCombination& c) {
    return QStringLiteral("Die Tastenkombination \"%1\" wird schon von einem anderen Programm verwendet und steht "
                          "Linkhort deshalb nicht zur Verfügung. Die übrigen globalen Shortcuts funktionieren.")
        .arg(ShortcutText(c.intKeyCode, c.blnShift, c.blnControl, c.blnAlt, c.blnSuper));
}

void clsShortcuts::InstallShortCuts(bool blnActive) {
    if (blnActive == m_blnInstalled)
        return;
    m_blnInstalled = blnActive;
    if (!m_backend)
        return;
    if (!blnActive) {
        m_backend->Release();
        return;
    }
    if (!cSettings || !m_backend->Available())
        return;
    // Grab replaces every earlier grab, so a reinstall after the settings change takes exactly the
    // current set.
    const QList<ShortcutCombination> busy = m_backend->Grab(ActiveCombinations(cSettings->cShortctus()));
    for (const ShortcutCombination& c : busy) {
        const QString text = BusyText(c);
        // Reports are keyed by their full text and never cleared, so switching off and on again
        // does not repeat a warning.
        if (m_reported.contains(text))
            continue;
        m_reported.insert(text);
        if (cErrors)
            cErrors->Warning(text, QStringLiteral("Globale Shortcuts"));
    }
}

int clsShortcuts::MatchShortcut(const clsSettingsShortcuts& shortcuts, int intKeyCode, bool blnShift, bool blnControl,
                                bool blnAlt, bool blnSuper) {
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const clsSettingsShortcut* s = shortcuts.Item(i);
        if (s->blnActive && s->intKeyCode == intKeyCode && s->blnShift == blnShift && s->blnControl == blnControl &&
            s->blnAlt == blnAlt && s->blnSuper == blnSuper &&
            IsGlobalCombination(s->intKeyCode, s->blnControl, s->blnAlt, s->blnSuper))
            return i;
    }
    return -1;
}

int clsShortcuts::BrowserOfAction(const QString& strKey) {
    if (strKey == QLatin1String("URLvIE"))
        return 1;
    if (strKey == QLatin1String("URLvNS"))
        return 2;
    if (strKey == QLatin1String("URLvOP"))
        return 3;
    return 0;
}

void clsShortcuts::KeyPressed(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper) {
    if (!m_blnInstalled || !cSettings || !m_host)
        return;
    const clsSettingsShortcuts& shortcuts = cSettings->cShortctus();
    const int index = MatchShortcut(shortcuts, intKeyCode, blnShift, blnControl, blnAlt, blnSuper);
    // Index 0 is a valid first record, hence the test for less than zero.
    if (index < 0 || m_host->ModalDialogOpen())
        return;
    // Measured on a clock that runs on over midnight; a clock set back does not block either.
    const qint64 now = m_clock();
    // With the last run at 10000 ms, a press at 10999 is dropped and one at 11000 runs. A press at
    // 9000 (clock set back) also runs, and dropped presses leave m_lastRun alone.
    if (m_blnRan && now >= m_lastRun && now - m_lastRun < 1000)
        return;
    m_blnRan = true;
    m_lastRun = now;
    const QString key = shortcuts.Item(index)->strKey;
    cErrors->Guard([&] { RunAction(key); });
}

void clsShortcuts::AddBookmark(const QString& strURL, const QString& strTitle) {
    if (!m_host->StoreOpen())
        return;
    // A negative folder means there is no target; 0 is passed on and means the folder selected in
    // the tree.
    const long target = m_host->SaveToShortcuts();
    if (target < 0)
        return;
    m_host->NewBookmark(strURL, target, strTitle);
}

void clsShortcuts::RunAction(const QString& strKey) {
    if (const int browser = BrowserOfAction(strKey)) {
        // m_lastURL is overwritten even by an empty read, so LastURL reflects the latest attempt.
        // A missing title falls back to the address.
        m_lastURL = AddressReader().GetURL(browser);
        if (m_lastURL.strURL().isEmpty())
            return;
        AddBookmark(m_lastURL.strURL(),
                    m_lastURL.strTitle().isEmpty() ? m_lastURL.strURL() : m_lastURL.strTitle());
    } else if (strKey == QLatin1String("URLvClip")) {
        // Only the first line: an address never spans lines, and the rest may be anything.
        QString text = m_host->ClipboardText();
        // For "a\r\nb" only "a\r" is kept, and trimmed() then removes the "\r".
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        if (lineEnd >= 0)
            text = text.left(lineEnd);
        text = text.trimmed();
        if (IsURL(text))
            AddBookmark(text, text);
    } else if (strKey == QLatin1String("ActivateLKH")) {
        m_host->Activate();
    } else if (strKey == QLatin1String("Search")) {
        m_host->Activate();
        m_host->ShowSearch();
    }
}
