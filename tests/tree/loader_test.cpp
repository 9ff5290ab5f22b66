/*
 * Tests how the tree loader fills the fixture's view from the store. Covered are the order of one
 * level under the three sort settings, and whether NextKeyInOrder agrees with that order. Also
 * covered are the icons and highlight colours of bookmarks, the trash and excluded folders, lazy
 * loading two levels at a time without duplicates, and GotoItem on deep and on broken parent
 * chains. Each test seeds entries with folder() and bookmark(), sets cSettings, points the loader
 * at db() and reads the result back from view.
 */
#include "TreeTestSupport.h"

#include "core/clsSettings.h"

namespace {

class LoaderTest : public TreeTest {
protected:
    // Root with two folders, two bookmarks and a bookmark in the trash; titles chosen so that
    // case and umlauts matter for the order.
    void fillMixed() {
        folderB = folder(1, QStringLiteral("beta"));
        folderA = folder(1, QStringLiteral("Äpfel"));
        bookZ = bookmark(1, QStringLiteral("zeta"));
        bookM = bookmark(1, QStringLiteral("Mitte"));
        // The trashed bookmark never appears at this level; only the trash folder itself does,
        // titled Papierkorb.
        bookmark(trashId(), QStringLiteral("weg"));
    }
    // The children of the main folder, loaded into a tree that shows only the main folder.
    QStringList rootLevel(bool blnShowTrash = false) {
        // The view is cleared and the root node added by hand, so each call shows only what
        // GiveStruct puts under fo(1).
        view.Clear();
        view.AddNode(QString(), fo(1), QStringLiteral("Bookmarks"), QStringLiteral("folder_c"));
        core->Loader().setDb(db());
        core->Loader().GiveStruct(1, 1, 0, 0, blnShowTrash);
        return view.ChildTexts(fo(1));
    }
    long folderA = 0, folderB = 0, bookZ = 0, bookM = 0;
};

TEST_F(LoaderTest, OrderFollowsTheSortSettings) {
    struct Case {
        const char* name;
        std::array<int, 3> keys;
        std::array<bool, 3> asc;
        QStringList expected;
    };
    const QString trash = QStringLiteral("Papierkorb");
    // Äpfel comes before beta, so titles are not compared by raw code points (there, Ä would come
    // after every ASCII letter). In the last case the trash sits between zeta and Mitte, ordered
    // by its title Papierkorb like any other entry.
    const std::vector<Case> cases = {
        {"default: folders, trash last among them, then bookmarks; by title",
         {5, 1, 0},
         {true, true, true},
         {QStringLiteral("Äpfel"), QStringLiteral("beta"), trash, QStringLiteral("Mitte"), QStringLiteral("zeta")}},
        {"folders descending: bookmarks first, trash still after the other folders",
         {5, 1, 0},
         {false, true, true},
         {QStringLiteral("Mitte"), QStringLiteral("zeta"), QStringLiteral("Äpfel"), QStringLiteral("beta"), trash}},
        {"title descending only",
         {1, 0, 5},
         {false, true, true},
         {QStringLiteral("zeta"), trash, QStringLiteral("Mitte"), QStringLiteral("beta"), QStringLiteral("Äpfel")}},
    };
    fillMixed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three levels are set for every case, so no key carries over from the previous case.
        for (int level = 0; level < 3; ++level) {
            cSettings->setIntSortKey(level, c.keys.at(level));
            cSettings->setBlnSortAsc(level, c.asc.at(level));
        }
        EXPECT_EQ(rootLevel(), c.expected);
    }
}

// The entry that follows another, asked for alone, is the one the whole level shows after it:
// for ascending and descending keys, empty visit dates, folders and the trash among them.
TEST_F(LoaderTest, NextKeyInOrderAgreesWithTheWholeLevel) {
    struct Case {
        const char* name;
        std::array<int, 3> keys;
        std::array<bool, 3> asc;
    };
    const std::vector<Case> cases = {
        {"folders first, then title", {5, 1, 0}, {true, true, true}},
        {"bookmarks first, title descending", {5, 1, 0}, {false, false, true}},
        {"last visit descending (empty dates last), then title", {6, 1, 0}, {false, true, true}},
        {"last visit ascending (empty dates first), then title", {6, 1, 0}, {true, true, true}},
        {"rating, address descending, title", {3, 2, 1}, {true, false, true}},
        {"title only", {1, 0, 0}, {true, true, true}},
    };
    fillMixed();
    const QDateTime now = QDateTime::currentDateTime();
    QList<long> entries{folderA, folderB, bookZ, bookM};
    for (int i = 0; i < 6; ++i) {
        // Six more bookmarks, titled with the letters a, Ä, b, ß, ö, Z. They get URLs by index,
        // ratings 0, 1, 2, 0, 1, 2, and a visit date only for odd i (the others stay NULL). This
        // gives ties and empty dates for each sort key to handle.
        const long id = bookmark(1, QStringLiteral("Eintrag %1 %2").arg(QChar(u"aÄbßöZ"[i])).arg(i));
        db()->Execute(QStringLiteral("UPDATE Favoriten SET URL=?, bytBewertung=?, LastAccess=? WHERE Id=?"),
                     {QStringLiteral("http://%1.example/").arg(i), i % 3, i % 2 ? DbDate(now.addDays(-i)) : QVariant(),
                      qlonglong(id)});
        entries << id;
    }
    // The trash folder is one of the entries at this level.
    entries << trashId();
    core->Loader().setDb(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int level = 0; level < 3; ++level) {
            cSettings->setIntSortKey(level, c.keys.at(level));
            cSettings->setBlnSortAsc(level, c.asc.at(level));
        }
        // LevelKeys gives the whole level in order. Every key is then asked for its successor on
        // its own.
        const QStringList order = core->Loader().LevelKeys(1, true);
        ASSERT_EQ(order.size(), entries.size());
        for (qsizetype i = 0; i < order.size(); ++i) {
            const auto next = core->Loader().NextKeyInOrder(1, clsBaumstruktLoadStruct::IdOfNodeKey(order.at(i)), true);
            ASSERT_TRUE(next.has_value());
            // The last entry must still give a value, but an empty key.
            EXPECT_EQ(*next, i + 1 < order.size() ? order.at(i + 1) : QString())
                << "after " << order.at(i).toStdString();
        }
    }
}

TEST_F(LoaderTest, KeysIconsAndHighlights) {
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        QVariant status;
        QVariant lastAccess;
        int rating;
        QString icon;
        std::optional<qint64> color;
    };
    const qint64 visit = 0x0000FF, ratingColor = 0x00FF00;
    // Opened 7 days ago is highlighted but 8 days is not, so the day limit is inclusive. 404 gets
    // the warning icon while 399 and an empty status do not. Rating 255 gets no colour.
    const std::vector<Case> cases = {
        {"404 is not found", 404, QVariant(), 0, QStringLiteral("not_found"), std::nullopt},
        {"399 is a file", 399, QVariant(), 0, QStringLiteral("file"), std::nullopt},
        {"empty status is a file", QVariant(), QVariant(), 0, QStringLiteral("file"), std::nullopt},
        {"opened 7 days ago is highlighted", 200, DbDate(now.addDays(-7)), 0, QStringLiteral("file"), visit},
        {"opened 8 days ago is not", 200, DbDate(now.addDays(-8)), 0, QStringLiteral("file"), std::nullopt},
        {"rating colour alone", 200, QVariant(), 4, QStringLiteral("file"), ratingColor},
        {"visit colour wins over rating", 200, DbDate(now), 4, QStringLiteral("file"), visit},
        {"temporary rating has no colour", 200, QVariant(), 255, QStringLiteral("file"), std::nullopt},
    };
    // Visits within 7 days are highlighted, and rating 4 has its own colour.
    cSettings->setBlnHiglightVisited(true);
    cSettings->setIntHiglightDays(7);
    cSettings->setLngHiglightColor(visit);
    cSettings->setBlnHiglightOnRating(4, true);
    cSettings->setLngHiglightOnRating(4, ratingColor);
    QList<long> ids;
    for (const Case& c : cases) {
        const long id = bookmark(1, QString::fromUtf8(c.name));
        setField(id, QStringLiteral("LastHTTPStatus"), c.status);
        setField(id, QStringLiteral("LastAccess"), c.lastAccess);
        setField(id, QStringLiteral("bytBewertung"), c.rating);
        ids << id;
    }
    rootLevel();
    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases.at(i).name);
        const QString key = QStringLiteral("fi_%1").arg(ids.at(i));
        ASSERT_TRUE(view.HasNode(key));
        EXPECT_EQ(view.NodeIcon(key), cases.at(i).icon);
        EXPECT_EQ(view.nodes.value(key).color, cases.at(i).color);
    }
    // Nothing was put in the trash here, so it shows as empty.
    EXPECT_EQ(view.NodeIcon(fo(trashId())), QStringLiteral("trash_empty"));
}

TEST_F(LoaderTest, TrashIconAndTrashSetting) {
    view.Clear();
    core->Loader().setDb(db());
    // Loads the whole tree from the top. The trash icon reflects whether any entry lies in it.
    core->Loader().GiveStruct(0, 0, 0, 0, false);
    EXPECT_EQ(view.NodeIcon(fo(trashId())), QStringLiteral("trash_empty"));

    const long gone = bookmark(trashId(), QStringLiteral("weg"));
    view.Clear();
    core->Loader().GiveStruct(0, 0, 0, 0, false);
    EXPECT_EQ(view.NodeIcon(fo(trashId())), QStringLiteral("trash_full"));

    // With the trash switched off, neither the trash node nor its content is shown, but the
    // trashed row stays in the store.
    cSettings->setBlnUseTrash(false);
    view.Clear();
    core->Loader().GiveStruct(0, 0, 0, 0, false);
    EXPECT_FALSE(view.HasNode(fo(trashId())));
    EXPECT_FALSE(view.HasNode(fi(gone)));
    EXPECT_TRUE(exists(gone));
}

TEST_F(LoaderTest, FoldersOnlyListsTheTrashOnlyWhenAsked) {
    folder(1, QStringLiteral("F"));
    const long b = bookmark(1, QStringLiteral("B"));
    core->setShowOnlyFolders(true);
    // Folders-only mode hides bookmark B. The trash is listed only when the last GiveStruct
    // argument asks for it.
    EXPECT_EQ(rootLevel(false), QStringList({QStringLiteral("F")}));
    EXPECT_EQ(rootLevel(true), QStringList({QStringLiteral("F"), QStringLiteral("Papierkorb")}));
    EXPECT_FALSE(view.HasNode(fi(b)));
}

TEST_F(LoaderTest, LazyLoadingNeverDuplicatesAndLoadsTwoLevels) {
    const long a = folder(1, QStringLiteral("A"));
    const long b = folder(a, QStringLiteral("B"));
    const long c = folder(b, QStringLiteral("C"));
    const long deep = bookmark(c, QStringLiteral("tief"));
    // LoadTree fills the root's children and grandchildren. C, three levels down, stays unloaded
    // until A is expanded.
    ASSERT_TRUE(core->LoadTree());
    // Root expanded by loading: its children and grandchildren are there, nothing deeper.
    EXPECT_TRUE(view.HasNode(fo(a)));
    EXPECT_TRUE(view.HasNode(fo(b)));
    EXPECT_FALSE(view.HasNode(fo(c)));
    const int before = view.NodeCount();
    core->NodeExpanded(fo(1));
    // Reporting the root as expanded twice must not add any node again.
    core->NodeExpanded(fo(1));
    EXPECT_EQ(view.NodeCount(), before);
    view.ExpandNode(fo(a));
    EXPECT_TRUE(view.HasNode(fo(c)));
    EXPECT_FALSE(view.HasNode(fi(deep)));
    // Expanding, collapsing and re-expanding B must leave C with its one bookmark, listed once.
    view.ExpandNode(fo(b));
    view.CollapseNode(fo(b));
    view.ExpandNode(fo(b));
    EXPECT_EQ(view.Children(fo(c)), QStringList({fi(deep)}));
    EXPECT_EQ(view.NodeIcon(fo(b)), QStringLiteral("folder_o"));
    EXPECT_EQ(view.NodeIcon(fo(c)), QStringLiteral("folder_c"));
    QSet<QString> keys;
    // Every node must appear exactly once in its parent's child list. Nodes without a parent count
    // as one.
    for (auto it = view.nodes.cbegin(); it != view.nodes.cend(); ++it)
        EXPECT_EQ(view.ParentKey(it.key()).isEmpty() ? 1 : view.Children(view.ParentKey(it.key())).count(it.key()), 1);
}

TEST_F(LoaderTest, ExcludedFolderIsMissingWithItsSubtree) {
    const long a = folder(1, QStringLiteral("A"));
    const long inner = bookmark(a, QStringLiteral("innen"));
    const long other = folder(1, QStringLiteral("B"));
    core->Loader().setDb(db());
    // With A's id as the fourth argument, A and its bookmark are left out while the sibling folder
    // B still loads.
    core->Loader().GiveStruct(0, 0, 0, a, false);
    EXPECT_FALSE(view.HasNode(fo(a)));
    EXPECT_FALSE(view.HasNode(fi(inner)));
    EXPECT_TRUE(view.HasNode(fo(other)));
}

TEST_F(LoaderTest, GotoItemFiveLevelsDown) {
    long parent = 1;
    QList<long> chain;
    // The target lies five folders deep, beyond the two loaded levels. GotoItem has to load and
    // expand every folder on the way to it.
    for (int i = 1; i <= 5; ++i) {
        parent = folder(parent, QStringLiteral("Ebene %1").arg(i));
        chain << parent;
    }
    const long target = bookmark(parent, QStringLiteral("Ziel"));
    ASSERT_TRUE(core->LoadTree());
    ASSERT_FALSE(view.HasNode(fi(target)));
    EXPECT_TRUE(core->Loader().GotoItem(target));
    EXPECT_EQ(view.SelectedKey(), fi(target));
    for (long id : chain)
        EXPECT_TRUE(view.IsExpanded(fo(id))) << id;
}

TEST_F(LoaderTest, DamagedParentChainsEndQuickly) {
    ASSERT_TRUE(core->LoadTree());
    // A pair that points at each other, a self loop and an entry whose parent is missing.
    const long x = folder(1, QStringLiteral("X"));
    const long y = folder(x, QStringLiteral("Y"));
    // X and Y now name each other as parent, S names itself, and the orphan's parent 9999 does not
    // exist. Each of these, and an unknown id, must make GotoItem return false.
    setField(x, QStringLiteral("Parent"), qlonglong(y));
    const long self = folder(1, QStringLiteral("S"));
    setField(self, QStringLiteral("Parent"), qlonglong(self));
    const long orphan = bookmark(9999, QStringLiteral("verwaist"));

    EXPECT_FALSE(core->Loader().GotoItem(x));
    EXPECT_FALSE(core->Loader().GotoItem(self));
    EXPECT_FALSE(core->Loader().GotoItem(orphan));
    EXPECT_FALSE(core->Loader().GotoItem(123456));
    // Loading every level below a looping folder reads each folder once.
    const int added = view.adds;
    core->Loader().GiveStruct(x, 0, 0, 0, false);
    // view.adds counts added nodes. Loading below the X–Y loop may add at most two, so each folder
    // in the loop is read once.
    EXPECT_LE(view.adds - added, 2);
}

} // namespace
