/*
 * Holds the program settings in members and moves them between memory and the settings section
 * through short typed helpers. LoadSettings reads every value with its default, and SaveSettings
 * writes them in one SettingsBatch, then handles the mail password and the autostart entry.
 * Browser paths are filled from the machine only for keys that were never stored, and LoadSettings
 * asks the first-run update question when the stored interval is negative. The SMTP password is
 * loaded lazily through clsMailPassword and written back only when it differs from the value last
 * kept. Setters clamp their ranges, and strSortSQL turns the three sort levels into an ORDER BY
 * clause.
 */
#include "core/clsSettings.h"

#include "core/clsErrors.h"
#include "core/clsMailPassword.h"
#include "core/clsSecurity.h"
#include "core/modBrowserDefaults.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Every key in this file lives in this one section.
const QString S = QStringLiteral("settings");
const QString kDefaultSaveAsCaption = QStringLiteral("Aktuelle Datei klonen");

// The shortcut entries created, in this order, when the collection is still empty.
const char* const kShortcutKeys[] = {"URLvIE", "URLvNS", "URLvOP", "URLvClip", "ActivateLKH", "Search"};


// Short readers and writers for this section: rb and wb for bool, rl and wl for long, rs and ws
// for string. Keys go through QLatin1String, so they must be plain ASCII.
bool rb(const char* key, bool def) { return GetSettingBool(S, QLatin1String(key), def); }
void wb(const char* key, bool v) { SaveSettingBool(S, QLatin1String(key), v); }
qint64 rl(const char* key, qint64 def) { return GetSettingLong(S, QLatin1String(key), def); }
void wl(const char* key, qint64 v) { SaveSettingLong(S, QLatin1String(key), v); }
QString rs(const char* key, const QString& def = QString()) { return GetSetting(S, QLatin1String(key), def); }
void ws(const char* key, const QString& v) { SaveSetting(S, QLatin1String(key), v); }

// The home folder with a trailing separator. It is used when no standard path is stored or the
// stored one no longer exists.
QString defaultStandardPath() { return AddBackslash(QDir::homePath()); }
} // namespace

// The shortcut collection is created here, so LoadShortcuts and SaveSettings use it without a null
// check.
clsSettings::clsSettings() : m_strSaveAsCaption(kDefaultSaveAsCaption), m_shortcuts(std::make_unique<clsSettingsShortcuts>()) {}

clsSettings::~clsSettings() = default;

// Setting a slot true clears all four first, so at most one stays selected. Setting a slot false
// clears only that slot, which can leave none selected.
void clsSettings::setBrowser(int index, bool v) {
    if (v)
        m_browser = {false, false, false, false};
    m_browser.at(index) = v;
}

void clsSettings::LoadSettings(bool blnAskFirstRun) {
    // With blnAskFirstRun false, a negative update interval is loaded as it is and no question is
    // shown.
    m_blnShowInTray = rb("ShowInTray", true);
    m_blnCloseToTray = rb("CloseToTray", false);
    m_blnUseTrash = rb("UseTrash", true);
    m_blnAutostart = rb("Autostart", false);
    m_blnOneInstanceOnly = rb("OneInstanceOnly", false);
    m_blnReopenDB = rb("ReopenDB", true);
    m_blnAskBeforeDeleting = rb("AskBeforeDeleting", true);
    m_blnAskWhenDeletingSubitems = rb("AskWhenDeletingSubitems", true);
    m_blnAskWhenEmptyFolder = rb("AskWhenEmptyFolder", true);
    m_blnAskWhenChanged = rb("AskWhenChanged", true);
    // This key contains an umlaut, so it goes through QStringLiteral rather than rb, whose Latin-1
    // conversion would misread the UTF-8 bytes.
    m_blnAskObZusammenfuehren = GetSettingBool(S, QStringLiteral("AskObZusammenführen"), true);
    m_blnAskBeforeSync = rb("AskBeforeSync", true);
    m_blnMessageAfterExport = rb("MessageAfterExport", true);
    m_blnMessageAfterImport = rb("MessageAfterImport", true);

    // Everything is reset before reading. Only a stored text of exactly 0 to 3 selects a slot, so
    // any other value leaves all four false.
    m_browser = {false, false, false, false};
    const QString which = rs("UseWhichBrowser", QStringLiteral("0"));
    for (int i = 0; i < 4; ++i)
        if (which == QString::number(i))
            m_browser.at(i) = true;

    m_blnUseNewWindow = rb("UseNewWindow", false);
    m_blnMaximizeBrowser = rb("MaximizeBrowser", false);
    LoadBrowserPaths();
    m_blnWatchClipboard = rb("WatchClipboard", false);
    m_blnFetchTitle = rb("FetchTitle", false);
    m_blnAutoUpdate = rb("bAutoUpdate", true);
    // Any negative value, including this default for a key never stored, means the first-run
    // question has not been answered.
    m_intAutoUpdate = int(rl("iAutoUpdate", -5));

    // Example: fresh settings give -5, so the question is asked and the interval becomes 7
    // whatever the answer.
    if (m_intAutoUpdate < 0 && blnAskFirstRun)
        AskFirstRunQuestion();

    m_strPathStandard = rs("strPathStandard", defaultStandardPath());
    m_blnHiglightVisited = rb("HiglightVisited", false);
    m_lngHiglightColor = rl("HiglightColor", 255);
    m_intHiglightDays = int(rl("HiglightDays", 7));
    for (int i = 0; i < 5; ++i) {
        m_blnHiglightOnRating.at(i) = GetSettingBool(S, QStringLiteral("HiglightOnRatingBln_%1").arg(i), false);
        // Five rating levels, indices 0 to 4, each with its own on flag and colour.
        m_lngHiglightOnRating.at(i) = GetSettingLong(S, QStringLiteral("HiglightOnRatingCol_%1").arg(i), vbButtonFace);
    }

    m_blnShowRecentMenu = rb("ShowRecentMenu", true);
    // Read without clamping; only setIntRecentEntries clamps the value to 1..9.
    m_intRecentEntries = int(rl("RecentEntries", 4));
    m_strSaveAsCaption = rs("SaveAsCaption", kDefaultSaveAsCaption);
    m_blnDockingAlwaysOnTop = rb("DockingAlwaysOnTop", true);
    m_blnDockingAutohide = rb("DockingAutohide", false);
    m_blnDockingSingleClick = rb("DockingSingleClick", false);
    m_blnMainSingleClick = rb("MainSingleClick", false);
    m_blnMailsShowRecentMenu = rb("MailShowRecentMenu", true);
    m_intMailRecentEntries = int(rl("MailRecentMenuCount", 10));
    m_blnMailsSMTPAuth = rb("MailUseSMTPAuth", false);
    m_strMailsSMTPAuthUsername = rs("MailSMTPAuthUser");
    // Both caches are reset so the password is fetched again from clsMailPassword on next use,
    // instead of keeping a value from before the reload.
    m_strMailsSMTPAuthPassword.reset();
    m_strMailsSMTPAuthPasswordKept.reset();

    // Default keys for levels 0 to 2 are 5, 1 and 0, which FieldForSortKey maps to Ordner, Titel
    // and nothing, so fresh settings sort by folder, then by title.
    static const int kSortDefaults[3] = {5, 1, 0};
    for (int level = 0; level < 3; ++level) {
        m_intSortKey.at(level) =
            int(GetSettingLong(S, QStringLiteral("SortKey%1").arg(level), kSortDefaults[level]));
        m_blnSortAsc.at(level) = GetSettingBool(S, QStringLiteral("SortAsc%1").arg(level), true);
    }

    m_blnUseGlobalShortcuts = rb("UseGlobalShortcuts", false);
    LoadShortcuts();
    m_lngLinkCheckerCheckDeep = rl("LinkCheckerCheckDeep", 10);
    // Example: a stored 0 becomes 1, and 200 becomes 64.
    m_intLinkCheckerPerHost = int(std::clamp<qint64>(rl("LinkCheckerPerHost", 4), 1, 64));
    m_strCAFile = rs("CAFile").trimmed();
    m_blnFTPAllowUnencrypted = rb("FTPAllowUnencrypted", true);
    // Goes through the setter, so the stored value is clamped to 1..kFTPMaxDownloadMBLimit.
    setLngFTPMaxDownloadMB(rl("FTPMaxDownloadMB", 1024));
}

void clsSettings::LoadBrowserPaths() {
    // A slot that has never been set starts with a browser of this machine; one the user
    // emptied stays empty.
    QStringList found;
    // FindInstalledBrowsers runs at most once per load, and only when some path key is missing.
    bool looked = false;
    const auto path = [&](const char* key, int slot) {
        if (HasSetting(S, QLatin1String(key)))
            return rs(key);
        if (!looked) {
            found = FindInstalledBrowsers();
            looked = true;
        }
        // The slots map to list positions 0 to 2; a shorter list leaves the later slots empty.
        return slot < found.size() ? found.at(slot) : QString();
    };
    m_strInstallierteInternetExplorer = path("LocInternetExplorer", 0);
    m_strInstallierteNetscape = path("LocNetscape", 1);
    m_strInstallierteOpera = path("LocOpera", 2);
}

void clsSettings::AskFirstRunQuestion() {
    // The language table is not loaded yet at this point, so these texts are fixed.
    const QString text = QStringLiteral("Linkhort kann automatisch auf Updates prüfen. Bei diesem Vorgang werden keine "
                                        "vertraulichen Daten übermittelt.\r\nSoll diese Option eingestellt werden?");
    // The default button is Yes; any answer other than Yes switches updates off.
    const PromptAnswer answer =
        cErrors->Message({text, QStringLiteral("Automatische Updates"), PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes});
    m_blnAutoUpdate = answer == PromptAnswer::Yes;
    // A non-negative interval is stored right away, so later loads do not ask again.
    m_intAutoUpdate = 7;
    SettingsBatch batch;
    wb("bAutoUpdate", m_blnAutoUpdate);
    wl("iAutoUpdate", m_intAutoUpdate);
}

void clsSettings::LoadShortcuts() {
    // Keys are added only while the collection is empty, so a second LoadSettings reloads the same
    // items instead of adding duplicates.
    if (m_shortcuts->Count() == 0)
        for (const char* key : kShortcutKeys)
            m_shortcuts->Add(QLatin1String(key));
    for (int i = 0; i < m_shortcuts->Count(); ++i)
        m_shortcuts->Item(i)->Load();
}

void clsSettings::SaveSettings() {
    {
        SettingsBatch batch;
        wb("ShowInTray", m_blnShowInTray);
        wb("CloseToTray", m_blnCloseToTray);
        wb("UseTrash", m_blnUseTrash);
        wb("Autostart", m_blnAutostart);
        wb("OneInstanceOnly", m_blnOneInstanceOnly);
        wb("ReopenDB", m_blnReopenDB);
        wb("AskBeforeDeleting", m_blnAskBeforeDeleting);
        wb("AskWhenDeletingSubitems", m_blnAskWhenDeletingSubitems);
        wb("AskWhenEmptyFolder", m_blnAskWhenEmptyFolder);
        wb("AskWhenChanged", m_blnAskWhenChanged);
        SaveSettingBool(S, QStringLiteral("AskObZusammenführen"), m_blnAskObZusammenfuehren);
        wb("AskBeforeSync", m_blnAskBeforeSync);
        wb("MessageAfterExport", m_blnMessageAfterExport);
        wb("MessageAfterImport", m_blnMessageAfterImport);
        // Writes the index of the first selected slot. With none selected, the stored
        // UseWhichBrowser keeps its previous value.
        for (int i = 0; i < 4; ++i) {
            if (m_browser.at(i)) {
                wl("UseWhichBrowser", i);
                break;
            }
        }
        wb("UseNewWindow", m_blnUseNewWindow);
        wb("MaximizeBrowser", m_blnMaximizeBrowser);
        ws("LocInternetExplorer", m_strInstallierteInternetExplorer);
        ws("LocNetscape", m_strInstallierteNetscape);
        ws("LocOpera", m_strInstallierteOpera);
        wb("WatchClipboard", m_blnWatchClipboard);
        wb("FetchTitle", m_blnFetchTitle);
        wb("bAutoUpdate", m_blnAutoUpdate);
        wl("iAutoUpdate", m_intAutoUpdate);
        ws("strPathStandard", m_strPathStandard);
        wb("HiglightVisited", m_blnHiglightVisited);
        wl("HiglightColor", m_lngHiglightColor);
        wl("HiglightDays", m_intHiglightDays);
        for (int i = 0; i < 5; ++i) {
            SaveSettingBool(S, QStringLiteral("HiglightOnRatingBln_%1").arg(i), m_blnHiglightOnRating.at(i));
            SaveSettingLong(S, QStringLiteral("HiglightOnRatingCol_%1").arg(i), m_lngHiglightOnRating.at(i));
        }
        wb("ShowRecentMenu", m_blnShowRecentMenu);
        wl("RecentEntries", m_intRecentEntries);
        ws("SaveAsCaption", m_strSaveAsCaption);
        wb("DockingAlwaysOnTop", m_blnDockingAlwaysOnTop);
        wb("DockingAutohide", m_blnDockingAutohide);
        wb("DockingSingleClick", m_blnDockingSingleClick);
        wb("MainSingleClick", m_blnMainSingleClick);
        wb("MailShowRecentMenu", m_blnMailsShowRecentMenu);
        wl("MailRecentMenuCount", m_intMailRecentEntries);
        wb("MailUseSMTPAuth", m_blnMailsSMTPAuth);
        ws("MailSMTPAuthUser", m_strMailsSMTPAuthUsername);
        for (int level = 0; level < 3; ++level) {
            SaveSettingLong(S, QStringLiteral("SortKey%1").arg(level), m_intSortKey.at(level));
            SaveSettingBool(S, QStringLiteral("SortAsc%1").arg(level), m_blnSortAsc.at(level));
        }
        wb("UseGlobalShortcuts", m_blnUseGlobalShortcuts);
        ws("CAFile", m_strCAFile);
        wb("FTPAllowUnencrypted", m_blnFTPAllowUnencrypted);
        wl("FTPMaxDownloadMB", m_lngFTPMaxDownloadMB);
        for (int i = 0; i < m_shortcuts->Count(); ++i)
            m_shortcuts->Item(i)->Save();
    }
    // Outside the batch: keeping it in the keyring waits for the keyring's answer.
    if (m_strMailsSMTPAuthPassword && m_strMailsSMTPAuthPassword != m_strMailsSMTPAuthPasswordKept) {
        // Saved only when the password was read or set since loading and differs from the value
        // last kept, so an ordinary save does not contact the keyring.
        clsMailPassword::Save(*m_strMailsSMTPAuthPassword);
        // Marked as kept, so the next SaveSettings skips it unless it changes again.
        m_strMailsSMTPAuthPasswordKept = m_strMailsSMTPAuthPassword;
    }
    // Runs on every save and creates or removes the desktop entry to match m_blnAutostart.
    ApplyAutostart();
}

QString clsSettings::strMailsSMTPAuthPassword() const {
    // Loaded on first read and cached in mutable members. Kept records the value as found, so an
    // unchanged password is never written back.
    if (!m_strMailsSMTPAuthPassword) {
        m_strMailsSMTPAuthPassword = clsMailPassword::Load();
        m_strMailsSMTPAuthPasswordKept = m_strMailsSMTPAuthPassword;
    }
    return *m_strMailsSMTPAuthPassword;
}

QString clsSettings::AutostartFilePath() {
    return GetStartupFolder() + QStringLiteral("Linkhort.desktop");
}

void clsSettings::ApplyAutostart() {
    const QString path = AutostartFilePath();
    if (!m_blnAutostart) {
        QFile::remove(path);
        return;
    }
    // An existing entry is left as it is, even if it names another program path.
    if (QFile::exists(path))
        return;
    // The hourglass stays on while the folder and the file are written.
    clsSanduhr hourglass;
    const QString program = QCoreApplication::applicationFilePath();
    // Exec quotes the program path, so a path with spaces stays one argument.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Linkhort\nExec=\"%1\"\n"
                                         "Icon=linkhort\nX-GNOME-Autostart-enabled=true\n")
                              .arg(program);
    CreateFolderPath(GetStartupFolder());
    QSaveFile file(path);
    // Unbuffered, so that a write refused by a full disk is seen here and not lost in a flush
    // that QSaveFile does not check.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok) {
        const QByteArray bytes = entry.toUtf8();
        // A short write or a failed commit counts as failure; without a commit, QSaveFile leaves
        // any earlier file untouched.
        ok = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok)
        cErrors->Message({GetLanguageText(QStringLiteral("AutoStart"), QStringLiteral("cErrors")),
                          QStringLiteral("Autostart"), PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
}

QString clsSettings::lngOpenWith() const {
    // Checks slots 1 to 3 in order and answers with a slot's number only if its program file
    // exists. Slot 0, or a selected slot whose file is missing, gives 0.
    if (m_browser[1] && FileExists(m_strInstallierteInternetExplorer))
        return QStringLiteral("1");
    if (m_browser[2] && FileExists(m_strInstallierteNetscape))
        return QStringLiteral("2");
    if (m_browser[3] && FileExists(m_strInstallierteOpera))
        return QStringLiteral("3");
    return QStringLiteral("0");
}

QString clsSettings::strPathStandard() const {
    // Falls back to the home folder when the stored folder is empty or gone; the stored value
    // itself is kept.
    if (!m_strPathStandard.isEmpty() && FolderExists(m_strPathStandard))
        return AddBackslash(m_strPathStandard);
    return defaultStandardPath();
}

void clsSettings::setStrPathStandard(const QString& v) { m_strPathStandard = AddBackslash(v); }

// Example: 0 becomes 1 and 15 becomes 9.
void clsSettings::setIntRecentEntries(int v) { m_intRecentEntries = std::clamp(v, 1, 9); }

void clsSettings::setLngFTPMaxDownloadMB(qint64 v) {
    m_lngFTPMaxDownloadMB = std::clamp<qint64>(v, 1, kFTPMaxDownloadMBLimit);
}

// Clamped to 1..99, a wider range than the 1..9 of the recent stores list.
void clsSettings::setIntMailRecentEntries(int v) { m_intMailRecentEntries = std::clamp(v, 1, 99); }

void clsSettings::setStrSaveAsCaption(const QString& v) {
    // Blank or whitespace-only text restores the default caption; any other text is kept
    // untrimmed.
    m_strSaveAsCaption = v.trimmed().isEmpty() ? kDefaultSaveAsCaption : v;
}

QString clsSettings::FieldForSortKey(int intKey) {
    static const char* const fields[] = {"",           "Titel",    "URL",       "bytBewertung", "LastHTTPStatus", "Ordner",
                                         "LastAccess", "datAdded", "datEdited", "datLastCheck", "datLastModified"};
    // Only 1 to 10 name a field. 0 and anything else give an empty string, which ends the sort
    // levels in strSortSQL.
    if (intKey < 1 || intKey > 10)
        return QString();
    return QLatin1String(fields[intKey]);
}

QString clsSettings::strSortSQL() const {
    QStringList parts;
    for (int level = 0; level < 3; ++level) {
        const QString field = FieldForSortKey(m_intSortKey.at(level));
        // A level without a field ends the clause, so later levels are ignored; keys 5, 0, 1 sort
        // by Ordner only.
        if (field.isEmpty())
            break;
        // Text fields name their order themselves: a column's declared collation depends on the
        // generation of the store that created it, and every store must sort alike.
        const bool text = field == QLatin1String("Titel") || field == QLatin1String("URL");
        QString part = field + (text ? QStringLiteral(" COLLATE NOCASE") : QString()) +
                       (m_blnSortAsc.at(level) ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        // Sorting by folder also orders by Trash descending, so within equal folders higher Trash
        // values come first.
        if (field == QLatin1String("Ordner"))
            part += QStringLiteral(",Trash DESC");
        parts << part;
    }
    if (parts.isEmpty())
        return QString();
    // Example: keys 5, 1, 0, all ascending, give " ORDER BY Ordner ASC,Trash DESC,Titel COLLATE
    // NOCASE ASC". The leading space lets callers append it directly.
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1Char(','));
}
