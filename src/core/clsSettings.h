#pragma once
// All user preferences in memory. Loaded once at start; the options dialog changes them and
// writes them back with SaveSettings. Values live in section "settings" of the settings store.

#include "core/clsSettingsShortcuts.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

class clsSettings {
public:
    clsSettings();
    ~clsSettings();

    // With blnAskFirstRun false (the command-line tool) the first-run question is never asked.
    void LoadSettings(bool blnAskFirstRun = true);
    void SaveSettings();

    // The system colour of button faces, kept as the colour reference the settings store holds.
    static constexpr qint64 vbButtonFace = -2147483633;

    bool blnShowInTray() const { return m_blnShowInTray; }
    void setBlnShowInTray(bool v) { m_blnShowInTray = v; }
    bool blnCloseToTray() const { return m_blnCloseToTray; }
    void setBlnCloseToTray(bool v) { m_blnCloseToTray = v; }
    bool blnUseTrash() const { return m_blnUseTrash; }
    void setBlnUseTrash(bool v) { m_blnUseTrash = v; }
    bool blnAutostart() const { return m_blnAutostart; }
    void setBlnAutostart(bool v) { m_blnAutostart = v; }
    bool blnOneInstanceOnly() const { return m_blnOneInstanceOnly; }
    void setBlnOneInstanceOnly(bool v) { m_blnOneInstanceOnly = v; }
    bool blnReopenDB() const { return m_blnReopenDB; }
    void setBlnReopenDB(bool v) { m_blnReopenDB = v; }
    bool blnAskBeforeDeleting() const { return m_blnAskBeforeDeleting; }
    void setBlnAskBeforeDeleting(bool v) { m_blnAskBeforeDeleting = v; }
    bool blnAskWhenDeletingSubitems() const { return m_blnAskWhenDeletingSubitems; }
    void setBlnAskWhenDeletingSubitems(bool v) { m_blnAskWhenDeletingSubitems = v; }
    bool blnAskWhenEmptyFolder() const { return m_blnAskWhenEmptyFolder; }
    void setBlnAskWhenEmptyFolder(bool v) { m_blnAskWhenEmptyFolder = v; }
    bool blnAskWhenChanged() const { return m_blnAskWhenChanged; }
    void setBlnAskWhenChanged(bool v) { m_blnAskWhenChanged = v; }
    bool blnAskObZusammenführen() const { return m_blnAskObZusammenfuehren; }
    void setBlnAskObZusammenführen(bool v) { m_blnAskObZusammenfuehren = v; }
    bool blnAskBeforeSync() const { return m_blnAskBeforeSync; }
    void setBlnAskBeforeSync(bool v) { m_blnAskBeforeSync = v; }
    bool blnMessageAfterExport() const { return m_blnMessageAfterExport; }
    void setBlnMessageAfterExport(bool v) { m_blnMessageAfterExport = v; }
    bool blnMessageAfterImport() const { return m_blnMessageAfterImport; }
    void setBlnMessageAfterImport(bool v) { m_blnMessageAfterImport = v; }

    // One choice of four: setting a flag True clears the other three; False changes nothing else.
    bool blnStarteMitStandardbrowser() const { return m_browser[0]; }
    void setBlnStarteMitStandardbrowser(bool v) { setBrowser(0, v); }
    bool blnStarteMitInternetExplorer() const { return m_browser[1]; }
    void setBlnStarteMitInternetExplorer(bool v) { setBrowser(1, v); }
    bool blnStarteMitNetscape() const { return m_browser[2]; }
    void setBlnStarteMitNetscape(bool v) { setBrowser(2, v); }
    bool blnStarteMitOpera() const { return m_browser[3]; }
    void setBlnStarteMitOpera(bool v) { setBrowser(3, v); }

    bool blnUseNewWindow() const { return m_blnUseNewWindow; }
    void setBlnUseNewWindow(bool v) { m_blnUseNewWindow = v; }
    bool blnMaximizeBrowser() const { return m_blnMaximizeBrowser; }
    void setBlnMaximizeBrowser(bool v) { m_blnMaximizeBrowser = v; }
    QString strInstallierteInternetExplorer() const { return m_strInstallierteInternetExplorer; }
    void setStrInstallierteInternetExplorer(const QString& v) { m_strInstallierteInternetExplorer = v; }
    QString strInstallierteNetscape() const { return m_strInstallierteNetscape; }
    void setStrInstallierteNetscape(const QString& v) { m_strInstallierteNetscape = v; }
    QString strInstallierteOpera() const { return m_strInstallierteOpera; }
    void setStrInstallierteOpera(const QString& v) { m_strInstallierteOpera = v; }
    bool blnUseGlobalShortctuts() const { return m_blnUseGlobalShortcuts; }
    void setBlnUseGlobalShortctuts(bool v) { m_blnUseGlobalShortcuts = v; }

    // "1", "2" or "3" for a chosen browser whose program file exists, else "0" (default browser).
    QString lngOpenWith() const;
    clsSettingsShortcuts& cShortctus() { return *m_shortcuts; }

    bool blnWatchClipboard() const { return m_blnWatchClipboard; }
    void setBlnWatchClipboard(bool v) { m_blnWatchClipboard = v; }
    // Bookmarks pasted as addresses get their page's title, fetched in the background.
    bool blnFetchTitle() const { return m_blnFetchTitle; }
    void setBlnFetchTitle(bool v) { m_blnFetchTitle = v; }
    bool blnAutoUpdate() const { return m_blnAutoUpdate; }
    void setBlnAutoUpdate(bool v) { m_blnAutoUpdate = v; }
    int intAutoUpdate() const { return m_intAutoUpdate; }
    void setIntAutoUpdate(int v) { m_intAutoUpdate = v; }

    // With a trailing separator; the default folder when the stored one does not exist.
    QString strPathStandard() const;
    void setStrPathStandard(const QString& v);

    bool blnHiglightVisited() const { return m_blnHiglightVisited; }
    void setBlnHiglightVisited(bool v) { m_blnHiglightVisited = v; }
    qint64 lngHiglightColor() const { return m_lngHiglightColor; }
    void setLngHiglightColor(qint64 v) { m_lngHiglightColor = v; }
    bool blnHiglightOnRating(int index) const { return m_blnHiglightOnRating.at(index); }
    void setBlnHiglightOnRating(int index, bool v) { m_blnHiglightOnRating.at(index) = v; }
    qint64 lngHiglightOnRating(int index) const { return m_lngHiglightOnRating.at(index); }
    void setLngHiglightOnRating(int index, qint64 v) { m_lngHiglightOnRating.at(index) = v; }
    int intHiglightDays() const { return m_intHiglightDays; }
    void setIntHiglightDays(int v) { m_intHiglightDays = v; }

    bool blnShowRecentMenu() const { return m_blnShowRecentMenu; }
    void setBlnShowRecentMenu(bool v) { m_blnShowRecentMenu = v; }
    int intRecentEntries() const { return m_intRecentEntries; }
    void setIntRecentEntries(int v); // clamped to 1..9
    QString strSaveAsCaption() const { return m_strSaveAsCaption; }
    void setStrSaveAsCaption(const QString& v); // blank gives the default caption

    bool blnDockingAutohide() const { return m_blnDockingAutohide; }
    void setBlnDockingAutohide(bool v) { m_blnDockingAutohide = v; }
    bool blnDockingAlwaysOnTop() const { return m_blnDockingAlwaysOnTop; }
    void setBlnDockingAlwaysOnTop(bool v) { m_blnDockingAlwaysOnTop = v; }
    bool blnDockingSingleClick() const { return m_blnDockingSingleClick; }
    void setBlnDockingSingleClick(bool v) { m_blnDockingSingleClick = v; }
    bool blnMainSingleClick() const { return m_blnMainSingleClick; }
    void setBlnMainSingleClick(bool v) { m_blnMainSingleClick = v; }

    bool blnMailsShowRecentMenu() const { return m_blnMailsShowRecentMenu; }
    void setBlnMailsShowRecentMenu(bool v) { m_blnMailsShowRecentMenu = v; }
    int intMailRecentEntries() const { return m_intMailRecentEntries; }
    void setIntMailRecentEntries(int v); // clamped to 1..99
    bool blnMailsSMTPAuth() const { return m_blnMailsSMTPAuth; }
    void setBlnMailsSMTPAuth(bool v) { m_blnMailsSMTPAuth = v; }
    QString strMailsSMTPAuthUsername() const { return m_strMailsSMTPAuthUsername; }
    void setStrMailsSMTPAuthUsername(const QString& v) { m_strMailsSMTPAuthUsername = v; }
    // Read on first use, from the keyring or the settings (clsMailPassword): a start does not ask
    // the keyring for a password nobody needs.
    QString strMailsSMTPAuthPassword() const;
    void setStrMailsSMTPAuthPassword(const QString& v) { m_strMailsSMTPAuthPassword = v; }

    // " ORDER BY ..." from the three sort levels, "" when level 0 sorts by nothing.
    QString strSortSQL() const;
    int intSortKey(int level) const { return m_intSortKey.at(level); }
    void setIntSortKey(int level, int v) { m_intSortKey.at(level) = v; }
    bool blnSortAsc(int level) const { return m_blnSortAsc.at(level); }
    void setBlnSortAsc(int level, bool v) { m_blnSortAsc.at(level) = v; }

    qint64 lngLinkCheckerCheckDeep() const { return m_lngLinkCheckerCheckDeep; }
    // Connections the link checker opens to one host at the same time (1 or more).
    int intLinkCheckerPerHost() const { return m_intLinkCheckerPerHost; }

    // A PEM file of further authorities (or single server certificates) that FTP, mail and the
    // link checker trust beside the system's; "" for none.
    QString strCAFile() const { return m_strCAFile; }
    void setStrCAFile(const QString& v) { m_strCAFile = v.trimmed(); }
    // Whether FTP may log in without encryption when the server offers none.
    bool blnFTPAllowUnencrypted() const { return m_blnFTPAllowUnencrypted; }
    void setBlnFTPAllowUnencrypted(bool v) { m_blnFTPAllowUnencrypted = v; }
    // The largest file an FTP download fetches, in MB (1 or more).
    qint64 lngFTPMaxDownloadMB() const { return m_lngFTPMaxDownloadMB; }
    void setLngFTPMaxDownloadMB(qint64 v); // clamped to 1..kFTPMaxDownloadMBLimit
    static constexpr qint64 kFTPMaxDownloadMBLimit = 1024 * 1024;

    // Field name of a sort key number; "" for 0 and unknown numbers.
    static QString FieldForSortKey(int intKey);

    // The start entry of the desktop session (an XDG autostart file).
    static QString AutostartFilePath();

private:
    void setBrowser(int index, bool v);
    void LoadBrowserPaths();
    void LoadShortcuts();
    void AskFirstRunQuestion();
    void ApplyAutostart();

    bool m_blnShowInTray = true;
    bool m_blnCloseToTray = false;
    bool m_blnUseTrash = true;
    bool m_blnAutostart = false;
    bool m_blnOneInstanceOnly = false;
    bool m_blnReopenDB = true;
    bool m_blnAskBeforeDeleting = true;
    bool m_blnAskWhenDeletingSubitems = true;
    bool m_blnAskWhenEmptyFolder = true;
    bool m_blnAskWhenChanged = true;
    bool m_blnAskObZusammenfuehren = true;
    bool m_blnAskBeforeSync = true;
    bool m_blnMessageAfterExport = true;
    bool m_blnMessageAfterImport = true;
    std::array<bool, 4> m_browser{true, false, false, false};
    bool m_blnUseNewWindow = false;
    bool m_blnMaximizeBrowser = false;
    QString m_strInstallierteInternetExplorer;
    QString m_strInstallierteNetscape;
    QString m_strInstallierteOpera;
    bool m_blnUseGlobalShortcuts = false;
    bool m_blnWatchClipboard = false;
    bool m_blnFetchTitle = false;
    bool m_blnAutoUpdate = true;
    int m_intAutoUpdate = -5;
    QString m_strPathStandard;
    bool m_blnHiglightVisited = false;
    qint64 m_lngHiglightColor = 255;
    std::array<bool, 5> m_blnHiglightOnRating{};
    std::array<qint64, 5> m_lngHiglightOnRating{vbButtonFace, vbButtonFace, vbButtonFace, vbButtonFace, vbButtonFace};
    int m_intHiglightDays = 7;
    bool m_blnShowRecentMenu = true;
    int m_intRecentEntries = 4;
    QString m_strSaveAsCaption;
    bool m_blnDockingAutohide = false;
    bool m_blnDockingAlwaysOnTop = true;
    bool m_blnDockingSingleClick = false;
    bool m_blnMainSingleClick = false;
    bool m_blnMailsShowRecentMenu = true;
    int m_intMailRecentEntries = 10;
    bool m_blnMailsSMTPAuth = false;
    QString m_strMailsSMTPAuthUsername;
    mutable std::optional<QString> m_strMailsSMTPAuthPassword;
    // The password as last read or written, so that saving the options rewrites it only when it
    // changed (an untouched password is never overwritten by the blank one a missing keyring gave).
    mutable std::optional<QString> m_strMailsSMTPAuthPasswordKept;
    std::array<int, 3> m_intSortKey{5, 1, 0};
    std::array<bool, 3> m_blnSortAsc{true, true, true};
    qint64 m_lngLinkCheckerCheckDeep = 10;
    int m_intLinkCheckerPerHost = 4;
    QString m_strCAFile;
    bool m_blnFTPAllowUnencrypted = true;
    qint64 m_lngFTPMaxDownloadMB = 1024;

    std::unique_ptr<clsSettingsShortcuts> m_shortcuts;
};
