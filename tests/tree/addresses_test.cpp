/*
 * Tests the address helpers. AddressesFromMime turns clipboard contents into a list of addresses
 * plus a count of ignored lines. AddAddressBookmarks stores addresses as bookmarks under one
 * folder, and EntriesMimeData builds drag data from entry ids. Results are checked against the
 * Favoriten rows of a fresh store or against the formats that were produced.
 */
#include "TreeTestSupport.h"

#include "core/clsSettings.h"
#include "tree/modAddresses.h"
#include "tree/modOpenAll.h"

#include <QMimeData>
#include <QUrl>

namespace {

class AddressesTest : public StoreTest {};

TEST_F(AddressesTest, AddressesOfAClipboard) {
    struct Row {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QStringList urls;
        int ignored;
    };
    const std::vector<Row> rows = {
        {"one address",
         [](QMimeData& d) { d.setText(QStringLiteral("  https://example.org/a?b=1  ")); },
         {QStringLiteral("https://example.org/a?b=1")},
         0},
        {"several lines, CR LF and blank lines",
         [](QMimeData& d) {
             d.setText(QStringLiteral("http://a.example/\r\n\r\nwww.b.example/x\nftp://c.example/f\n"));
         },
         {QStringLiteral("http://a.example/"), QStringLiteral("http://www.b.example/x"),
          QStringLiteral("ftp://c.example/f")},
         0},
        {"garbage lines are counted, not added",
         [](QMimeData& d) {
             d.setText(QStringLiteral("Einkaufsliste\nhttp://a.example/\nhttp://mit blank.example/\n"
                                      "javascript:alert(1)\nhttp://\n"));
         },
         {QStringLiteral("http://a.example/")},
         4},
        {"a URI list with a comment",
         [](QMimeData& d) {
             // In a URI list the # line is a comment and is not counted; only the file: address
             // makes up the ignored count of 1.
             d.setData(QStringLiteral("text/uri-list"),
                       "# von einem Browser\r\nhttps://x.example/1\r\nhttps://x.example/2\r\nfile:///etc/passwd\r\n");
         },
         {QStringLiteral("https://x.example/1"), QStringLiteral("https://x.example/2")},
         1},
        {"a URI list beside text: the list counts",
         [](QMimeData& d) {
             // When both a URI list and text are present, the list is used and the text is not
             // read, so nothing counts as ignored.
             d.setUrls({QUrl(QStringLiteral("http://list.example/"))});
             d.setText(QStringLiteral("http://text.example/"));
         },
         {QStringLiteral("http://list.example/")},
         0},
        {"nothing at all", [](QMimeData&) {}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData data;
        row.fill(data);
        const PastedAddresses p = AddressesFromMime(&data);
        EXPECT_EQ(p.urls, row.urls);
        EXPECT_EQ(p.intIgnored, row.ignored);
    }
}

TEST_F(AddressesTest, PastedAddressesBecomeBookmarksInOneTransaction) {
    const long f = folder(1, QStringLiteral("Ziel"));
    // The 300 characters after the prefix make the address longer than 255, so the title is cut to
    // its first 255 characters while URL keeps the whole address.
    const QString longUrl = QStringLiteral("http://long.example/") + QString(300, QLatin1Char('x'));
    const QList<long> ids = AddAddressBookmarks(
        store.get(), f, {QStringLiteral("http://a.example/"), longUrl, QStringLiteral("http://a.example/")});
    ASSERT_EQ(ids.size(), 3) << "the same address twice is the user's wish";
    EXPECT_EQ(field(ids.at(0), QStringLiteral("Titel")).toString(), QStringLiteral("http://a.example/"));
    EXPECT_EQ(field(ids.at(1), QStringLiteral("Titel")).toString(), longUrl.left(255));
    EXPECT_EQ(field(ids.at(1), QStringLiteral("URL")).toString(), longUrl);
    for (long id : ids)
        EXPECT_EQ(field(id, QStringLiteral("Parent")).toLongLong(), f);

    // A failure half way leaves nothing behind.
    db()->Execute(QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON Favoriten WHEN NEW.URL='http://stop.example/' "
                                 "BEGIN SELECT RAISE(ABORT, 'stop'); END"));
    // The trigger aborts only the second insert. An unchanged row count afterwards shows that the
    // first address of the same call was rolled back too, while the DbError still reaches the
    // caller.
    const int before = db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt();
    EXPECT_THROW(AddAddressBookmarks(store.get(), f,
                                     {QStringLiteral("http://b.example/"), QStringLiteral("http://stop.example/")}),
                 DbError);
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(), before);
}

TEST_F(AddressesTest, DraggedEntriesOfferUriListMozUrlAndText) {
    const long f = folder(1, QStringLiteral("Ordner"));
    const long a = bookmark(f, QStringLiteral("Erste Seite"), QStringLiteral("http://a.example/ä?q=1 2"));
    const long b = bookmark(f, QStringLiteral("Zweite\nSeite"), QStringLiteral("www.b.example"));
    const long empty = bookmark(f, QStringLiteral("Ohne"), QString());

    // The ids mix a bookmark, a folder, a bookmark without an address, a second bookmark and an id
    // with no row. Only the two bookmarks with addresses appear, in the given order. The test owns
    // the returned object.
    std::unique_ptr<QMimeData> data(EntriesMimeData(store.get(), {a, f, empty, b, 4711}));
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl(QStringLiteral("http://a.example/ä?q=1 2")),
                                         QUrl(QStringLiteral("http://www.b.example"))}));
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("text/uri-list"))),
              QStringLiteral("http://a.example/%C3%A4?q=1%202\r\nhttp://www.b.example\r\n"));
    EXPECT_EQ(data->text(), QStringLiteral("http://a.example/ä?q=1 2\nwww.b.example"));
    // text/x-moz-url holds UTF-16 text with address and title on alternate lines, read back by
    // halving the byte count. The newline inside the second title becomes a blank.
    const QByteArray moz = data->data(QStringLiteral("text/x-moz-url"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
              QStringLiteral("http://a.example/ä?q=1 2\nErste Seite\nwww.b.example\nZweite Seite"));

    // Folders alone offer nothing, so nothing is dragged.
    std::unique_ptr<QMimeData> none(EntriesMimeData(store.get(), {f, empty}));
    // Not even an empty text format is set when no entry has an address.
    EXPECT_TRUE(none->formats().isEmpty());
}

} // namespace
