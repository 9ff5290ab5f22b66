// The link checker against the loopback scenario server, with a real store as the main store.

#include "NetTestSupport.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modSettingsStore.h"
#include "net/clsCheckLinks.h"
#include "net/clsCheckLinksStatus.h"
#include "net/clsHTTP.h"
#include "store/clsDbEngine.h"

#include <QDate>
#include <QDir>
#include <QSet>
#include <QElapsedTimer>
#include <QUrl>

namespace {

// Builds one header per month name, with the day fixed at 15 and the year at 2019. For example, m
// = 3 gives "Last-Modified: Tue, 15 Mar 2019 08:12:31 GMT", which must yield QDate(2019, 3, 15).
// The line "X: y" after it shows that a following header does not spoil the value.
TEST(LastModifiedTest, EveryMonthOfTheYear) {
    const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        // names is indexed from 0 while m counts from 1, as QDate months do, so names[m - 1] is
        // the month that m stands for.
        const QString header = QStringLiteral("HTTP/1.1 200 OK\r\nLast-Modified: Tue, 15 %1 2019 08:12:31 GMT\r\nX: y")
                                   .arg(QLatin1String(names[m - 1]));
        EXPECT_EQ(clsHTTPThreadNotify::LastModifiedFromHeader(header), QDate(2019, m, 15)) << names[m - 1];
    }
}

// An invalid QDate() in a row means that no date may come out. The rows show that the header name
// is matched in any case and that a month word must match exactly. They cover the forms with
// commas, dashes and asctime, and show that a year outside 1800 to 9999, or a day the month does
// not have, gives no date.
TEST(LastModifiedTest, OddValues) {
    const struct {
        const char* name;
        const char* header;
        QDate expected;
    } rows[] = {
        {"any case", "HTTP/1.1 200 OK\r\nlast-modified: Sun, 06 NOV 1994 08:49:37 GMT", QDate(1994, 11, 6)},
        {"a month that is none gives no date", "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Foo 1994 08:49:37 GMT",
         QDate()},
        {"nor does a word that only starts like one", "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Marsh 1994", QDate()},
        {"asctime with a month that is none", "HTTP/1.1 200 OK\r\nLast-Modified: Sun Xyz  6 08:49:37 1994", QDate()},
        {"whole month name", "HTTP/1.1 200 OK\r\nLast-Modified: Sunday, 06-November-1994 08:49:37 GMT",
         QDate(1994, 11, 6)},
        {"no comma", "HTTP/1.1 200 OK\r\nLast-Modified: Sunday 06-Nov-94 08:49:37 GMT", QDate()},
        {"dashes with a four-digit year", "HTTP/1.1 200 OK\r\nLast-Modified: Sun,06-Nov-1994", QDate(1994, 11, 6)},
        {"no such day", "HTTP/1.1 200 OK\r\nLast-Modified: Thu, 31 Feb 2019 00:00:00 GMT", QDate()},
        {"no header", "HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT", QDate()},
        {"date without time", "HTTP/1.1 200 OK\r\nLast-Modified: Mon, 1 Jul 2024", QDate(2024, 7, 1)},
        {"RFC 850 form", "HTTP/1.1 200 OK\r\nLast-Modified: Sunday, 06-Nov-94 08:49:37 GMT", QDate(1994, 11, 6)},
        {"RFC 850 recent two-digit year", "HTTP/1.1 200 OK\r\nLast-Modified: Monday, 03-Jun-24 10:00:00 GMT",
         QDate(2024, 6, 3)},
        {"asctime form", "HTTP/1.1 200 OK\r\nLast-Modified: Sun Nov  6 08:49:37 1994", QDate(1994, 11, 6)},
        {"asctime two-digit day", "HTTP/1.1 200 OK\r\nLast-Modified: Fri Dec 31 23:59:59 1999", QDate(1999, 12, 31)},
        {"year before 1800", "HTTP/1.1 200 OK\r\nLast-Modified: Thu, 01 Jan 1601 00:00:00 GMT", QDate()},
        {"year after 9999", "HTTP/1.1 200 OK\r\nLast-Modified: Thu, 01 Jan 12019 00:00:00 GMT", QDate()},
        {"year 0", "HTTP/1.1 200 OK\r\nLast-Modified: Thu, 01 Jan 0 00:00:00 GMT", QDate()},
    };
    // The row's name goes into the failure message, so a failing case can be told from the others.
    for (const auto& row : rows)
        EXPECT_EQ(clsHTTPThreadNotify::LastModifiedFromHeader(QString::fromUtf8(row.header)), row.expected) << row.name;
}

// Each row resolves a Location value against the address that was requested. Relative targets are
// taken beside the current document, dot segments are removed, "..", however many, stops at the
// host, and a current address with no scheme is read as http.
TEST(RedirectTargetTest, Rules) {
    const struct {
        const char* name;
        const char* current;
        const char* location;
        const char* expected;
    } rows[] = {
        {"absolute keeps its scheme and port", "http://a.example/x", "https://b.example:8443/y",
         "https://b.example:8443/y"},
        {"slash keeps scheme and port of the request", "https://a.example:8443/x/y", "/z?q=1",
         "https://a.example:8443/z?q=1"},
        {"slash on plain http", "http://a.example/x", "/", "http://a.example/"},
        {"slash without scheme", "a.example:81/x", "/y", "http://a.example:81/y"},
        {"scheme-relative", "https://a.example/x", "//c.example/p", "https://c.example/p"},
        {"one level up", "http://a.example/d1/d2/", "../p.html", "http://a.example/d1/p.html"},
        {"never above the host", "http://a.example/", "../../p", "http://a.example/p"},
        {"bare name beside the current document", "http://a.example/d/x", "login.html",
         "http://a.example/d/login.html"},
        {"dot slash", "http://a.example/d/x", "./y", "http://a.example/d/y"},
        {"query only", "http://a.example/d/x?old=1", "?q=2", "http://a.example/d/x?q=2"},
        {"dot segments inside an absolute path", "http://a.example/d/x", "/a/./b/../c", "http://a.example/a/c"},
        {"location in any case", "http://a.example/x", "http://b.example/", "http://b.example/"},
    };
    for (const auto& row : rows) {
        // Content-Location comes first in the header and LOCATION is in capitals. The expected
        // results show that only the Location header counts, found whatever its case, and that
        // /nope is never picked up from Content-Location.
        const QString header = QStringLiteral("HTTP/1.1 302 Found\r\nContent-Location: /nope\r\nLOCATION: %1\r\n")
                                   .arg(QString::fromUtf8(row.location));
        EXPECT_EQ(clsHTTPThread::RedirectTarget(QString::fromUtf8(row.current), header),
                  QString::fromUtf8(row.expected))
            << row.name;
    }
    // A redirect answer without any Location header gives an empty target, not the current
    // address.
    EXPECT_EQ(clsHTTPThread::RedirectTarget(QStringLiteral("http://a/"), QStringLiteral("HTTP/1.1 302 Found\r\n")),
              QString());
}

// The kinds need the language table, as the programs have it.
class LinkStatusTest : public LkhTest {};

// The rows show how a status is sorted: 2xx is Ok, 401 and 403 are Forbidden, any other 4xx is
// ClientError, 5xx is ServerError and 3xx is Redirect. The request layer's own failure codes have
// their own kinds, and 0, 101, 600 and 995 are all Unknown, with the number shown in the text.
TEST_F(LinkStatusTest, EveryStatusHasTheKindOfWhatItMeans) {
    const struct {
        long status;
        LinkStatusKind kind;
        const char* text;
    } rows[] = {
        {200, LinkStatusKind::Ok, "Ok"},
        {204, LinkStatusKind::Ok, "Ok"},
        {404, LinkStatusKind::NotFound, "Nicht gefunden (404)"},
        {410, LinkStatusKind::Gone, "Entfernt (410)"},
        {401, LinkStatusKind::Forbidden, "Zugriff verweigert (401)"},
        {403, LinkStatusKind::Forbidden, "Zugriff verweigert (403)"},
        {400, LinkStatusKind::ClientError, "Client-Fehler (400)"},
        {402, LinkStatusKind::ClientError, "Client-Fehler (402)"},
        {429, LinkStatusKind::ClientError, "Client-Fehler (429)"},
        {500, LinkStatusKind::ServerError, "Server-Fehler (500)"},
        {503, LinkStatusKind::ServerError, "Server-Fehler (503)"},
        {clsHTTP::kStatusHostNotFound, LinkStatusKind::HostNotFound, "Servername unbekannt"},
        {clsHTTP::kStatusRefused, LinkStatusKind::Refused, "Verbindung abgelehnt"},
        {clsHTTP::kStatusTlsError, LinkStatusKind::Tls, "TLS-Zertifikat nicht vertrauenswürdig"},
        {clsHTTP::kStatusTimeout, LinkStatusKind::Timeout, "Zeitüberschreitung"},
        {301, LinkStatusKind::Redirect, "Weiterleitung ohne Ende (301)"},
        {0, LinkStatusKind::Unknown, "unbekannt (0)"},
        {101, LinkStatusKind::Unknown, "unbekannt (101)"},
        {600, LinkStatusKind::Unknown, "unbekannt (600)"},
        {995, LinkStatusKind::Unknown, "unbekannt (995)"},
        {clsCheckLinks::kStatusNotChecked, LinkStatusKind::NotChecked, "nicht geprüft"},
    };
    // Both KindOf and Text are checked for every row; the German texts match only because LkhTest
    // loads the language table.
    for (const auto& row : rows) {
        EXPECT_EQ(clsCheckLinksStatus::KindOf(row.status), row.kind) << row.status;
        EXPECT_EQ(clsCheckLinksStatus::Text(row.status), QString::fromUtf8(row.text)) << row.status;
    }
    // The statistics list every kind once, the four network failures under one heading.
    QStringList network;
    // Kinds() gives the order the statistics use, so the order of the captions in the list below
    // is checked as well.
    for (const LinkStatusKind kind : clsCheckLinksStatus::Kinds())
        if (clsCheckLinksStatus::GroupOf(kind) == LinkStatusGroup::Network)
            network << clsCheckLinksStatus::Caption(kind);
    EXPECT_EQ(network, (QStringList{QStringLiteral("Servername unbekannt"), QStringLiteral("Verbindung abgelehnt"),
                                    QStringLiteral("TLS-Zertifikat nicht vertrauenswürdig"),
                                    QStringLiteral("Zeitüberschreitung")}));
    // IsInvalid splits at 400: 399 is not invalid and 400 is, and 999 counts. Status 0, where no
    // answer could be read, does not count, which the move test relies on.
    EXPECT_TRUE(clsCheckLinks::IsInvalid(999));
    EXPECT_TRUE(clsCheckLinks::IsInvalid(400));
    EXPECT_FALSE(clsCheckLinks::IsInvalid(0));
    EXPECT_FALSE(clsCheckLinks::IsInvalid(399));
}

// A real answer is shown by its own status line; the request layer's made-up line for a
// network failure is shown as words, with its reason.
TEST_F(LinkStatusTest, DescriptionShowsRealStatusLinesOnly) {
    // For a status the request layer made up, the reason after the code is shown in parentheses
    // behind the caption, with the "TLS: " prefix dropped. When the line has no reason ("996 "),
    // or only "Timeout", the caption stands alone. An empty line falls back to the status text.
    const struct {
        long status;
        const char* line;
        const char* shown;
    } rows[] = {
        {404, "HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found"},
        {403, "HTTP/1.0 403 Forbidden", "HTTP/1.0 403 Forbidden"},
        {clsHTTP::kStatusTlsError, "HTTP/1.1 998 TLS: The certificate is self-signed, and untrusted",
         "TLS-Zertifikat nicht vertrauenswürdig (The certificate is self-signed, and untrusted)"},
        {clsHTTP::kStatusRefused, "HTTP/1.1 997 Connection refused", "Verbindung abgelehnt (Connection refused)"},
        {clsHTTP::kStatusHostNotFound, "HTTP/1.1 996 ", "Servername unbekannt"},
        {clsHTTP::kStatusTimeout, "HTTP/1.1 999 Timeout", "Zeitüberschreitung"},
        {0, "", "unbekannt (0)"},
        {clsCheckLinks::kStatusNotChecked, "", "nicht geprüft"},
    };
    // The raw line is streamed into the failure message, because several rows share a status kind.
    for (const auto& row : rows)
        EXPECT_EQ(clsCheckLinksStatus::Description(row.status, QString::fromUtf8(row.line)),
                  QString::fromUtf8(row.shown))
            << row.line;
}

// Each test gets its own scenario server, running in the test's temporary folder, and a fresh
// store file set as the main store, which the checker writes into.
class CheckLinksTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // A failed ASSERT in SetUp ends the test before its body runs, and the server's own error
        // text is printed.
        ASSERT_TRUE(server.Start(dir().path())) << server.Error().toStdString();
        store = MakeMainStore(tempPath(QStringLiteral("links.lkh")));
        ASSERT_TRUE(store);
    }
    // The extra authorities are process-wide. Clearing them keeps a test that trusted the scenario
    // authority from making the next test's untrusted-certificate check pass. The main store is
    // unset before the store object is freed, so the global pointer never refers to a freed store.
    void TearDown() override {
        clsHTTP::ClearExtraCaCertificates();
        SetMainStore(nullptr);
        store.reset();
        server.Stop();
        LkhTest::TearDown();
    }

    // Returns the new folder's Id, which becomes the parent for the links and folders added under
    // it.
    long Folder(long parent, const QString& title) {
        return store->cDatabaseData().AddFolderToDb(parent, title, QString(), QString(), 0, true, false);
    }
    // Adds a bookmark with url as its address under parent and returns its Id, which the tests
    // then look up with Column.
    long Link(long parent, const QString& title, const QString& url) {
        return store->cDatabaseData().AddFileToDb(parent, title, url, QString(), QString(), 0, true, false);
    }
    // Reads one column of one bookmark row. The column name is pasted into the SQL text (here
    // always a test literal) and the Id is bound. A column that was never written reads as null.
    QVariant Column(long id, const QString& field) {
        return store->db()->Scalar(QStringLiteral("SELECT %1 FROM Favoriten WHERE Id=?").arg(field), {qlonglong(id)});
    }

    // The first five arguments of one Progress signal; the status line text is left out.
    struct Report {
        int checked;
        int total;
        QString url;
        long status;
        long id;
    };
    // Connects a recorder to the checker's Progress.
    void Record(clsCheckLinks& check) {
        // The checker is the context object, so the lambda is dropped when the checker is
        // destroyed and never writes into reports after that.
        QObject::connect(&check, &clsCheckLinks::Progress, &check,
                         [this](int c, int t, const QString& url, long status, long id, const QString&) {
                             reports.push_back({c, t, url, status, id});
                         });
    }
    // Waits until the run has links and every one of them is checked. A run with no links never
    // satisfies this, so a test of an empty folder has to spin instead.
    bool AllDone(const clsCheckLinks& check, int seconds = 30) {
        return WaitFor([&] { return check.intTotalCount() > 0 && check.intCheckedCount() == check.intTotalCount(); },
                       seconds * 1000);
    }

    // server, store and reports are fresh for each test; reports fills only after Record has been
    // called on a checker.
    ScenarioServer server;
    std::unique_ptr<clsStore> store;
    std::vector<Report> reports;
};

TEST_F(CheckLinksTest, StatusesOfAFolderAreWrittenToTheStore) {
    // Trusts the scenario server's authority, so the https rows can get 200 and not the TLS
    // failure status.
    clsHTTP::AddExtraCaCertificates(server.CaCertificates());
    // It is sent percent-encoded in the query; the server echoes it as the header, and the store
    // must keep the date only.
    const QString lastModified = QStringLiteral("Wed, 21 May 2014 07:28:00 GMT");
    // The row order matters: ids[i] matches rows[i], and the "last modified" row is index 14.
    const struct {
        const char* name;
        QString url;
        long status;
    } rows[] = {
        {"200", server.Url(QStringLiteral("/ok")), 200},
        {"404", server.Url(QStringLiteral("/status/404")), 404},
        {"500", server.Url(QStringLiteral("/status/500")), 500},
        {"405 on HEAD, then GET", server.Url(QStringLiteral("/head405")), 200},
        {"501 on HEAD, then GET", server.Url(QStringLiteral("/head501")), 200},
        {"redirect chain", server.Url(QStringLiteral("/redirect/3")), 200},
        {"redirect loop", server.Url(QStringLiteral("/loop/a")), 302},
        {"redirect without target", server.Url(QStringLiteral("/nolocation")), 302},
        {"chain longer than the limit", server.Url(QStringLiteral("/b/deep/redirect/12")), 302},
        {"silence", server.Url(QStringLiteral("/silent")), 999},
        {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(RefusingPort()), clsHTTP::kStatusRefused},
        {"closed without answer", server.Url(QStringLiteral("/close-empty")), 0},
        {"malformed status", server.Url(QStringLiteral("/malformed")), 0},
        {"50 MB body", server.Url(QStringLiteral("/big")), 200},
        {"last modified",
         server.Url(QStringLiteral("/lastmod?d=") + QString::fromLatin1(QUrl::toPercentEncoding(lastModified))), 200},
        {"https trusted", server.TlsUrl(QStringLiteral("/ok")), 200},
        {"https redirect keeps the scheme", server.TlsUrl(QStringLiteral("/redirect/2")), 200},
    };
    const long folder = Folder(1, QStringLiteral("Links"));
    std::vector<long> ids;
    for (const auto& row : rows)
        ids.push_back(Link(folder, QString::fromUtf8(row.name), row.url));

    clsCheckLinks check;
    // Long enough for the https chain while the 50 MB body is read beside it in a slow
    // (sanitizer) build; "silence" still ends with the limit.
    check.intTimeout = 3;
    Record(check);
    // The links are counted when the call is made, so intTotalCount is already the number of rows
    // before any answer has come in.
    check.CheckLinksInFolder(folder);
    EXPECT_EQ(check.intTotalCount(), int(std::size(rows)));
    // After every link is checked, the event loop runs a little longer, so an extra report would
    // still be counted before the size is compared.
    ASSERT_TRUE(AllDone(check));
    Spin(300);
    EXPECT_EQ(reports.size(), std::size(rows)) << "one report per link";

    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(Column(ids[i], QStringLiteral("LastHTTPStatus")).toLongLong(), rows[i].status) << rows[i].name;
        // datLastCheck is written for every fetched link, failures and time-outs included.
        EXPECT_TRUE(DbParseDate(Column(ids[i], QStringLiteral("datLastCheck"))).isValid()) << rows[i].name;
        const auto it = std::find_if(reports.begin(), reports.end(), [&](const Report& r) { return r.id == ids[i]; });
        ASSERT_NE(it, reports.end()) << rows[i].name;
        // Even after redirects, the report carries the address stored in the bookmark, not the one
        // the chain ended at.
        EXPECT_EQ(it->url, rows[i].url) << "reports carry the bookmark's own address";
        EXPECT_EQ(it->status, rows[i].status) << rows[i].name;
    }
    // The time of day is dropped: 07:28:00 on 21 May 2014 is stored as midnight of that day. The
    // /ok row sent no such header and stays null.
    EXPECT_EQ(Column(ids[14], QStringLiteral("datLastModified")).toString(), QStringLiteral("2014-05-21 00:00:00"));
    EXPECT_TRUE(Column(ids[0], QStringLiteral("datLastModified")).isNull());
    // The last report's count of checked links equals the number of rows.
    EXPECT_EQ(reports.back().checked, int(std::size(rows)));

    // Each request is logged as "METHOD path"; requests on the TLS port have "tls" between the
    // two.
    const QStringList requests = server.Requests();
    // HEAD comes first; a 200 to HEAD ends the check, while 405 or 501 to HEAD is asked again with
    // GET.
    EXPECT_EQ(requests.count(QStringLiteral("HEAD /ok")), 1);
    EXPECT_EQ(requests.count(QStringLiteral("GET /ok")), 0) << "a 200 to HEAD needs no GET";
    EXPECT_EQ(requests.count(QStringLiteral("HEAD /head405")), 1);
    EXPECT_EQ(requests.count(QStringLiteral("GET /head405")), 1);
    // A 404 to HEAD is asked again with GET, and its status stands.
    EXPECT_EQ(requests.count(QStringLiteral("GET /status/404")), 1) << "any status but 200 and 999 is asked again";
    // The loop is noticed as soon as an address already visited comes back, so /loop/a is asked
    // for once.
    EXPECT_EQ(requests.count(QStringLiteral("HEAD /loop/a")), 1) << "the loop ends when A comes round again";
    // The chain from /redirect/2 on the TLS port ends at /redirect/0 on the same port, so the
    // https scheme was kept along the way.
    EXPECT_EQ(requests.count(QStringLiteral("HEAD tls /redirect/0")), 1);
    // From /redirect/12 the checker asks for 12 down to 3 and stores the last 302 as a redirect
    // without end.
    EXPECT_EQ(requests.filter(QStringLiteral("HEAD /b/deep/redirect/")).size(), 10)
        << "a list of 10 visited addresses follows 9 redirects";
}

// Addresses and servers as they are met on the web, checked in one run with redirect correction
// and the move of invalid links on: what is written, how each is counted, what is moved.
TEST_F(CheckLinksTest, TheWebAsItIs) {
    // Encodes the whole text, slashes and colons included, so it can stand as one query value.
    const auto enc = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const auto lastmod = [&](const char* date) {
        return server.Url(QStringLiteral("/lastmod?d=") + enc(QString::fromUtf8(date)));
    };
    // An empty finalURL means that the stored address must still equal the row's own url.
    const QString unchanged;
    struct Row {
        const char* name;
        QString url;
        long status; // stored; links that are not fetched keep the 123 they had
        LinkStatusKind kind;
        QString finalURL; // the address written back; "" when it must stay as it was
        bool moved;
        QDate lastModified;
    };
    // Only a chain made wholly of permanent moves (301 or 308) that ends at a working page
    // rewrites the address, and the bookmark's fragment is carried onto the new one. A 302
    // anywhere in the chain, a target with another scheme, or a final error leaves the address as
    // it was. Statuses from 400 up, and the network failures, move the link.
    std::vector<Row> rows = {
        // Redirect correction.
        {"301 chain to a working page",
         server.Url(QStringLiteral("/b/p1/redirect/2?code=301")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/p1/redirect/0?code=301")),
         false,
         {}},
        {"308 is permanent too",
         server.Url(QStringLiteral("/to?code=308&u=") + enc(server.Url("/b/p2/ok"))),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/p2/ok")),
         false,
         {}},
        {"302 to a login page",
         server.Url(QStringLiteral("/to?u=") + enc(server.Url("/b/login/ok"))),
         200,
         LinkStatusKind::Ok,
         unchanged,
         false,
         {}},
        {"301 then 302",
         server.Url(QStringLiteral("/to?code=301&u=") + enc(server.Url("/b/mix/redirect/1"))),
         200,
         LinkStatusKind::Ok,
         unchanged,
         false,
         {}},
        {"301 to a missing page",
         server.Url(QStringLiteral("/to?code=301&u=") + enc(server.Url("/status/404"))),
         404,
         LinkStatusKind::NotFound,
         unchanged,
         true,
         {}},
        {"301 to another scheme",
         server.Url(QStringLiteral("/to?code=301&u=") + enc("ftp://files.example/x")),
         301,
         LinkStatusKind::Redirect,
         unchanged,
         false,
         {}},
        {"fragment of the bookmark kept",
         server.Url(QStringLiteral("/b/f/redirect/1?code=301#part")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/f/redirect/0?code=301#part")),
         false,
         {}},
        // Host line and relative targets.
        {"Host names the port", server.Url(QStringLiteral("/needhost")), 200, LinkStatusKind::Ok, unchanged, false, {}},
        {"relative x",
         server.Url(QStringLiteral("/b/r1/d1/d2/rel?code=301&u=rel")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/r1/d1/d2/rel")),
         false,
         {}},
        {"relative ./x",
         server.Url(QStringLiteral("/b/r2/d1/d2/rel?code=301&u=") + enc("./rel")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/r2/d1/d2/rel")),
         false,
         {}},
        {"relative ../x",
         server.Url(QStringLiteral("/b/r3/d1/d2/rel?code=301&u=") + enc("../rel")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/r3/d1/rel")),
         false,
         {}},
        {"relative ?q",
         server.Url(QStringLiteral("/b/r4/d1/rel?code=301&u=") + enc("?q=1")),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/r4/d1/rel?q=1")),
         false,
         {}},
        {"relative //host/x",
         server.Url(QStringLiteral("/b/r5/rel?code=301&u=") +
                    enc(QStringLiteral("//127.0.0.1:%1/b/r5/x/rel").arg(server.port))),
         200,
         LinkStatusKind::Ok,
         server.Url(QStringLiteral("/b/r5/x/rel")),
         false,
         {}},
        // Answers that do not fit in one packet.
        {"status line split across packets",
         server.Url(QStringLiteral("/statsplit")),
         404,
         LinkStatusKind::NotFound,
         unchanged,
         true,
         {}},
        {"Last-Modified after 3000 bytes of header",
         server.Url(QStringLiteral("/bighead?d=") + enc("Sun, 06 Nov 1994 08:49:37 GMT")), 200, LinkStatusKind::Ok,
         unchanged, false, QDate(1994, 11, 6)},
        // Addresses that are not fetched.
        {"mailto", QStringLiteral("mailto:someone@example.com"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"javascript", QStringLiteral("javascript:alert(1)"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"file", QStringLiteral("file:///etc/passwd"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"place", QStringLiteral("place:sort=8&maxResults=10"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"about", QStringLiteral("about:blank"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"news", QStringLiteral("news:comp.lang.c"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        {"ftp", QStringLiteral("ftp://files.example/pub"), 123, LinkStatusKind::NotChecked, unchanged, false, {}},
        // Connections that cannot be made end at once.
        {"refused",
         QStringLiteral("http://127.0.0.1:%1/").arg(RefusingPort()),
         clsHTTP::kStatusRefused,
         LinkStatusKind::Refused,
         unchanged,
         true,
         {}},
        {"unknown host",
         QStringLiteral("http://no-such-host.invalid/"),
         clsHTTP::kStatusHostNotFound,
         LinkStatusKind::HostNotFound,
         unchanged,
         true,
         {}},
        // What counts as fine.
        {"204", server.Url(QStringLiteral("/status/204")), 204, LinkStatusKind::Ok, unchanged, false, {}},
        {"redirect loop", server.Url(QStringLiteral("/loop/a")), 302, LinkStatusKind::Redirect, unchanged, false, {}},
        {"chain longer than allowed",
         server.Url(QStringLiteral("/b/deep/redirect/12?code=301")),
         301,
         LinkStatusKind::Redirect,
         unchanged,
         false,
         {}},
        // Dates in the older forms.
        {"RFC 850 date", lastmod("Sunday, 06-Nov-94 08:49:37 GMT"), 200, LinkStatusKind::Ok, unchanged, false,
         QDate(1994, 11, 6)},
        {"asctime date", lastmod("Sun Nov  6 08:49:37 1994"), 200, LinkStatusKind::Ok, unchanged, false,
         QDate(1994, 11, 6)},
        {"date out of range", lastmod("Sun, 06 Nov 1601 08:49:37 GMT"), 200, LinkStatusKind::Ok, unchanged, false,
         QDate()},
        {"month that is none", lastmod("Sun, 06 Foo 1994 08:49:37 GMT"), 200, LinkStatusKind::Ok, unchanged, false,
         QDate()},
        // Client errors by what they mean.
        {"401", server.Url(QStringLiteral("/status/401")), 401, LinkStatusKind::Forbidden, unchanged, true, {}},
        {"403", server.Url(QStringLiteral("/status/403")), 403, LinkStatusKind::Forbidden, unchanged, true, {}},
        {"410", server.Url(QStringLiteral("/status/410")), 410, LinkStatusKind::Gone, unchanged, true, {}},
    };
    // The IPv6 row is added only when the server got an IPv6 port, so hosts without IPv6 still run
    // every other row.
    if (server.port6 > 0)
        rows.push_back(
            {"IPv6 literal", server.Url6(QStringLiteral("/needhost")), 200, LinkStatusKind::Ok, unchanged, false, {}});

    const long folder = Folder(1, QStringLiteral("web"));
    const long target = Folder(1, QStringLiteral("invalid"));
    std::vector<long> ids;
    // Every row starts with status 123, so the addresses that are never fetched can be seen to
    // keep it while every fetched one is overwritten.
    for (const Row& row : rows) {
        ids.push_back(Link(folder, QString::fromUtf8(row.name), row.url));
        store->db()->Execute(QStringLiteral("UPDATE Favoriten SET LastHTTPStatus=123 WHERE Id=?"),
                             {qlonglong(ids.back())});
    }
    clsCheckLinks check;
    // The limit is set well above the 25 s bound checked below, so a row that waited out its limit
    // shows up as a failure of that bound.
    check.intTimeout = 30;
    check.blnUpdateRedirects = true;
    check.blnMoveInvalid = true;
    // Invalid links go into a folder of their own, so their Parent tells moved links from the
    // rest.
    check.lngMoveInvalidTo = target;
    Record(check);
    QElapsedTimer clock;
    clock.start();
    check.CheckLinksInFolder(folder);
    // This run is allowed 60 s, twice the default wait.
    ASSERT_TRUE(AllDone(check, 60));
    Spin(300);
    // Not a speed assertion: nothing here is silent, so no row may have sat out its 30 s limit.
    EXPECT_LT(clock.elapsed(), 25000);
    ASSERT_EQ(reports.size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(Column(ids[i], QStringLiteral("LastHTTPStatus")).toLongLong(), row.status) << row.name;
        const auto it = std::find_if(reports.begin(), reports.end(), [&](const Report& r) { return r.id == ids[i]; });
        ASSERT_NE(it, reports.end()) << row.name;
        // The kind is taken from the reported status; for addresses that are not fetched this is
        // NotChecked, while the store keeps 123.
        EXPECT_EQ(clsCheckLinksStatus::KindOf(it->status), row.kind) << row.name << " reported " << it->status;
        EXPECT_EQ(Column(ids[i], QStringLiteral("URL")).toString(), row.finalURL.isEmpty() ? row.url : row.finalURL)
            << row.name;
        // Only the rows marked moved may have their parent changed to the target folder.
        EXPECT_EQ(Column(ids[i], QStringLiteral("Parent")).toLongLong(), row.moved ? target : folder) << row.name;
        EXPECT_EQ(DbParseDate(Column(ids[i], QStringLiteral("datLastModified"))).date(), row.lastModified)
            << row.name;
        // Addresses that are not fetched must not get a check date either.
        if (row.kind == LinkStatusKind::NotChecked) {
            EXPECT_TRUE(Column(ids[i], QStringLiteral("datLastCheck")).isNull()) << row.name;
        }
    }
}

// Nothing is added to the trusted authorities, so the scenario server's self-made one fails the
// TLS check.
TEST_F(CheckLinksTest, UntrustedCertificateIsAFailureWithItsOwnStatus) {
    const long folder = Folder(1, QStringLiteral("TLS"));
    const long id = Link(folder, QStringLiteral("self-made authority"), server.TlsUrl(QStringLiteral("/ok")));
    clsCheckLinks check;
    check.intTimeout = 5;
    QString statusLine;
    // Keeps the status line of the latest report, which is the only report in this run.
    QObject::connect(&check, &clsCheckLinks::Progress, &check,
                     [&](int, int, const QString&, long, long, const QString& line) { statusLine = line; });
    check.CheckLinksInFolder(folder);
    ASSERT_TRUE(AllDone(check));
    EXPECT_EQ(Column(id, QStringLiteral("LastHTTPStatus")).toLongLong(), clsHTTP::kStatusTlsError);
    EXPECT_TRUE(statusLine.startsWith(QStringLiteral("TLS-Zertifikat nicht vertrauenswürdig (")))
        << statusLine.toStdString();
    // The text is built from the caption and the reason, so the made-up code never reaches the
    // user.
    EXPECT_FALSE(statusLine.contains(QStringLiteral("998"))) << "no status line the server never sent";
}

// Slots are taken during the call itself, so intRunningSlots can be checked right after
// CheckLinksInFolder, before any answer.
TEST_F(CheckLinksTest, SlotsAreLimitedByThreadsAndQueue) {
    const long few = Folder(1, QStringLiteral("few"));
    for (int i = 0; i < 3; ++i)
        Link(few, QStringLiteral("s%1").arg(i), server.Url(QStringLiteral("/b/%1/silent").arg(i)));
    const long many = Folder(1, QStringLiteral("many"));
    for (int i = 0; i < 50; ++i)
        Link(many, QStringLiteral("m%1").arg(i), server.Url(QStringLiteral("/b/%1/ok").arg(i)));

    // Three silent links fill three slots and end by the 1 s limit, so the run finishes within the
    // test.
    clsCheckLinks a;
    a.intTimeout = 1;
    a.CheckLinksInFolder(few);
    EXPECT_EQ(a.intRunningSlots(), 3);

    clsCheckLinks b;
    // All 50 links are on one host: the per-host limit (tested on its own) must not bind here.
    b.intPerHost = 20;
    b.CheckLinksInFolder(many);
    // With the per-host limit raised to 20, twenty slots run and the remaining 30 links wait in
    // the queue.
    EXPECT_EQ(b.intRunningSlots(), 20);
    EXPECT_EQ(b.intQueued(), 30);
    int maxOpen = 0;
    // The lambda takes only the first two Progress arguments; Qt drops the rest.
    QObject::connect(&b, &clsCheckLinks::Progress, &b, [&](int c, int t) {
        // The slot that reported already holds its next link while fewer than 20 remain open.
        if (t - c >= 20) {
            EXPECT_EQ(b.intRunningSlots(), 20);
        }
        maxOpen = std::max(maxOpen, b.intRunningSlots());
    });
    ASSERT_TRUE(AllDone(b));
    EXPECT_EQ(maxOpen, 20);
    // Waiting for a as well lets its silent requests end by their limit before the fixture stops
    // the server.
    ASSERT_TRUE(AllDone(a));
}

TEST_F(CheckLinksTest, WalkSkipsTrashAndEmptyAddressesAndFollowsSubfoldersOnRequest) {
    const long top = Folder(1, QStringLiteral("top"));
    const long sub = Folder(top, QStringLiteral("sub"));
    const long subsub = Folder(sub, QStringLiteral("subsub"));
    const long a = Link(top, QStringLiteral("a"), server.Url(QStringLiteral("/b/a/ok")));
    // An address made only of spaces is skipped and not counted.
    Link(top, QStringLiteral("empty"), QStringLiteral("   "));
    const long b = Link(sub, QStringLiteral("b"), server.Url(QStringLiteral("/b/b/ok")));
    const long c = Link(subsub, QStringLiteral("c"), server.Url(QStringLiteral("/b/c/ok")));
    const long trashed = Link(top, QStringLiteral("trashed"), server.Url(QStringLiteral("/b/t/ok")));
    // A Trash value of -1 marks the bookmark as trashed, and the walk leaves it out.
    store->db()->Execute(QStringLiteral("UPDATE Favoriten SET Trash=-1 WHERE Id=?"), {qlonglong(trashed)});

    clsCheckLinks flat;
    flat.CheckLinksInFolder(top);
    // Without subfolders only "a" is counted: "empty" and "trashed" are skipped and sub is not
    // entered.
    EXPECT_EQ(flat.intTotalCount(), 1);
    ASSERT_TRUE(AllDone(flat));

    clsCheckLinks deep;
    deep.blnCheckSubfolders = true;
    Record(deep);
    // One thread keeps the reports in walk order: top's link, then sub's, then subsub's.
    deep.intThreads = 1;
    deep.CheckLinksInFolder(top);
    EXPECT_EQ(deep.intTotalCount(), 3);
    ASSERT_TRUE(AllDone(deep));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].id, a);
    EXPECT_EQ(reports[1].id, b);
    EXPECT_EQ(reports[2].id, c);
    // The trashed link is never fetched, so its status column stays null.
    EXPECT_TRUE(Column(trashed, QStringLiteral("LastHTTPStatus")).isNull());

    clsCheckLinks none;
    // An empty folder starts nothing. AllDone needs a total above 0 and would only time out, so
    // the test spins for a fixed time instead.
    none.CheckLinksInFolder(Folder(1, QStringLiteral("no links")));
    Spin(200);
    EXPECT_EQ(none.intTotalCount(), 0);
    EXPECT_EQ(none.intRunningSlots(), 0);
}

TEST_F(CheckLinksTest, InvalidLinksMoveAndRedirectsCanBeCorrected) {
    const long folder = Folder(1, QStringLiteral("check"));
    const long target = Folder(1, QStringLiteral("invalid"));
    const long notFound = Link(folder, QStringLiteral("404"), server.Url(QStringLiteral("/status/404")));
    const long silent = Link(folder, QStringLiteral("999"), server.Url(QStringLiteral("/silent")));
    const long empty = Link(folder, QStringLiteral("0"), server.Url(QStringLiteral("/close-empty")));
    const long redirected =
        Link(folder, QStringLiteral("moved"), server.Url(QStringLiteral("/redirect/2?code=301")));
    const long loop = Link(folder, QStringLiteral("loop"), server.Url(QStringLiteral("/loop/a")));

    clsCheckLinks check;
    // A 1 s limit makes the silent link end quickly as 999.
    check.intTimeout = 1;
    check.blnMoveInvalid = true;
    check.lngMoveInvalidTo = target;
    check.blnUpdateRedirects = true;
    int reloads = 0;
    // Counts NeedToReloadStruct. In this run two links are moved and one address is corrected, and
    // the signal must be raised exactly twice.
    QObject::connect(&check, &clsCheckLinks::NeedToReloadStruct, &check, [&] { ++reloads; });
    check.CheckLinksInFolder(folder);
    ASSERT_TRUE(AllDone(check));
    EXPECT_EQ(Column(notFound, QStringLiteral("Parent")).toLongLong(), target);
    EXPECT_EQ(Column(silent, QStringLiteral("Parent")).toLongLong(), target) << "a time-out counts as invalid";
    // Status 0 is not invalid by IsInvalid, so the link stays where it was.
    EXPECT_EQ(Column(empty, QStringLiteral("Parent")).toLongLong(), folder) << "status 0 does not";
    EXPECT_EQ(Column(redirected, QStringLiteral("Parent")).toLongLong(), folder);
    EXPECT_EQ(reloads, 2);
    // After two permanent moves the stored address is that of /redirect/0, the end of the chain.
    EXPECT_EQ(Column(redirected, QStringLiteral("URL")).toString(),
              server.Url(QStringLiteral("/redirect/0?code=301")))
        << "the address a chain of permanent moves ended at is kept";
    EXPECT_EQ(Column(loop, QStringLiteral("URL")).toString(), server.Url(QStringLiteral("/loop/a")))
        << "a loop has no final address";
}

TEST_F(CheckLinksTest, StopCheckLetsOpenRequestsFinishAndStartsNothingNew) {
    const long folder = Folder(1, QStringLiteral("slow"));
    std::vector<long> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(Link(folder, QStringLiteral("s%1").arg(i), server.Url(QStringLiteral("/b/%1/silent").arg(i))));
    clsCheckLinks check;
    // Two threads with six silent links: two start, and four wait in the queue when StopCheck is
    // called.
    check.intThreads = 2;
    check.intTimeout = 1;
    Record(check);
    check.CheckLinksInFolder(folder);
    check.StopCheck();
    // StopCheck lets the two open requests run to their limit, and each reports once.
    ASSERT_TRUE(WaitFor([&] { return reports.size() == 2 && check.intRunningSlots() == 0; }));
    // Spinning longer than the 1 s limit shows that none of the queued links starts after the
    // stop.
    Spin(1500);
    EXPECT_EQ(reports.size(), 2u);
    for (const Report& r : reports)
        EXPECT_LT(r.checked, r.total) << "checked never reaches the total after a stop";
    EXPECT_EQ(check.intTotalCount(), 6);
    // The two links that were open when the check stopped end as 999; the four queued ones are
    // never written.
    EXPECT_EQ(Column(ids[0], QStringLiteral("LastHTTPStatus")).toLongLong(), 999);
    EXPECT_EQ(Column(ids[1], QStringLiteral("LastHTTPStatus")).toLongLong(), 999);
    for (size_t i = 2; i < ids.size(); ++i)
        EXPECT_TRUE(Column(ids[i], QStringLiteral("LastHTTPStatus")).isNull());
}

TEST_F(CheckLinksTest, SingleChecksQueueOnOneSlot) {
    const long folder = Folder(1, QStringLiteral("single"));
    const long first = Link(folder, QStringLiteral("first"), server.Url(QStringLiteral("/b/1/ok")));
    const long second = Link(folder, QStringLiteral("second"), server.Url(QStringLiteral("/b/2/status/404")));
    clsCheckLinks check;
    Record(check);
    // CheckLink on a folder's Id is ignored; folders are checked only through CheckLinksInFolder.
    check.CheckLink(folder);
    EXPECT_EQ(check.intTotalCount(), 0) << "folders are not checked one by one";
    check.CheckLink(first);
    check.CheckLink(second);
    // second is already waiting in the queue, so this call adds nothing and the total stays 2.
    check.CheckLink(second);
    // Single checks run on one slot, so they are done in the order they were asked for.
    EXPECT_EQ(check.intThreads, 1);
    EXPECT_EQ(check.intRunningSlots(), 1);
    EXPECT_EQ(check.intTotalCount(), 2) << "a link waiting in the queue is not queued twice";
    ASSERT_TRUE(AllDone(check));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, first);
    EXPECT_EQ(reports[1].id, second);
    // The second report is counted against a total of 2, so the single checks add up as one run.
    EXPECT_EQ(reports[1].checked, 2);
    EXPECT_EQ(reports[1].total, 2);
    EXPECT_EQ(Column(second, QStringLiteral("LastHTTPStatus")).toLongLong(), 404);
}

TEST_F(CheckLinksTest, ReleasingTheCheckerAbandonsOpenRequests) {
    const long folder = Folder(1, QStringLiteral("abandon"));
    const long id = Link(folder, QStringLiteral("silent"), server.Url(QStringLiteral("/silent")));
    {
        // The checker is destroyed about 100 ms after the start, while its silent request is still
        // open.
        clsCheckLinks check;
        check.intTimeout = 1;
        Record(check);
        check.CheckLinksInFolder(folder);
        Spin(100);
    }
    // This waits longer than the 1 s limit. Since Record's lambda dies with the checker anyway,
    // the null status column is what shows that nothing was written after the release.
    Spin(1500);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(Column(id, QStringLiteral("LastHTTPStatus")).isNull());
}

TEST_F(CheckLinksTest, PerHostLimitHoldsWhileOtherHostsProceed) {
    // Host 0 answers slowly; its links come first, so that slots given out in queue order would
    // all sit on it while host 1 waits.
    ScenarioServer hosts;
    // The second server needs a work folder of its own beside the first one's files.
    QDir(dir().path()).mkdir(QStringLiteral("hosts"));
    // The extra arguments ask for two hosts, host 0 answering 400 ms late; the ASSERT below checks
    // that both exist.
    ASSERT_TRUE(hosts.Start(tempPath(QStringLiteral("hosts")), false,
                            {QStringLiteral("--hosts"), QStringLiteral("2"), QStringLiteral("--slow-host-ms"),
                             QStringLiteral("400")}))
        << hosts.Error().toStdString();
    ASSERT_EQ(hosts.hosts.size(), 2);
    const long folder = Folder(1, QStringLiteral("hosts"));
    QSet<long> slow;
    QSet<long> fast;
    for (int i = 0; i < 12; ++i)
        slow << Link(folder, QStringLiteral("slow %1").arg(i), hosts.HostUrl(0, QStringLiteral("/b/%1/ok").arg(i)));
    for (int i = 0; i < 6; ++i)
        fast << Link(folder, QStringLiteral("fast %1").arg(i), hosts.HostUrl(1, QStringLiteral("/b/%1/ok").arg(i)));

    clsCheckLinks check;
    // A checker made without the setting takes 4, the setting's default.
    EXPECT_EQ(check.intPerHost, 4) << "the setting's default";
    check.intThreads = 10;
    // Ten threads could open 10 connections to host 0; the per-host limit of 2 must hold them back
    // there while other threads go to host 1.
    check.intPerHost = 2;
    check.intTimeout = 10;
    int slowWhenFastDone = -1;
    int slowDone = 0;
    int fastDone = 0;
    // The lambda takes five of the Progress arguments, enough to sort each report by host through
    // the two Id sets.
    QObject::connect(&check, &clsCheckLinks::Progress, &check, [&](int, int, const QString&, long, long id) {
        if (slow.contains(id))
            ++slowDone;
        else if (fast.contains(id) && ++fastDone == 6)
            slowWhenFastDone = slowDone;
    });
    Record(check);
    check.CheckLinksInFolder(folder);
    ASSERT_TRUE(AllDone(check, 30));
    for (const Report& r : reports)
        EXPECT_EQ(r.status, 200) << r.url.toStdString();
    // The server's own connection log for host 0 must never show more than 2 connections open at
    // once.
    EXPECT_LE(hosts.MaxOpenConnections(hosts.hosts.at(0)), 2) << hosts.ConnectionEvents(hosts.hosts.at(0))
                                                                      .join(QLatin1Char(' '))
                                                                      .toStdString();
    // Host 1 went on beside the slow one: its links were done before most of host 0's.
    EXPECT_GE(slowWhenFastDone, 0);
    // At most 2 slow requests of 400 ms are open at a time, so at most 4 slow links may have
    // finished when host 1 is done. Handed out in queue order, the slots would have kept host 1
    // waiting for most of host 0's links.
    EXPECT_LE(slowWhenFastDone, 4);
}

TEST_F(CheckLinksTest, SettingGivesThePerHostLimit) {
    // The value is saved to the settings store and loaded again, and a checker made afterwards
    // reads it when it is built.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LinkCheckerPerHost"), QStringLiteral("7"));
    cSettings->LoadSettings(false);
    clsCheckLinks check;
    EXPECT_EQ(check.intPerHost, 7);
}

TEST_F(CheckLinksTest, TrustsTheCertificateFileOfTheSettings) {
    // 998: the certificate is not trusted.
    const struct {
        const char* name;
        QString file;
        long status;
    } rows[] = {
        {"no file", QString(), 998},
        {"a file without certificates", QStringLiteral(LKH_FIXTURES_DIR "/tls/not-a-certificate.pem"), 998},
        {"another authority", QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem"), 998},
        {"the server's authority", server.CaFile(), 200},
    };
    const long folder = Folder(1, QStringLiteral("tls"));
    const long id = Link(folder, QStringLiteral("tls"), server.TlsUrl(QStringLiteral("/ok")));
    // The checker copies strCAFile from the settings when it is built, so the setting is changed
    // before each new checker. Site icons are off, so only the link's own request is made.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cSettings->setStrCAFile(row.file);
        clsCheckLinks check;
        EXPECT_EQ(check.strCAFile, row.file);
        check.intTimeout = 10;
        check.blnSiteIcons = false;
        check.CheckLinksInFolder(folder);
        ASSERT_TRUE(AllDone(check));
        EXPECT_EQ(Column(id, QStringLiteral("LastHTTPStatus")).toLongLong(), row.status);
    }
    // Taken in again at every start, the file's authorities are kept once: the next runs still
    // resume the TLS session instead of starting over.
    const auto resumed = [&] { return server.ConnectionEvents(server.tlsPort).count(QStringLiteral("tls-resumed")); };
    const qsizetype before = resumed();
    for (int run = 0; run < 2; ++run) {
        clsCheckLinks check;
        check.intTimeout = 10;
        check.blnSiteIcons = false;
        check.CheckLinksInFolder(folder);
        ASSERT_TRUE(AllDone(check));
    }
    // Each of the two extra runs must resume the session once. Authorities taken in twice would
    // not allow that.
    EXPECT_EQ(resumed() - before, 2) << server.ConnectionEvents(server.tlsPort).join(QLatin1Char(' ')).toStdString();
}

TEST_F(CheckLinksTest, KeepAliveServerSeesFewerConnectionsThanRequests) {
    // Trusts the scenario authority, so the TLS links get the same statuses as the plain ones.
    clsHTTP::AddExtraCaCertificates(server.CaCertificates());
    const long folder = Folder(1, QStringLiteral("keep"));
    const struct {
        QString path;
        long status;
    } kinds[] = {{QStringLiteral("/ok"), 200},
                 {QStringLiteral("/redirect/2"), 200},
                 {QStringLiteral("/status/404"), 404},
                 {QStringLiteral("/head405"), 200}};
    std::vector<std::pair<long, long>> plain;
    std::vector<std::pair<long, long>> tls;
    for (int i = 0; i < 12; ++i) {
        // i % 4 cycles through the four kinds, so each kind appears three times per port, and the
        // /b/i prefix gives every link a path of its own.
        const auto& kind = kinds[i % 4];
        const QString path = QStringLiteral("/b/%1").arg(i) + kind.path;
        plain.emplace_back(Link(folder, QStringLiteral("p%1").arg(i), server.Url(path)), kind.status);
        tls.emplace_back(Link(folder, QStringLiteral("t%1").arg(i), server.TlsUrl(path)), kind.status);
    }
    clsCheckLinks check;
    check.intThreads = 2;
    check.intTimeout = 10;
    check.CheckLinksInFolder(folder);
    ASSERT_TRUE(AllDone(check));
    for (const auto& [id, status] : plain)
        EXPECT_EQ(Column(id, QStringLiteral("LastHTTPStatus")).toLongLong(), status);
    for (const auto& [id, status] : tls)
        EXPECT_EQ(Column(id, QStringLiteral("LastHTTPStatus")).toLongLong(), status);

    const QStringList requests = server.Requests();
    // Requests on the TLS port carry " tls " in the log; all the others are counted as plain.
    const qsizetype tlsRequests = requests.filter(QStringLiteral(" tls ")).size();
    const qsizetype plainRequests = requests.size() - tlsRequests;
    // The links' requests and one for the host's site icon.
    EXPECT_EQ(plainRequests, 12 / 4 * (1 + 3 + 2 + 2) + 1);
    EXPECT_EQ(tlsRequests, plainRequests);
    // Two slots: two connections to each port at most, whatever the number of requests.
    EXPECT_LE(server.ConnectionEvents(server.port).count(QStringLiteral("open")), 2)
        << server.ConnectionEvents(server.port).join(QLatin1Char(' ')).toStdString() << "\n"
        << requests.join(QLatin1Char(' ')).toStdString();
    EXPECT_LE(server.ConnectionEvents(server.tlsPort).count(QStringLiteral("open")), 2);
}

TEST_F(CheckLinksTest, NewConnectionsResumeTheTlsSession) {
    clsHTTP::AddExtraCaCertificates(server.CaCertificates());
    const long folder = Folder(1, QStringLiteral("resume"));
    // The first answer closes its connection, so the next link needs a new handshake.
    const long first = Link(folder, QStringLiteral("closes"), server.TlsUrl(QStringLiteral("/slow?n=1&delay=0")));
    const long second = Link(folder, QStringLiteral("ok"), server.TlsUrl(QStringLiteral("/ok")));
    clsCheckLinks check;
    check.intThreads = 1;
    check.intTimeout = 10;
    check.CheckLinksInFolder(folder);
    ASSERT_TRUE(AllDone(check));
    EXPECT_EQ(Column(first, QStringLiteral("LastHTTPStatus")).toLongLong(), 200);
    EXPECT_EQ(Column(second, QStringLiteral("LastHTTPStatus")).toLongLong(), 200);
    const QStringList events = server.ConnectionEvents(server.tlsPort);
    // Exactly one full handshake, for the first link, and one resumed handshake, for the second,
    // are expected on the TLS port.
    EXPECT_EQ(events.count(QStringLiteral("tls-new")), 1) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(events.count(QStringLiteral("tls-resumed")), 1) << events.join(QLatin1Char(' ')).toStdString();
}

} // namespace
