#include "LkhTest.h"

#include "core/clsSecurity.h"
#include "core/modFunctions.h"
#include "core/modSettingsStore.h"

#include <QFile>

using SettingsTest = LkhTest;

// Clearing the store first leaves nothing from earlier tests, so every value below comes from the
// built-in defaults.
TEST_F(SettingsTest, EmptyStoreGivesTableDefaults) {
    ClearAllSettings();
    clsSettings s;
    // On an empty store LoadSettings(true) asks the auto-update question, so an answer has to be
    // queued before the call.
    prompts().setNextAnswer(PromptAnswer::No);
    s.LoadSettings(true);
    EXPECT_TRUE(s.blnShowInTray());
    EXPECT_FALSE(s.blnCloseToTray());
    EXPECT_TRUE(s.blnUseTrash());
    EXPECT_FALSE(s.blnOneInstanceOnly());
    EXPECT_TRUE(s.blnReopenDB());
    EXPECT_TRUE(s.blnAskObZusammenführen());
    EXPECT_TRUE(s.blnStarteMitStandardbrowser());
    EXPECT_FALSE(s.blnStarteMitOpera());
    EXPECT_EQ(s.lngHiglightColor(), 255);
    // Rating 3 has no colour of its own and falls back to the button-face constant.
    EXPECT_EQ(s.lngHiglightOnRating(3), clsSettings::vbButtonFace);
    EXPECT_EQ(s.intHiglightDays(), 7);
    EXPECT_EQ(s.intRecentEntries(), 4);
    EXPECT_EQ(s.intMailRecentEntries(), 10);
    EXPECT_EQ(s.strSaveAsCaption(), QStringLiteral("Aktuelle Datei klonen"));
    EXPECT_EQ(s.lngLinkCheckerCheckDeep(), 10);
    EXPECT_EQ(s.strCAFile(), QString());
    EXPECT_TRUE(s.blnFTPAllowUnencrypted());
    EXPECT_EQ(s.lngFTPMaxDownloadMB(), 1024);
    EXPECT_EQ(s.cShortctus().Count(), 6);
    // The default sort keys 5, 1, 0, all ascending, give this clause; the SortClause test traces
    // the same row.
    EXPECT_EQ(s.strSortSQL(), QStringLiteral(" ORDER BY Ordner ASC,Trash DESC,Titel COLLATE NOCASE ASC"));
}

// Both answers must be stored the same way: iAutoUpdate as "7" and bAutoUpdate as "True" or
// "False". A second load then reads the stored answer and asks nothing.
TEST_F(SettingsTest, FirstRunQuestionComesOnceAndStoresTheAnswer) {
    struct Row {
        const char* name;
        PromptAnswer answer;
        bool expected;
    };
    for (const Row& row : {Row{"yes", PromptAnswer::Yes, true}, Row{"no", PromptAnswer::No, false}}) {
        SCOPED_TRACE(row.name);
        ClearAllSettings();
        // Clearing the recorded requests per row keeps the size check at exactly one question.
        prompts().clear();
        clsSettings s;
        prompts().setNextAnswer(row.answer);
        s.LoadSettings(true);
        ASSERT_EQ(prompts().requests().size(), 1);
        EXPECT_EQ(prompts().requests().first().strCaption, QStringLiteral("Automatische Updates"));
        EXPECT_TRUE(prompts().requests().first().strText.endsWith(QStringLiteral("Soll diese Option eingestellt werden?")));
        EXPECT_EQ(s.blnAutoUpdate(), row.expected);
        EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("iAutoUpdate")), QStringLiteral("7"));
        EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("bAutoUpdate")),
                  row.expected ? QStringLiteral("True") : QStringLiteral("False"));
        clsSettings again;
        again.LoadSettings(true);
        // Still one request: the second LoadSettings(true) found the stored keys and did not ask
        // again.
        EXPECT_EQ(prompts().requests().size(), 1);
        EXPECT_EQ(again.blnAutoUpdate(), row.expected);
    }
}

// LoadSettings(false) is the path without a user to ask: no question is recorded, and
// intAutoUpdate stays at -5 instead of the 7 that answering writes.
TEST_F(SettingsTest, CommandLineNeverAsksFirstRunQuestion) {
    ClearAllSettings();
    clsSettings s;
    s.LoadSettings(false);
    EXPECT_TRUE(prompts().requests().isEmpty());
    EXPECT_EQ(s.intAutoUpdate(), -5);
}

// Setting one browser flag to true clears the other three. Setting it back to false leaves all
// four false, so the standard browser is not switched on again.
TEST_F(SettingsTest, BrowserChoiceIsOneOfFour) {
    clsSettings s;
    s.setBlnStarteMitNetscape(true);
    EXPECT_FALSE(s.blnStarteMitStandardbrowser());
    EXPECT_TRUE(s.blnStarteMitNetscape());
    s.setBlnStarteMitNetscape(false);
    EXPECT_FALSE(s.blnStarteMitStandardbrowser()) << "False changes nothing else";

    struct Row {
        const char* stored;
        int flag; // -1: none
    };
    // Stored values "0" to "3" select flags in the order standard, Internet Explorer, Netscape,
    // Opera. "7" and "x" select none at all, not even the standard browser.
    for (const Row& row : {Row{"0", 0}, Row{"1", 1}, Row{"2", 2}, Row{"3", 3}, Row{"7", -1}, Row{"x", -1}}) {
        SCOPED_TRACE(row.stored);
        SaveSetting(QStringLiteral("settings"), QStringLiteral("UseWhichBrowser"), QLatin1String(row.stored));
        // Slots the user emptied: no browser of the machine fills them.
        for (const char* key : {"LocInternetExplorer", "LocNetscape", "LocOpera"})
            SaveSetting(QStringLiteral("settings"), QLatin1String(key), QString());
        clsSettings t;
        t.LoadSettings(false);
        const bool flags[] = {t.blnStarteMitStandardbrowser(), t.blnStarteMitInternetExplorer(), t.blnStarteMitNetscape(),
                              t.blnStarteMitOpera()};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flags[i], i == row.flag) << i;
        // The location slots are empty, so no choice has a program file and lngOpenWith gives "0"
        // for every row.
        EXPECT_EQ(t.lngOpenWith(), QStringLiteral("0"));
    }
}

// lngOpenWith gives the chosen browser's code only if that browser's program path names an
// existing file. An empty file is enough, and a missing path gives "0". Each setter call that
// turns a flag on switches the choice, so the code follows it: Netscape 2, Opera 3, Internet
// Explorer 1.
TEST_F(SettingsTest, OpenWithNeedsAnExistingProgramFile) {
    const QString program = tempPath(QStringLiteral("browser"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    clsSettings s;
    s.setBlnStarteMitNetscape(true);
    s.setStrInstallierteNetscape(tempPath(QStringLiteral("missing")));
    EXPECT_EQ(s.lngOpenWith(), QStringLiteral("0"));
    s.setStrInstallierteNetscape(program);
    EXPECT_EQ(s.lngOpenWith(), QStringLiteral("2"));
    s.setBlnStarteMitOpera(true);
    s.setStrInstallierteOpera(program);
    EXPECT_EQ(s.lngOpenWith(), QStringLiteral("3"));
    s.setBlnStarteMitInternetExplorer(true);
    s.setStrInstallierteInternetExplorer(program);
    EXPECT_EQ(s.lngOpenWith(), QStringLiteral("1"));
}

// Recent entries are held to 1..9 and mail recent entries to 1..99. For example, 15 gives 9 and
// 15, 150 gives 9 and 99, and 0 or -3 give 1 for both. A caption made only of spaces falls back to
// the default text.
TEST_F(SettingsTest, ClampsAndBlankCaption) {
    clsSettings s;
    struct Row {
        int in, recent, mail;
    };
    for (const Row& r : {Row{0, 1, 1}, Row{15, 9, 15}, Row{150, 9, 99}, Row{-3, 1, 1}, Row{5, 5, 5}}) {
        s.setIntRecentEntries(r.in);
        s.setIntMailRecentEntries(r.in);
        EXPECT_EQ(s.intRecentEntries(), r.recent) << r.in;
        EXPECT_EQ(s.intMailRecentEntries(), r.mail) << r.in;
    }
    s.setStrSaveAsCaption(QStringLiteral("   "));
    EXPECT_EQ(s.strSaveAsCaption(), QStringLiteral("Aktuelle Datei klonen"));
    s.setStrSaveAsCaption(QStringLiteral("Kopie"));
    EXPECT_EQ(s.strSaveAsCaption(), QStringLiteral("Kopie"));
}

// Each level's key code maps to a column: 1 Titel, 2 URL, 6 LastAccess, 7 datAdded, 10
// datLastModified. Code 5 gives Ordner followed by a fixed "Trash DESC". Code 0 ends the clause,
// and a 0 at level 0 gives an empty string. In "gap stops", level 1 is 0, so the 3 at level 2 is
// never used.
TEST_F(SettingsTest, SortClause) {
    struct Row {
        const char* name;
        int k0, k1, k2;
        bool a0, a1, a2;
        const char* expected;
    };
    const Row rows[] = {
        {"defaults", 5, 1, 0, true, true, true, " ORDER BY Ordner ASC,Trash DESC,Titel COLLATE NOCASE ASC"},
        {"level 0 none", 0, 1, 2, true, true, true, ""},
        {"three levels", 1, 2, 7, false, true, false, " ORDER BY Titel COLLATE NOCASE DESC,URL COLLATE NOCASE ASC,datAdded DESC"},
        {"gap stops", 6, 0, 3, true, true, true, " ORDER BY LastAccess ASC"},
        {"folder descending", 5, 10, 0, false, true, true, " ORDER BY Ordner DESC,Trash DESC,datLastModified ASC"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clsSettings s;
        s.setIntSortKey(0, r.k0);
        s.setIntSortKey(1, r.k1);
        s.setIntSortKey(2, r.k2);
        s.setBlnSortAsc(0, r.a0);
        s.setBlnSortAsc(1, r.a1);
        s.setBlnSortAsc(2, r.a2);
        EXPECT_EQ(s.strSortSQL(), QLatin1String(r.expected));
    }
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    clsSettings s;
    s.LoadSettings(false);
    s.setBlnUseTrash(false);
    s.setBlnStarteMitOpera(true);
    // Key 1 at level 0 followed by 0 at level 1 gives the single column expected below: Titel,
    // descending because of setBlnSortAsc(0, false).
    s.setIntSortKey(0, 1);
    s.setIntSortKey(1, 0);
    s.setBlnSortAsc(0, false);
    s.setLngHiglightOnRating(2, 0x00FF00);
    s.setBlnHiglightOnRating(2, true);
    s.setStrMailsSMTPAuthPassword(QStringLiteral("geheim"));
    s.cShortctus().Item(QStringLiteral("Search"))->intKeyCode = 114;
    s.cShortctus().Item(QStringLiteral("Search"))->blnAlt = true;
    s.setStrCAFile(QStringLiteral("/etc/firma/ca.pem"));
    s.setBlnFTPAllowUnencrypted(false);
    s.setLngFTPMaxDownloadMB(50);
    // After SaveSettings the raw store shows how each value is written: booleans as
    // "True"/"False", the Opera choice as "3", and the password not as plain text.
    s.SaveSettings();
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("CAFile")), QStringLiteral("/etc/firma/ca.pem"));
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("FTPAllowUnencrypted")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("FTPMaxDownloadMB")), QStringLiteral("50"));

    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("UseTrash")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("UseWhichBrowser")), QStringLiteral("3"));
    const QString stored = GetSetting(QStringLiteral("settings"), QStringLiteral("MailSMTPAuthPassword"));
    EXPECT_NE(stored, QStringLiteral("geheim"));
    // This save does not write LinkCheckerCheckDeep, which was left at its default.
    EXPECT_FALSE(HasSetting(QStringLiteral("settings"), QStringLiteral("LinkCheckerCheckDeep")));

    clsSettings t;
    t.LoadSettings(false);
    // A second load into the same object must still give six shortcuts, not twice as many, and the
    // same values.
    t.LoadSettings(false);
    EXPECT_FALSE(t.blnUseTrash());
    EXPECT_TRUE(t.blnStarteMitOpera());
    EXPECT_EQ(t.strSortSQL(), QStringLiteral(" ORDER BY Titel COLLATE NOCASE DESC"));
    EXPECT_TRUE(t.blnHiglightOnRating(2));
    EXPECT_EQ(t.lngHiglightOnRating(2), 0x00FF00);
    EXPECT_EQ(t.strMailsSMTPAuthPassword(), QStringLiteral("geheim"));
    EXPECT_EQ(t.cShortctus().Count(), 6);
    EXPECT_EQ(t.cShortctus().Item(QStringLiteral("Search"))->intKeyCode, 114);
    EXPECT_TRUE(t.cShortctus().Item(QStringLiteral("Search"))->blnAlt);
    EXPECT_EQ(t.strCAFile(), QStringLiteral("/etc/firma/ca.pem"));
    EXPECT_FALSE(t.blnFTPAllowUnencrypted());
    EXPECT_EQ(t.lngFTPMaxDownloadMB(), 50);

    t.setStrMailsSMTPAuthPassword(QString());
    t.SaveSettings();
    // The "x" fallback shows that the key is present with an empty value; an empty password does
    // not remove the key.
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("MailSMTPAuthPassword"), QStringLiteral("x")), QString());
}

// Values that do not parse (a word for a boolean or a number, or an empty sort key) fall back to
// their defaults. "0" for FTPMaxDownloadMB is raised to the lower bound 1, and a second
// LoadSettings on the same object picks up the changed value.
TEST_F(SettingsTest, GarbledValuesGiveDefaults) {
    SaveSetting(QStringLiteral("settings"), QStringLiteral("UseTrash"), QStringLiteral("vielleicht"));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("HiglightDays"), QStringLiteral("zwölf"));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("SortKey0"), QStringLiteral(""));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("FTPAllowUnencrypted"), QStringLiteral("ja"));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("FTPMaxDownloadMB"), QStringLiteral("viel"));
    clsSettings s;
    s.LoadSettings(false);
    EXPECT_TRUE(s.blnFTPAllowUnencrypted());
    EXPECT_EQ(s.lngFTPMaxDownloadMB(), 1024);
    SaveSetting(QStringLiteral("settings"), QStringLiteral("FTPMaxDownloadMB"), QStringLiteral("0"));
    s.LoadSettings(false);
    EXPECT_EQ(s.lngFTPMaxDownloadMB(), 1);
    EXPECT_TRUE(s.blnUseTrash());
    EXPECT_EQ(s.intHiglightDays(), 7);
    EXPECT_EQ(s.intSortKey(0), 5);
}

// SoftEncryption keeps the length, changes any non-empty text, and applied twice gives the input
// back. The empty string maps to itself.
TEST_F(SettingsTest, SoftEncryptionIsItsOwnInverse) {
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("Pässwört 123 !\"§")}) {
        const QString once = clsSecurity::SoftEncryption(text);
        EXPECT_EQ(once.size(), text.size());
        if (!text.isEmpty()) {
            EXPECT_NE(once, text);
        }
        EXPECT_EQ(clsSecurity::SoftEncryption(once), text);
    }
}

// With autostart on, SaveSettings creates the entry only when it is missing; an entry that already
// exists keeps its own contents. With autostart off, the entry is deleted. No step asks the user
// anything.
TEST_F(SettingsTest, AutostartEntryCreatedOnlyWhenMissingAndDeletedWhenOff) {
    const QString path = clsSettings::AutostartFilePath();
    QFile::remove(path);
    clsSettings s;
    s.LoadSettings(false);
    s.setBlnAutostart(true);
    s.SaveSettings();
    ASSERT_TRUE(QFile::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Desktop Entry]\nName=own\n");
    }
    s.SaveSettings();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Name=own")) << "an existing entry is left alone";
    f.close();
    s.setBlnAutostart(false);
    s.SaveSettings();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(prompts().requests().isEmpty());
}

// Keys holding slashes, backslashes and percent signs are kept exactly as written: the same key
// with the backslash turned into a slash is a different key that the store does not find.
TEST_F(SettingsTest, PathKeysSurviveTheStore) {
    const QString key = QStringLiteral("/home/a/b\\c%d.lkh_Shortcuts");
    SaveSetting(QStringLiteral("fileDependent"), key, QStringLiteral("42"));
    EXPECT_EQ(GetSetting(QStringLiteral("fileDependent"), key), QStringLiteral("42"));
    EXPECT_FALSE(HasSetting(QStringLiteral("fileDependent"), QStringLiteral("/home/a/b/c%d.lkh_Shortcuts")));
}
