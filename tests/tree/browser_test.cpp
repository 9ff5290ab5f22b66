/*
 * Tests launching bookmarks through cExecuteBrowser. Most tests use a scripted transport that
 * records system opens and program starts instead of running anything; one test uses a real
 * process transport. The fixture installs a fresh transport, sets the start wait to zero and
 * creates a bookmark whose address contains a comma. Tests check which slot is used, the arguments
 * passed, whether LastAccess is stamped and which error prompts appear.
 */
#include "TreeTestSupport.h"

#include "core/clsSettings.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsDDE.h"
#include "desktop/clsExecuteBrowser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

class BrowserTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The transport moves into cExecuteBrowser, and browser keeps a raw pointer that is valid
        // only until another transport is installed. That is why tests that replace the transport
        // update browser as well.
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        // A zero wait keeps tests from pausing after a start.
        cExecuteBrowser->DDE().intStartWaitMs = 0;
        bookmarkId = bookmark(1, QStringLiteral("Seite"), QStringLiteral("http://example.org/a,b"));
    }
    // A program file for a browser slot; its content does not matter, only that it exists.
    QString program(const QString& name) {
        // Opening with WriteOnly creates the empty file; QFile closes it when f goes out of scope.
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    // LastAccess stays NULL until a successful launch stamps it.
    bool stamped() { return !field(bookmarkId, QStringLiteral("LastAccess")).isNull(); }

    ScriptedBrowserTransport* browser = nullptr;
    long bookmarkId = 0;
};

TEST_F(BrowserTest, StandardBrowserGetsTheAddressAndTheVisitIsStamped) {
    cSettings->setBlnMaximizeBrowser(true);
    // Slot -1 is the standard browser, which is reached through a system open rather than by
    // starting a program.
    EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, -1));
    EXPECT_EQ(browser->systemOpens(), QStringList{QStringLiteral("http://example.org/a,b")});
    EXPECT_TRUE(browser->lastMaximized());
    const QDateTime visited = DbParseDate(field(bookmarkId, QStringLiteral("LastAccess")));
    // The stamp must lie within 5 seconds of now in either direction, so a stamp slightly ahead of
    // the test clock also passes.
    EXPECT_LE(std::abs(visited.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(BrowserTest, NothingIsOpenedOrStamped) {
    struct Case {
        const char* name;
        long id;
        int browser;
        QString url;
    };
    const long folderId = folder(1, QStringLiteral("Ordner"));
    // The cases run in order against the same bookmark. A null url leaves the address as the
    // previous case left it, so the first three cases use the original address. Slot 2 has no
    // program configured in this fixture. The transport is shared across cases, so the emptiness
    // checks show that no case opened or started anything. For the unknown id the LastAccess query
    // finds no row, and an invalid QVariant counts as null.
    const std::vector<Case> cases = {
        {"a folder", folderId, -1, QString()},
        {"an unknown id", 4711, -1, QString()},
        {"a slot without program", bookmarkId, 2, QString()},
        {"an address of blanks", bookmarkId, 0, QStringLiteral("   ")},
        {"an address read as an option", bookmarkId, 0, QStringLiteral("-remote evil")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.url.isNull())
            setField(bookmarkId, QStringLiteral("URL"), c.url);
        EXPECT_FALSE(cExecuteBrowser->ExecuteBookmark(c.id, c.browser));
        EXPECT_TRUE(browser->systemOpens().isEmpty());
        EXPECT_TRUE(browser->starts().isEmpty());
        EXPECT_TRUE(field(c.id, QStringLiteral("LastAccess")).isNull());
    }
}

TEST_F(BrowserTest, BrowserSlotsStartTheProgramOnceWithTheAddress) {
    const QString opera = program(QStringLiteral("opera"));
    cSettings->setStrInstallierteOpera(opera);
    struct Case {
        const char* name;
        bool running;
        bool newWindow;
        QStringList args;
    };
    const QString url = QStringLiteral("http://example.org/a,b");
    const std::vector<Case> cases = {
        {"running, last window", true, false, {url}},
        {"running, new window", true, true, {QStringLiteral("--new-window"), url}},
        {"not running: started once, with the address", false, false, {url}},
        {"not running, new window", false, true, {QStringLiteral("--new-window"), url}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh transport per case makes starts() count only this case's launch.
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        browser->setRunning(opera, c.running);
        // A launcher that hands over to the real program never shows as running; that must
        // not matter.
        browser->setStartMakesRunning(false);
        // A 7000 ms wait is set, yet the timing check below expects the launch to return within a
        // second.
        cExecuteBrowser->DDE().intStartWaitMs = 7000;
        cSettings->setBlnUseNewWindow(c.newWindow);
        // The stamp is cleared so that each case shows its own launch stamped the visit.
        setField(bookmarkId, QStringLiteral("LastAccess"), QVariant());
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, 3));
        EXPECT_LT(timer.elapsed(), 1000) << "nothing waits for the browser";
        ASSERT_EQ(browser->starts().size(), 1);
        EXPECT_EQ(browser->starts().at(0).strProgram, opera);
        // With a new window the program gets --new-window before the address. Otherwise the
        // address is the only argument, whether or not the program was running.
        EXPECT_EQ(browser->starts().at(0).args, c.args);
        EXPECT_TRUE(stamped());
        EXPECT_TRUE(prompts().requests().isEmpty());
    }
}

TEST_F(BrowserTest, ABrowserThatCannotBeStartedIsNamed) {
    struct Case {
        const char* name;
        QString path;
        bool startSucceeds;
    };
    // Both cases configure slot 2: one with a path that has no file, one with an existing file
    // whose start the transport reports as failed. In each case the launch fails, nothing is
    // stamped, and one error prompt names the path.
    const std::vector<Case> cases = {
        {"the program file is missing", tempPath(QStringLiteral("fehlt")), true},
        {"starting it fails", program(QStringLiteral("netscape")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompts from the previous case are cleared so that the count of exactly one holds per
        // case.
        prompts().clear();
        cSettings->setStrInstallierteNetscape(c.path);
        browser->setStartSucceeds(c.startSucceeds);
        EXPECT_FALSE(cExecuteBrowser->ExecuteBookmark(bookmarkId, 2));
        EXPECT_FALSE(stamped());
        ASSERT_EQ(prompts().requests().size(), 1);
        EXPECT_TRUE(prompts().requests().at(0).strText.contains(c.path));
        EXPECT_EQ(prompts().requests().at(0).strCaption, QStringLiteral("Fehler"));
    }
    // A program path that is no file cannot be started at all.
    cSettings->setStrInstallierteNetscape(tempPath(QStringLiteral("fehlt")));
    EXPECT_FALSE(cExecuteBrowser->StartBrowser(2));
}

// A browser installed as a launcher script that runs the real program (as distributions ship
// them) gets the address from a real process start, at once.
TEST_F(BrowserTest, ALauncherScriptGetsTheAddress) {
    const QString received = tempPath(QStringLiteral("received.txt"));
    const QString real = tempPath(QStringLiteral("real-browser"));
    const QString launcher = tempPath(QStringLiteral("browser-launcher"));
    const auto script = [](const QString& path, const QString& body) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        f.close();
        // Owner and user execute bits let the script be run by its path.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    };
    // The fake program writes each argument on its own line to a .part file and then renames it.
    // The file therefore appears only when complete, and the polling loop below never reads half
    // of it. The launcher replaces itself with the fake program through exec and passes on all
    // arguments.
    script(real, QStringLiteral("printf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'").arg(received));
    script(launcher, QStringLiteral("exec '%1' \"$@\"").arg(real));
    // A real process transport is used here, so the scripts actually run.
    cExecuteBrowser->setTransport(std::make_unique<clsProcessBrowserTransport>());
    cExecuteBrowser->DDE().intStartWaitMs = 7000;
    cSettings->setStrInstallierteOpera(launcher);
    cSettings->setBlnUseNewWindow(false);

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, 3));
    EXPECT_LT(timer.elapsed(), 2000);
    QFile file(received);
    // Polls up to 500 times at 10 ms, about 5 seconds, for the file to appear.
    for (int i = 0; i < 500 && !file.exists(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The trimmed content equals the address, which shows that a single argument, without
    // --new-window, reached the fake program.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(), QStringLiteral("http://example.org/a,b"));
    EXPECT_TRUE(stamped());
}

TEST_F(BrowserTest, ConfiguredBrowserFallsBackWhenItsProgramIsMissing) {
    cSettings->setBlnStarteMitOpera(true);
    cSettings->setStrInstallierteOpera(tempPath(QStringLiteral("fehlt")));
    // With the configured program missing, lngOpenWith reports "0", and a launch with slot -1
    // falls back to one system open with no program start.
    EXPECT_EQ(cSettings->lngOpenWith(), QStringLiteral("0"));
    EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, -1));
    EXPECT_EQ(browser->systemOpens().size(), 1);
    EXPECT_TRUE(browser->starts().isEmpty());
}

TEST_F(BrowserTest, WindowInfoAnswersNothingAndStartsNothing) {
    const QString opera = program(QStringLiteral("opera"));
    cSettings->setStrInstallierteOpera(opera);
    browser->setRunning(opera, true);
    // The DDE transport is layered over the scripted transport, so any program start it caused
    // would show in browser->starts().
    clsDdeProcessTransport dde(browser);
    ASSERT_TRUE(dde.LinkOpen(QStringLiteral("Opera"), QStringLiteral("WWW_GetWindowInfo")));
    // A window-info request returns empty text and must not start the program, even though the
    // program is marked as running.
    EXPECT_TRUE(dde.LinkRequest(QStringLiteral("0xFFFFFFFF")).isEmpty());
    EXPECT_TRUE(browser->starts().isEmpty());
    // An address read as an option never reaches the program, whatever asks for it.
    ASSERT_TRUE(dde.LinkOpen(QStringLiteral("Opera"), QStringLiteral("WWW_OpenURL")));
    dde.LinkRequest(QStringLiteral("--remote=x,,0x0"));
    EXPECT_TRUE(browser->starts().isEmpty());
}

} // namespace
