// Bookmarks that go from a real Firefox through the store into a Chromium profile and back into
// a new Firefox keep where the browser shows them (the toolbar), the phone's bookmarks, entries
// without a title, tags and keywords. Skipped without Firefox.

#include "ExchangeTest.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"

#include <QTemporaryDir>

namespace {

// A Firefox toolbar with an icon-only entry, a bookmark with tags and a keyword in the menu.
const char* const kSource = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1600000000" PERSONAL_TOOLBAR_FOLDER="true">Lesezeichen-Symbolleiste</H3>
    <DL><p>
        <DT><A HREF="https://leiste.example/" ADD_DATE="1500000000">Auf der Leiste</A>
        <DT><A HREF="https://icon.example/" ADD_DATE="1500000000"></A>
    </DL><p>
    <DT><A HREF="https://wiki.example/?q=%s" ADD_DATE="1400000000" SHORTCUTURL="wk" TAGS="nachschlagen">Wiki</A>
</DL><p>
)";

// Makes a fresh Firefox profile that imported the file; false when Firefox is missing.
bool firefoxProfile(const QString& profile, const QString& html, bool& missing) {
    const FirefoxProfileRun run = MakeFirefoxProfile(profile, html);
    missing = run.exitCode == 2;
    return run.exitCode == 0;
}

// What a Firefox profile holds: "root: url" for every bookmark below the toolbar, menu, other
// and mobile roots (a bookmark in a subfolder counts for its root), its tags, its keyword.
struct Places {
    QStringList bookmarks;
    QStringList tags;
    QStringList keywords;
};

Places readPlaces(const QString& profile) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("places.sqlite"));
    QFile::copy(profile + QStringLiteral("/places.sqlite"), copy);
    if (QFileInfo::exists(profile + QStringLiteral("/places.sqlite-wal")))
        QFile::copy(profile + QStringLiteral("/places.sqlite-wal"), copy + QStringLiteral("-wal"));
    auto db = clsDbDatabase::Open(copy, false, QString());
    Places p;
    {
        auto rs = db->OpenRecordset(QStringLiteral(
            "WITH RECURSIVE under(id, root) AS (SELECT id, guid FROM moz_bookmarks WHERE guid IN ('toolbar_____', "
            "'menu________', 'unfiled_____', 'mobile______') UNION SELECT b.id, under.root FROM moz_bookmarks b "
            "JOIN under ON b.parent = under.id) SELECT under.root, p.url, coalesce(b.title, '') FROM under JOIN "
            "moz_bookmarks b ON b.id = under.id JOIN moz_places p ON p.id = b.fk WHERE b.type = 1 ORDER BY 1, 2"));
        for (; !rs->EOF_(); rs->MoveNext())
            p.bookmarks << rs->Field(0).toString() + QStringLiteral(": ") + rs->Field(1).toString() +
                               QStringLiteral(" ") + rs->Field(2).toString();
    }
    {
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT p.url, t.title FROM moz_bookmarks b JOIN moz_bookmarks t ON t.id = b.parent JOIN moz_places p "
            "ON p.id = b.fk WHERE t.parent = (SELECT id FROM moz_bookmarks WHERE guid = 'tags________') ORDER BY 1"));
        for (; !rs->EOF_(); rs->MoveNext())
            p.tags << rs->Field(0).toString() + QStringLiteral(": ") + rs->Field(1).toString();
    }
    {
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT p.url, k.keyword FROM moz_keywords k JOIN moz_places p ON p.id = k.place_id ORDER BY 1"));
        for (; !rs->EOF_(); rs->MoveNext())
            p.keywords << rs->Field(0).toString() + QStringLiteral(": ") + rs->Field(1).toString();
    }
    return p;
}

using BrowserRoundTripTest = ExchangeTest;

TEST_F(BrowserRoundTripTest, FirefoxThroughTheStoreAndChromiumIntoANewFirefox) {
    const QString html = tempPath(QStringLiteral("quelle.html"));
    ASSERT_TRUE(writeAll(html, kSource));
    const QString first = tempPath(QStringLiteral("firefox-1"));
    bool missing = false;
    if (!firefoxProfile(first, html, missing)) {
        if (missing)
            GTEST_SKIP() << "no Firefox installed";
        FAIL() << "Firefox did not take the bookmark file";
    }
    // A phone's bookmark, as Firefox's synchronisation puts it.
    {
        auto places = clsDbDatabase::Open(first + QStringLiteral("/places.sqlite"), false, QString());
        places->Execute(QStringLiteral("INSERT INTO moz_places (url, guid) VALUES ('https://telefon.example/', "
                                       "'phoneplace01')"));
        places->Execute(QStringLiteral(
            "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, lastModified, guid) SELECT 1, "
            "(SELECT id FROM moz_places WHERE guid = 'phoneplace01'), id, 0, 'Vom Telefon', 0, 0, 'phonebookm01' "
            "FROM moz_bookmarks WHERE guid = 'mobile______'"));
    }

    // Firefox into the store.
    const long fromFirefox = folder(1, QStringLiteral("Aus Firefox"));
    ASSERT_TRUE(cImport->Firefox(first, fromFirefox, false));
    const QString imported = tree(fromFirefox);
    EXPECT_EQ(imported, QStringLiteral("[Lesezeichen-Symbolleiste]\n"
                                       "  Auf der Leiste <https://leiste.example/>\n"
                                       "  https://icon.example/ <https://icon.example/>\n"
                                       "[Mobile Lesezeichen]\n"
                                       "  Vom Telefon <https://telefon.example/>\n"
                                       "Wiki <https://wiki.example/?q=%s>\n"));
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT Kurzwort || ' ' || Stichworte FROM Favoriten WHERE Titel='Wiki'"))
                  .toString(),
              QStringLiteral("wk nachschlagen"));

    // From the store into a new Firefox: toolbar, phone folder, untitled entry, tag and keyword.
    const QString back = tempPath(QStringLiteral("zurueck.html"));
    ASSERT_TRUE(cExport->Netscape(fromFirefox, back, true, true));
    const QString second = tempPath(QStringLiteral("firefox-2"));
    ASSERT_TRUE(firefoxProfile(second, back, missing));
    const Places p2 = readPlaces(second);
    EXPECT_TRUE(p2.bookmarks.contains(QStringLiteral("toolbar_____: https://leiste.example/ Auf der Leiste")))
        << p2.bookmarks.join(u'\n').toStdString();
    EXPECT_TRUE(p2.bookmarks.contains(QStringLiteral("toolbar_____: https://icon.example/ https://icon.example/")))
        << p2.bookmarks.join(u'\n').toStdString();
    EXPECT_TRUE(p2.bookmarks.contains(QStringLiteral("menu________: https://telefon.example/ Vom Telefon")))
        << p2.bookmarks.join(u'\n').toStdString();
    EXPECT_TRUE(p2.bookmarks.contains(QStringLiteral("menu________: https://wiki.example/?q=%s Wiki")))
        << p2.bookmarks.join(u'\n').toStdString();
    EXPECT_EQ(p2.tags, QStringList{QStringLiteral("https://wiki.example/?q=%s: nachschlagen")});
    EXPECT_EQ(p2.keywords, QStringList{QStringLiteral("https://wiki.example/?q=%s: wk")});

    // The same through a Chromium profile: the toolbar is the bookmark bar there and back.
    const QString chromium = tempPath(QStringLiteral("chromium/Default"));
    QDir().mkpath(chromium);
    ASSERT_TRUE(cExport->Chromium(fromFirefox, chromium));
    const long fromChromium = folder(1, QStringLiteral("Aus Chromium"));
    ASSERT_TRUE(cImport->Chromium(chromium, fromChromium, false));
    const QString viaChromium = tempPath(QStringLiteral("ueber-chromium.html"));
    ASSERT_TRUE(cExport->Netscape(fromChromium, viaChromium, true, true));
    const QString third = tempPath(QStringLiteral("firefox-3"));
    ASSERT_TRUE(firefoxProfile(third, viaChromium, missing));
    const Places p3 = readPlaces(third);
    EXPECT_TRUE(p3.bookmarks.contains(QStringLiteral("toolbar_____: https://leiste.example/ Auf der Leiste")))
        << p3.bookmarks.join(u'\n').toStdString();
    EXPECT_TRUE(p3.bookmarks.contains(QStringLiteral("toolbar_____: https://icon.example/ https://icon.example/")))
        << p3.bookmarks.join(u'\n').toStdString();
}

} // namespace
