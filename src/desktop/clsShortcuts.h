#pragma once
// The global shortcuts: the configured, active combinations are handed to a platform grabber,
// which reports back only those keys; the first configured record that matches a reported key
// runs its action, at most once a second and only while no modal dialog of the program is open.
// Which of the program's windows had the focus last does not matter: the keys are global. No other
// key is ever seen by the program, and only combinations with Ctrl, Alt or Super are ever taken.

#include "desktop/clsURL.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class clsGetURLFromBrowser;
class clsSettingsShortcuts;

// One combination as the settings keep it: the Windows key code of the main key and the four
// modifiers; strKey names the action it belongs to.
struct ShortcutCombination {
    QString strKey;
    int intKeyCode = 0;
    bool blnShift = false;
    bool blnControl = false;
    bool blnAlt = false;
    bool blnSuper = false;
    bool operator==(const ShortcutCombination& o) const {
        return intKeyCode == o.intKeyCode && blnShift == o.blnShift && blnControl == o.blnControl &&
               blnAlt == o.blnAlt && blnSuper == o.blnSuper;
    }
};

// What takes the combinations on a desktop: X11 passive grabs, or the desktop portal.
class GlobalShortcutBackend {
public:
    virtual ~GlobalShortcutBackend() = default;
    // Whether this desktop lets the program have global shortcuts at all.
    virtual bool Available() const = 0;
    // Takes exactly these combinations (replacing earlier ones) and gives back those that
    // another program holds already; the others work.
    virtual QList<ShortcutCombination> Grab(const QList<ShortcutCombination>& combinations) = 0;
    // Gives every combination back.
    virtual void Release() = 0;
    // Called with a pressed combination (key code, Shift, Ctrl, Alt, Super).
    std::function<void(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper)> KeyPressed;
};

// The main window's side of the actions.
class ShortcutHost {
public:
    virtual ~ShortcutHost() = default;
    // A modal dialog (or a popup menu) of the program is open: it waits for the user, and an
    // action must not change the store or the windows under it.
    virtual bool ModalDialogOpen() = 0;
    virtual bool StoreOpen() = 0;
    // The open store's lngSaveToShortcuts.
    virtual long SaveToShortcuts() = 0;
    // Adds a bookmark through the main tree; lngParent 0: the folder selected there.
    virtual void NewBookmark(const QString& strURL, long lngParent, const QString& strTitle) = 0;
    virtual QString ClipboardText() = 0;
    // Brings the main window in front of every other window.
    virtual void Activate() = 0;
    virtual void ShowSearch() = 0;
};

class clsShortcuts {
public:
    clsShortcuts();
    ~clsShortcuts();
    clsShortcuts(const clsShortcuts&) = delete;
    clsShortcuts& operator=(const clsShortcuts&) = delete;

    void setBackend(std::unique_ptr<GlobalShortcutBackend> backend);
    GlobalShortcutBackend* Backend() const { return m_backend.get(); }
    void setHost(ShortcutHost* host) { m_host = host; }
    // Whether the shortcuts can work on this desktop.
    bool blnAvailable() const { return m_backend && m_backend->Available(); }

    // Switches the shortcuts on (taking the active combinations of the settings) or off
    // (giving every one back). Nothing happens when the state is already the asked one.
    void InstallShortCuts(bool blnActive);
    bool blnInstalled() const { return m_blnInstalled; }

    // A combination was pressed anywhere.
    void KeyPressed(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper = false);

    // The index of the first active record with this key code and exactly these modifiers;
    // -1 when none. A record that may not be global (no Ctrl, Alt or Super) never matches.
    static int MatchShortcut(const clsSettingsShortcuts& shortcuts, int intKeyCode, bool blnShift, bool blnControl,
                             bool blnAlt, bool blnSuper = false);
    // The combinations to take: the active records with a key and Ctrl, Alt or Super, each
    // combination once. A record from an older settings file with a bare key (Esc) is left out.
    static QList<ShortcutCombination> ActiveCombinations(const clsSettingsShortcuts& shortcuts);
    // The browser slot an action reads from (1 to 3), 0 for the other actions.
    static int BrowserOfAction(const QString& strKey);
    // The text that tells the user a combination belongs to another program.
    static QString BusyText(const ShortcutCombination& combination);

    // The clock of the one-second gap, in milliseconds (tests set their own).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    clsURL LastURL() const { return m_lastURL; }
    clsGetURLFromBrowser& AddressReader();

private:
    void RunAction(const QString& strKey);
    void AddBookmark(const QString& strURL, const QString& strTitle);

    std::unique_ptr<GlobalShortcutBackend> m_backend;
    ShortcutHost* m_host = nullptr;
    std::unique_ptr<clsGetURLFromBrowser> m_reader;
    std::function<qint64()> m_clock;
    bool m_blnInstalled = false;
    bool m_blnRan = false;
    qint64 m_lastRun = 0;
    clsURL m_lastURL;
    // Combinations already reported as taken by another program, so each is told once a run.
    QSet<QString> m_reported;
};
