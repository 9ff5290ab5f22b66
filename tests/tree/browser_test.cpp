#include "TreeTestSupport.h"

#include "core/clsSettings.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsDDE.h"
#include "desktop/clsExecuteBrowser.h"

#include <QFile>

namespace {

class BrowserTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        cExecuteBrowser->DDE().intStartWaitMs = 0;
        bookmarkId = bookmark(1, QStringLiteral("Seite"), QStringLiteral("http://example.org/a,b"));
    }
    // A program file for a browser slot; its content does not matter, only that it exists.
    QString program(const QString& name) {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    bool stamped() { return !field(bookmarkId, QStringLiteral("LastAccess")).isNull(); }

    ScriptedBrowserTransport* browser = nullptr;
    long bookmarkId = 0;
};

TEST_F(BrowserTest, StandardBrowserGetsTheAddressAndTheVisitIsStamped) {
    cSettings->setBlnMaximizeBrowser(true);
    EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, -1));
    EXPECT_EQ(browser->systemOpens(), QStringList{QStringLiteral("http://example.org/a,b")});
    EXPECT_TRUE(browser->lastMaximized());
    const QDateTime visited = DbParseDate(field(bookmarkId, QStringLiteral("LastAccess")));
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

TEST_F(BrowserTest, BrowserSlotsGoThroughTheConversation) {
    const QString opera = program(QStringLiteral("opera"));
    cSettings->setStrInstallierteOpera(opera);
    struct Case {
        const char* name;
        bool running;
        bool newWindow;
        QList<QStringList> starts;
    };
    const QString url = QStringLiteral("http://example.org/a,b");
    const std::vector<Case> cases = {
        {"running, last window", true, false, {{url}}},
        {"running, new window", true, true, {{QStringLiteral("--new-window"), url}}},
        {"not running: started first, then asked", false, false, {{}, {url}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        browser->setRunning(opera, c.running);
        cSettings->setBlnUseNewWindow(c.newWindow);
        setField(bookmarkId, QStringLiteral("LastAccess"), QVariant());
        EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, 3));
        QList<QStringList> args;
        for (const auto& s : browser->starts()) {
            EXPECT_EQ(s.strProgram, opera);
            args << s.args;
        }
        EXPECT_EQ(args, c.starts);
        EXPECT_TRUE(stamped());
    }
}

TEST_F(BrowserTest, ABrowserThatNeverAnswersIsGivenUp) {
    const QString netscape = program(QStringLiteral("netscape"));
    cSettings->setStrInstallierteNetscape(netscape);
    browser->setStartMakesRunning(false);
    EXPECT_FALSE(cExecuteBrowser->ExecuteBookmark(bookmarkId, 2));
    ASSERT_EQ(browser->starts().size(), 1);
    EXPECT_TRUE(browser->starts().at(0).args.isEmpty());
    EXPECT_FALSE(stamped());

    // A program path that is no file cannot be started at all.
    cSettings->setStrInstallierteNetscape(tempPath(QStringLiteral("fehlt")));
    EXPECT_FALSE(cExecuteBrowser->StartBrowser(2));
}

TEST_F(BrowserTest, ConfiguredBrowserFallsBackWhenItsProgramIsMissing) {
    cSettings->setBlnStarteMitOpera(true);
    cSettings->setStrInstallierteOpera(tempPath(QStringLiteral("fehlt")));
    EXPECT_EQ(cSettings->lngOpenWith(), QStringLiteral("0"));
    EXPECT_TRUE(cExecuteBrowser->ExecuteBookmark(bookmarkId, -1));
    EXPECT_EQ(browser->systemOpens().size(), 1);
    EXPECT_TRUE(browser->starts().isEmpty());
}

TEST_F(BrowserTest, WindowInfoAnswersNothingAndStartsNothing) {
    const QString opera = program(QStringLiteral("opera"));
    cSettings->setStrInstallierteOpera(opera);
    browser->setRunning(opera, true);
    clsDdeProcessTransport dde(browser);
    ASSERT_TRUE(dde.LinkOpen(QStringLiteral("Opera"), QStringLiteral("WWW_GetWindowInfo")));
    EXPECT_TRUE(dde.LinkRequest(QStringLiteral("0xFFFFFFFF")).isEmpty());
    EXPECT_TRUE(browser->starts().isEmpty());
    // An address read as an option never reaches the program, whatever asks for it.
    ASSERT_TRUE(dde.LinkOpen(QStringLiteral("Opera"), QStringLiteral("WWW_OpenURL")));
    dde.LinkRequest(QStringLiteral("--remote=x,,0x0"));
    EXPECT_TRUE(browser->starts().isEmpty());
}

} // namespace
