/*
 * Runs a real browser on the test X server with a fresh profile and a local page, and waits until
 * the browser's session file reports that page with a title. It then sets the URLvNS slot to the
 * browser's launcher, switches cExecuteBrowser to the real process transport and sends Ctrl+Alt+N
 * with xdotool. The test expects a row with the page's title under the "Nachrichten" folder, and
 * the browser still running. SetUp skips when there is no X server or no browser binary.
 */
#include "../../tree/gui/mainwindow_fixture.h"
#include "XServer.h"

#include "core/clsSettingsShortcuts.h"
#include "desktop/clsBrowserPage.h"
#include "desktop/clsShortcuts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUrl>

namespace {

// A real Firefox ESR, started through the distribution's launcher script, shows a local page;
// the "URL von Netscape" combination stores that page with its title.
class FirefoxCaptureTest : public MainWindowTest {
protected:
    void SetUp() override {
        if (TestDisplay().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        if (!QFile::exists(QStringLiteral("/usr/bin/firefox-esr")))
            GTEST_SKIP() << "no firefox-esr";
        MainWindowTest::SetUp();
        // The launcher path when the distribution has one, else the program itself.
        launcher = QFile::exists(QStringLiteral("/usr/bin/firefox")) ? QStringLiteral("/usr/bin/firefox")
                                                                     : QStringLiteral("/usr/bin/firefox-esr");
    }
    void TearDown() override {
        // After a skip in SetUp the base SetUp never ran and launcher is empty, so there is
        // nothing to tear down.
        if (TestDisplay().isEmpty() || launcher.isEmpty())
            return;
        if (firefox.state() != QProcess::NotRunning) {
            firefox.terminate();
            // Asks the browser to stop, waits up to 10 s, and kills it if it has not stopped by
            // then.
            if (!firefox.waitForFinished(10000))
                firefox.kill();
            firefox.waitForFinished();
        }
        MainWindowTest::TearDown();
    }
    bool write(const QString& path, const QByteArray& data) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    QString launcher;
    QProcess firefox;
};

TEST_F(FirefoxCaptureTest, NetscapeCombinationStoresThePageFirefoxShows) {
    const QString profile = tempPath(QStringLiteral("profile"));
    ASSERT_TRUE(QDir().mkpath(profile));
    // A short session-save interval makes the session file show the page soon; the other prefs
    // turn off first-run pages, prompts, telemetry and updates that could get in the way.
    ASSERT_TRUE(write(profile + QStringLiteral("/user.js"),
                      "user_pref(\"browser.sessionstore.interval\", 500);\n"
                      "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                      "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                      "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                      "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                      "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                      "user_pref(\"app.update.disabledForTesting\", true);\n"));
    const QString page = tempPath(QStringLiteral("seite.html"));
    ASSERT_TRUE(write(page, "<html><head><meta charset=\"utf-8\"><title>Testseite f\xc3\xbcr Linkhort</title></head>"
                            "<body>Hallo</body></html>"));
    const QString pageURL = QUrl::fromLocalFile(page).toString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TestDisplay());
    // HOME points into the temp directory, so the browser writes nothing into the real home.
    env.insert(QStringLiteral("HOME"), tempPath(QStringLiteral("home")));
    env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    firefox.setProcessEnvironment(env);
    firefox.setProcessChannelMode(QProcess::MergedChannels);
    // --no-remote keeps the page from being handed to a browser instance that is already running.
    firefox.start(launcher, {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile, pageURL});
    ASSERT_TRUE(firefox.waitForStarted());

    // Firefox writes its session a moment after the page has loaded.
    const QString session = FirefoxSessionFile(profile);
    QElapsedTimer t;
    t.start();
    BrowserPage shown;
    // Polls every 250 ms for up to 90 s, until the session file shows the page's address and a
    // non-empty title.
    while (t.elapsed() < 90000 && (shown.strURL != pageURL || shown.strTitle.isEmpty())) {
        QTest::qWait(250);
        shown = ReadFirefoxSessionFile(session);
    }
    // On failure, the browser's merged output is printed.
    ASSERT_EQ(shown.strURL, pageURL) << firefox.readAll().toStdString();

    cSettings->setStrInstallierteNetscape(launcher);
    cSettings->setBlnUseGlobalShortctuts(true);
    clsSettingsShortcut* ns = cSettings->cShortctus().Item(QStringLiteral("URLvNS"));
    ns->intKeyCode = 'N';
    ns->blnControl = ns->blnAlt = ns->blnActive = true;
    // The real process view, not the fixture's scripted one.
    cExecuteBrowser->setTransport(std::make_unique<clsProcessBrowserTransport>());
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    const long folder = idOf(QStringLiteral("Nachrichten"));
    store()->cDatabaseBase().setLngSaveToShortcuts(folder);

    ASSERT_TRUE(RunX(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")}));
    QVariant title;
    t.restart();
    // The key press is handled through the event loop, so the database is polled for up to 5 s.
    while (!title.isValid() && t.elapsed() < 5000) {
        QTest::qWait(50);
        title = store()->db()->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE URL=? AND Parent=?"),
                                      {pageURL, qlonglong(folder)});
    }
    EXPECT_EQ(title.toString(), QStringLiteral("Testseite für Linkhort"));
    EXPECT_EQ(firefox.state(), QProcess::Running);
}

} // namespace
