// Titles of pasted addresses, fetched from the loopback scenario server.

#include "NetTestSupport.h"
#include "net/clsTitleFetcher.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"

#include <QUrl>

namespace {

TEST(TitleOfPage, ReadsTheFirstTitleElement) {
    struct Row {
        const char* name;
        QByteArray body;
        QString header;
        QString title;
    };
    const std::vector<Row> rows = {
        {"plain", "<html><head><title>Hallo</title></head></html>", QString(), QStringLiteral("Hallo")},
        {"attributes, case and white space", "<TITLE lang=de>\n  Zwei\t Zeilen\n Titel </Title >", QString(),
         QStringLiteral("Zwei Zeilen Titel")},
        {"character references", "<title>A &amp; B &lt;3 &#8211; &#x41; &auml; &bogus; &#0;</title>", QString(),
         QStringLiteral("A & B <3 – A ä &bogus; &#0;")},
        {"named references of HTML 4", "<title>Caf&eacute; &copy; Cr&egrave;me &hellip; &euro;</title>", QString(),
         QStringLiteral("Café © Crème … €")},
        {"control characters are white space", "<title>a&#1;b&#x9;c</title>", QString(), QStringLiteral("a b c")},
        {"charset in the header",
         QByteArray("<title>Gr\xf6\xdf"
                    "e</title>"),
         QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=ISO-8859-1\r\n"), QStringLiteral("Größe")},
        {"charset in a meta element",
         QByteArray("<meta charset=\"iso-8859-1\"><title>\xdc"
                    "ber</title>"),
         QString(), QStringLiteral("Über")},
        {"claims nothing, is not UTF-8", QByteArray("<title>M\xe4rz</title>"), QString(), QStringLiteral("März")},
        {"no title", "<html><body>nichts</body></html>", QString(), QString()},
        {"an element named titlebar is no title", "<titlebar>x</titlebar>", QString(), QString()},
        {"long titles are cut", "<title>" + QByteArray(400, 'x') + "</title>", QString(),
         QString(255, QLatin1Char('x'))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clsTitleFetcher::TitleOfPage(row.body, row.header), row.title);
    }
}

class TitleFetchTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        ASSERT_TRUE(server.Start(dir().path(), false)) << server.Error().toStdString();
        store = MakeMainStore(tempPath(QStringLiteral("titel.lkh")));
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        SetMainStore(nullptr);
        store.reset();
        LkhTest::TearDown();
    }
    long add(const QString& url) {
        return store->cDatabaseData().AddFileToDb(1, url, url, QString(), QString(), 0, true, false);
    }
    QString title(long id) {
        return store->db()
            ->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(id)})
            .toString();
    }

    ScenarioServer server;
    std::unique_ptr<clsStore> store;
};

TEST_F(TitleFetchTest, TitlesReplaceTheAddressUnlessTheUserRetitledMeanwhile) {
    const QString page = server.Url(QStringLiteral("/page?t=Hallo%20Welt%20%26amp%3B%20mehr"));
    const QString latin = server.Url(QStringLiteral("/page?t=M%C3%A4rz&cs=latin1"));
    const QString redirected =
        server.Url(QStringLiteral("/to?u=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(server.Url(QStringLiteral("/page?t=Umgeleitet")))));
    const QString missing = server.Url(QStringLiteral("/status/404"));
    const QString noTitle = server.Url(QStringLiteral("/ok"));
    const QString retitled = server.Url(QStringLiteral("/page?t=Vom%20Netz"));
    const QString loop = server.Url(QStringLiteral("/loop/a"));
    QList<QPair<long, QString>> items;
    for (const QString& url : {page, latin, redirected, missing, noTitle, retitled, loop})
        items.append({add(url), url});
    // The user names this one before its page has answered.
    store->db()->Execute(QStringLiteral("UPDATE Favoriten SET Titel='Meins' WHERE Id=?"),
                         {qlonglong(items.at(5).first)});

    clsTitleFetcher fetcher;
    SignalLog fetched(&fetcher, &clsTitleFetcher::TitleFetched);
    bool idle = false;
    QObject::connect(&fetcher, &clsTitleFetcher::Idle, [&idle] { idle = true; });
    fetcher.Fetch(store.get(), items);
    ASSERT_TRUE(WaitFor([&] { return idle; }, 30000));

    EXPECT_EQ(title(items.at(0).first), QStringLiteral("Hallo Welt & mehr"));
    EXPECT_EQ(title(items.at(1).first), QStringLiteral("März"));
    EXPECT_EQ(title(items.at(2).first), QStringLiteral("Umgeleitet"));
    EXPECT_EQ(title(items.at(3).first), missing);
    EXPECT_EQ(title(items.at(4).first), noTitle);
    EXPECT_EQ(title(items.at(5).first), QStringLiteral("Meins"));
    EXPECT_EQ(title(items.at(6).first), loop);
    ASSERT_EQ(fetched.count(), 3);
    EXPECT_EQ(fetched.at(0).at(0).toLongLong(), items.at(0).first);
    EXPECT_EQ(fetched.at(2).at(1).toString(), QStringLiteral("Umgeleitet"));
    // One request per page, the redirects' hops included, and at most five hops of a loop.
    const QStringList requests = server.Requests();
    EXPECT_EQ(requests.filter(QStringLiteral("/loop/")).size(), 1 + clsTitleFetcher::kMaxRedirects);
}

// A page titled with named references gets the title the import would give it.
TEST_F(TitleFetchTest, NamedReferencesOfThePageAreDecoded) {
    const QString url =
        server.Url(QStringLiteral("/page?t=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Caf&eacute; &amp; Cr&ecirc;pes"))));
    const long id = add(url);
    clsTitleFetcher fetcher;
    bool idle = false;
    QObject::connect(&fetcher, &clsTitleFetcher::Idle, [&idle] { idle = true; });
    fetcher.Fetch(store.get(), {{id, url}});
    ASSERT_TRUE(WaitFor([&] { return idle; }, 30000));
    EXPECT_EQ(title(id), QStringLiteral("Café & Crêpes"));
}

TEST_F(TitleFetchTest, AStoreClosedMeanwhileIsNotWritten) {
    const QString url = server.Url(QStringLiteral("/page?t=Zu%20spaet"));
    const long id = add(url);
    clsTitleFetcher fetcher;
    bool idle = false;
    QObject::connect(&fetcher, &clsTitleFetcher::Idle, [&idle] { idle = true; });
    fetcher.Fetch(store.get(), {{id, url}});
    const QString file = store->cDatabaseBase().strFilename();
    store->cDatabaseBase().CloseDB();
    ASSERT_TRUE(WaitFor([&] { return idle; }, 30000));
    ASSERT_TRUE(store->cDatabaseBase().OpenDB(file, QString(), false));
    EXPECT_EQ(title(id), url);
}

} // namespace
