/*
 * Tests clsFind, which turns a search text plus filters into one SQL statement and reports the
 * hits by signal. SplitSearchString breaks the text into terms, and ConstructSearchString turns
 * the terms into a LIKE condition over one field. BuildStatement adds the folder, kind, rating and
 * dead-link filters and the row limit. Start reports each hit with BookmarkFound, then
 * FoundTooMuch if the limit was reached, then Finished, or only NoResults when nothing matched.
 * The statement matches through lkh_find and lkh_fold, which clsFind::RegisterFunctions installs
 * on a connection, and the last test checks that it selects exactly the rows the LIKE form
 * selects.
 */
#include "SearchStore.h"

#include "search/clsFind.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace {

// What one search reported, in order.
struct Recorder {
    // Every signal is appended here in arrival order; the other lists hold one entry per hit.
    QStringList events; // "hit", "none", "toomuch", "finished"
    QStringList titles;
    QList<long> ids;
    QStringList positions;
    QStringList urls;
    QList<bool> folders;

    explicit Recorder(clsFind& find) {
        QObject::connect(&find, &clsFind::BookmarkFound,
                         [this](long id, const QString& title, const QString& url, const QString& pos, bool folder) {
                             events << QStringLiteral("hit");
                             ids << id;
                             titles << title;
                             urls << url;
                             positions << pos;
                             folders << folder;
                         });
        QObject::connect(&find, &clsFind::NoResults, [this] { events << QStringLiteral("none"); });
        QObject::connect(&find, &clsFind::FoundTooMuch, [this] { events << QStringLiteral("toomuch"); });
        QObject::connect(&find, &clsFind::Finished, [this] { events << QStringLiteral("finished"); });
    }
    // Drops order and repeats, for tests that compare only which titles were hit.
    QSet<QString> titleSet() const { return QSet<QString>(titles.begin(), titles.end()); }
};

// The condition as it reads without the folding call and the escape clause, so that table
// rows stay legible: "Titel LIKE ? AND Titel NOT LIKE ?".
QString plain(QString sql) {
    // Unwraps lkh_fold(X) to X while the backreference keeps the field name, so "lkh_fold(Titel)
    // LIKE ?" becomes "Titel LIKE ?".
    sql.replace(QRegularExpression(QStringLiteral("lkh_fold\\((\\w+)\\)")), QStringLiteral("\\1"));
    // Drops the escape clause that follows each LIKE.
    sql.remove(QStringLiteral(" ESCAPE '\\'"));
    return sql;
}

// Turns bound values into text so numbers compare with strings, for example folder 7 as "7".
QStringList texts(const QVariantList& params) {
    QStringList out;
    for (const QVariant& v : params)
        out << v.toString();
    return out;
}

QSet<QString> set(std::initializer_list<const char*> titles) {
    QSet<QString> out;
    for (const char* t : titles)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

TEST(FindTerms, ConditionForOneFieldFollowsTheTermLanguage) {
    struct Row {
        const char* name;
        const char* search;
        const char* sql;
        QStringList patterns;
    };
    // In the worked example, apple starts the phrase, +pie adds an AND, -crust an AND with NOT
    // LIKE, and ?tart an OR. SQL binds AND tighter, so it reads (apple and pie and not crust) or
    // tart. Unsigned words keep joining the current phrase, and a leading sign leaves an empty
    // first phrase %% that matches everything. Patterns are lower-cased with %, _ and the
    // backslash escaped.
    const Row rows[] = {
        {"worked example",
         "apple +pie -crust ?tart",
         "Titel LIKE ? AND Titel LIKE ? AND Titel NOT LIKE ? OR Titel LIKE ?",
         {"%apple%", "%pie%", "%crust%", "%tart%"}},
        {"plain words form one phrase", "apple pie", "Titel LIKE ?", {"%apple pie%"}},
        {"runs of spaces are one separator", "  apple   pie  ", "Titel LIKE ?", {"%apple pie%"}},
        {"empty text matches every value", "", "Titel LIKE ?", {"%%"}},
        {"leading sign leaves an empty first pattern", "+pie", "Titel LIKE ? AND Titel LIKE ?", {"%%", "%pie%"}},
        {"leading ? matches everything", "?x", "Titel LIKE ? OR Titel LIKE ?", {"%%", "%x%"}},
        {"AND in any case", "apple aNd pie", "Titel LIKE ? AND Titel LIKE ?", {"%apple%", "%pie%"}},
        {"OR", "apple or pie", "Titel LIKE ? OR Titel LIKE ?", {"%apple%", "%pie%"}},
        {"NOT", "apple NOT pie", "Titel LIKE ? AND NOT Titel LIKE ?", {"%apple%", "%pie%"}},
        {"words after an operator join its pattern",
         "a OR big pie",
         "Titel LIKE ? OR Titel LIKE ?",
         {"%a%", "%big pie%"}},
        {"words after a signed word join its phrase",
         "+pie crust",
         "Titel LIKE ? AND Titel LIKE ?",
         {"%%", "%pie crust%"}},
        {"lone signs are ignored", "+ - ? apple", "Titel LIKE ?", {"%apple%"}},
        {"wildcards and escape taken literally", "100% a_b c\\d", "Titel LIKE ?", {"%100\\% a\\_b c\\\\d%"}},
        {"apostrophe and bar are plain characters", "O'Brien|x", "Titel LIKE ?", {"%o'brien|x%"}},
        {"statement text stays inside the patterns",
         "') OR 1=1 --",
         "Titel LIKE ? OR Titel LIKE ? AND Titel NOT LIKE ?",
         {"%')%", "%1=1%", "%-%"}},
        {"umlauts are folded", "ÄPFEL Straße", "Titel LIKE ?", {"%äpfel straße%"}},
        {"a quoted phrase loses its quotes", "\"apple pie\"", "Titel LIKE ?", {"%apple pie%"}},
        {"operators inside quotes are words",
         "\"rock AND roll\" ?\"big  -band\"",
         "Titel LIKE ? OR Titel LIKE ?",
         {"%rock and roll%", "%big -band%"}},
        {"a quote never closed is a character", "say \"cheese", "Titel LIKE ?", {"%say \"cheese%"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Terms are split first, then turned into the condition for one field. params holds one
        // pattern per placeholder, in order.
        const clsFind::Condition c = clsFind::ConstructSearchString(
            QStringLiteral("Titel"), clsFind::SplitSearchString(QString::fromUtf8(row.search)));
        EXPECT_EQ(plain(c.strSql), QString::fromUtf8(row.sql));
        EXPECT_EQ(texts(c.params), row.patterns);
    }
}

TEST(FindTerms, OnlyTheFourFieldsCanEnterTheStatement) {
    // A field name carrying SQL throws DbError instead of entering the statement.
    EXPECT_THROW(clsFind::ConstructSearchString(QStringLiteral("Titel) OR (1"), {QStringLiteral("x")}), DbError);
}

TEST(FindTerms, StatementCarriesTheFiltersInOrder) {
    struct Row {
        const char* name;
        long folder;
        bool subfolders, bookmarks, folders, title, url, desc, keywords;
        int rating1, rating2;
        bool dead;
        const char* sql; // null: nothing can match, no statement
        QStringList params;
    };
    // Filters follow a fixed order: folder, kind, rating, dead links, then the text match, and
    // parameters bind in the same order. Folder 0 adds no folder filter. With subfolders a
    // recursive query collects everything below the folder; without them Parent=? applies. The
    // rating pair reads as operator then value: 0 is =, 1 is >, 2 is <, 3 is <>, and -1 means no
    // filter. LIMIT 51 fetches one row past the 50 hits listed. With no kind or no field there is
    // no statement at all.
    const Row rows[] = {
        {"worked example: bookmarks only, better than 2, title and URL",
         0,
         true,
         true,
         false,
         true,
         true,
         false,
         false,
         1,
         2,
         false,
         "SELECT Id,Titel,URL,Ordner FROM Favoriten WHERE Ordner=0 AND bytBewertung>? AND lkh_find(?,Titel,URL) "
         "LIMIT 51",
         {"2", "apple"}},
        {"all four fields in their order",
         0,
         true,
         true,
         true,
         true,
         true,
         true,
         true,
         -1,
         -1,
         false,
         "SELECT Id,Titel,URL,Ordner FROM Favoriten WHERE lkh_find(?,Titel,URL,Beschreibung,Stichworte) LIMIT 51",
         {"apple"}},
        {"one folder without subfolders, folders only, unequal 0, dead links",
         7,
         false,
         false,
         true,
         true,
         false,
         false,
         false,
         3,
         0,
         true,
         "SELECT Id,Titel,URL,Ordner FROM Favoriten WHERE Parent=? AND Ordner<>0 AND bytBewertung<>? AND "
         "LastHTTPStatus>=400 AND lkh_find(?,Titel) LIMIT 51",
         {"7", "0", "apple"}},
        {"folder with subfolders",
         7,
         true,
         true,
         true,
         false,
         false,
         false,
         true,
         0,
         4,
         false,
         "WITH RECURSIVE sub(id) AS (SELECT Id FROM Favoriten WHERE Parent=? UNION SELECT f.Id FROM Favoriten f JOIN "
         "sub ON f.Parent=sub.id) SELECT Id,Titel,URL,Ordner FROM Favoriten WHERE Id IN (SELECT id FROM sub) AND "
         "bytBewertung=? AND lkh_find(?,Stichworte) LIMIT 51",
         {"7", "4", "apple"}},
        {"no kind", 0, true, false, false, true, true, true, true, -1, -1, false, nullptr, {}},
        {"no field", 0, true, true, true, false, false, false, false, -1, -1, false, nullptr, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto st = clsFind::BuildStatement(QStringLiteral("apple"), r.folder, r.subfolders, r.bookmarks, r.folders,
                                                r.title, r.url, r.desc, r.keywords, r.rating1, r.rating2, r.dead);
        // A null sql marks rows where BuildStatement must return an empty optional.
        if (!r.sql) {
            EXPECT_FALSE(st.has_value());
            continue;
        }
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(plain(st->strSql), QString::fromUtf8(r.sql));
        EXPECT_EQ(texts(st->params), r.params);
    }
}

using FindTest = SearchStoreTest;

TEST_F(FindTest, WordsFindWhatTheyShouldAndNothingElse) {
    bookmark(1, QStringLiteral("apple pie recipe"), QStringLiteral("http://pies.example/apple"));
    bookmark(1, QStringLiteral("pie apple"), QStringLiteral("http://other.example/"));
    bookmark(1, QStringLiteral("apple crust"), QString(), QStringLiteral("crunchy"));
    bookmark(1, QStringLiteral("tart"), QString(), QString(), QStringLiteral("sweet"));
    bookmark(1, QStringLiteral("100% juice"));
    bookmark(1, QStringLiteral("1000 juices"));
    bookmark(1, QStringLiteral("snake_case"));
    bookmark(1, QStringLiteral("snakeXcase"));
    bookmark(1, QStringLiteral("O'Brien pub"));
    bookmark(1, QStringLiteral("a|b pipe"));
    bookmark(1, QStringLiteral("C:\\temp"));
    bookmark(1, QStringLiteral("äpfel und birnen"));
    bookmark(1, QStringLiteral("ÖL WECHSEL"));

    struct Row {
        const char* search;
        QSet<QString> expected;
    };
    // "apple pie" is one phrase, so "pie apple" misses. % and _ match only themselves, so "1000
    // juices" and "snakeXcase" never hit. The last two rows are statement text and must match
    // nothing.
    const Row rows[] = {
        {"apple pie", set({"apple pie recipe"})},
        {"APPLE", set({"apple pie recipe", "pie apple", "apple crust"})},
        {"apple -crust", set({"apple pie recipe", "pie apple"})},
        {"apple +pie", set({"apple pie recipe", "pie apple"})},
        {"apple ?tart", set({"apple pie recipe", "pie apple", "apple crust", "tart"})},
        {"apple NOT pie", set({"apple crust"})},
        {"crunchy", set({"apple crust"})},
        {"sweet", set({"tart"})},
        {"pies.example", set({"apple pie recipe"})},
        {"%", set({"100% juice"})},
        {"100%", set({"100% juice"})},
        {"_", set({"snake_case"})},
        {"'", set({"O'Brien pub"})},
        {"o'brien", set({"O'Brien pub"})},
        {"|", set({"a|b pipe"})},
        {"a|b", set({"a|b pipe"})},
        {"\\", set({"C:\\temp"})},
        {"ÄPFEL", set({"äpfel und birnen"})},
        {"öl", set({"ÖL WECHSEL"})},
        {"') OR 1=1 --", {}},
        {"\" OR \"\"=\"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search);
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QString::fromUtf8(row.search), 0, true, true, true, true, true, true, true, -1, -1, false);
        EXPECT_EQ(rec.titleSet(), row.expected);
        // A search without hits ends with NoResults; one with hits ends with Finished.
        EXPECT_EQ(rec.events.last(), row.expected.isEmpty() ? QStringLiteral("none") : QStringLiteral("finished"));
    }
    // Nothing a search text holds changes the store.
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(), 15);
}

TEST_F(FindTest, HitReportsIdTitleUrlFolderPathAndKind) {
    const long a = folder(1, QStringLiteral("Obst"));
    const long b = folder(a, QStringLiteral("Äpfel"));
    const long bm = bookmark(b, QStringLiteral("Boskoop"), QStringLiteral("http://boskoop.example/"));
    clsFind find(store.get());
    Recorder rec(find);
    // Only titles within b are searched. b itself, Äpfel, has no o, so Boskoop is the one hit, and
    // its position is the folder path from the root.
    find.Start(QStringLiteral("o"), b, true, true, true, true, false, false, false, -1, -1, false);
    ASSERT_EQ(rec.ids, QList<long>{bm});
    EXPECT_EQ(rec.urls.first(), QStringLiteral("http://boskoop.example/"));
    EXPECT_EQ(rec.positions.first(), QStringLiteral("Bookmarks / Obst / Äpfel"));
    EXPECT_FALSE(rec.folders.first());

    // The second Recorder is connected after the first run, so it collects only the second run's
    // signals.
    Recorder recFolder(find);
    find.Start(QStringLiteral("äpfel"), 0, true, true, true, true, false, false, false, -1, -1, false);
    ASSERT_EQ(recFolder.ids, QList<long>{b});
    EXPECT_TRUE(recFolder.folders.first());
    // A folder hit carries an empty address and folder set to true.
    EXPECT_TRUE(recFolder.urls.first().isEmpty());
}

TEST_F(FindTest, FolderRestrictionReachesEveryDepthOnlyWithSubfolders) {
    const long top = folder(1, QStringLiteral("top"));
    const long mid = folder(top, QStringLiteral("mid"));
    const long deep = folder(mid, QStringLiteral("deep"));
    const long deeper = folder(deep, QStringLiteral("deeper"));
    bookmark(1, QStringLiteral("x outside"));
    bookmark(top, QStringLiteral("x level1"));
    bookmark(mid, QStringLiteral("x level2"));
    bookmark(deeper, QStringLiteral("x level4"));
    const long trash = store->cDatabaseRead().GetTrashId();
    bookmark(trash, QStringLiteral("x in trash"));

    struct Row {
        const char* name;
        long folder;
        bool subfolders;
        QSet<QString> expected;
    };
    // Folder 0 or any negative id searches the whole store, trash included. With subfolders the
    // search reaches every depth, so level4, three folders below top, is found. deep, which holds
    // only a folder, yields nothing on its own.
    const Row rows[] = {
        {"whole store, trash included", 0, true, set({"x outside", "x level1", "x level2", "x level4", "x in trash"})},
        {"negative means whole store", -3, false, set({"x outside", "x level1", "x level2", "x level4", "x in trash"})},
        {"top with subfolders", top, true, set({"x level1", "x level2", "x level4"})},
        {"top alone", top, false, set({"x level1"})},
        {"mid with subfolders", mid, true, set({"x level2", "x level4"})},
        {"empty folder", deep, false, {}},
        {"the trash", trash, true, set({"x in trash"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QStringLiteral("x"), row.folder, row.subfolders, true, true, true, false, false, false, -1, -1,
                   false);
        EXPECT_EQ(rec.titleSet(), row.expected);
    }
}

TEST_F(FindTest, ParentLoopInADamagedStoreEnds) {
    const long a = folder(1, QStringLiteral("loop a"));
    const long b = folder(a, QStringLiteral("loop b"));
    bookmark(b, QStringLiteral("inside loop"));
    // Makes a the child of b, its own child, so the folder walk meets a cycle. UNION in the
    // recursive query drops rows already seen, so the walk ends and both folders and the bookmark
    // are found once.
    db()->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"), {qlonglong(b), qlonglong(a)});
    clsFind find(store.get());
    Recorder rec(find);
    find.Start(QStringLiteral("loop"), a, true, true, true, true, false, false, false, -1, -1, false);
    EXPECT_EQ(rec.titleSet(), set({"loop a", "loop b", "inside loop"}));
}

TEST_F(FindTest, KindsRatingAndDeadLinks) {
    const long f = folder(1, QStringLiteral("q folder"));
    // A second folder with rating 4, excluded by the "unequal 4" row. q folder counts as rating 0
    // in "rating equal 0".
    store->cDatabaseData().AddFolderToDb(1, QStringLiteral("q rated folder"), QString(), QString(), 4, true, false);
    bookmark(f, QStringLiteral("q none"), QStringLiteral("u"), QString(), QString(), 0);
    bookmark(f, QStringLiteral("q bad"), QStringLiteral("u"), QString(), QString(), 1);
    const long good = bookmark(f, QStringLiteral("q good"), QStringLiteral("u"), QString(), QString(), 3);
    const long best = bookmark(f, QStringLiteral("q best"), QStringLiteral("u"), QString(), QString(), 4);
    const long gone = bookmark(f, QStringLiteral("q gone"), QStringLiteral("u"), QString(), QString(), 2);
    // Statuses 400, 404 and 999 count as dead links, while 200 does not. Entries given no status,
    // such as q none and the folders, are not dead either.
    setStatus(good, 200);
    setStatus(best, 400);
    setStatus(gone, 404);
    setStatus(bookmark(f, QStringLiteral("q timeout"), QStringLiteral("u"), QString(), QString(), 2), 999);

    struct Row {
        const char* name;
        bool bookmarks, folders;
        int rating1, rating2;
        bool dead;
        QSet<QString> expected;
    };
    // The rating pairs read as follows: 0,0 is equal 0, 1,2 is better than 2, 2,2 is worse than 2,
    // and 3,4 is unequal 4. The last row needs rating 3 and a dead link. q good has rating 3 but
    // status 200, so nothing matches.
    const Row rows[] = {
        {"everything", true, true, -1, -1, false,
         set({"q folder", "q rated folder", "q none", "q bad", "q good", "q best", "q gone", "q timeout"})},
        {"bookmarks only", true, false, -1, -1, false,
         set({"q none", "q bad", "q good", "q best", "q gone", "q timeout"})},
        {"folders only", false, true, -1, -1, false, set({"q folder", "q rated folder"})},
        {"rating equal 0", true, true, 0, 0, false, set({"q folder", "q none"})},
        {"rating better than 2", true, false, 1, 2, false, set({"q good", "q best"})},
        {"rating worse than 2", true, false, 2, 2, false, set({"q none", "q bad"})},
        {"rating unequal 4", true, true, 3, 4, false,
         set({"q folder", "q none", "q bad", "q good", "q gone", "q timeout"})},
        {"dead links: status 400 and above, as the tree marks them", true, true, -1, -1, true,
         set({"q best", "q gone", "q timeout"})},
        {"dead and rated", true, true, 0, 3, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QStringLiteral("q"), 0, true, row.bookmarks, row.folders, true, false, false, false, row.rating1,
                   row.rating2, row.dead);
        EXPECT_EQ(rec.titleSet(), row.expected);
    }
}

TEST_F(FindTest, NothingToSearchIsNoResultsAtOnce) {
    bookmark(1, QStringLiteral("something"));
    struct Row {
        const char* name;
        bool bookmarks, folders, title, url, desc, keywords;
    };
    for (const Row& row : {Row{"both kinds excluded", false, false, true, true, true, true},
                           Row{"no field chosen", true, true, false, false, false, false}}) {
        SCOPED_TRACE(row.name);
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QString(), 0, true, row.bookmarks, row.folders, row.title, row.url, row.desc, row.keywords, -1, -1,
                   false);
        // With no kind or no field nothing runs: NoResults alone, with no Finished.
        EXPECT_EQ(rec.events, QStringList{QStringLiteral("none")});
    }
}

TEST_F(FindTest, FiftyHitsAreListedTheFiftyFirstIsTooMany) {
    const long f = folder(1, QStringLiteral("many"));
    for (int i = 0; i < 50; ++i)
        bookmark(f, QStringLiteral("hit %1").arg(i));
    {
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QStringLiteral("hit"), 0, true, true, true, true, true, true, true, -1, -1, false);
        // Exactly 50 hits are all listed and end normally.
        EXPECT_EQ(rec.events.count(QStringLiteral("hit")), 50);
        EXPECT_EQ(rec.events.last(), QStringLiteral("finished"));
        EXPECT_FALSE(rec.events.contains(QStringLiteral("toomuch")));
    }
    // Two more make 52 matches. The limit stops at 51 rows, so 51 hits are reported, then
    // FoundTooMuch and Finished.
    bookmark(f, QStringLiteral("hit 50"));
    bookmark(f, QStringLiteral("hit 51"));
    clsFind find(store.get());
    Recorder rec(find);
    find.Start(QStringLiteral("hit"), 0, true, true, true, true, true, true, true, -1, -1, false);
    QStringList expected;
    for (int i = 0; i < 51; ++i)
        expected << QStringLiteral("hit");
    expected << QStringLiteral("toomuch") << QStringLiteral("finished");
    EXPECT_EQ(rec.events, expected);
}

TEST_F(FindTest, EmptySearchTextFindsEveryEntryWithAValue) {
    bookmark(1, QStringLiteral("one"));
    bookmark(1, QStringLiteral("two"));
    clsFind find(store.get());
    Recorder rec(find);
    // An empty text becomes the pattern %% over the title, which matches every title that has a
    // value.
    find.Start(QString(), 0, true, true, true, true, false, false, false, -1, -1, false);
    // The root folder, the trash and the two bookmarks.
    EXPECT_EQ(rec.titleSet(), set({"Bookmarks", "Papierkorb", "one", "two"}));
}

TEST_F(FindTest, ClosedStoreIsAnEngineError) {
    store->cDatabaseBase().CloseDB();
    clsFind find(store.get());
    // With the session closed, Start throws DbError instead of reporting no results.
    EXPECT_THROW(find.Start(QStringLiteral("x"), 0, true, true, true, true, true, true, true, -1, -1, false), DbError);
}

TEST(FindTerms, FoldingComposesAndFoldsFully) {
    struct Row {
        const char* name;
        QString text;
        QString folded;
    };
    // Folding composes decomposed text and applies full case folding. İ becomes a plain i, the fi
    // ligature becomes f and i, capital ẞ becomes ß while ß stays, and final sigma folds like
    // sigma. Characters outside the first plane fold too, and the fullwidth F stays fullwidth,
    // only lower-cased.
    const Row rows[] = {
        {"dotted capital I is a plain i", QStringLiteral("İstanbul"), QStringLiteral("istanbul")},
        {"decomposed umlaut is composed", QStringLiteral("A\u0308pfel"), QStringLiteral("äpfel")},
        {"ligature folds to its letters", QStringLiteral("Ｆ ﬁne"), QStringLiteral("ｆ fine")},
        {"sharp s stays itself", QStringLiteral("STRAßE"), QStringLiteral("straße")},
        {"capital sharp s becomes sharp s", QStringLiteral("\u1E9E"), QStringLiteral("ß")},
        {"final sigma folds like sigma", QStringLiteral("ΟΔΟΣ οδος"), QStringLiteral("οδοσ οδοσ")},
        {"characters beyond the first plane", QStringLiteral("\U00010400x"), QStringLiteral("\U00010428x")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clsFind::FoldCase(row.text), row.folded);
    }
}

TEST_F(FindTest, UnicodeTextIsFoundAsTyped) {
    bookmark(1, QStringLiteral("İstanbul Reiseführer"));
    bookmark(1, QStringLiteral("Cafe\u0301 am Markt")); // stored decomposed
    bookmark(1, QStringLiteral("Grüße aus Köln"));
    bookmark(1, QStringLiteral("Strasse und Weg"));
    bookmark(1, QStringLiteral("ﬁnanzen"));
    bookmark(1, QStringLiteral("ΟΔΟΣ"));

    struct Row {
        QString search;
        QSet<QString> expected;
    };
    // Both stored text and search text are folded, so composed and decomposed forms find each
    // other. straße does not find Strasse because ß is not expanded to ss.
    const Row rows[] = {
        {QStringLiteral("istanbul"), set({"İstanbul Reiseführer"})},
        {QStringLiteral("İSTANBUL"), set({"İstanbul Reiseführer"})},
        {QStringLiteral("REISEFÜHRER"), set({"İstanbul Reiseführer"})},
        {QStringLiteral("café"), set({"Cafe\u0301 am Markt"})},
        {QStringLiteral("CAFÉ AM"), set({"Cafe\u0301 am Markt"})},
        {QStringLiteral("ko\u0308ln"), set({"Grüße aus Köln"})}, // typed decomposed
        {QStringLiteral("GRÜßE"), set({"Grüße aus Köln"})},
        {QStringLiteral("strasse"), set({"Strasse und Weg"})},
        {QStringLiteral("straße"), {}},
        {QStringLiteral("FINANZEN"), set({"ﬁnanzen"})},
        {QStringLiteral("οδος"), set({"ΟΔΟΣ"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search.toStdString());
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(row.search, 0, true, true, true, true, false, false, false, -1, -1, false);
        EXPECT_EQ(rec.titleSet(), row.expected);
    }
}

TEST_F(FindTest, QuotedTextIsOnePhrase) {
    bookmark(1, QStringLiteral("apple pie recipe"));
    bookmark(1, QStringLiteral("pie with apple"));
    bookmark(1, QStringLiteral("rock and roll"));
    bookmark(1, QStringLiteral("roll the rock"));
    bookmark(1, QStringLiteral("say \"cheese\" please"));

    struct Row {
        const char* search;
        QSet<QString> expected;
    };
    // Inside quotes, runs of spaces collapse, operator words are plain words, and a sign before
    // the quote applies to the whole phrase. An unclosed quote is an ordinary character, so
    // "cheese finds the title that contains it.
    const Row rows[] = {
        {"\"apple pie\"", set({"apple pie recipe"})},
        {"\"APPLE   pie\"", set({"apple pie recipe"})},
        {"\"rock and roll\"", set({"rock and roll"})},
        {"rock and roll", set({"rock and roll", "roll the rock"})},
        {"\"pie with\" ?\"rock and\"", set({"pie with apple", "rock and roll"})},
        {"apple -\"pie recipe\"", set({"pie with apple"})},
        {"\"cheese", set({"say \"cheese\" please"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search);
        clsFind find(store.get());
        Recorder rec(find);
        find.Start(QString::fromUtf8(row.search), 0, true, true, true, true, false, false, false, -1, -1, false);
        EXPECT_EQ(rec.titleSet(), row.expected);
    }
}

TEST_F(FindTest, AThousandTermsOverAllFieldsWork) {
    bookmark(1, QStringLiteral("nothing here"), QStringLiteral("http://a.example/"));
    bookmark(1, QStringLiteral("plain"), QStringLiteral("http://b.example/"), QStringLiteral("has t777z inside"));
    bookmark(1, QStringLiteral("t12z but also t13z"));
    QStringList terms{QStringLiteral("t0z")};
    // t0z opens the text, and every later term is an OR branch except -t13z, which joins the t12z
    // branch as AND NOT. Close to a thousand patterns are bound into one statement. plain hits
    // through t777z in its description, and nothing here matches no term.
    for (int i = 1; i < 1000; ++i)
        terms << (i == 13 ? QStringLiteral("-t%1z").arg(i) : QStringLiteral("?t%1z").arg(i));
    clsFind find(store.get());
    Recorder rec(find);
    find.Start(terms.join(QLatin1Char(' ')), 0, true, true, true, true, true, true, true, -1, -1, false);
    // "?t12z -t13z" is one conjunction: t12z and not t13z.
    EXPECT_EQ(rec.titleSet(), set({"plain"}));
    EXPECT_EQ(rec.events.last(), QStringLiteral("finished"));
}

// The search must give exactly what the field conditions of ConstructSearchString give when the
// engine runs them as LIKE comparisons: checked on a generated store with random search texts.
TEST_F(FindTest, MatchesTheLikeFormOnAGeneratedStore) {
    // The vocabulary pairs case variants, composed and decomposed ö, wildcard characters, and
    // words that contain one another, such as ab and abc.
    const QStringList vocab{QStringLiteral("apfel"),    QStringLiteral("Äpfel"), QStringLiteral("pie"),
                            QStringLiteral("PIE"),      QStringLiteral("tart"),  QStringLiteral("Straße"),
                            QStringLiteral("ab"),       QStringLiteral("abc"),   QStringLiteral("b"),
                            QStringLiteral("50%"),      QStringLiteral("a_b"),   QStringLiteral("İst"),
                            QStringLiteral("o\u0308l"), QStringLiteral("öl"),    QStringLiteral("x.y/z")};
    const QStringList signs{QString(), QString(), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("?")};
    const QStringList ops{QStringLiteral("AND"), QStringLiteral("or"), QStringLiteral("NOT")};
    // A fixed seed makes the generated store and queries the same on every run.
    QRandomGenerator rng(20261213);
    const auto text = [&](int maxWords) {
        QStringList words;
        const int n = int(rng.bounded(maxWords + 1));
        for (int i = 0; i < n; ++i)
            words << vocab.at(int(rng.bounded(int(vocab.size()))));
        return words.join(QLatin1Char(' '));
    };
    {
        // One transaction holds all 600 inserts and is committed before any query runs.
        auto trans = db()->BeginTrans();
        for (int i = 0; i < 600; ++i) {
            // Null, empty and filled fields all occur.
            const auto value = [&](int maxWords) -> QVariant {
                // Kind 0 gives null, 1 an empty string, and 2 to 5 text of up to maxWords words,
                // which may itself be empty.
                const int kind = int(rng.bounded(6));
                return kind == 0 ? QVariant() : kind == 1 ? QVariant(QString()) : QVariant(text(maxWords));
            };
            db()->Insert(QStringLiteral("Favoriten"),
                         {QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Beschreibung"),
                          QStringLiteral("Stichworte"), QStringLiteral("Ordner"), QStringLiteral("Parent")},
                         {value(4), value(2), value(6), value(3), 0, 1});
        }
        trans->Commit();
    }
    // The queries below run directly on the connection and call the lkh functions, so these are
    // registered on its handle first.
    clsFind::RegisterFunctions(db()->handle());
    const QStringList allFields{QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Beschreibung"),
                                QStringLiteral("Stichworte")};
    const auto ids = [this](const QString& where, const QVariantList& params) {
        QSet<qlonglong> out;
        auto rs = db()->OpenRecordset(QStringLiteral("SELECT Id FROM Favoriten WHERE ") + where, params);
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Field(0).toLongLong();
        return out;
    };
    int nonTrivial = 0;
    for (int q = 0; q < 300; ++q) {
        QStringList terms;
        // Up to 8 terms; with 0 the search text is empty.
        const int n = int(rng.bounded(9));
        for (int i = 0; i < n; ++i) {
            // About one term in seven is an operator and a few are quoted phrases. The rest are
            // vocabulary words with an optional sign.
            if (rng.bounded(7) == 0)
                terms << ops.at(int(rng.bounded(int(ops.size()))));
            else if (rng.bounded(9) == 0)
                terms << QStringLiteral("\"%1\"").arg(text(2));
            else
                terms << signs.at(int(rng.bounded(int(signs.size())))) + vocab.at(int(rng.bounded(int(vocab.size()))));
        }
        const QString search = terms.join(QLatin1Char(' '));
        QStringList fields;
        for (const QString& f : allFields)
            if (rng.bounded(2) == 0)
                fields << f;
        // At least one field is kept, since no field gives no statement.
        if (fields.isEmpty())
            fields << allFields.first();
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(search, fields.join(QLatin1Char(','))).toStdString());

        QStringList like;
        QVariantList likeParams;
        // The reference is the OR of each chosen field's LIKE condition, with the params
        // concatenated in field order.
        for (const QString& f : fields) {
            const clsFind::Condition c = clsFind::ConstructSearchString(f, clsFind::SplitSearchString(search));
            like << c.strSql;
            likeParams += c.params;
        }
        // MatchCondition gives the single-condition form, whose ids must equal the reference's.
        const clsFind::Condition match = clsFind::MatchCondition(search, fields);
        const QSet<qlonglong> expected = ids(QStringLiteral("(%1)").arg(like.join(QStringLiteral(" OR "))), likeParams);
        EXPECT_EQ(ids(match.strSql, match.params), expected);
        // A query counts as telling rows apart when it selects at least one and fewer than 500 of
        // the 600 rows. More than 100 such queries are required below.
        nonTrivial += expected.size() > 0 && expected.size() < 500 ? 1 : 0;
    }
    // The random texts must really tell rows apart, or the comparison shows nothing.
    EXPECT_GT(nonTrivial, 100);
}
