// The browser profiles in the windows, offscreen on a real store: the rule dialog's two new
// sources and the profile import and export dialogs, which start at the detected profile.

#include "../ExchangeTest.h"

#include "core/clsSettings.h"
#include "exchange/clsSynchronize.h"
#include "exchange/frmBrowserProfileExchange.h"
#include "exchange/frmSynchronizeAddRule.h"
#include "exchange/gui/modExchangeGui.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Points HOME at a folder inside the test's temporary directory, so that profile detection finds
// only the profiles a test puts there.
class BrowserProfileWindowTest : public ExchangeTest {
protected:
    // The reload hook is made a no-op so that runs of the dialogs do not reach for a main window.
    // HOME is switched only after its old value is saved in m_home.
    void SetUp() override {
        ExchangeTest::SetUp();
        MainWindow().needToReloadStruct = [] {};
        m_home = qgetenv("HOME");
        qputenv("HOME", tempPath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(tempPath(QStringLiteral("home")));
    }
    // Undoes SetUp in reverse order, restoring HOME before the base class tears down.
    void TearDown() override {
        qputenv("HOME", m_home);
        MainWindow().needToReloadStruct = {};
        ExchangeTest::TearDown();
    }
    // A Chromium profile in the fake home, where the dialogs look for one.
    QString chromiumProfile() {
        // The default profile below ~/.config/chromium, filled with a Bookmarks file taken from a
        // fixture.
        const QString profile = tempPath(QStringLiteral("home/.config/chromium/Default"));
        QDir().mkpath(profile);
        QFile::copy(fixture(QStringLiteral("chromium/extension-filled/Bookmarks")), profile + QStringLiteral("/Bookmarks"));
        return profile;
    }

private:
    // HOME as it was before SetUp, written back in TearDown.
    QByteArray m_home;
};

// The rule dialog has six sources. Index 4 is the Firefox profile, which can only import, so its
// export box is off and unticked. Index 5 is the Chromium profile, which turns export on and ticks
// it.
TEST_F(BrowserProfileWindowTest, RuleDialogOffersBothProfilesFirefoxOnlyForImport) {
    const QString firefox = tempPath(QStringLiteral("ff"));
    QDir().mkpath(firefox);
    const QString chromium = chromiumProfile();
    const struct {
        const char* name;
        int index;
        QString path;
        QString message;
        bool blnExport;
    } rows[] = {
        {"firefox: no folder", 4, QString(), QStringLiteral("Bitte geben Sie den Profilordner des Browsers an."), false},
        {"firefox: folder without places.sqlite", 4, firefox,
         QStringLiteral("Der Ordner enthält kein Firefox-Profil (places.sqlite fehlt)."), false},
        {"chromium: missing folder", 5, tempPath(QStringLiteral("nix")), QStringLiteral("Der Profilordner existiert nicht."),
         true},
        {"chromium: profile", 5, chromium, QString(), true},
    };
    // A fresh dialog per row, so that every row starts from the dialog's initial state.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        frmSynchronizeAddRule w;
        w.show();
        EXPECT_EQ(w.cboSynchroniserenMit->count(), 6);
        EXPECT_EQ(w.cboSynchroniserenMit->itemText(4), QStringLiteral("Firefox (Profilordner)"));
        EXPECT_EQ(w.cboSynchroniserenMit->itemText(5), QStringLiteral("Chromium (Profilordner)"));
        w.cboSynchroniserenMit->setCurrentIndex(row.index);
        EXPECT_EQ(w.chkExportieren->isEnabled(), row.blnExport);
        EXPECT_EQ(w.chkExportieren->isChecked(), row.blnExport);
        w.txtPfad->setText(row.path);
        // A refused OK leaves blnCancel set and shows exactly the row's message. An accepted OK
        // stores the source as index plus one, so index 5 becomes 6.
        w.OK->click();
        EXPECT_EQ(prompts().texts(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
        EXPECT_EQ(w.blnCancel, !row.message.isEmpty());
        if (row.message.isEmpty()) {
            EXPECT_EQ(w.intSynchronisierenMit, row.index + 1);
            EXPECT_EQ(w.blnExport, row.blnExport);
        }
    }
    // A stored Chromium rule comes back into the dialog as such; Firefox again switches export off.
    clsSynchronize sync;
    // A saved Chromium rule with export on must load back at index 5 with export ticked.
    const long id = sync.CreateRule(kSyncChromium, chromium, 1, true, true, false);
    frmSynchronizeAddRule w;
    ASSERT_TRUE(w.LoadRule(id));
    EXPECT_EQ(w.cboSynchroniserenMit->currentIndex(), 5);
    EXPECT_TRUE(w.chkExportieren->isChecked());
    // Switching to Firefox unticks export, and switching on to index 3 enables the box again;
    // whether it comes back ticked is not checked.
    w.cboSynchroniserenMit->setCurrentIndex(4);
    EXPECT_FALSE(w.chkExportieren->isChecked());
    w.cboSynchroniserenMit->setCurrentIndex(3);
    EXPECT_TRUE(w.chkExportieren->isEnabled());
}

// Both success messages are turned off so that any prompt during the runs is a failure. The import
// and export dialogs are filled with the profile found under the fake HOME.
TEST_F(BrowserProfileWindowTest, ProfileDialogsStartAtTheDetectedProfileAndRun) {
    cSettings->setBlnMessageAfterImport(false);
    cSettings->setBlnMessageAfterExport(false);
    const QString profile = chromiumProfile();
    const long target = folder(1, QStringLiteral("Aus Chromium"));
    {
        frmImportChromium w;
        w.show();
        EXPECT_EQ(w.txtProfile->text(), profile);
        w.ctlBaumstruktur->SelectEntry(target);
        w.cmdRun->click();
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
        EXPECT_TRUE(tree(target).contains(QStringLiteral("Tief <https://example.net/deep>")));
        // With the message after import off, a successful run closes the dialog.
        EXPECT_FALSE(w.isVisible());
    }
    // A bookmark added to the target folder must appear in the profile's Bookmarks file after the
    // export.
    bookmark(target, QStringLiteral("Aus dem Speicher"), QStringLiteral("https://example.com/store"));
    {
        frmExportChromium w;
        w.show();
        EXPECT_EQ(w.txtProfile->text(), profile);
        w.ctlBaumstruktur->SelectEntry(target);
        w.cmdRun->click();
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
        EXPECT_TRUE(readAll(profile + QStringLiteral("/Bookmarks")).contains("https://example.com/store"));
    }
    // Firefox: the profile profiles.ini names; the dialog remembers what was used last.
    const QString ff = tempPath(QStringLiteral("home/.mozilla/firefox/x1.default-esr"));
    QDir().mkpath(ff);
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("home/.mozilla/firefox/profiles.ini")),
                         "[Profile0]\nName=default-esr\nIsRelative=1\nPath=x1.default-esr\nDefault=1\n"));
    {
        frmImportFirefox w;
        // Checked before show, so the detected path is already filled in when the dialog is
        // constructed.
        EXPECT_EQ(w.txtProfile->text(), ff);
        w.show();
        w.txtProfile->setText(tempPath(QStringLiteral("anderswo")));
        // Closing without a run still remembers the edited path: a new dialog starts with it
        // instead of the detected profile.
        w.cmdSchliessen->click();
    }
    frmImportFirefox again;
    EXPECT_EQ(again.txtProfile->text(), tempPath(QStringLiteral("anderswo")));
}

} // namespace
