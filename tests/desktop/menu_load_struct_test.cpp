// The tray menu built from a real store file, without a tray or a display: what it holds, how
// titles show, how folders fill in as they open, and what a chosen item does.

#include "LkhTest.h"

#include "core/clsSettings.h"
#include "desktop/clsMenuLoadStruct.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <memory>

namespace {

// Drives clsMenuLoadStruct without a tray. The database source and every hook are lambdas over
// this fixture's fields, so a test sets open, visible and docked and reads the hooks' effects back
// from calls.
class MenuLoadStructTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        cSettings->setBlnShowInTray(true);
        // While open is false the menu sees no database, as when no store is loaded.
        menu.setDatabaseSource([this] { return open ? store->db() : nullptr; });
        TrayMenuHooks& h = menu.Hooks();
        h.mainWindowVisible = [this] { return visible; };
        h.docked = [this] { return docked; };
        h.restoreWindow = [this] { calls << QStringLiteral("restore"); };
        h.hideMainWindow = [this] { calls << QStringLiteral("hide"); };
        h.toggleDocked = [this] { calls << QStringLiteral("dock"); };
        h.quit = [this] { calls << QStringLiteral("quit"); };
        h.openBookmark = [this](long id) { calls << QStringLiteral("open %1").arg(id); };
        h.showFolder = [this](long id) { calls << QStringLiteral("folder %1").arg(id); };
    }
    void TearDown() override {
        store.reset();
        LkhTest::TearDown();
    }

    // A store with "Reisen" (three bookmarks and a subfolder "Planung" with one), "Wetter" at
    // the top, and two entries in the trash (one a folder with a bookmark).
    void makeStore() {
        const QString path = tempPath(QStringLiteral("menu.lkh"));
        store = std::make_unique<clsStore>();
        store->cDatabaseDefinition().CreateDB(path);
        ASSERT_TRUE(store->cDatabaseBase().OpenDB(path, QString(), false));
        clsDatabaseData& d = store->cDatabaseData();
        reisen = d.AddFolderToDb(1, QStringLiteral("Reisen"), QString(), QString(), 0, true, false);
        bahn = add(reisen, QStringLiteral("Bahn"));
        add(reisen, QStringLiteral("Flug"));
        add(reisen, QStringLiteral("Auto"));
        planung = d.AddFolderToDb(reisen, QStringLiteral("Planung"), QString(), QString(), 0, true, false);
        add(planung, QStringLiteral("Karte"));
        wetter = add(1, QStringLiteral("Wetter"));
        // Entries under the trash, a folder and a nested bookmark alike, are there to check that
        // they never reach the menu.
        const long trash = store->cDatabaseRead().GetTrashId();
        add(trash, QStringLiteral("Gelöscht"));
        const long old = d.AddFolderToDb(trash, QStringLiteral("Alter Ordner"), QString(), QString(), 0, true, false);
        add(old, QStringLiteral("Tief gelöscht"));
        // Set last, so the menu only sees the database once it is filled.
        open = true;
    }
    long add(long parent, const QString& title) {
        return store->cDatabaseData().AddFileToDb(parent, title, QStringLiteral("http://example.com/") + title,
                                                  QString(), QString(), 0, true, false);
    }

    // Captions of parent's direct children in menu order; parent 0 is the top level.
    QStringList captions(int parent) const {
        QStringList out;
        for (int i : menu.ChildrenOf(parent))
            out << menu.Item(i)->strCaption;
        return out;
    }
    int index(const QString& key) const { return menu.FindKey(key); }
    // Clicks and openings pass the current generation; passing an older one is how a stale menu is
    // simulated below.
    void click(const QString& key) { menu.MenuClick(menu.lngGeneration(), index(key), key); }
    void openFolder(long id) {
        // Folder keys are fo_ plus the id; bookmark keys are fi_ plus the id.
        const QString key = QStringLiteral("fo_%1").arg(id);
        menu.MenuOpened(menu.lngGeneration(), index(key), key);
    }

    clsMenuLoadStruct menu;
    std::unique_ptr<clsStore> store;
    // open, visible and docked are what the lambdas report to the menu; calls records each hook
    // run as text.
    bool open = false;
    bool visible = true;
    bool docked = false;
    QStringList calls;
    long reisen = 0, planung = 0, bahn = 0, wetter = 0;
};

// With no database only the three window commands are built. The first reads Minimieren while the
// window is visible and Wiederherstellen while it is hidden, and the dock item's check follows
// docked.
TEST_F(MenuLoadStructTest, WithoutStoreOnlyTheWindowCommandsFollowingTheWindowState) {
    struct Row {
        const char* name;
        bool visible;
        bool docked;
        const char* first;
    };
    const Row rows[] = {
        {"visible, not docked", true, false, "Minimieren"},
        {"hidden, docked", false, true, "Wiederherstellen"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        visible = r.visible;
        docked = r.docked;
        menu.LoadTree();
        ASSERT_EQ(menu.Items().size(), 3);
        EXPECT_EQ(captions(0), (QStringList{QString::fromUtf8(r.first), QStringLiteral("Angedockt"),
                                            QStringLiteral("Beenden")}));
        // Indices start at 1 here; restore is the default item, the one a double click on the icon
        // runs.
        EXPECT_TRUE(menu.Item(1)->bDefault);
        EXPECT_EQ(menu.Item(1)->strKey, QStringLiteral("restore"));
        EXPECT_TRUE(menu.Item(2)->bCheckable);
        EXPECT_EQ(menu.Item(2)->bChecked, r.docked);
        EXPECT_EQ(menu.Item(3)->strKey, QStringLiteral("end"));
    }
}

// Turning the tray icon off leaves the menu empty even with a store open.
TEST_F(MenuLoadStructTest, NothingIsBuiltWhileTheTrayIconIsOff) {
    makeStore();
    cSettings->setBlnShowInTray(false);
    menu.LoadTree();
    EXPECT_TRUE(menu.Items().isEmpty());
}

TEST_F(MenuLoadStructTest, CaptionsAreCutAtFiftyAndShowAmpersandsAndControlCharactersHarmlessly) {
    const QString sixty = QString(60, QLatin1Char('x'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    struct Row {
        const char* name;
        QString title;
        QString shown;
    };
    const Row rows[] = {
        {"short", QStringLiteral("Tagesschau"), QStringLiteral("Tagesschau")},
        {"exactly fifty", QString(50, QLatin1Char('y')), QString(50, QLatin1Char('y'))},
        {"sixty characters", sixty, QString(46, QLatin1Char('x')) + QStringLiteral(" ...")},
        {"5000 characters", QString(5000, QLatin1Char('z')), QString(46, QLatin1Char('z')) + QStringLiteral(" ...")},
        {"ampersand", QStringLiteral("Tom & Jerry"), QStringLiteral("Tom && Jerry")},
        {"ampersand after the cut", QString(44, QLatin1Char('a')) + QStringLiteral("&&") + sixty,
         QString(44, QLatin1Char('a')) + QStringLiteral("&&&& ...")},
        {"tab and line breaks", QStringLiteral("Zeile 1\nZeile\t2\r\n"), QStringLiteral("Zeile 1 Zeile 2  ")},
        {"right to left", QString::fromUtf8("שלום עולם"), QString::fromUtf8("שלום עולם")},
        {"no half character at the cut", QString(45, QLatin1Char('e')) + emoji + sixty,
         QString(45, QLatin1Char('e')) + QStringLiteral(" ...")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Titles over 50 characters keep 46 and get " ...", 50 in all. The cut comes before
        // ampersands are doubled, so the two at positions 45–46 become four. With a surrogate pair
        // at positions 46–47 the cut drops the whole pair, leaving 45.
        EXPECT_EQ(clsMenuLoadStruct::MenuCaption(r.title), r.shown);
    }
    // Changing a caption doubles ampersands but does not cut.
    const int i = menu.AddMenuItem(QStringLiteral("a"), QStringLiteral("fi_9"));
    menu.ChangeTitle(QStringLiteral("fi_9"), sixty + QStringLiteral("&"));
    EXPECT_EQ(menu.Item(i)->strCaption, sixty + QStringLiteral("&&"));
}

TEST_F(MenuLoadStructTest, KeysAreUnique) {
    const int a = menu.AddMenuItem(QStringLiteral("Eins"), QStringLiteral("fi_1"));
    // A duplicate key returns the existing item's index and leaves its caption unchanged.
    EXPECT_EQ(menu.AddMenuItem(QStringLiteral("Zwei"), QStringLiteral("fi_1")), a);
    EXPECT_EQ(menu.Items().size(), 1);
    EXPECT_EQ(menu.Item(a)->strCaption, QStringLiteral("Eins"));
    // A parent that is not in the menu takes nothing.
    EXPECT_EQ(menu.AddMenuItem(QStringLiteral("Drei"), QStringLiteral("fi_3"), false, 0, 7), 0);
}

// LoadTree reads each folder only down to its first entry. Opening a folder reads the rest and,
// one level ahead, the first entry of each subfolder.
TEST_F(MenuLoadStructTest, FoldersHoldTheirFirstEntryUntilOpenedAndTheTrashNeverShows) {
    makeStore();
    menu.LoadTree();
    // Folders first, then titles (the default order of the tree).
    EXPECT_EQ(captions(0), (QStringList{QStringLiteral("Minimieren"), QStringLiteral("Angedockt"),
                                        QStringLiteral("Beenden"), QStringLiteral("-"), QStringLiteral("Reisen"),
                                        QStringLiteral("Wetter")}));
    const int r = index(QStringLiteral("fo_%1").arg(reisen));
    // Icon index 1 marks folders and 2 marks bookmarks.
    EXPECT_EQ(menu.Item(r)->lngIconIndex, 1);
    EXPECT_EQ(menu.Item(index(QStringLiteral("fi_%1").arg(wetter)))->lngIconIndex, 2);
    EXPECT_EQ(captions(r), QStringList{QStringLiteral("Planung")});
    // The first entry of "Reisen" is a folder: its own content is not read yet.
    EXPECT_TRUE(captions(index(QStringLiteral("fo_%1").arg(planung))).isEmpty());

    openFolder(reisen);
    // Planung stays first, then the bookmarks follow by title ascending.
    EXPECT_EQ(captions(r), (QStringList{QStringLiteral("Planung"), QStringLiteral("Auto"), QStringLiteral("Bahn"),
                                        QStringLiteral("Flug")}));
    EXPECT_EQ(captions(index(QStringLiteral("fo_%1").arg(planung))), QStringList{QStringLiteral("Karte")});
    // Opening it again adds nothing twice.
    openFolder(reisen);
    // Four entries: Planung plus the three bookmarks, each once.
    EXPECT_EQ(captions(r).size(), 4);

    // The substring matches both Gelöscht and Tief gelöscht, whatever the case of the first
    // letter.
    for (const TrayMenuItem& item : menu.Items())
        EXPECT_FALSE(item.strCaption.contains(QStringLiteral("elöscht")) ||
                     item.strCaption.contains(QStringLiteral("Alter Ordner")) ||
                     item.strCaption == QStringLiteral("Papierkorb"))
            << item.strCaption.toStdString();
}

TEST_F(MenuLoadStructTest, EntriesFollowTheTreesOrder) {
    makeStore();
    // Titles descending, folders not first.
    cSettings->setIntSortKey(0, 1);
    cSettings->setBlnSortAsc(0, false);
    cSettings->setIntSortKey(1, 0);
    menu.LoadTree();
    openFolder(reisen);
    EXPECT_EQ(captions(index(QStringLiteral("fo_%1").arg(reisen))),
              (QStringList{QStringLiteral("Planung"), QStringLiteral("Flug"), QStringLiteral("Bahn"),
                           QStringLiteral("Auto")}));
    // mid(4) skips the three commands and the separator. Descending titles put Wetter before
    // Reisen, and inside Reisen Planung leads only because P sorts highest.
    EXPECT_EQ(captions(0).mid(4), (QStringList{QStringLiteral("Wetter"), QStringLiteral("Reisen")}));
}

// Each row clicks one key on a fresh menu and expects at most one hook call; restore calls hide
// while the window is visible and restore while it is hidden.
TEST_F(MenuLoadStructTest, ChosenItemsRunTheirCommands) {
    makeStore();
    struct Row {
        const char* name;
        bool visible;
        QString key;
        QString call;
    };
    const Row rows[] = {
        {"bookmark", true, QStringLiteral("fi_%1").arg(wetter), QStringLiteral("open %1").arg(wetter)},
        {"folder opens nothing", true, QStringLiteral("fo_%1").arg(reisen), QString()},
        {"restore while visible hides", true, QStringLiteral("restore"), QStringLiteral("hide")},
        {"restore while hidden restores", false, QStringLiteral("restore"), QStringLiteral("restore")},
        {"dock", true, QStringLiteral("dock"), QStringLiteral("dock")},
        {"end", true, QStringLiteral("end"), QStringLiteral("quit")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        visible = r.visible;
        menu.LoadTree();
        calls.clear();
        click(r.key);
        EXPECT_EQ(calls, r.call.isEmpty() ? QStringList{} : QStringList{r.call});
    }
    // The double click on the icon does what "restore" does.
    visible = false;
    calls.clear();
    // The window is hidden, so this must restore it, as the restore row does.
    menu.SysTrayDoubleClick();
    EXPECT_EQ(calls, QStringList{QStringLiteral("restore")});
}

// Each StoreChanged starts a new generation. Clicks and openings stamped with an older one are
// ignored, even when the same ids exist in the new store.
TEST_F(MenuLoadStructTest, ItemsOfAStoreThatClosedOrWasReplacedDoNothing) {
    makeStore();
    menu.LoadTree();
    const quint64 before = menu.lngGeneration();
    const QString key = QStringLiteral("fi_%1").arg(wetter);
    const int i = index(key);
    const QString folderKey = QStringLiteral("fo_%1").arg(reisen);
    const int f = index(folderKey);

    // Another store with the same ids opens while the menu is open.
    menu.StoreChanged();
    menu.LoadTree();
    calls.clear();
    menu.MenuClick(before, i, key);
    menu.MenuOpened(before, f, folderKey);
    EXPECT_TRUE(calls.isEmpty());
    // Reisen in the reloaded menu must still hold only its first entry.
    EXPECT_EQ(captions(index(folderKey)).size(), 1) << "the old menu's submenu filled the new one";

    // The store closed: the menu is empty, and it stays so.
    open = false;
    menu.StoreChanged();
    EXPECT_TRUE(menu.Items().isEmpty());
    // Even with the current generation, a stale index fills nothing once the store has closed.
    menu.MenuOpened(menu.lngGeneration(), f, folderKey);
    EXPECT_TRUE(menu.Items().isEmpty());
}

// A menu holds no more items than it is told fit, its own commands at the top included; the
// last one leads to the main window.
TEST_F(MenuLoadStructTest, AHugeFolderIsCutWithAnItemThatShowsItInTheMainWindow) {
    // Planung gets nine entries and the top level ten, both more than fit in seven.
    makeStore();
    for (int i = 0; i < 8; ++i) {
        add(planung, QStringLiteral("Ziel %1").arg(i));
        add(1, QStringLiteral("Oben %1").arg(i));
    }
    // Seven counts every item of a menu, including the commands, the separator and the more item.
    menu.setIntMaxEntries(7);
    menu.LoadTree();
    openFolder(reisen);
    openFolder(planung);
    // Opening it again adds nothing.
    openFolder(planung);
    struct Row {
        const char* name;
        long folder;
        int parent;
        int entries;
    } rows[] = {
        {"a submenu", planung, index(QStringLiteral("fo_%1").arg(planung)), 6},
        {"the top level beside its three commands and the separator", 1, 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QStringList shown = captions(r.parent);
        // Submenu: 6 entries plus the more item; top level: 3 commands, the separator, 2 entries
        // and the more item, 7 either way.
        EXPECT_EQ(shown.size(), 7);
        EXPECT_EQ(shown.last(), QStringLiteral("… weitere Einträge im Hauptfenster"));
        EXPECT_EQ(menu.Item(menu.ChildrenOf(r.parent).last())->strKey, clsMenuLoadStruct::MoreKey(r.folder));
        int entries = 0;
        for (int i : menu.ChildrenOf(r.parent))
            entries += menu.Item(i)->strKey.startsWith(QLatin1String("f")) ? 1 : 0;
        EXPECT_EQ(entries, r.entries);
        calls.clear();
        click(clsMenuLoadStruct::MoreKey(r.folder));
        // The more item asks the main window to show that folder.
        EXPECT_EQ(calls, QStringList{QStringLiteral("folder %1").arg(r.folder)});
    }
    // A folder that fits shows whole, without the item.
    EXPECT_EQ(captions(index(QStringLiteral("fo_%1").arg(reisen))).size(), 4);
}

} // namespace
