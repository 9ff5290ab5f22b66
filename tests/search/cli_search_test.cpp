/*
 * Runs the command-line tool on a store file and checks its exit code, its standard output and its
 * error text for the search and dupes commands. Entries are built through the fixture's own open
 * session, and run hands the file to the tool and takes it back afterwards, so the tool sees
 * everything written so far and parentOf then reads what the tool moved. Each test feeds rows of
 * arguments through run and compares the printed lines.
 */
#include "SearchStore.h"

#include "core/clsSettings.h"

// The tool opens the file itself: the test's own session is closed before every run.
class CliSearchTest : public SearchStoreTest {
protected:
    // Reopens the same file after the tool exits so that parentOf and later builder calls see the
    // tool's changes. The reopen is checked with EXPECT, not ASSERT, so the result is still
    // returned and the row's own checks still report.
    CliResult run(const QStringList& args) {
        store->cDatabaseBase().CloseDB();
        const CliResult r = RunLkh(args);
        EXPECT_TRUE(store->cDatabaseBase().OpenDB(file, QString(), false));
        return r;
    }
};

TEST_F(CliSearchTest, SearchPrintsHitsAndNotices) {
    const long obst = folder(1, QStringLiteral("Obst"));
    const long sub = folder(obst, QStringLiteral("Äpfel"));
    // Boskoop lies in sub, one level below obst, with rating 3. The second Boskoop lies directly
    // under the root, outside obst.
    const long a =
        bookmark(sub, QStringLiteral("Boskoop"), QStringLiteral("http://boskoop.example/"), QString(), QString(), 3);
    bookmark(1, QStringLiteral("Boskoop elsewhere"), QStringLiteral("http://b.example/"));
    // All 51 entries match "many", one more than the 50 hits a search lists, so that row prints
    // only the too-many notice.
    for (int i = 0; i < 51; ++i)
        bookmark(1, QStringLiteral("many %1").arg(i));

    struct Row {
        const char* name;
        QStringList args;
        QStringList out;
    };
    // A hit line holds the id, the title, the folder path from the root joined with " / ", and the
    // address, separated by tabs.
    const QString hit = QStringLiteral("%1\tBoskoop\tBookmarks / Obst / Äpfel\thttp://boskoop.example/").arg(a);
    // In "without subfolders" Boskoop sits one level too deep, so only the no-matches notice
    // prints. In "folders only" the hit is sub itself: its address field is empty but keeps its
    // tab.
    const Row rows[] = {
        {"folder with subfolders",
         {QStringLiteral("BOSKOOP"), QStringLiteral("--folder"), QString::number(obst)},
         {hit}},
        {"without subfolders",
         {QStringLiteral("boskoop"), QStringLiteral("--folder"), QString::number(obst),
          QStringLiteral("--no-subfolders")},
         {QStringLiteral("(Es wurden keine passenden Einträge gefunden)")}},
        {"rating and field",
         {QStringLiteral("boskoop.example"), QStringLiteral("--fields"), QStringLiteral("url"),
          QStringLiteral("--rating"), QStringLiteral("gt:2")},
         {hit}},
        {"too many", {QStringLiteral("many")}, {QStringLiteral("(Es wurden zu viele Einträge gefunden)")}},
        {"folders only",
         {QStringLiteral("Äpfel"), QStringLiteral("--folders")},
         {QStringLiteral("%1\tÄpfel\tBookmarks / Obst\t").arg(sub)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = run(QStringList{QStringLiteral("search"), file} + row.args);
        // Both notices still end with exit code 0.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // SkipEmptyParts drops the empty piece after the final newline.
        EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), row.out);
    }
}

TEST_F(CliSearchTest, BadInputIsRefusedWithAMessage) {
    const long bm = bookmark(1, QStringLiteral("x"), QStringLiteral("http://x.example/"));
    struct Row {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err;
    };
    // Malformed or conflicting options end with exit code 2. Ids or files that lead to no folder
    // or store end with 1. err need only contain the fragment.
    const Row rows[] = {
        {"rating without value",
         {QStringLiteral("search"), file, QStringLiteral("x"), QStringLiteral("--rating"), QStringLiteral("gt")},
         2,
         "--rating needs OP:N"},
        {"rating out of range",
         {QStringLiteral("search"), file, QStringLiteral("x"), QStringLiteral("--rating"), QStringLiteral("=:5")},
         2,
         "--rating needs OP:N"},
        {"unknown field",
         {QStringLiteral("search"), file, QStringLiteral("x"), QStringLiteral("--fields"),
          QStringLiteral("title,body")},
         2,
         "unknown field 'body'"},
        {"both kinds excluded",
         {QStringLiteral("search"), file, QStringLiteral("x"), QStringLiteral("--bookmarks"),
          QStringLiteral("--folders")},
         2,
         "exclude each other"},
        {"folder is a bookmark",
         {QStringLiteral("search"), file, QStringLiteral("x"), QStringLiteral("--folder"), QString::number(bm)},
         1,
         "wurde nicht gefunden"},
        {"move target is a bookmark",
         {QStringLiteral("dupes"), file, QStringLiteral("--move-to"), QString::number(bm)},
         1,
         "wurde nicht gefunden"},
        {"missing store", {QStringLiteral("dupes"), tempPath(QStringLiteral("none.lkh"))}, 1, "wurde nicht gefunden"},
        {"path and similar",
         {QStringLiteral("dupes"), file, QStringLiteral("--path"), QStringLiteral("--similar")},
         2,
         "exclude each other"},
        {"loose without similar",
         {QStringLiteral("dupes"), file, QStringLiteral("--loose")},
         2,
         "--loose needs --similar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = run(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.err))) << r.err.toStdString();
    }
    // No row may move anything, including the dupes row whose move target is this bookmark itself.
    EXPECT_EQ(parentOf(bm), 1);
}

TEST_F(CliSearchTest, DupesPrintsGroupsAndMovesOnRequest) {
    const long a = folder(1, QStringLiteral("a"));
    const long target = folder(1, QStringLiteral("target"));
    const long x1 = bookmark(a, QStringLiteral("x1"), QStringLiteral("http://x.example/one.html"));
    const long x2 = bookmark(1, QStringLiteral("x2"), QStringLiteral("http://x.example/two.html"));
    const long y1 = bookmark(a, QStringLiteral("y1"), QStringLiteral("http://y.example/"));
    const long y2 = bookmark(1, QStringLiteral("y2"), QStringLiteral("http://y.example/"));

    // Without options only equal addresses group, so the x pair with different pages is not
    // listed. Members print indented by two spaces, with id, title and folder path.
    CliResult r = run({QStringLiteral("dupes"), file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("http://y.example/\n  %1\ty1\tBookmarks / a\n  %2\ty2\tBookmarks\n").arg(y1).arg(y2));

    r = run({QStringLiteral("dupes"), file, QStringLiteral("--path"), QStringLiteral("--move-to"),
             QString::number(target)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("http://x.example\n  %1\tx1\tBookmarks / a\n  %2\tx2\tBookmarks\n\n"
                                    "http://y.example\n  %3\ty1\tBookmarks / a\n  %4\ty2\tBookmarks\n")
                         .arg(x1)
                         .arg(x2)
                         .arg(y1)
                         .arg(y2));
    for (long id : {x1, x2, y1, y2})
        EXPECT_EQ(parentOf(id), target) << id;
}

TEST_F(CliSearchTest, DupesSimilarGroupsNormalisedAddressesAndSkipsTheTrash) {
    const long w1 = bookmark(1, QStringLiteral("w1"), QStringLiteral("https://www.w.example/page/"));
    const long w2 = bookmark(1, QStringLiteral("w2"), QStringLiteral("http://W.example:80/page#top"));
    const long w3 = bookmark(1, QStringLiteral("w3"), QStringLiteral("http://w.example/page"));
    // w4 has the same address as w3 but lies in the trash, so it appears in no group.
    bookmark(store->cDatabaseRead().GetTrashId(), QStringLiteral("w4"), QStringLiteral("http://w.example/page"));

    CliResult r = run({QStringLiteral("dupes"), file, QStringLiteral("--similar")});
    EXPECT_EQ(r.exitCode, 0);
    // Members in address order: "/page" before ":80/page".
    EXPECT_EQ(r.out,
              QStringLiteral("http://w.example/page\n  %1\tw3\tBookmarks\n  %2\tw2\tBookmarks\n").arg(w3).arg(w2));
    r = run({QStringLiteral("dupes"), file, QStringLiteral("--similar"), QStringLiteral("--loose")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("http://w.example/page\n  %1\tw3\tBookmarks\n  %2\tw2\tBookmarks\n  %3\tw1\tBookmarks\n")
                  .arg(w3)
                  .arg(w2)
                  .arg(w1));
}
