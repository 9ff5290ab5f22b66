/*
 * Tests for the options dialog, driven through its controls the way a user would use them. The
 * controls write into the shared settings object cSettings as soon as they change; Cancel, Escape
 * or closing the window puts the stored values back, and OK writes them to the settings store and
 * emits SettingsSaved. Each test opens the dialog through Open(), which must swap the colour, file
 * and folder pickers for test answers before the dialog is shown, so no real picker window ever
 * opens. Results are checked by comparing Dump of cSettings with a dump freshly loaded from the
 * store (StoredDump), and by reading single keys from the store. ShortcutBoxTest adds Qt's German
 * translations and a saved earlier shortcut so that the capture box can be checked against the
 * menu texts and against keys it refuses.
 */
#include "LkhTest.h"

#include "app/modMain.h"
#include "core/clsSettings.h"
#include "core/clsSettingsShortcuts.h"
#include "core/frmOptionen.h"
#include "core/gui/modWindowsGui.h"
#include "core/modDesktopSupport.h"
#include "core/modFunctions.h"
#include "core/modSettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>

namespace {
// Every value the settings object holds, one "name=value" per line, shortcuts included.
QStringList Dump(clsSettings& s) {
    // The lists are compared whole and line by line, so the order of the calls below is part of
    // the result; adding a setting here changes every dump alike.
    QStringList d;
    // Booleans come out as 0 or 1, e.g. "ShowInTray=1"; numbers go through arg(qint64), and text
    // is joined without formatting.
    auto b = [&d](const char* name, bool v) { d << QStringLiteral("%1=%2").arg(QLatin1String(name), v ? "1" : "0"); };
    auto n = [&d](const char* name, qint64 v) { d << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(v); };
    auto t = [&d](const char* name, const QString& v) { d << QLatin1String(name) + QLatin1Char('=') + v; };
    b("ShowInTray", s.blnShowInTray());
    b("CloseToTray", s.blnCloseToTray());
    b("UseTrash", s.blnUseTrash());
    b("Autostart", s.blnAutostart());
    b("OneInstanceOnly", s.blnOneInstanceOnly());
    b("ReopenDB", s.blnReopenDB());
    b("AskBeforeDeleting", s.blnAskBeforeDeleting());
    b("AskWhenDeletingSubitems", s.blnAskWhenDeletingSubitems());
    b("AskWhenEmptyFolder", s.blnAskWhenEmptyFolder());
    b("AskWhenChanged", s.blnAskWhenChanged());
    b("AskObZusammenfuehren", s.blnAskObZusammenführen());
    b("AskBeforeSync", s.blnAskBeforeSync());
    b("MessageAfterExport", s.blnMessageAfterExport());
    b("MessageAfterImport", s.blnMessageAfterImport());
    b("Standardbrowser", s.blnStarteMitStandardbrowser());
    b("InternetExplorer", s.blnStarteMitInternetExplorer());
    b("Netscape", s.blnStarteMitNetscape());
    b("Opera", s.blnStarteMitOpera());
    b("UseNewWindow", s.blnUseNewWindow());
    b("MaximizeBrowser", s.blnMaximizeBrowser());
    t("LocInternetExplorer", s.strInstallierteInternetExplorer());
    t("LocNetscape", s.strInstallierteNetscape());
    t("LocOpera", s.strInstallierteOpera());
    b("UseGlobalShortcuts", s.blnUseGlobalShortctuts());
    b("WatchClipboard", s.blnWatchClipboard());
    b("FetchTitle", s.blnFetchTitle());
    b("AutoUpdate", s.blnAutoUpdate());
    n("iAutoUpdate", s.intAutoUpdate());
    t("PathStandard", s.strPathStandard());
    b("HiglightVisited", s.blnHiglightVisited());
    n("HiglightColor", s.lngHiglightColor());
    n("HiglightDays", s.intHiglightDays());
    // Each of the five rating levels adds two lines with the same names; repeated names are
    // harmless because the dumps are compared by position.
    for (int i = 0; i < 5; ++i) {
        b("HiglightOnRatingBln", s.blnHiglightOnRating(i));
        n("HiglightOnRatingCol", s.lngHiglightOnRating(i));
    }
    b("ShowRecentMenu", s.blnShowRecentMenu());
    n("RecentEntries", s.intRecentEntries());
    t("SaveAsCaption", s.strSaveAsCaption());
    b("DockingAutohide", s.blnDockingAutohide());
    b("DockingAlwaysOnTop", s.blnDockingAlwaysOnTop());
    b("DockingSingleClick", s.blnDockingSingleClick());
    b("MainSingleClick", s.blnMainSingleClick());
    b("MailShowRecentMenu", s.blnMailsShowRecentMenu());
    n("MailRecentMenuCount", s.intMailRecentEntries());
    b("MailUseSMTPAuth", s.blnMailsSMTPAuth());
    t("MailSMTPAuthUser", s.strMailsSMTPAuthUsername());
    t("MailSMTPAuthPassword", s.strMailsSMTPAuthPassword());
    t("CAFile", s.strCAFile());
    b("FTPAllowUnencrypted", s.blnFTPAllowUnencrypted());
    n("FTPMaxDownloadMB", s.lngFTPMaxDownloadMB());
    // The three sort levels each give a key line and a direction line.
    for (int level = 0; level < 3; ++level) {
        n("SortKey", s.intSortKey(level));
        b("SortAsc", s.blnSortAsc(level));
    }
    // Each shortcut gives one line: its key, then code, Shift, Ctrl, Alt, active and Super joined
    // by slashes, so a change to any part of any shortcut shows up in the comparison.
    for (int i = 0; i < s.cShortctus().Count(); ++i) {
        const clsSettingsShortcut* k = s.cShortctus().Item(i);
        d << QStringLiteral("%1=%2/%3/%4/%5/%6/%7")
                 .arg(k->strKey)
                 .arg(k->intKeyCode)
                 .arg(k->blnShift)
                 .arg(k->blnControl)
                 .arg(k->blnAlt)
                 .arg(k->blnActive)
                 .arg(k->blnSuper);
    }
    return d;
}

// Loads a separate clsSettings from the store, so its dump shows only what was written, not what
// cSettings holds in memory.
QStringList StoredDump() {
    clsSettings stored;
    stored.LoadSettings(false);
    return Dump(stored);
}

// With everything selected, typed text replaces the old contents. keyClicks with an empty string
// would send no key at all, so emptying the box needs a Backspace to delete the selection.
void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}
} // namespace

class OptionsTest : public LkhTest {
protected:
    // Creates an empty file named opera in the temporary folder. It serves as the browser program
    // that PickFile returns, and as the empty file in the certificate test.
    void SetUp() override {
        LkhTest::SetUp();
        m_program = tempPath(QStringLiteral("opera"));
        QFile f(m_program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The dialog, shown, with pickers that answer from the test instead of opening windows.
    std::unique_ptr<frmOptionen> Open() {
        auto dlg = std::make_unique<frmOptionen>();
        // Records each preset, "none" when the dialog offers none, so ColourPickers can check what
        // each picker started from. Returning std::nullopt stands for a cancelled picker.
        dlg->PickColor = [this](const std::optional<QColor>& preset) {
            m_colorPresets << (preset ? preset->name() : QStringLiteral("none"));
            return m_nextColor;
        };
        dlg->PickFile = [this](const QString&, const QString&) { return m_program; };
        // The standard path therefore becomes the test folder; OkWritesEverySetting expects it
        // back with a trailing backslash added by AddBackslash.
        dlg->PickFolder = [this](const QString&, const QString&) { return dir().path(); };
        dlg->show();
        // Dialog shortcuts (Ctrl+Tab, the access keys) only work in the active window.
        dlg->activateWindow();
        // Fails the test, but still returns the dialog, if the window never becomes active; the
        // keyboard tests depend on this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }

    // Changes on seven of the nine pages, through the controls as a user would make them.
    void ChangeSeveralPages(frmOptionen& dlg) {
        dlg.chkAllgemeinShowInTray->click();
        Retype(dlg.txtAllgemeinAutoUpdate, QStringLiteral("3"));
        dlg.cmdAllgemeinPfadeStandard->click();

        // PickFile answers with m_program, an existing file. As EnableRules shows for Netscape, a
        // browser's radio button is enabled only while its program file exists, so this click must
        // come before choosing Opera.
        dlg.cmdBrowserInstallierteOpera->click();
        dlg.optBrowserStarteMitOpera->click();
        dlg.chkBrowserUseNewWindow->click();

        dlg.chkAddBookmarksGlobalKeys->click();
        // Action index 3 is the URLvClip shortcut, which OkWritesEverySetting reads back as code
        // 116 with Ctrl and Shift for the Ctrl+Shift+F5 pressed below.
        dlg.cboAddBookmarksGlobalKeysAktion->setCurrentIndex(3);
        dlg.chkAddBookmarksGlobalKeysAktiv->click();
        QTest::keyClick(dlg.txtAddBookmarksGlobalKeysShortcut, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        dlg.chkAddBookmarksFetchTitle->click();

        dlg.cboSortBaumstruktKey[1]->setCurrentIndex(2);
        dlg.optSortBaumstruktKeyDesc[0]->click();

        // Set before the click, because checking a rating colour opens the picker. QColor(0x10,
        // 0x20, 0x30) is stored as 0x302010, with red in the lowest byte.
        m_nextColor = QColor(0x10, 0x20, 0x30);
        dlg.chkTreeviewColorLinks[2]->click();
        dlg.chkInterfaceVisitedHiglight->click();
        Retype(dlg.txtInterfaceDays, QStringLiteral("30"));

        dlg.chkQuestionsAskObZusammenführen->click();

        Retype(dlg.txtInterfaceRecentCount, QStringLiteral("7"));
        Retype(dlg.txtHauptfensterMiscSaveAsCaption, QStringLiteral("Kopie speichern"));

        // Clicking toggles SMTP authentication from its stored state; the user and password boxes
        // below are typed into right after.
        dlg.chkMailSMTPAuth->click();
        Retype(dlg.txtMailSMTPAuthUsername, QStringLiteral("anna"));
        Retype(dlg.txtMailSMTPAuthPassword, QStringLiteral("geheim"));
        // This fixture holds a certificate, so OK accepts it; the files refused instead are tested
        // in OkRefusesACertificateFileWithoutCertificate.
        Retype(dlg.txtMailCAFile, QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem"));
        dlg.chkMailFTPAllowUnencrypted->click();
        dlg.spnMailFTPMaxDownloadMB->setFocus();
        // Selecting all first makes the typed 50 replace the old value instead of being appended
        // to it.
        dlg.spnMailFTPMaxDownloadMB->selectAll();
        QTest::keyClicks(dlg.spnMailFTPMaxDownloadMB, QStringLiteral("50"));
    }

    QString m_program;
    // The colour the next picker call returns; it stays empty, like a cancelled picker, until a
    // test sets it.
    std::optional<QColor> m_nextColor;
    QStringList m_colorPresets;
};

// Each row reloads cSettings from the store first, so every way of cancelling starts from the
// stored values and ends on them.
TEST_F(OptionsTest, CancelRestoresEverySetting) {
    struct Row {
        const char* name;
        std::function<void(frmOptionen&)> cancel;
    };
    const Row rows[] = {
        {"Abbrechen button", [](frmOptionen& d) { d.cmdAbbrechen->click(); }},
        {"Escape key", [](frmOptionen& d) { QTest::keyClick(d.lstCategories, Qt::Key_Escape); }},
        {"window closed", [](frmOptionen& d) { d.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cSettings->LoadSettings(false);
        const QStringList before = Dump(*cSettings);
        auto dlg = Open();
        ChangeSeveralPages(*dlg);
        // Without this check, an unchanged dump after cancelling would prove nothing; the changes
        // must first reach the settings object.
        ASSERT_NE(Dump(*cSettings), before) << "the controls write into the settings at once";
        row.cancel(*dlg);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(Dump(*cSettings), before);
        // Cancelling must also leave the store alone, not only the object in memory.
        EXPECT_EQ(StoredDump(), before) << "nothing was written";
    }
}

TEST_F(OptionsTest, OkWritesEverySetting) {
    const QStringList before = Dump(*cSettings);
    auto dlg = Open();
    ChangeSeveralPages(*dlg);
    // Taken before OK, so the stored dump must match exactly what the controls put into cSettings,
    // every value included.
    const QStringList changed = Dump(*cSettings);
    dlg->cmdOK->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QStringList stored = StoredDump();
    EXPECT_EQ(stored, changed);
    EXPECT_NE(stored, before);

    clsSettings s;
    s.LoadSettings(false);
    EXPECT_FALSE(s.blnShowInTray());
    EXPECT_EQ(s.intAutoUpdate(), 3);
    // PickFolder returned dir().path(), which is stored with a trailing backslash.
    EXPECT_EQ(s.strPathStandard(), AddBackslash(dir().path()));
    EXPECT_TRUE(s.blnStarteMitOpera());
    // Choosing Opera shows in lngOpenWith as the text "3".
    EXPECT_EQ(s.lngOpenWith(), QStringLiteral("3"));
    EXPECT_EQ(s.strInstallierteOpera(), m_program);
    EXPECT_TRUE(s.blnUseNewWindow());
    const clsSettingsShortcut* clip = s.cShortctus().Item(QStringLiteral("URLvClip"));
    EXPECT_EQ(clip->intKeyCode, 116);
    EXPECT_TRUE(clip->blnControl && clip->blnShift && !clip->blnAlt && clip->blnActive);
    EXPECT_EQ(s.intSortKey(1), 2);
    EXPECT_FALSE(s.blnSortAsc(0));
    EXPECT_TRUE(s.blnHiglightOnRating(2));
    // QColor(0x10, 0x20, 0x30) from ChangeSeveralPages, with its bytes reversed: 0x302010.
    EXPECT_EQ(s.lngHiglightOnRating(2), 0x302010);
    EXPECT_EQ(s.intHiglightDays(), 30);
    EXPECT_EQ(s.intRecentEntries(), 7);
    EXPECT_EQ(s.strSaveAsCaption(), QStringLiteral("Kopie speichern"));
    EXPECT_EQ(s.strMailsSMTPAuthPassword(), QStringLiteral("geheim"));
    EXPECT_EQ(s.strCAFile(), QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem"));
    EXPECT_FALSE(s.blnFTPAllowUnencrypted());
    EXPECT_EQ(s.lngFTPMaxDownloadMB(), 50);

    // Opened again, the dialog shows what was stored.
    auto again = Open();
    EXPECT_EQ(again->txtMailCAFile->text(), QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem"));
    EXPECT_FALSE(again->chkMailFTPAllowUnencrypted->isChecked());
    EXPECT_EQ(again->spnMailFTPMaxDownloadMB->value(), 50);
}

TEST_F(OptionsTest, OkRefusesACertificateFileWithoutCertificate) {
    struct Row {
        const char* name;
        QString file;
    };
    // The empty file is m_program, created empty in SetUp; the missing file is a path in the
    // temporary folder that nothing creates.
    const Row rows[] = {
        {"not a certificate", QStringLiteral(LKH_FIXTURES_DIR "/tls/not-a-certificate.pem")},
        {"empty file", m_program},
        {"missing file", tempPath(QStringLiteral("fehlt.pem"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row so that exactly one prompt can be expected for each.
        prompts().clear();
        cSettings->LoadSettings(false);
        auto dlg = Open();
        QString filter;
        // Replaces Open's picker to capture the filter the dialog passes, which must offer *.pem
        // files.
        dlg->PickFile = [&](const QString& strFilter, const QString&) {
            filter = strFilter;
            return row.file;
        };
        // The button is clicked while the misc page is shown; after the refusal the dialog must be
        // on the mail page that holds the certificate field.
        dlg->ShowCategory(QStringLiteral("misc"));
        dlg->cmdMailCAFile->click();
        EXPECT_TRUE(filter.contains(QStringLiteral("*.pem"))) << filter.toStdString();
        EXPECT_EQ(dlg->txtMailCAFile->text(), row.file);
        dlg->cmdOK->click();
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
        ASSERT_EQ(prompts().requests().size(), 1);
        EXPECT_EQ(prompts().texts().first(),
                  QStringLiteral("Die Zertifikatsdatei %1 enthält kein Zertifikat (PEM-Format). Bitte wählen Sie eine "
                                 "andere Datei oder leeren Sie das Feld.")
                      .arg(row.file));
        EXPECT_EQ(dlg->stkOptions->currentIndex(), frmOptionen::PageForCategory(QStringLiteral("mail")));
        EXPECT_EQ(dlg->lstCategories->currentItem()->text(0), QStringLiteral("Mail"));
        EXPECT_TRUE(dlg->txtMailCAFile->hasFocus());
        // A refused OK writes none of the settings.
        EXPECT_FALSE(HasSetting(QStringLiteral("settings"), QStringLiteral("CAFile"))) << "nothing was written";

        // A file with a certificate, or none at all, is taken.
        Retype(dlg->txtMailCAFile,
               row.file == m_program ? QString() : QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem"));
        dlg->cmdOK->click();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        // Still one prompt: the second OK raised no new one.
        EXPECT_EQ(prompts().requests().size(), 1);
        EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("CAFile")), dlg->txtMailCAFile->text());
        // Removed so the next row's check that nothing was written starts from no key.
        DeleteSetting(QStringLiteral("settings"), QStringLiteral("CAFile"));
    }
}

// SettingsSaved carries a bool saying whether the tree must be reloaded; only a changed sort field
// or direction sets it.
TEST_F(OptionsTest, OkAsksForTreeReloadOnlyAfterSortChanges) {
    struct Row {
        const char* name;
        std::function<void(frmOptionen&)> change;
        bool reload;
    };
    const Row rows[] = {
        {"nothing changed", [](frmOptionen&) {}, false},
        {"tray only", [](frmOptionen& d) { d.chkAllgemeinShowInTray->click(); }, false},
        {"sort field", [](frmOptionen& d) { d.cboSortBaumstruktKey[2]->setCurrentIndex(6); }, true},
        {"sort direction", [](frmOptionen& d) { d.optSortBaumstruktKeyDesc[1]->click(); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dlg = Open();
        QSignalSpy saved(dlg.get(), &frmOptionen::SettingsSaved);
        row.change(*dlg);
        dlg->cmdOK->click();
        // OK must emit exactly one SettingsSaved, even when nothing changed.
        ASSERT_EQ(saved.count(), 1);
        EXPECT_EQ(saved.first().at(0).toBool(), row.reload);
        // The dialog's own to_reload_struct must agree with the value sent in the signal.
        EXPECT_EQ(dlg->to_reload_struct(), row.reload);
    }
}

TEST_F(OptionsTest, NumberBoxesShowTheStoredValueWhileTyping) {
    struct Row {
        const char* name;
        // A pointer to a member lets each row pick one of the four number boxes of whichever
        // dialog the loop opens.
        QLineEdit* frmOptionen::*box;
        const char* typed;
        const char* shown;
        std::function<int()> stored;
    };
    const auto recent = [] { return cSettings->intRecentEntries(); };
    const auto mail = [] { return cSettings->intMailRecentEntries(); };
    const auto days = [] { return cSettings->intHiglightDays(); };
    const auto update = [] { return cSettings->intAutoUpdate(); };
    const Row rows[] = {
        {"recent 0 shows 1", &frmOptionen::txtInterfaceRecentCount, "0", "1", recent},
        {"recent 9 stays", &frmOptionen::txtInterfaceRecentCount, "9", "9", recent},
        {"recent letter counts as 0", &frmOptionen::txtInterfaceRecentCount, "x", "1", recent},
        {"recent emptied", &frmOptionen::txtInterfaceRecentCount, "", "1", recent},
        {"mail 0 shows 1", &frmOptionen::txtMailRecentListCount, "0", "1", mail},
        {"mail 99 stays", &frmOptionen::txtMailRecentListCount, "99", "99", mail},
        {"days emptied shows 0", &frmOptionen::txtInterfaceDays, "", "0", days},
        {"days minus is no number", &frmOptionen::txtInterfaceDays, "-5", "5", days},
        {"update 12", &frmOptionen::txtAllgemeinAutoUpdate, "12", "12", update},
        {"update letter", &frmOptionen::txtAllgemeinAutoUpdate, "a", "0", update},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cSettings->setBlnShowRecentMenu(true);
        cSettings->setBlnHiglightVisited(true);
        auto dlg = Open();
        // The box of this row in the freshly opened dialog.
        QLineEdit* box = (*dlg).*(row.box);
        Retype(box, QString::fromUtf8(row.typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(row.shown));
        // The box shows exactly what is stored: typing 0 into the recent count shows and stores 1,
        // a letter counts as 0 and so also gives 1, and -5 in the days box gives 5 because the
        // minus sign is not a digit.
        EXPECT_EQ(QString::number(row.stored()), QString::fromUtf8(row.shown));
        // Cancel puts the settings back, so each row starts from the same values.
        dlg->cmdAbbrechen->click();
    }
}

TEST_F(OptionsTest, BlankSaveAsCaptionShowsTheDefault) {
    auto dlg = Open();
    Retype(dlg->txtHauptfensterMiscSaveAsCaption, QStringLiteral("Klonen"));
    EXPECT_EQ(cSettings->strSaveAsCaption(), QStringLiteral("Klonen"));
    // A single space counts as blank: both the box and the setting switch to the default caption.
    Retype(dlg->txtHauptfensterMiscSaveAsCaption, QStringLiteral(" "));
    EXPECT_EQ(dlg->txtHauptfensterMiscSaveAsCaption->text(), QStringLiteral("Aktuelle Datei klonen"));
    EXPECT_EQ(cSettings->strSaveAsCaption(), QStringLiteral("Aktuelle Datei klonen"));
}

TEST_F(OptionsTest, SortLevelsMoveUp) {
    struct Level {
        int key;
        bool asc;
    };
    struct Row {
        const char* name;
        std::array<Level, 3> start;
        int level;
        int chosen;
        std::array<Level, 3> expected;
        std::array<bool, 3> enabled;
    };
    // Key index 0 is none. When a level is set to none, the levels below it move up one place and
    // the last level becomes none and ascending; e.g. in the first row, level 1 set to none turns
    // {5,1,2} into {5,2,0} and level 2's descending order moves along with its key.
    const Row rows[] = {
        {"level 1 to none pulls level 2 up",
         {{{5, true}, {1, true}, {2, false}}},
         1,
         0,
         {{{5, true}, {2, false}, {0, true}}},
         {true, true, true}},
        {"level 0 to none pulls both up",
         {{{5, true}, {1, false}, {2, false}}},
         0,
         0,
         {{{1, false}, {2, false}, {0, true}}},
         {true, true, true}},
        {"level 1 to none with level 2 empty",
         {{{5, true}, {1, true}, {0, true}}},
         1,
         0,
         {{{5, true}, {0, true}, {0, true}}},
         {true, true, false}},
        {"all none",
         {{{5, false}, {0, true}, {0, true}}},
         0,
         0,
         {{{0, true}, {0, true}, {0, true}}},
         {true, false, false}},
        {"a field for level 0 enables level 1",
         {{{0, true}, {0, true}, {0, true}}},
         0,
         3,
         {{{3, true}, {0, true}, {0, true}}},
         {true, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int l = 0; l < 3; ++l) {
            cSettings->setIntSortKey(l, row.start[l].key);
            cSettings->setBlnSortAsc(l, row.start[l].asc);
        }
        auto dlg = Open();
        dlg->ShowCategory(QStringLiteral("sort"));
        // Choosing in the combo box is enough; the shifting is done by the dialog, not by this
        // test.
        dlg->cboSortBaumstruktKey[row.level]->setCurrentIndex(row.chosen);
        for (int l = 0; l < 3; ++l) {
            SCOPED_TRACE(l);
            EXPECT_EQ(dlg->cboSortBaumstruktKey[l]->currentIndex(), row.expected[l].key);
            EXPECT_EQ(dlg->optSortBaumstruktKeyAsc[l]->isChecked(), row.expected[l].asc);
            EXPECT_EQ(cSettings->intSortKey(l), row.expected[l].key);
            EXPECT_EQ(cSettings->blnSortAsc(l), row.expected[l].asc);
            // Level 0 is always enabled, and each lower level only while the level above it has a
            // key: keys {5,0,0} give enabled {true,true,false}.
            EXPECT_EQ(dlg->fraSortBaumstruktKey[l]->isEnabled(), row.enabled[l]);
        }
        dlg->cmdAbbrechen->click();
    }
}

class ShortcutBoxTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        // The menus show their shortcuts in Qt's German texts; the box must match them.
        translator = InstallQtTranslations();
        ASSERT_NE(translator, nullptr);
        // An earlier combination that a refused key must leave in place.
        clsSettingsShortcut* s = cSettings->cShortctus().Item(QStringLiteral("URLvIE"));
        s->intKeyCode = 'I';
        s->blnControl = s->blnAlt = true;
        s->blnShift = false;
        s->blnActive = true;
        // Cancel reads the settings back from the store.
        cSettings->SaveSettings();
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        OptionsTest::TearDown();
    }
    // Action 0 is URLvIE, the one set up above; focusing the box makes the following key presses
    // go into it.
    std::unique_ptr<frmOptionen> OpenBox() {
        auto dlg = Open();
        dlg->ShowCategory(QStringLiteral("addbookmarks"));
        dlg->chkAddBookmarksGlobalKeys->setChecked(true);
        dlg->cboAddBookmarksGlobalKeysAktion->setCurrentIndex(0);
        dlg->txtAddBookmarksGlobalKeysShortcut->setFocus();
        return dlg;
    }
    // Reads the stored part of URLvIE with this number: 1 is the key code, 2 Shift, 3 Ctrl, 4 Alt
    // and 6 Meta, as the tests use them; the flags are stored as the text True or False.
    QString stored(int digit) { return GetSetting(QStringLiteral("shortcuts"), QStringLiteral("URLvIE%1").arg(digit)); }
    QTranslator* translator = nullptr;
};

TEST_F(ShortcutBoxTest, CombinationsWithCtrlOrAltAreTakenAndShownAsInTheMenus) {
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* shown;
        int code;
    };
    // The box shows German key names from the translations, e.g. "Strg+Alt+L" for Ctrl+Alt+L,
    // while the store keeps the key as a number; Ctrl+L is stored as 76.
    const Row rows[] = {
        {"ctrl alt letter", Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, "Strg+Alt+L", 76},
        {"all three", Qt::Key_F5, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, "Strg+Alt+Umschalt+F5",
         116},
        {"alt O stays in the box, OK is not pressed", Qt::Key_O, Qt::AltModifier, "Alt+O", 79},
        {"ctrl Esc is a combination like any other", Qt::Key_Escape, Qt::ControlModifier, "Strg+Esc", 27},
        {"keypad digit", Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "Strg+Zahlenblock+5", 101},
        {"German punctuation key", Qt::Key_Odiaeresis, Qt::ControlModifier, "Strg+Ö", 192},
        {"Super alone is enough", Qt::Key_L, Qt::MetaModifier, "Meta+L", 76},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dlg = OpenBox();
        QTest::keyClick(dlg->txtAddBookmarksGlobalKeysShortcut, row.key, row.mods);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->txtAddBookmarksGlobalKeysShortcut->text(), QString::fromUtf8(row.shown));
        // Another action shows its own combination, and coming back shows this one again.
        dlg->cboAddBookmarksGlobalKeysAktion->setCurrentIndex(5);
        EXPECT_EQ(dlg->txtAddBookmarksGlobalKeysShortcut->text(), QString());
        dlg->cboAddBookmarksGlobalKeysAktion->setCurrentIndex(0);
        EXPECT_EQ(dlg->txtAddBookmarksGlobalKeysShortcut->text(), QString::fromUtf8(row.shown));
        // The settings keep their numbers.
        dlg->cmdOK->click();
        EXPECT_EQ(stored(1), QString::number(row.code));
        // Each stored flag must follow exactly the modifiers held in this row.
        EXPECT_EQ(stored(2), row.mods.testFlag(Qt::ShiftModifier) ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(stored(3), row.mods.testFlag(Qt::ControlModifier) ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(stored(4), row.mods.testFlag(Qt::AltModifier) ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(stored(6), row.mods.testFlag(Qt::MetaModifier) ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

// Esc, a bare key or Shift alone would be taken from every program on the display: the box
// refuses them and keeps the earlier combination, and Esc does not close the dialog either.
TEST_F(ShortcutBoxTest, KeysWithoutCtrlOrAltKeepTheEarlierCombination) {
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // Ctrl+Space is refused as well, though Ctrl is held.
    const Row rows[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
        {"shift Esc", Qt::Key_Escape, Qt::ShiftModifier},
        {"a bare function key", Qt::Key_F5, Qt::NoModifier},
        {"shift alone", Qt::Key_A, Qt::ShiftModifier},
        {"a key without a name", Qt::Key_Space, Qt::ControlModifier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dlg = OpenBox();
        // Each row starts from the combination saved in SetUp.
        ASSERT_EQ(dlg->txtAddBookmarksGlobalKeysShortcut->text(), QStringLiteral("Strg+Alt+I"));
        QTest::keyClick(dlg->txtAddBookmarksGlobalKeysShortcut, row.key, row.mods);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->txtAddBookmarksGlobalKeysShortcut->text(), QStringLiteral("Strg+Alt+I"));
        dlg->cmdOK->click();
        // 73 is the earlier Ctrl+Alt+I, unchanged after the refused key and OK.
        EXPECT_EQ(stored(1), QStringLiteral("73"));
        EXPECT_EQ(stored(3), QStringLiteral("True"));
        EXPECT_EQ(stored(4), QStringLiteral("True"));
    }
}

TEST_F(ShortcutBoxTest, HeldModifiersShowAsTheStartAndEscGivesUp) {
    auto dlg = OpenBox();
    QLineEdit* box = dlg->txtAddBookmarksGlobalKeysShortcut;
    // One event at a time: QTest would press and let go of the modifiers around each key itself.
    const auto send = [box](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(type, key, mods);
        QApplication::sendEvent(box, &event);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    // Held modifiers show as the start of a combination, ending in a plus sign.
    EXPECT_EQ(box->text(), QStringLiteral("Strg+Alt+"));
    // The release reports the key's own modifier as still held on X11.
    send(QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(box->text(), QStringLiteral("Strg+"));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    // Letting go of every modifier without pressing a key puts the earlier combination back.
    EXPECT_EQ(box->text(), QStringLiteral("Strg+Alt+I")) << "let go without a key: nothing changed";

    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(box->text(), QStringLiteral("Umschalt+"));
    // Esc inside the box gives up the started combination and does not close the dialog.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("Strg+Alt+I"));
    EXPECT_TRUE(dlg->isVisible());

    // A combination taken stays shown while its modifiers are let go.
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    // Releasing the modifiers after K keeps the taken combination on display.
    EXPECT_EQ(box->text(), QStringLiteral("Strg+K"));
    // Cancelled, so Ctrl+K never reaches the store.
    dlg->cmdAbbrechen->click();
}

TEST_F(ShortcutBoxTest, TabMovesOnAndEnterPressesOk) {
    {
        auto dlg = OpenBox();
        // Tab is not captured as a key; it moves the focus out of the box, and Shift+Tab does the
        // same backwards.
        QTest::keyClick(dlg->txtAddBookmarksGlobalKeysShortcut, Qt::Key_Tab);
        EXPECT_FALSE(dlg->txtAddBookmarksGlobalKeysShortcut->hasFocus());
        EXPECT_TRUE(dlg->isVisible());
        dlg->txtAddBookmarksGlobalKeysShortcut->setFocus();
        QTest::keyClick(dlg->txtAddBookmarksGlobalKeysShortcut, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(dlg->txtAddBookmarksGlobalKeysShortcut->hasFocus());
        dlg->cmdAbbrechen->click();
    }
    auto dlg = OpenBox();
    // Return is not captured either; it presses the default OK button.
    QTest::keyClick(dlg->txtAddBookmarksGlobalKeysShortcut, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Nothing was typed, so the earlier code 73 is written.
    EXPECT_EQ(stored(1), QStringLiteral("73"));
}

TEST_F(OptionsTest, EnableRules) {
    auto dlg = Open();
    // Checked first so the click below unchecks it: close-to-tray is enabled only while
    // show-in-tray is on.
    dlg->chkAllgemeinShowInTray->setChecked(true);
    EXPECT_TRUE(dlg->chkAllgemeinCloseToTray->isEnabled());
    dlg->chkAllgemeinShowInTray->click();
    EXPECT_FALSE(dlg->chkAllgemeinCloseToTray->isEnabled());

    EXPECT_FALSE(dlg->optBrowserStarteMitNetscape->isEnabled()) << "no program file yet";
    EXPECT_FALSE(dlg->chkBrowserUseNewWindow->isEnabled()) << "default browser chosen";
    dlg->txtBrowserInstallierteNetscape->setText(m_program);
    ASSERT_TRUE(dlg->optBrowserStarteMitNetscape->isEnabled());
    dlg->optBrowserStarteMitNetscape->click();
    EXPECT_TRUE(cSettings->blnStarteMitNetscape());
    EXPECT_TRUE(dlg->chkBrowserUseNewWindow->isEnabled());
    // Once its program file is missing, the Netscape radio is disabled and the choice falls back
    // to the default browser, in the dialog and in cSettings alike.
    Retype(dlg->txtBrowserInstallierteNetscape, tempPath(QStringLiteral("fehlt")));
    EXPECT_FALSE(dlg->optBrowserStarteMitNetscape->isEnabled());
    EXPECT_TRUE(dlg->optBrowserStarteMitStandardbrowser->isChecked());
    EXPECT_TRUE(cSettings->blnStarteMitStandardbrowser());
    EXPECT_FALSE(cSettings->blnStarteMitNetscape());
    EXPECT_FALSE(dlg->chkBrowserUseNewWindow->isEnabled());

    dlg->chkAddBookmarksGlobalKeys->setChecked(false);
    EXPECT_FALSE(dlg->fraAddBookmarksGlobalKeys->isEnabled());
    // The password box is enabled only while SMTP authentication is checked.
    dlg->chkMailSMTPAuth->setChecked(false);
    EXPECT_FALSE(dlg->txtMailSMTPAuthPassword->isEnabled());
    dlg->chkMailSMTPAuth->click();
    EXPECT_TRUE(dlg->txtMailSMTPAuthPassword->isEnabled());
}

TEST_F(OptionsTest, ColourPickers) {
    // Red in the lowest byte, so the picker for rating 1 starts from #ff0000.
    cSettings->setLngHiglightOnRating(1, 0x0000FF);
    auto dlg = Open();
    dlg->chkInterfaceVisitedHiglight->setChecked(true);

    m_nextColor = std::nullopt;
    // A cancelled picker still checks the rating but leaves its colour at vbButtonFace.
    dlg->chkTreeviewColorLinks[0]->click();
    EXPECT_TRUE(cSettings->blnHiglightOnRating(0));
    EXPECT_EQ(cSettings->lngHiglightOnRating(0), clsSettings::vbButtonFace) << "cancelled picker changes no colour";

    m_nextColor = QColor(0, 255, 0);
    dlg->chkTreeviewColorLinks[1]->click();
    EXPECT_EQ(cSettings->lngHiglightOnRating(1), 0x00FF00);
    EXPECT_EQ(dlg->chkTreeviewColorLinks[1]->palette().color(QPalette::Window), QColor(0, 255, 0));
    // The second click unchecks; it opens no picker, since the five clicks here record only four
    // presets.
    dlg->chkTreeviewColorLinks[1]->click();
    EXPECT_FALSE(cSettings->blnHiglightOnRating(1));

    m_nextColor = QColor(0x12, 0x34, 0x56);
    dlg->cmdInterfaceColor->click();
    // QColor(0x12, 0x34, 0x56) is stored with reversed bytes as 0x563412.
    EXPECT_EQ(cSettings->lngHiglightColor(), 0x563412);
    // Clicking the sample also opens the picker, starting from the colour just chosen, #123456.
    QTest::mouseClick(dlg->lblInterfaceColorSample, Qt::LeftButton);

    // Button face gives no preset; a set colour is its own preset; the sample starts from red.
    EXPECT_EQ(m_colorPresets, (QStringList{QStringLiteral("none"), QStringLiteral("#ff0000"), QStringLiteral("#ff0000"),
                                           QStringLiteral("#123456")}));
}

TEST_F(OptionsTest, CategoriesChoosePages) {
    auto dlg = Open();
    EXPECT_EQ(dlg->stkOptions->currentIndex(), 0);
    dlg->lstCategories->setFocus();
    // Ctrl+Tab moves to the next page.
    QTest::keyClick(dlg->lstCategories, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dlg->stkOptions->currentIndex(), 1);
    EXPECT_EQ(dlg->stkOptions->currentWidget(), dlg->fraOptions[1]);
    QTest::keyClick(dlg->lstCategories, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Two steps back from page 1 wrap round to page 8, the last of the nine pages, which is the
    // mail page.
    QTest::keyClick(dlg->lstCategories, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg->stkOptions->currentIndex(), 8);
    EXPECT_EQ(frmOptionen::PageForCategory(QStringLiteral("mail")), 8);
    // An unknown category falls back to the first page.
    EXPECT_EQ(frmOptionen::PageForCategory(QStringLiteral("gibtsnicht")), 0);
}

TEST_F(OptionsTest, AFixedDialogWithEveryFrameCaptioned) {
    auto dlg = Open();
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Without it the window manager decides, and puts both buttons on.
    EXPECT_TRUE(dlg->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_EQ(dlg->fraInterfaceVIsitedLinks->title().trimmed(), QStringLiteral("Kürzlich besuchte Links hervorheben"));
    // Every group box must carry a title, not only the one checked by name above.
    for (QGroupBox* frame : dlg->findChildren<QGroupBox*>())
        EXPECT_FALSE(frame->title().trimmed().isEmpty()) << frame->objectName().toStdString();
}

TEST_F(OptionsTest, SaysWhatTheDesktopLacksForTrayAndDocking) {
    // The hooks are returned by reference and replaced below; the originals are kept to be put
    // back at the end.
    const auto tray = DesktopTrayAvailable();
    const auto edge = DesktopEdgeReservable();
    struct Row {
        const char* name;
        bool tray;
        bool edge;
    };
    const Row rows[] = {{"both there", true, true}, {"no tray", false, true}, {"no edge to reserve", true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DesktopTrayAvailable() = [&r] { return r.tray; };
        DesktopEdgeReservable() = [&r] { return r.edge; };
        auto dlg = Open();
        // Each notice is shown exactly when its desktop feature is missing.
        EXPECT_EQ(!dlg->lblAllgemeinNoTray->isHidden(), !r.tray);
        EXPECT_EQ(!dlg->lblInterfaceDockingNoEdge->isHidden(), !r.edge);
    }
    // Restored so later tests ask the real desktop again.
    DesktopTrayAvailable() = tray;
    DesktopEdgeReservable() = edge;
}
