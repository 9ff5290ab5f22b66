/*
 * Checks the search index over the store's entries. Build reads the entries from db(), Match turns
 * a typed text into positions in that index, EntryAt resolves a position to its record, and Shown
 * groups a list of matches under their parent ids together with the folders that lead to them.
 * Build must run after the fixture has written the entries, and Shown is always fed the result of
 * a Match.
 */
#include "TreeTestSupport.h"

#include "core/clsSettings.h"
#include "tree/clsBaumFilter.h"

namespace {

class FilterIndexTest : public StoreTest {
protected:
    // Titles of the matches of a text, in the index's order.
    QStringList titles(clsBaumFilter& f, const QString& text) {
        QStringList out;
        // Match gives index positions rather than ids, so each one is resolved through EntryAt
        // before its title is read.
        for (int i : f.Match(text))
            out << f.EntryAt(i).strTitel;
        return out;
    }
    // Writes the Stichworte column, one of the three places a search word may come from.
    void keywords(long id, const QString& words) { setField(id, QStringLiteral("Stichworte"), words); }
};

TEST_F(FilterIndexTest, EveryWordMustBeInTitleAddressOrKeywords) {
    const long f = folder(1, QStringLiteral("Kochen"));
    // "sauerteig" appears only in this bookmark's address and "roggen" only in its keywords, so
    // the second row needs all three sources together.
    keywords(bookmark(f, QStringLiteral("Brot backen"), QStringLiteral("http://brot.example/sauerteig")),
             QStringLiteral("roggen"));
    // The title decomposed (U+0308 after U), as some programs store it.
    bookmark(f, QStringLiteral("U\u0308bersicht Straße"), QStringLiteral("http://karte.example/"));
    const long cake = bookmark(f, QStringLiteral("Kuchen"), QStringLiteral("http://kuchen.example/"));
    // The cake bookmark holds the same two words, but only in its description, which the index
    // does not search.
    setField(cake, QStringLiteral("Beschreibung"), QStringLiteral("sauerteig roggen"));
    clsBaumFilter filter;
    filter.Build(db());

    struct Row {
        const char* name;
        QString text;
        QStringList expected;
    };
    // Each row gives a typed text and the titles expected in index order. An empty list means no
    // entry holds every word, for example "brot kuchen", where each word is in a different entry.
    const std::vector<Row> rows = {
        {"a word of the title", QStringLiteral("brot"), {QStringLiteral("Brot backen")}},
        {"words from title, address and keywords",
         QStringLiteral("BACKEN sauerteig Roggen"),
         {QStringLiteral("Brot backen")}},
        {"one word missing", QStringLiteral("brot kuchen"), {}},
        {"the description does not count", QStringLiteral("kuchen roggen"), {}},
        {"composed and case folded", QStringLiteral("ÜBERSICHT"), {QStringLiteral("U\u0308bersicht Straße")}},
        {"ß stays itself", QStringLiteral("strasse übersicht"), {}},
        {"a folder's title", QStringLiteral("koch"), {QStringLiteral("Kochen")}},
        {"blanks only", QStringLiteral("   "), {}},
    };
    // "strasse" must not find "Straße", so ß is not folded to ss. A text of blanks finds nothing
    // rather than everything.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(filter, row.text), row.expected);
    }
}

TEST_F(FilterIndexTest, NarrowingGivesWhatAFreshSearchGives) {
    const long f = folder(1, QStringLiteral("F"));
    // Sixty titles: i % 3 == 0 gives "beta" and the rest get "alpha". The hosts repeat with i % 7,
    // so i = 10 gives "Seite 10 alpha" on host3.
    for (int i = 0; i < 60; ++i)
        bookmark(f, QStringLiteral("Seite %1 %2").arg(i).arg(i % 3 ? QStringLiteral("alpha") : QStringLiteral("beta")),
                 QStringLiteral("http://host%1.example/").arg(i % 7));
    clsBaumFilter typed;
    typed.Build(db());
    const QString text = QStringLiteral("seite 1 alpha host3");
    // The same index is asked for every prefix in turn, as a user types. Each answer must equal a
    // freshly built index's answer for that prefix, so nothing the typed index carries between
    // calls may change a result.
    for (qsizetype n = 1; n <= text.size(); ++n) {
        SCOPED_TRACE(text.left(n).toStdString());
        const QList<int> step = typed.Match(text.left(n));
        clsBaumFilter fresh;
        fresh.Build(db());
        EXPECT_EQ(step, fresh.Match(text.left(n)));
    }
    // Deleting letters widens again.
    clsBaumFilter fresh;
    fresh.Build(db());
    EXPECT_EQ(typed.Match(QStringLiteral("seite 1")), fresh.Match(QStringLiteral("seite 1")));
    // Going back to the shorter text must find more again than the full text, which also needs
    // alpha and host3.
    EXPECT_GT(typed.Match(QStringLiteral("seite 1")).size(), typed.Match(text).size());
}

TEST_F(FilterIndexTest, ShownTreeHoldsTheMatchesWithTheirFoldersInTheTreesOrder) {
    // Sorting by title ascending is why hitA1 ("Affe") comes before hitA2 ("Yak") below, although
    // it was created later.
    cSettings->setIntSortKey(0, 1); // by title
    cSettings->setBlnSortAsc(0, true);
    const long a = folder(1, QStringLiteral("A-Ordner"));
    const long b = folder(1, QStringLiteral("B-Ordner"));
    const long deep = folder(b, QStringLiteral("Tief"));
    const long hitDeep = bookmark(deep, QStringLiteral("Zebra Treffer"));
    const long hitA2 = bookmark(a, QStringLiteral("Yak Treffer"));
    const long hitA1 = bookmark(a, QStringLiteral("Affe Treffer"));
    bookmark(a, QStringLiteral("Bär"));
    bookmark(b, QStringLiteral("Nichts"));
    const long inTrash = bookmark(trashId(), QStringLiteral("Alt Treffer"));

    // The trash setting is set before Build, so each index is built under that setting.
    const auto shown = [&](bool useTrash) {
        cSettings->setBlnUseTrash(useTrash);
        clsBaumFilter filter;
        filter.Build(db());
        // Shown maps a parent id to the positions of the children to show under it: matches and
        // the folders on their way down.
        const QHash<long, QList<int>> levels = filter.Shown(filter.Match(QStringLiteral("treffer")));
        QHash<long, QList<long>> ids;
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            for (int i : it.value())
                ids[it.key()] << filter.EntryAt(i).lngId;
        return ids;
    };
    QHash<long, QList<long>> ids = shown(true);
    // Key 0 stands for the top level and holds only the main folder, 1.
    EXPECT_EQ(ids.value(0), QList<long>({1}));
    EXPECT_EQ(ids.value(a), QList<long>({hitA1, hitA2}));
    // B-Ordner shows only the folder that leads to a match; "Nichts" is left out.
    EXPECT_EQ(ids.value(b), QList<long>({deep}));
    EXPECT_EQ(ids.value(deep), QList<long>({hitDeep}));
    EXPECT_TRUE(ids.value(1).contains(trashId()));
    EXPECT_EQ(ids.value(trashId()), QList<long>({inTrash}));
    EXPECT_EQ(ids.value(1).indexOf(a) < ids.value(1).indexOf(b), true);

    // Without the trash its entries are not offered.
    ids = shown(false);
    EXPECT_FALSE(ids.value(1).contains(trashId()));
    EXPECT_FALSE(ids.contains(trashId()));
}

} // namespace
