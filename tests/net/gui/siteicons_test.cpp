// Site icons: the cache (host keys, decoding, size cap, age) and their fetching by the link
// checker against the loopback scenario server.

#include "../NetTestSupport.h"
#include "net/clsCheckLinks.h"
#include "net/clsHTTP.h"
#include "net/clsSiteIcons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Encodes a w×h image filled with one ARGB colour as PNG bytes in memory. It is used as a server
// body or a fetch result throughout.
QByteArray pngBytes(int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Back-dates the file's modification time by the given number of days, so cache-age rules can be
// tested without waiting. It returns false if the file cannot be opened for read and write, for
// example when it does not exist.
bool setAge(const QString& path, int days) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
}

// Each row maps an address to its cache key. Host names are lowercased, and default ports (80,
// 443, also "0080") are dropped; any other port is appended after "_". Characters unfit for a file
// name become "_", so "[::1]:8080" gives "__1_8080". Schemes other than http and https, a missing
// host, or a port that is not a number give an empty key.
TEST(SiteIconKeyTest, HostKeys) {
    const struct {
        const char* name;
        const char* url;
        const char* key;
    } rows[] = {
        {"plain", "http://example.org/x", "example.org"},
        {"case and default port", "HTTP://Example.ORG:80/x", "example.org"},
        {"https default port", "https://example.org:443/", "example.org"},
        {"http and https share the host", "https://example.org/", "example.org"},
        {"other port", "https://example.org:8443/a", "example.org_8443"},
        {"leading zeros of a port", "http://example.org:0080/", "example.org"},
        {"user info is dropped", "http://user:pw@example.org/", "example.org"},
        {"no scheme", "example.org/page", "example.org"},
        {"no scheme with port", "localhost:8080/x", "localhost_8080"},
        {"query and fragment", "http://example.org?q#f", "example.org"},
        {"trailing dot", "http://example.org./", "example.org"},
        {"IPv6 literal", "http://[::1]:8080/", "__1_8080"},
        {"international name", "http://bücher.example/", "xn--bcher-kva.example"},
        {"dots only cannot climb", "http://../x", ""},
        {"a leading dot is no hidden file", "http://.hidden/", "_hidden"},
        {"escaped dots stay text", "http://%2e%2e/", "_2e_2e"},
        {"separators cannot reach the name", "http://a\\..\\b/", "a"},
        {"odd characters", "http://a_b~c!d/", "a_b_c_d"},
        {"file", "file:///etc/passwd", ""},
        {"data", "data:image/png;base64,AAAA", ""},
        {"mailto", "mailto:someone@example.org", ""},
        {"javascript", "javascript:alert(1)", ""},
        {"ftp", "ftp://example.org/", ""},
        {"no host", "http:///x", ""},
        {"port not a number", "http://example.org:8o/", ""},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        const QString key = clsSiteIcons::HostKey(QString::fromUtf8(row.url));
        EXPECT_EQ(key, QString::fromUtf8(row.key)) << row.name;
        // Whatever the address, the key is one plain file name.
        EXPECT_FALSE(key.contains(QLatin1Char('/')) || key.startsWith(QLatin1Char('.'))) << row.name;
    }
    // FaviconURL keeps the scheme and a non-default port, lowercases the host, and drops user
    // info, path and query. It assumes http when no scheme is given, keeps IPv6 brackets, and
    // gives empty for a file address.
    EXPECT_EQ(clsSiteIcons::FaviconURL(QStringLiteral("https://u@Example.org:8443/a/b?c")),
              QStringLiteral("https://example.org:8443/favicon.ico"));
    EXPECT_EQ(clsSiteIcons::FaviconURL(QStringLiteral("example.org/x")), QStringLiteral("http://example.org/favicon.ico"));
    EXPECT_EQ(clsSiteIcons::FaviconURL(QStringLiteral("http://[::1]:81/")), QStringLiteral("http://[::1]:81/favicon.ico"));
    EXPECT_EQ(clsSiteIcons::FaviconURL(QStringLiteral("file:///x")), QString());
}

TEST(SiteIconKeyTest, IconFromPage) {
    const struct {
        const char* name;
        const char* html;
        const char* icon;
    } rows[] = {
        {"relative href", "<head><link rel=\"icon\" href=\"/i/fav.png\"></head>", "http://a.example/i/fav.png"},
        {"shortcut icon, any case, single quotes", "<LINK REL='Shortcut Icon' HREF='fav.ico'>",
         "http://a.example/d/fav.ico"},
        {"unquoted", "<link href=/x.png rel=icon>", "http://a.example/x.png"},
        {"other links before", "<link rel=stylesheet href=s.css><link rel=icon href=/y.png>", "http://a.example/y.png"},
        {"entity in the address", "<link rel=icon href=\"/i?a=1&amp;b=2\">", "http://a.example/i?a=1&b=2"},
        {"same host over https", "<link rel=icon href=\"https://a.example/z.png\">", "https://a.example/z.png"},
        {"another host is not taken", "<link rel=icon href=\"http://cdn.example/z.png\">", ""},
        {"data is not taken", "<link rel=icon href=\"data:image/png;base64,AAAA\">", ""},
        {"file is not taken", "<link rel=icon href=\"file:///etc/passwd\">", ""},
        {"apple-touch-icon alone is no icon", "<link rel=apple-touch-icon href=/t.png>", ""},
        {"no href", "<link rel=icon>", ""},
        {"no link", "<html><body>nothing</body></html>", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(clsSiteIcons::IconURLFromPage(QStringLiteral("http://a.example/d/page.html"),
                                                QByteArray(row.html)),
                  QString::fromUtf8(row.icon))
            << row.name;
}

// The fixture points the icon cache at a fresh temporary folder. TearDown restores the default
// size cap and clears the folder setting, so later tests do not inherit either.
class SiteIconCacheTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        cacheDir = tempPath(QStringLiteral("icons"));
        clsSiteIcons::setCacheDir(cacheDir);
    }
    void TearDown() override {
        clsSiteIcons::setCacheCap(clsSiteIcons::kDefaultCacheCap);
        clsSiteIcons::setCacheDir(QString());
        LkhTest::TearDown();
    }
    // A stored icon is "<key>.png". A settled miss is "<key>.none".
    QString png(const QString& key) const { return cacheDir + QLatin1Char('/') + key + QStringLiteral(".png"); }
    QString none(const QString& key) const { return cacheDir + QLatin1Char('/') + key + QStringLiteral(".none"); }
    QString cacheDir;
};

TEST_F(SiteIconCacheTest, WhatIsStoredAndWhatIsDropped) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool truncated;
        QSize stored; // invalid: dropped
    } rows[] = {
        {"small png", 200, pngBytes(16, 16, qRgb(255, 0, 0)), false, QSize(16, 16)},
        {"large png is scaled down", 200, pngBytes(200, 100, qRgb(0, 0, 255)), false, QSize(64, 32)},
        {"not an image", 200, QByteArray("<html>not found</html>"), false, QSize()},
        {"empty", 200, QByteArray(), false, QSize()},
        {"cut off at the cap", 200, pngBytes(16, 16, qRgb(1, 2, 3)), true, QSize()},
        {"larger than the cap", 200,
         pngBytes(16, 16, qRgb(1, 2, 3)) + QByteArray(int(clsSiteIcons::kMaxDownload), '\0'), false, QSize()},
        {"not found", 404, pngBytes(16, 16, qRgb(255, 0, 0)), false, QSize()},
        {"a header that claims a huge picture", 200,
         QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000"), false, QSize()},
    };
    int n = 0;
    for (const auto& row : rows) {
        // Each row gets its own key, host1.example to host8.example, so no row sees another row's
        // files.
        const QString key = QStringLiteral("host%1.example").arg(++n);
        ASSERT_TRUE(clsSiteIcons::BeginFetch(key)) << row.name;
        // BeginFetch claims the key. A second claim before FinishFetch must be refused.
        EXPECT_FALSE(clsSiteIcons::BeginFetch(key)) << row.name << ": a second fetch while one runs";
        // FinishFetch returns true only when a PNG was written. On every other outcome, a ".none"
        // file takes its place.
        const bool stored = clsSiteIcons::FinishFetch(key, row.status, row.body, row.truncated);
        EXPECT_EQ(stored, row.stored.isValid()) << row.name;
        EXPECT_EQ(clsSiteIcons::HasIcon(key), row.stored.isValid()) << row.name;
        EXPECT_EQ(QFileInfo::exists(png(key)), row.stored.isValid()) << row.name;
        EXPECT_EQ(QFileInfo::exists(none(key)), !row.stored.isValid()) << row.name;
        if (row.stored.isValid()) {
            EXPECT_EQ(QImage(png(key)).size(), row.stored) << row.name;
        }
        // A fresh result, stored or not, leaves nothing to fetch.
        EXPECT_FALSE(clsSiteIcons::NeedsFetch(key)) << row.name << ": settled either way";
    }

    // An icon that has become invalid on a later fetch is dropped.
    ASSERT_TRUE(setAge(png(QStringLiteral("host1.example")), 31));
    // host1 held a valid 16×16 icon. After 31 days it is due again, and a failed refetch must
    // delete the old PNG instead of keeping it.
    ASSERT_TRUE(clsSiteIcons::BeginFetch(QStringLiteral("host1.example")));
    clsSiteIcons::FinishFetch(QStringLiteral("host1.example"), 200, QByteArray("garbage"), false);
    EXPECT_FALSE(QFileInfo::exists(png(QStringLiteral("host1.example"))));
    EXPECT_FALSE(clsSiteIcons::HasIcon(QStringLiteral("host1.example")));
    EXPECT_TRUE(clsSiteIcons::Icon(QStringLiteral("host1.example")).isNull());
}

// The age limit sits between 29 and 31 days. It applies to icons and to ".none" misses alike.
TEST_F(SiteIconCacheTest, RefreshedAfterThirtyDays) {
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        bool icon; // else a ".none" file
        int days;
        bool due;
    } rows[] = {
        {"icon of today", true, 0, false},
        {"icon of 29 days", true, 29, false},
        {"icon of 31 days", true, 31, true},
        {"missing icon of 29 days", false, 29, false},
        {"missing icon of 31 days", false, 31, true},
    };
    int n = 0;
    for (const auto& row : rows) {
        const QString key = QStringLiteral("age%1.example").arg(++n);
        ASSERT_TRUE(clsSiteIcons::BeginFetch(key));
        // Three bytes of "x" are no image, so those rows leave a ".none" file. That file is then
        // aged instead of a PNG.
        clsSiteIcons::FinishFetch(key, 200, row.icon ? pngBytes(16, 16, qRgb(9, 9, 9)) : QByteArray("x"), false);
        ASSERT_TRUE(setAge(row.icon ? png(key) : none(key), row.days)) << row.name;
        EXPECT_EQ(clsSiteIcons::NeedsFetch(key, now), row.due) << row.name;
    }
    // A key with no file at all is due. An empty key never is.
    EXPECT_TRUE(clsSiteIcons::NeedsFetch(QStringLiteral("never.example"), now));
    EXPECT_FALSE(clsSiteIcons::NeedsFetch(QString(), now));
}

// Cache files are counted against the cap. When a new icon would push the total over it, the
// oldest files go first.
TEST_F(SiteIconCacheTest, CapDropsTheOldestFirst) {
    // Noise in every pixel keeps the PNGs from compressing to nothing.
    const auto noisy = [](int seed) {
        QImage image(64, 64, QImage::Format_ARGB32);
        // Pixels come from a seed-derived recurrence with full alpha. Each seed gives a different
        // image of about the same size.
        quint32 x = quint32(seed) * 2654435761u + 1;
        for (int y = 0; y < 64; ++y)
            for (int c = 0; c < 64; ++c) {
                x = x * 1664525u + 1013904223u;
                image.setPixel(c, y, x | 0xff000000u);
            }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    };
    // One noisy 64×64 PNG is the size unit. Larger than 10000 bytes shows the noise kept it from
    // compressing small.
    const qint64 one = noisy(0).size();
    ASSERT_GT(one, 10000);
    // A cap of 5.5 units holds five icons, but not six.
    clsSiteIcons::setCacheCap(one * 5 + one / 2);
    for (int i = 0; i < 5; ++i) {
        const QString key = QStringLiteral("cap%1.example").arg(i);
        ASSERT_TRUE(clsSiteIcons::BeginFetch(key));
        ASSERT_TRUE(clsSiteIcons::FinishFetch(key, 200, noisy(i), false));
        // Oldest first: cap0 is the oldest file.
        ASSERT_TRUE(setAge(png(key), 10 - i));
    }
    // The folder is read again, as a new program start would.
    clsSiteIcons::setCacheDir(cacheDir);
    // Reopening the folder resets the cap, so it is set again. The cache now knows the five files
    // only from the disk.
    clsSiteIcons::setCacheCap(one * 5 + one / 2);
    ASSERT_TRUE(clsSiteIcons::BeginFetch(QStringLiteral("cap5.example")));
    // Storing cap5 makes six units against a 5.5 cap, so cap0, the oldest, must be removed. cap4
    // survives, and the total on disk ends at or below the cap.
    ASSERT_TRUE(clsSiteIcons::FinishFetch(QStringLiteral("cap5.example"), 200, noisy(5), false));
    EXPECT_FALSE(clsSiteIcons::HasIcon(QStringLiteral("cap0.example")));
    EXPECT_FALSE(QFileInfo::exists(png(QStringLiteral("cap0.example"))));
    EXPECT_TRUE(clsSiteIcons::HasIcon(QStringLiteral("cap5.example")));
    qint64 total = 0;
    for (const QFileInfo& info : QDir(cacheDir).entryInfoList(QDir::Files))
        total += info.size();
    EXPECT_LE(total, clsSiteIcons::lngCacheCap());
    EXPECT_TRUE(clsSiteIcons::HasIcon(QStringLiteral("cap4.example"))) << "the newest stay";
}

// DataURI scales the stored 48×48 icon to the requested 16×16 and embeds it as base64 PNG.
TEST_F(SiteIconCacheTest, DataAddressForPages) {
    ASSERT_TRUE(clsSiteIcons::BeginFetch(QStringLiteral("d.example")));
    ASSERT_TRUE(clsSiteIcons::FinishFetch(QStringLiteral("d.example"), 200, pngBytes(48, 48, qRgb(0, 128, 0)), false));
    const QString uri = clsSiteIcons::DataURI(QStringLiteral("d.example"), 16);
    ASSERT_TRUE(uri.startsWith(QStringLiteral("data:image/png;base64,")));
    // The 22-character prefix "data:image/png;base64," is cut off, and the remainder must decode
    // to a 16×16 PNG.
    const QImage image = QImage::fromData(QByteArray::fromBase64(uri.mid(22).toLatin1()), "PNG");
    EXPECT_EQ(image.size(), QSize(16, 16));
    // A key without an icon yields an empty string.
    EXPECT_EQ(clsSiteIcons::DataURI(QStringLiteral("none.example")), QString());
}

// The checker against hosts whose icons answer in every way the web has.
class SiteIconCheckTest : public SiteIconCacheTest {
protected:
    void SetUp() override {
        SiteIconCacheTest::SetUp();
        // The scenario server starts one host per kind. Host h answers /favicon.ico in the manner
        // named by kinds[h]: png16, garbage, huge, same, other, file, data, big or 404.
        ASSERT_TRUE(server.Start(dir().path(), false,
                                 {QStringLiteral("--hosts"), QString::number(int(std::size(kinds))),
                                  QStringLiteral("--favicons"), QStringList(std::begin(kinds), std::end(kinds)).join(',')}))
            << server.Error().toStdString();
        // Every link goes into one folder of a fresh main store, which Run then checks.
        store = MakeMainStore(tempPath(QStringLiteral("links.lkh")));
        ASSERT_TRUE(store);
        folder = store->cDatabaseData().AddFolderToDb(1, QStringLiteral("Links"), QString(), QString(), 0, true, false);
    }
    void TearDown() override {
        SetMainStore(nullptr);
        store.reset();
        server.Stop();
        SiteIconCacheTest::TearDown();
    }
    // Adds one link to the folder, with the address also used as its title.
    long Link(const QString& url) {
        return store->cDatabaseData().AddFileToDb(folder, url, url, QString(), QString(), 0, true, false);
    }
    // Runs a check of the folder; false when it did not finish.
    bool Run(int threads = 8, int perHost = 2) {
        clsCheckLinks check;
        check.intThreads = threads;
        check.intPerHost = perHost;
        check.intTimeout = 10;
        int finished = 0;
        QObject::connect(&check, &clsCheckLinks::RunFinished, &check, [&] { ++finished; });
        check.CheckLinksInFolder(folder);
        if (!WaitFor([&] { return finished > 0; }, 30000))
            return false;
        Spin(100);
        return finished == 1 && check.intIconJobs() == 0;
    }
    // The key of host h is built from the loopback address and the port the server lists for h.
    // This matches HostKey's rule for a non-default port.
    QString Key(int host) const { return QStringLiteral("127.0.0.1_%1").arg(server.hosts.value(host)); }
    qsizetype Count(const QString& request) const { return server.Requests().count(request); }

    static constexpr const char* kinds[] = {"png16", "garbage", "huge", "same", "other", "file", "data", "big", "404"};
    ScenarioServer server;
    std::unique_ptr<clsStore> store;
    long folder = 0;
};

// There are 27 links: three per host, two connections at a time. The checker must still ask each
// host's favicon once, and no host may see more than two open connections.
TEST_F(SiteIconCheckTest, OneRequestPerHostAndOnlyValidIconsKept) {
    // Three links per host, two at a time: the icon is still asked once per host.
    for (int h = 0; h < int(std::size(kinds)); ++h)
        for (int i = 0; i < 3; ++i)
            Link(server.HostUrl(h, QStringLiteral("/b/%1/ok").arg(i)));
    ASSERT_TRUE(Run());
    EXPECT_EQ(Count(QStringLiteral("GET /favicon.ico")), qsizetype(std::size(kinds)))
        << server.Requests().join(QLatin1Char(' ')).toStdString();
    for (int h = 0; h < int(std::size(kinds)); ++h)
        EXPECT_LE(server.MaxOpenConnections(server.hosts.at(h)), 2) << kinds[h] << ": the per-host limit holds";

    // The expected sizes follow the order of kinds. Only png16, a same-host redirect to png16, and
    // "big" give an icon; "big" is scaled to 64×32, as in the cache test. All the others must
    // leave a settled miss.
    const struct {
        const char* kind;
        QSize size;
    } expected[] = {{"png16", QSize(16, 16)}, {"garbage", QSize()}, {"huge", QSize()},
                    {"same", QSize(16, 16)},  {"other", QSize()},   {"file", QSize()},
                    {"data", QSize()},        {"big", QSize(64, 32)}, {"404", QSize()}};
    for (int h = 0; h < int(std::size(expected)); ++h) {
        const QImage icon = clsSiteIcons::Icon(Key(h));
        EXPECT_EQ(icon.isNull() ? QSize() : icon.size(), expected[h].size) << expected[h].kind;
        EXPECT_FALSE(clsSiteIcons::NeedsFetch(Key(h))) << expected[h].kind << ": settled";
    }
    // The png16 icon is solid red, so any pixel shows it is the right picture.
    EXPECT_EQ(clsSiteIcons::Icon(Key(0)).pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(Count(QStringLiteral("GET /icons/png16?from=same")), 1) << "a move on the same host is followed";
    EXPECT_EQ(Count(QStringLiteral("GET /icons/png16?from=other")), 0) << "a move to another host is not";

    // A second run asks nothing of any host.
    server.ClearRequests();
    // Every host has either a PNG or a ".none" file younger than 30 days, so a second run must
    // send no icon request at all.
    ASSERT_TRUE(Run());
    EXPECT_EQ(server.Requests().filter(QStringLiteral("/favicon.ico")).size(), 0);
    EXPECT_EQ(server.Requests().filter(QStringLiteral("/icons/")).size(), 0);

    // After 30 days one host's icon is due again, and only that one is asked.
    ASSERT_TRUE(setAge(png(Key(0)), 31));
    server.ClearRequests();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Count(QStringLiteral("GET /favicon.ico")), 1);
    EXPECT_TRUE(clsSiteIcons::HasIcon(Key(0)));
    EXPECT_FALSE(clsSiteIcons::NeedsFetch(Key(0)));
}

// Host 8 would answer /favicon.ico with 404. Here the icon instead comes from png24 named in the
// page, a 24×24 green image. Run(1, 1) keeps to a single connection.
TEST_F(SiteIconCheckTest, IconNamedByAPageThatWasRead) {
    // HEAD is refused, so the checker reads the page with GET and takes its <link rel="icon">
    // instead of asking for /favicon.ico.
    Link(server.HostUrl(8, QStringLiteral("/pagehtml")));
    ASSERT_TRUE(Run(1, 1));
    const QStringList requests = server.Requests();
    EXPECT_EQ(requests.count(QStringLiteral("GET /icons/png24?from=page")), 1) << requests.join(' ').toStdString();
    EXPECT_EQ(requests.count(QStringLiteral("GET /favicon.ico")), 0);
    const QImage icon = clsSiteIcons::Icon(Key(8));
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.pixel(1, 1), qRgb(0, 255, 0));
}

// A port that refuses connections, a file address and a mailto address give no icon fetch. Not
// even a ".none" file may appear in the cache.
TEST_F(SiteIconCheckTest, HostsThatDoNotAnswerAndOtherSchemesAreNotAsked) {
    Link(QStringLiteral("http://127.0.0.1:%1/ok").arg(RefusingPort()));
    Link(QStringLiteral("file:///etc/hostname"));
    Link(QStringLiteral("mailto:someone@example.org"));
    ASSERT_TRUE(Run());
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty()) << QDir(cacheDir).entryList().join(' ').toStdString();
}

TEST_F(SiteIconCheckTest, CommandLineToolWaitsForTheIcons) {
    Link(server.HostUrl(0, QStringLiteral("/ok")));
    // The store is released before the command-line tool runs, so the separate process can open
    // the same file.
    SetMainStore(nullptr);
    const QString storePath = tempPath(QStringLiteral("links.lkh"));
    store.reset();
    const QString cache = tempPath(QStringLiteral("xdg-cache"));
    // XDG_CACHE_HOME points at a temporary folder, so the tool stores icons under LKH3/icons
    // there. A 16×16 PNG for host 0 proves the tool waited for the icon before it exited.
    const CliResult r = RunLkh({QStringLiteral("check"), storePath, QStringLiteral("--folder"), QString::number(folder)},
                               {QStringLiteral("XDG_CACHE_HOME=") + cache});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(cache + QStringLiteral("/LKH3/icons/") + Key(0) + QStringLiteral(".png")).size(), QSize(16, 16))
        << r.out.toStdString();
}

} // namespace
