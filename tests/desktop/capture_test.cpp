/*
 * Tests how the current page is read from a browser: splitting the window-info reply, decoding
 * Firefox session files, finding the default profile and command-line options, telling browser
 * families apart, finding running programs through /proc, querying a Chromium debugging endpoint,
 * and clsGetURLFromBrowser with a scripted transport. The fixtures are built in the test's
 * temporary directory with the helpers below.
 */
#include "LkhTest.h"

#include "core/clsSettings.h"
#include "desktop/clsBrowserPage.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsDDE.h"
#include "desktop/clsExecuteBrowser.h"
#include "desktop/clsGetURLFromBrowser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>
#include <lz4.h>

namespace {

// EXPECT rather than ASSERT: a missing fixture marks the test failed but returns an empty array,
// so the test goes on with damaged input.
QByteArray ReadFixture(const QString& name) {
    QFile f(QStringLiteral(LKH_FIXTURES_DIR "/firefox/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The file format Firefox writes: magic, the decompressed size, one LZ4 block.
QByteArray MozLz4(const QByteArray& json) {
    // LZ4_compressBound gives the worst-case size; n is the number of bytes actually used. The
    // output is the 8-byte magic, then the decompressed size as 4 little-endian bytes, then the
    // block at offset 12.
    QByteArray block(LZ4_compressBound(int(json.size())), Qt::Uninitialized);
    const int n = LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    // The explicit length 8 keeps the trailing NUL as part of the magic.
    QByteArray out("mozLz40\0", 8);
    char size[4];
    qToLittleEndian<quint32>(quint32(json.size()), size);
    out.append(size, 4);
    out.append(block.constData(), n);
    return out;
}

// Creates the parent directories first. Gives true only if the whole array was written.
bool WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

using CaptureTest = LkhTest;

// The address is the text after the opening quote up to the first quote-comma, and the title is
// the quoted text after it. Commas without a quote before them stay in the text. With no
// separator, the address keeps its closing quote and the title is empty.
TEST_F(CaptureTest, WindowInfoReplyIsTakenApartAtQuoteComma) {
    struct Row {
        const char* name;
        QString reply, url, title;
    } rows[] = {
        {"address and title", QStringLiteral("\"http://a.example/\",\"Titel\""), QStringLiteral("http://a.example/"),
         QStringLiteral("Titel")},
        {"a third field is ignored", QStringLiteral("\"http://a.example/\",\"Titel\",\"\""),
         QStringLiteral("http://a.example/"), QStringLiteral("Titel")},
        {"a comma without quote stays in the title", QStringLiteral("\"http://a.example/\",\"Preise, Tarife\""),
         QStringLiteral("http://a.example/"), QStringLiteral("Preise, Tarife")},
        {"a quote directly followed by a comma cuts the title",
         QStringLiteral("\"http://a.example/\",\"Das \"Beste\", sonst\""), QStringLiteral("http://a.example/"),
         QStringLiteral("Das \"Beste")},
        {"no separator: no title", QStringLiteral("\"http://a.example/\""), QStringLiteral("http://a.example/\""),
         QString()},
        {"empty reply", QString(), QString(), QString()},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(clsDDE::AddressOfWindowInfo(r.reply), r.url) << r.name;
        EXPECT_EQ(clsDDE::TitleOfWindowInfo(r.reply), r.title) << r.name;
    }
    // What the page sources produce goes through the same split and comes back whole.
    const BrowserPage page{QStringLiteral("http://b.example/x,y"), QStringLiteral("Eins, zwei")};
    // WindowInfoReply builds a reply that survives this split, so commas in the address and the
    // title come back intact.
    EXPECT_EQ(clsDDE::AddressOfWindowInfo(WindowInfoReply(page)), page.strURL);
    EXPECT_EQ(clsDDE::TitleOfWindowInfo(WindowInfoReply(page)), page.strTitle);
    EXPECT_EQ(WindowInfoReply({}), QString());
}

TEST_F(CaptureTest, SessionFileGivesTheSelectedTabOfTheLastFocusedWindow) {
    struct Row {
        const char* fixture;
        QString url, title;
    } rows[] = {
        {"two-windows.json", QStringLiteral("http://seite.example/a,b?x=1"),
         QStringLiteral("Preise, Tarife überblick")},
        {"no-windows.json", QString(), QString()},
        {"closed-window-only.json", QString(), QString()},
        {"tab-without-title.json", QStringLiteral("file:///tmp/ohne-titel.txt"), QString()},
    };
    for (const Row& r : rows) {
        // Every row overwrites the same file at the place where Firefox keeps its recovery file.
        const QString path = tempPath(QStringLiteral("profile/sessionstore-backups/recovery.jsonlz4"));
        ASSERT_TRUE(WriteFile(path, MozLz4(ReadFixture(QLatin1String(r.fixture)))));
        const BrowserPage page = ReadFirefoxSessionFile(path);
        EXPECT_EQ(page.strURL, r.url) << r.fixture;
        EXPECT_EQ(page.strTitle, r.title) << r.fixture;
    }
}

TEST_F(CaptureTest, DamagedSessionFilesGiveNothing) {
    const QByteArray good = MozLz4(ReadFixture(QStringLiteral("two-windows.json")));
    QByteArray wrongSize = good;
    // Puts a huge decompressed size into the size field at offset 8 while leaving the block
    // intact.
    qToLittleEndian<quint32>(quint32(0x7fffffff), wrongSize.data() + 8);
    struct Row {
        const char* name;
        QByteArray data;
    } rows[] = {
        {"plain JSON, no magic", ReadFixture(QStringLiteral("two-windows.json"))},
        {"cut block", good.left(good.size() / 2)},
        {"absurd size", wrongSize},
        {"header only", good.left(12)},
        {"empty", QByteArray()},
    };
    for (const Row& r : rows) {
        // ok starts as true, so the check shows that DecodeMozLz4 itself sets it to false. Twelve
        // bytes is the magic and size field with no block.
        bool ok = true;
        DecodeMozLz4(r.data, &ok);
        EXPECT_FALSE(ok) << r.name;
        const QString path = tempPath(QStringLiteral("damaged.jsonlz4"));
        ASSERT_TRUE(WriteFile(path, r.data));
        EXPECT_TRUE(ReadFirefoxSessionFile(path).strURL.isEmpty()) << r.name;
    }
}

// The profile is chosen in this order: the Default of an Install section, then the profile marked
// Default=1, then the first profile. The result is compared as a path relative to the directory.
TEST_F(CaptureTest, DefaultProfileIsTheInstallationsThenTheMarkedThenTheFirst) {
    struct Row {
        const char* name;
        QByteArray ini;
        QString expected;
    } rows[] = {
        {"installation's profile",
         "[Profile1]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n\n[Profile0]\nName=esr\nIsRelative=1\n"
         "Path=xyz.default-esr\n\n[Install4F96D1932A9F858E]\nDefault=xyz.default-esr\nLocked=1\n",
         QStringLiteral("xyz.default-esr")},
        {"marked default", "[Profile0]\nIsRelative=1\nPath=eins\n\n[Profile1]\nIsRelative=1\nPath=zwei\nDefault=1\n",
         QStringLiteral("zwei")},
        {"first", "[General]\nStartWithLastProfile=1\n\n[Profile0]\nIsRelative=1\nPath=nur\n", QStringLiteral("nur")},
        {"no profile", "[General]\nStartWithLastProfile=1\n", QString()},
    };
    for (const Row& r : rows) {
        // &r - rows is the row's index, so each row gets its own directory.
        const QString dir = tempPath(QStringLiteral("mozilla-%1").arg(&r - rows));
        ASSERT_TRUE(WriteFile(dir + QStringLiteral("/profiles.ini"), r.ini));
        const QString got = FirefoxDefaultProfile(dir);
        EXPECT_EQ(got.isEmpty() ? QString() : QDir(dir).relativeFilePath(got), r.expected) << r.name;
    }
    // A directory without profiles.ini gives no profile, and a port that is not a number gives 0.
    EXPECT_EQ(FirefoxDefaultProfile(tempPath(QStringLiteral("none"))), QString());
    EXPECT_EQ(ProfileOfCommandLine({QStringLiteral("firefox"), QStringLiteral("--profile"), QStringLiteral("/p")}),
              QStringLiteral("/p"));
    EXPECT_EQ(DebugPortOfCommandLine({QStringLiteral("chromium"), QStringLiteral("--remote-debugging-port=9333")}),
              9333);
    EXPECT_EQ(DebugPortOfCommandLine({QStringLiteral("chromium"), QStringLiteral("--remote-debugging-port=x")}), 0);
}

// The family comes from the program name (the firefox-esr path need not exist), from the real
// binary, or from the exec target of a launcher script. Variables such as $LIBDIR/$APPNAME are
// expanded, and a script that execs an interpreter counts as Unknown.
TEST_F(CaptureTest, BrowserFamilyByNameLinkOrLauncherScript) {
    const QString realFirefox = tempPath(QStringLiteral("lib/firefox-esr"));
    ASSERT_TRUE(WriteFile(realFirefox, "\x7f" "ELF"));
    const QString realChromium = tempPath(QStringLiteral("lib/chromium/chromium"));
    ASSERT_TRUE(WriteFile(realChromium, "\x7f" "ELF"));
    const QString launcher = tempPath(QStringLiteral("bin/web"));
    ASSERT_TRUE(WriteFile(launcher, QStringLiteral("#!/bin/sh\n# starts the browser\nexec \"%1\" \"$@\"\n")
                                        .arg(realFirefox)
                                        .toUtf8()));
    const QString chromiumLauncher = tempPath(QStringLiteral("bin/surf"));
    ASSERT_TRUE(WriteFile(chromiumLauncher,
                          QStringLiteral("#!/bin/sh\nAPPNAME=chromium\nLIBDIR=%1/lib/$APPNAME\n"
                                         "if [ -n \"$X\" ]; then\n    exec $LIBDIR/$APPNAME $FLAGS \"$@\"\nfi\n")
                              .arg(dir().path())
                              .toUtf8()));
    const QString other = tempPath(QStringLiteral("bin/other"));
    ASSERT_TRUE(WriteFile(other, "#!/bin/sh\necho hi\nexec /usr/bin/env python3 -c 'print(1)'\n"));
    struct Row {
        QString program;
        BrowserFamily family;
    } rows[] = {
        {QStringLiteral("/usr/bin/firefox-esr"), BrowserFamily::Firefox},
        {realChromium, BrowserFamily::Chromium},
        {launcher, BrowserFamily::Firefox},
        {chromiumLauncher, BrowserFamily::Chromium},
        {other, BrowserFamily::Unknown},
    };
    for (const Row& r : rows)
        EXPECT_EQ(int(FamilyOfProgram(r.program)), int(r.family)) << r.program.toStdString();
    // The target is given as a canonical path. A file starting with the ELF magic is not a script
    // and has no targets.
    EXPECT_EQ(LauncherTargets(chromiumLauncher), QStringList{QFileInfo(realChromium).canonicalFilePath()});
    EXPECT_TRUE(LauncherTargets(realFirefox).isEmpty());
    EXPECT_TRUE(LauncherTargets(other).isEmpty()) << "an interpreter is no browser";
}

// A launcher script that ends in "exec" leaves the browser running under the browser's own name;
// the slot names the script, and the browser must count as running for it.
TEST_F(CaptureTest, BrowserStartedThroughLauncherScriptCountsAsRunning) {
    const QString real = tempPath(QStringLiteral("lib/browser-bin"));
    QDir().mkpath(tempPath(QStringLiteral("lib")));
    // A copy of sleep under its own name, so the process image differs from the script that starts
    // it.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), real));
    QFile(real).setPermissions(QFile::permissions(real) | QFileDevice::ExeUser);
    const QString launcher = tempPath(QStringLiteral("bin/browser"));
    ASSERT_TRUE(WriteFile(launcher, QStringLiteral("#!/bin/sh\nexec \"%1\" \"$@\"\n").arg(real).toUtf8()));
    QFile(launcher).setPermissions(QFile::permissions(launcher) | QFileDevice::ExeUser);

    clsProcessBrowserTransport processes;
    EXPECT_FALSE(processes.ProgramRunning(launcher));
    QProcess browser;
    browser.start(launcher, {QStringLiteral("30")});
    ASSERT_TRUE(browser.waitForStarted());
    // The shell replaces itself with the browser a moment after the start.
    QElapsedTimer t;
    t.start();
    bool running = false;
    // Polls for up to five seconds until /proc shows the copied binary as the process image, not
    // the shell.
    while (!running && t.elapsed() < 5000) {
        running = processes.ProgramRunning(launcher) && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(browser.processId())) ==
                                                            QFileInfo(real).canonicalFilePath();
        if (!running)
            QThread::msleep(20);
    }
    EXPECT_TRUE(running);
    EXPECT_TRUE(processes.ProgramRunning(real));
    browser.kill();
    browser.waitForFinished();
    // After the kill, no process matches the launcher any more.
    EXPECT_FALSE(processes.ProgramRunning(launcher));
}

TEST_F(CaptureTest, ChromiumDebuggingEndpointGivesTheMostRecentPage) {
    // The endpoint is plain HTTP on the loopback; a static file server stands in for it.
    const QString root = tempPath(QStringLiteral("endpoint"));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/json/list"), ReadFixture(QStringLiteral("chromium-targets.json"))));
    // Listening on port 0 yields a free port, which is closed again so the Python server can bind
    // to it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setWorkingDirectory(root);
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port), QStringLiteral("--bind"),
                  QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(server.waitForStarted());
    BrowserPage page;
    QElapsedTimer t;
    t.start();
    // Polls for up to ten seconds because the server needs a moment before it accepts connections.
    while (page.strURL.isEmpty() && t.elapsed() < 10000) {
        page = ReadChromiumDebugPage(port);
        if (page.strURL.isEmpty())
            QThread::msleep(50);
    }
    server.kill();
    server.waitForFinished();
    EXPECT_EQ(page.strURL, QStringLiteral("http://zuletzt.example/"));
    EXPECT_EQ(page.strTitle, QStringLiteral("Zuletzt aktiv"));
    EXPECT_TRUE(ReadChromiumDebugPage(port).strURL.isEmpty()) << "nothing listens any more";
    // Port 0 is never queried and gives an empty page.
    EXPECT_TRUE(ReadChromiumDebugPage(0).strURL.isEmpty());
}

TEST_F(CaptureTest, BrowserThatDoesNotRunGivesTwoEmptyTextsAtOnceAndIsNotStarted) {
    // The scripted transport replaces the real one, so the test controls whether a program counts
    // as running, which page it shows, and records every start.
    auto transport = std::make_unique<ScriptedBrowserTransport>();
    ScriptedBrowserTransport* browsers = transport.get();
    cExecuteBrowser->setTransport(std::move(transport));
    const QString program = tempPath(QStringLiteral("firefox"));
    ASSERT_TRUE(WriteFile(program, "x"));
    cSettings->setStrInstallierteNetscape(program);
    clsGetURLFromBrowser reader;
    reader.DDE().intStartWaitMs = 7000;
    QElapsedTimer t;
    t.start();
    // Slot 2 holds an existing program that is not running: GetURL returns empty texts well within
    // one second, despite the 7000 ms start wait, and starts nothing.
    clsURL url = reader.GetURL(2);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(url.strURL().isEmpty());
    EXPECT_TRUE(url.strTitle().isEmpty());
    EXPECT_TRUE(browsers->starts().isEmpty());

    browsers->setRunning(program, true);
    browsers->setPage(program, {QStringLiteral("http://x.example/"), QStringLiteral("X")});
    url = reader.GetURL(2);
    EXPECT_EQ(url.strURL(), QStringLiteral("http://x.example/"));
    EXPECT_EQ(url.strTitle(), QStringLiteral("X"));
    // Slot 1 was given no program, so it yields an empty address even while slot 2 answers.
    EXPECT_TRUE(reader.GetURL(1).strURL().isEmpty()) << "a slot without program";
}

} // namespace
