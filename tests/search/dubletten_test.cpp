/*
 * Checks clsDublettenkontrolle's duplicate checks and the two static value functions they group
 * by: CheckExact on equal addresses, CheckNurOrdner on the PathValue of neighbours in address
 * order, and CheckSimilar on SimilarValue, strict or loose. A run reports each group as one
 * Section signal carrying its first member and the group value, then one Dublette signal per
 * further member, and one Finished at the end. Groups rebuilds that stream into lists. A target
 * folder other than 0 moves every member of every group there, and when one move fails with
 * DbError none of the moves remain. Entries in the trash or below it take part in no check and no
 * move.
 */
#include "SearchStore.h"

#include "search/clsDublettenkontrolle.h"
#include "store/clsDatabaseDefinition.h"

namespace {

// The groups a run reported: each group is its value followed by its members' titles.
struct Groups {
    // Each inner list begins with the group's value, followed by the member titles. ids holds the
    // same members' ids, without the value.
    QList<QStringList> groups;
    QList<QList<long>> ids;
    // Counts Finished signals; each run is expected to send exactly one.
    int finished = 0;

    explicit Groups(clsDublettenkontrolle& check) {
        // Section starts a new group with its first member. Dublette appends to the last group, so
        // it relies on a Section having come first.
        QObject::connect(&check, &clsDublettenkontrolle::Section,
                         [this](long id, const QString& title, const QString& v) {
                             groups << QStringList{v, title};
                             ids << QList<long>{id};
                         });
        QObject::connect(&check, &clsDublettenkontrolle::Dublette, [this](long id, const QString& title) {
            groups.last() << title;
            ids.last() << id;
        });
        QObject::connect(&check, &clsDublettenkontrolle::Finished, [this] { ++finished; });
    }
};

} // namespace

TEST(DublettenPath, LocationOfAUrl) {
    struct Row {
        const char* url;
        const char* value;
    };
    // The rows pin PathValue. Surrounding spaces go and backslashes become slashes. A final
    // segment with a dot, such as page.html or x.tar.gz, is dropped with its slash, while one
    // without, such as dir, stays. A single trailing slash is dropped, so dir// keeps one. Case is
    // kept. An address without a scheme is cut the same way, and one without any slash comes back
    // unchanged.
    const Row rows[] = {
        {"http://host.example/dir/page.html", "http://host.example/dir"},
        {"http://host.example/dir/", "http://host.example/dir"},
        {"http://host.example/dir", "http://host.example/dir"},
        {"http://host.example/", "http://host.example"},
        {"http://www.host.example", "http://www.host.example"},
        {"HTTP://Host.Example/a.htm", "HTTP://Host.Example"},
        {"ftp://files.example/pub/x.tar.gz", "ftp://files.example/pub"},
        {"https://secure.example", "https://secure.example"},
        {"https://secure.example/docs/a.html", "https://secure.example/docs"},
        {"  http://host.example\\dir\\page.html  ", "http://host.example/dir"},
        {"http://host.example/dir//", "http://host.example/dir/"},
        {"www.host.example", "www.host.example"},
        {"www.host.example/a.html", "www.host.example"},
        {"mailto:someone@host.example", "mailto:someone@host.example"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(clsDublettenkontrolle::PathValue(QString::fromUtf8(row.url)), QString::fromUtf8(row.value));
    }
}

using DublettenTest = SearchStoreTest;

TEST_F(DublettenTest, ExactGroupsEqualUrlsOnly) {
    const long f = folder(1, QStringLiteral("f"));
    bookmark(1, QStringLiteral("one"), QStringLiteral("http://same.example/"));
    bookmark(f, QStringLiteral("two"), QStringLiteral("http://same.example/"));
    // This address differs from the others only in case, and exact grouping compares case, so it
    // stays alone.
    bookmark(1, QStringLiteral("case"), QStringLiteral("http://SAME.example/"));
    bookmark(f, QStringLiteral("three"), QStringLiteral("http://same.example/"));
    bookmark(1, QStringLiteral("alone"), QStringLiteral("http://alone.example/"));
    // Same host but a different address, so it is no member under exact grouping.
    bookmark(1, QStringLiteral("folder page"), QStringLiteral("http://same.example/index.html"));
    // Two entries without an address are not grouped with each other.
    bookmark(1, QStringLiteral("no url"));
    bookmark(1, QStringLiteral("no url either"));
    clsDublettenkontrolle check(store.get());
    Groups g(check);
    // Target 0 only reports; no entry moves.
    check.CheckExact(0);
    ASSERT_EQ(g.groups.size(), 1);
    // Members are listed in the order they were added.
    EXPECT_EQ(g.groups.first(), (QStringList{QStringLiteral("http://same.example/"), QStringLiteral("one"),
                                             QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(g.finished, 1);
}

TEST_F(DublettenTest, StoreWithoutDuplicatesReportsOnlyTheEnd) {
    bookmark(1, QStringLiteral("a"), QStringLiteral("http://a.example/"));
    bookmark(1, QStringLiteral("b"), QStringLiteral("http://b.example/"));
    for (bool path : {false, true}) {
        clsDublettenkontrolle check(store.get());
        Groups g(check);
        // Either check on a store without duplicates sends Finished and nothing else.
        path ? check.CheckNurOrdner(0) : check.CheckExact(0);
        EXPECT_TRUE(g.groups.isEmpty());
        EXPECT_EQ(g.finished, 1);
    }
}

TEST_F(DublettenTest, PathGroupsNeighboursWithTheSameLocation) {
    bookmark(1, QStringLiteral("index"), QStringLiteral("http://site.example/docs/index.html"));
    bookmark(1, QStringLiteral("intro"), QStringLiteral("http://site.example/docs/intro.html"));
    bookmark(1, QStringLiteral("docs folder"), QStringLiteral("http://site.example/docs/"));
    bookmark(1, QStringLiteral("host a"), QStringLiteral("http://alpha.example/"));
    bookmark(1, QStringLiteral("page on b"), QStringLiteral("http://beta.example/page.html"));
    bookmark(1, QStringLiteral("host b"), QStringLiteral("http://beta.example"));
    clsDublettenkontrolle check(store.get());
    Groups g(check);
    // Groups come in address order, beta before site. Their members come in the same order: docs/
    // before docs/index.html before docs/intro.html.
    check.CheckNurOrdner(0);
    // A page and its folder share a location; two host-only addresses of different sites do not,
    // but a page at the root of a site shares the host's value.
    ASSERT_EQ(g.groups.size(), 2);
    EXPECT_EQ(g.groups.at(0), (QStringList{QStringLiteral("http://beta.example"), QStringLiteral("host b"),
                                           QStringLiteral("page on b")}));
    EXPECT_EQ(g.groups.at(1), (QStringList{QStringLiteral("http://site.example/docs"), QStringLiteral("docs folder"),
                                           QStringLiteral("index"), QStringLiteral("intro")}));
}

TEST_F(DublettenTest, PathComparesOnlyNeighboursInUrlOrder) {
    bookmark(1, QStringLiteral("a page"), QStringLiteral("http://site.example/dir/a.html"));
    bookmark(1, QStringLiteral("in between"), QStringLiteral("http://site.example/dir/b/"));
    bookmark(1, QStringLiteral("c page"), QStringLiteral("http://site.example/dir/c.html"));
    clsDublettenkontrolle check(store.get());
    Groups g(check);
    check.CheckNurOrdner(0);
    EXPECT_TRUE(g.groups.isEmpty());
}

TEST_F(DublettenTest, MoveTakesEveryMemberOfEveryGroupFirstIncluded) {
    const long a = folder(1, QStringLiteral("a"));
    const long b = folder(1, QStringLiteral("b"));
    const long target = folder(1, QStringLiteral("target"));
    const long x1 = bookmark(a, QStringLiteral("x1"), QStringLiteral("http://x.example/"));
    const long x2 = bookmark(b, QStringLiteral("x2"), QStringLiteral("http://x.example/"));
    const long x3 = bookmark(1, QStringLiteral("x3"), QStringLiteral("http://x.example/"));
    const long y1 = bookmark(a, QStringLiteral("y1"), QStringLiteral("http://y.example/"));
    const long y2 = bookmark(b, QStringLiteral("y2"), QStringLiteral("http://y.example/"));
    const long alone = bookmark(a, QStringLiteral("alone"), QStringLiteral("http://z.example/"));

    {
        // Without a folder nothing moves.
        clsDublettenkontrolle check(store.get());
        check.CheckExact(0);
        EXPECT_EQ(parentOf(x1), a);
    }
    clsDublettenkontrolle check(store.get());
    Groups g(check);
    // With a target, all five members of the two groups move, the first of each group included.
    // alone is in no group and stays in a.
    check.CheckExact(target);
    EXPECT_EQ(g.groups.size(), 2);
    for (long id : {x1, x2, x3, y1, y2})
        EXPECT_EQ(parentOf(id), target) << id;
    EXPECT_EQ(parentOf(alone), a);
}

TEST_F(DublettenTest, FailedMoveMovesNothing) {
    const long a = folder(1, QStringLiteral("a"));
    const long target = folder(1, QStringLiteral("target"));
    const long x1 = bookmark(a, QStringLiteral("x1"), QStringLiteral("http://x.example/"));
    const long x2 = bookmark(a, QStringLiteral("x2"), QStringLiteral("http://x.example/"));
    const long y1 = bookmark(a, QStringLiteral("y1"), QStringLiteral("http://y.example/"));
    const long y2 = bookmark(a, QStringLiteral("y2"), QStringLiteral("http://y.example/"));
    // The last member of the last group cannot be written.
    db()->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Parent ON Favoriten WHEN NEW.Id=%1 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(y2));
    clsDublettenkontrolle check(store.get());
    // The trigger aborts only y2's update, the last member of the last group. DbError reaches the
    // caller, and x1, x2 and y1 are found back in a, so the moves stand or fall together.
    EXPECT_THROW(check.CheckExact(target), DbError);
    for (long id : {x1, x2, y1, y2})
        EXPECT_EQ(parentOf(id), a) << id;
}

TEST_F(DublettenTest, LongTextAddressFieldIsConvertedAndChecked) {
    // A store of an old version: the address is a long text.
    const QString old = tempPath(QStringLiteral("old.lkh"));
    {
        // Builds the old layout by hand: the Favoriten fields with URL switched to Memo, plus the
        // sync table.
        auto raw = clsDbDatabase::Create(old);
        QList<DbField> fields = clsDatabaseDefinition::FavoritenFields();
        for (DbField& f : fields)
            if (f.strName == QLatin1String("URL"))
                f.type = DbType::Memo;
        raw->CreateTable(QStringLiteral("Favoriten"), fields);
        raw->CreateTable(QStringLiteral("Sync_3_0_0"), clsDatabaseDefinition::SyncFields());
        const QStringList cols{QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Ordner"),
                               QStringLiteral("Parent"), QStringLiteral("Trash")};
        // The root folder row: Ordner -1 and Parent 0.
        raw->Insert(QStringLiteral("Favoriten"), cols, {QStringLiteral("Bookmarks"), QString(), -1, 0, 0});
        // The trash row under the root, with Trash set to -1.
        raw->Insert(QStringLiteral("Favoriten"), cols, {QStringLiteral("Papierkorb"), QString(), -1, 1, -1});
        raw->Insert(QStringLiteral("Favoriten"), cols,
                    {QStringLiteral("m1"), QStringLiteral("http://m.example/"), 0, 1, 0});
        raw->Insert(QStringLiteral("Favoriten"), cols,
                    {QStringLiteral("m2"), QStringLiteral("http://m.example/"), 0, 1, 0});
    }
    // A separate store opens the old file. The ASSERT below confirms the address column really is
    // Memo before the check runs.
    clsStore oldStore;
    ASSERT_TRUE(oldStore.cDatabaseBase().OpenDB(old, QString(), false));
    ASSERT_EQ(oldStore.db()->Field(QStringLiteral("Favoriten"), QStringLiteral("URL")).type, DbType::Memo);
    clsDublettenkontrolle check(&oldStore);
    Groups g(check);
    // Running the check turns the column into Text and still finds the m1/m2 pair.
    check.CheckExact(0);
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(g.groups.first(),
              (QStringList{QStringLiteral("http://m.example/"), QStringLiteral("m1"), QStringLiteral("m2")}));
    ASSERT_NE(oldStore.db(), nullptr);
    EXPECT_EQ(oldStore.db()->Field(QStringLiteral("Favoriten"), QStringLiteral("URL")).type, DbType::Text);
    // The conversion keeps all four rows: root, trash, m1 and m2.
    EXPECT_EQ(oldStore.db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(), 4);
}

TEST(DublettenSimilar, NormalisedAddress) {
    struct Row {
        const char* url;
        const char* strict; // scheme and www. kept apart
        const char* loose;  // http/https and a leading www. alike
    };
    const Row rows[] = {
        {"http://host.example/dir/", "http://host.example/dir", "http://host.example/dir"},
        {"  HTTP://Host.EXAMPLE/Dir  ", "http://host.example/Dir", "http://host.example/Dir"},
        {"http://host.example:80/a", "http://host.example/a", "http://host.example/a"},
        {"https://host.example:443/a", "https://host.example/a", "http://host.example/a"},
        {"http://host.example:8080/a", "http://host.example:8080/a", "http://host.example:8080/a"},
        {"https://host.example:80/a", "https://host.example:80/a", "http://host.example:80/a"},
        {"ftp://files.example:21/pub/", "ftp://files.example/pub", "ftp://files.example/pub"},
        {"http://host.example/a#part", "http://host.example/a", "http://host.example/a"},
        {"http://host.example/#top", "http://host.example", "http://host.example"},
        {"http://host.example/a/?q=B#x", "http://host.example/a?q=B", "http://host.example/a?q=B"},
        {"https://www.Host.example/", "https://www.host.example", "http://host.example"},
        {"http://www.host.example", "http://www.host.example", "http://host.example"},
        {"http://User@Host.example:80/", "http://User@host.example", "http://User@host.example"},
        {"http://wwwx.example/", "http://wwwx.example", "http://wwwx.example"},
        {"www.host.example/", "www.host.example", "www.host.example"},
        {"mailto:Someone@Host.example", "mailto:Someone@Host.example", "mailto:Someone@Host.example"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const QString url = QString::fromUtf8(row.url);
        EXPECT_EQ(clsDublettenkontrolle::SimilarValue(url, false), QString::fromUtf8(row.strict));
        EXPECT_EQ(clsDublettenkontrolle::SimilarValue(url, true), QString::fromUtf8(row.loose));
    }
}

TEST_F(DublettenTest, SimilarFindsEveryGroupNotOnlyNeighbours) {
    bookmark(1, QStringLiteral("plain"), QStringLiteral("http://site.example/page"));
    bookmark(1, QStringLiteral("in between"), QStringLiteral("http://site.example/other"));
    bookmark(1, QStringLiteral("upper"), QStringLiteral("HTTP://SITE.example/page/"));
    bookmark(1, QStringLiteral("anchor"), QStringLiteral("http://site.example:80/page#intro"));
    bookmark(1, QStringLiteral("secure"), QStringLiteral("https://www.site.example/page"));
    bookmark(1, QStringLiteral("alone"), QStringLiteral("http://alone.example/"));
    bookmark(1, QStringLiteral("blank a"), QStringLiteral(" "));
    bookmark(1, QStringLiteral("blank b"), QStringLiteral("#"));

    struct Row {
        const char* name;
        bool loose;
        QList<QStringList> groups;
    };
    const Row rows[] = {
        // Members in address order: "/page" before "/page/" before ":80/page".
        {"strict", false, {{"http://site.example/page", "plain", "upper", "anchor"}}},
        {"loose", true, {{"http://site.example/page", "plain", "upper", "anchor", "secure"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsDublettenkontrolle check(store.get());
        Groups g(check);
        // Every entry with an equal value lands in one group, whatever lies between them. The
        // blank and # addresses appear in no group, and alone has no partner.
        check.CheckSimilar(0, row.loose);
        EXPECT_EQ(g.groups, row.groups);
        EXPECT_EQ(g.finished, 1);
    }
}

TEST_F(DublettenTest, EntriesInTheTrashAreNeitherListedNorMoved) {
    const long trash = store->cDatabaseRead().GetTrashId();
    ASSERT_GT(trash, 0);
    const long inTrash = folder(trash, QStringLiteral("thrown away"));
    const long target = folder(1, QStringLiteral("target"));
    const long kept = bookmark(1, QStringLiteral("kept"), QStringLiteral("http://x.example/"));
    const long copy = bookmark(1, QStringLiteral("copy"), QStringLiteral("http://x.example/"));
    const long trashed = bookmark(trash, QStringLiteral("trashed"), QStringLiteral("http://x.example/"));
    const long deep = bookmark(inTrash, QStringLiteral("deep"), QStringLiteral("http://x.example/"));
    bookmark(trash, QStringLiteral("only trashed 1"), QStringLiteral("http://y.example/"));
    bookmark(inTrash, QStringLiteral("only trashed 2"), QStringLiteral("http://y.example/"));

    // Modes 0, 1 and 2 stand for CheckExact, CheckNurOrdner and loose CheckSimilar.
    const auto run = [&](clsDublettenkontrolle& check, int mode, long to) {
        if (mode == 0)
            check.CheckExact(to);
        else if (mode == 1)
            check.CheckNurOrdner(to);
        else
            check.CheckSimilar(to, true);
    };
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        clsDublettenkontrolle check(store.get());
        Groups g(check);
        run(check, mode, 0);
        ASSERT_EQ(g.groups.size(), 1);
        // In every mode the group holds only kept and copy. trashed, deep below a trashed folder,
        // and the y pair, which lies wholly in the trash, are all skipped.
        EXPECT_EQ(g.ids.first(), (QList<long>{kept, copy}));
    }
    clsDublettenkontrolle check(store.get());
    check.CheckExact(target);
    EXPECT_EQ(parentOf(kept), target);
    EXPECT_EQ(parentOf(copy), target);
    // Moving skips the trash too: trashed and deep keep their parents.
    EXPECT_EQ(parentOf(trashed), trash);
    EXPECT_EQ(parentOf(deep), inTrash);
}
