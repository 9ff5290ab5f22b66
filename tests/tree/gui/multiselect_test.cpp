// Several entries at once in the tree widget, through real mouse and key events: Ctrl and Shift
// clicks, Ctrl+A, and delete, move and drag of the selection as one question, one transaction
// and one undo step.

#include "../TreeTestSupport.h"

#include "core/modSettingsStore.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsUndo.h"
#include "tree/ctlBaumstruktur.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {

// The fixture builds folder F with bookmarks b1 to b4 (each with its own URL), folder G holding
// g1, and an empty folder H, all under entry 1. It then shows a real ctlBaumstruktur, so every
// click, key and drag goes through the widget's own event handling.
class MultiSelectTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The browser transport is swapped for ScriptedBrowserTransport before any test can open
        // an entry.
        cExecuteBrowser->setTransport(std::make_unique<ScriptedBrowserTransport>());
        // Both delete questions are switched on so that the prompts can be counted. The delete
        // test expects none for the move into the trash and exactly one for deleting from the
        // trash.
        cSettings->setBlnAskBeforeDeleting(true);
        cSettings->setBlnAskWhenDeletingSubitems(true);
        F = folder(1, QStringLiteral("F"));
        for (const char* t : {"b1", "b2", "b3", "b4"})
            b << bookmark(F, QString::fromLatin1(t), QStringLiteral("http://%1.example/").arg(QLatin1String(t)));
        G = folder(1, QStringLiteral("G"));
        g1 = bookmark(G, QStringLiteral("g1"));
        H = folder(1, QStringLiteral("H"));
        ctl = new ctlBaumstruktur;
        ctl->resize(320, 400);
        ctl->show();
        // The window must be exposed and laid out before LoadTree, because at() relies on
        // visualItemRect, which needs on-screen geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
        ASSERT_TRUE(ctl->LoadTree());
        // at() fails a test when Item(key) is null, so these calls run before any test clicks on
        // g1, H or b4.
        ctl->SelectEntry(g1);
        ctl->SelectEntry(H);
        ctl->SelectEntry(b[3]);
    }
    // The widget is deleted before StoreTest::TearDown, while the store it was loaded from still
    // exists.
    void TearDown() override {
        delete ctl;
        StoreTest::TearDown();
    }
    QWidget* viewport() { return ctl->trvBaumstruktur->viewport(); }
    // Returns a point 20 pixels in from the item's left edge, on its middle line. For a missing
    // item the key is reported, and the point then comes from an empty rect.
    QPoint at(const QString& key) {
        QTreeWidgetItem* item = ctl->Item(key);
        EXPECT_NE(item, nullptr) << key.toStdString();
        const QRect r = ctl->trvBaumstruktur->visualItemRect(item);
        return QPoint(r.left() + 20, r.center().y());
    }
    void click(const QString& key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mouseClick(viewport(), Qt::LeftButton, m, at(key));
    }
    // Sends a raw mouse event with an explicit button and buttons-held state. This lets the drag
    // test drive a press, moves with the left button held, and a release one at a time.
    void mouse(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, viewport()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(ctl->trvBaumstruktur, k, m); }
    // SelectedKeys keeps the first-picked entry first (the tests check constFirst). Only this copy
    // is sorted, so comparisons ignore order.
    QStringList selection() {
        QStringList keys = ctl->SelectedKeys();
        keys.sort();
        return keys;
    }
    qlonglong parent(long id) { return field(id, QStringLiteral("Parent")).toLongLong(); }
    // Commits of the store's connection while work runs.
    int commits(const std::function<void()>& work) {
        int count = 0;
        sqlite3_commit_hook(
            db()->handle(),
            [](void* p) {
                ++*static_cast<int*>(p);
                return 0;
            },
            &count);
        work();
        sqlite3_commit_hook(db()->handle(), nullptr, nullptr);
        return count;
    }

    // Ids are set in SetUp. b keeps b1 to b4 in creation order, so b[0] is b1.
    long F = 0, G = 0, g1 = 0, H = 0;
    QList<long> b;
    ctlBaumstruktur* ctl = nullptr;
};

TEST_F(MultiSelectTest, CtrlAndShiftClicksSelectSeveral) {
    // The plain click makes b1 the current entry. It also makes b1 the anchor for the Shift cases
    // below.
    click(fi(b[0]));
    ASSERT_EQ(ctl->SelectedKey(), fi(b[0]));
    struct Case {
        const char* name;
        QString key;
        Qt::KeyboardModifiers mods;
        QStringList selected;
    };
    // The cases build on each other: each click acts on the selection the previous case left.
    // Example: the Shift click on b4 spans b1 to b4 and drops g1, which had been added by Ctrl.
    // Shift on F then spans from b1 up to F.
    const std::vector<Case> cases = {
        {"Ctrl adds one", fi(b[2]), Qt::ControlModifier, {fi(b[0]), fi(b[2])}},
        {"Ctrl adds one more, in another folder", fi(g1), Qt::ControlModifier, {fi(b[0]), fi(b[2]), fi(g1)}},
        {"Ctrl on a selected one takes it out", fi(b[2]), Qt::ControlModifier, {fi(b[0]), fi(g1)}},
        {"Shift selects from the current entry on",
         fi(b[3]),
         Qt::ShiftModifier,
         {fi(b[0]), fi(b[1]), fi(b[2]), fi(b[3])}},
        {"Shift upwards as well", fo(F), Qt::ShiftModifier, {fi(b[0]), fo(F)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.key, c.mods);
        QStringList expected = c.selected;
        expected.sort();
        EXPECT_EQ(selection(), expected);
        // The first entry stays the one the edit panel shows.
        EXPECT_EQ(ctl->SelectedKey(), fi(b[0]));
        EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), b[0]);
        EXPECT_EQ(ctl->SelectedKeys().constFirst(), fi(b[0]));
    }
    // A plain click ends it.
    click(fi(b[1]));
    EXPECT_EQ(selection(), QStringList{fi(b[1])});
    // Shift+Down and Shift+Up move the other end of the range; the panel keeps the first.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QStringList{fi(b[1]), fi(b[2]), fi(b[3])}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QStringList{fi(b[1]), fi(b[2])}));
    EXPECT_EQ(ctl->SelectedKey(), fi(b[1]));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), b[1]);
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QStringList{fi(b[0]), fi(b[1])}));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), b[1]);

    // Ctrl+A: the entries of the current entry's folder.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), (QStringList{fi(b[0]), fi(b[1]), fi(b[2]), fi(b[3])}));
    EXPECT_EQ(ctl->SelectedKey(), fi(b[1]));
    // Ordner<>0 counts folder rows. Five before Ctrl+Shift+N and six after means the key adds
    // exactly one folder.
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner<>0")).toInt(), 5);
    // The new folder has moved to Ctrl+Shift+N.
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner<>0")).toInt(), 6);
}

TEST_F(MultiSelectTest, TheContextMenuFollowsTheWholeSelection) {
    // The hooks are replaced by no-ops, so no move dialog, link check or mail is started while the
    // menu is built.
    ctl->Core().Hooks().fnMoveDialog = [](long) { return 0L; };
    ctl->Core().Hooks().fnCheckLink = [](long, bool) {};
    ctl->Core().Hooks().fnSendMailEntries = [](const QList<std::pair<long, bool>>&) {};
    // The shown items of the menu as it pops up, "(aus)" after a disabled one.
    const auto menu = [this] {
        ctl->ShowPopupMenu();
        QStringList out;
        for (QAction* a : ctl->mnuPopup->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("(aus)"));
        ctl->mnuPopup->close();
        return out;
    };
    // With several entries selected, exactly these five items are expected to be visible.
    // nothingToDo is the same five, all disabled.
    const QStringList several = {QStringLiteral("mnuPLöschen"), QStringLiteral("mnuPAusschneiden"),
                                 QStringLiteral("mnuPVerschieben"), QStringLiteral("mnuPCheckLink"),
                                 QStringLiteral("mnuPSendMail")};
    QStringList nothingToDo;
    for (const QString& name : several)
        nothingToDo << name + QStringLiteral("(aus)");
    struct Case {
        const char* name;
        QStringList clicks; // the first a plain click, the others with Ctrl
        QStringList shown;
    };
    const std::vector<Case> cases = {
        // The current node cannot be deleted, the other selected one can.
        {"top folder first, then a bookmark", {fo(1), fi(b[0])}, several},
        {"bookmark and folder", {fi(b[0]), fo(G)}, several},
        {"only what stays where it is", {fo(1), fo(trashId())}, nothingToDo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.clicks.constFirst());
        for (const QString& k : c.clicks.mid(1))
            click(k, Qt::ControlModifier);
        // This checks that each Ctrl click added an entry rather than toggling one off.
        ASSERT_EQ(ctl->SelectedKeys().size(), c.clicks.size());
        EXPECT_EQ(menu(), c.shown);
    }
    // After the last case, entry 1 and the trash are selected. These clicks add b1 and b2, which
    // gives four selected entries.
    click(fi(b[0]), Qt::ControlModifier);
    click(fi(b[1]), Qt::ControlModifier);
    ctl->ShowPopupMenu();
    QAction* check = ctl->mnuPopup->findChild<QAction*>(QStringLiteral("mnuPCheckLink"));
    ctl->mnuPopup->close();
    ASSERT_NE(check, nullptr);
    // iconText is compared because it is the text without the mnemonic ampersand; the full text is
    // printed if the check fails.
    EXPECT_TRUE(check->iconText().startsWith(QStringLiteral("Links prüfen"))) << check->text().toStdString();
}

TEST_F(MultiSelectTest, DeleteOfSeveralIsOneQuestionOneTransactionOneStep) {
    click(fi(b[0]));
    click(fo(G), Qt::ControlModifier);
    click(fi(g1), Qt::ControlModifier); // goes with its folder
    click(fi(b[2]), Qt::ControlModifier);
    // G and g1 are both selected, so g1 is part of the selection and also a child of a selected
    // folder.
    ASSERT_EQ(ctl->SelectedKeys().size(), 4);

    // Into the trash: no question, as for one entry.
    EXPECT_EQ(commits([&] { key(Qt::Key_Delete); }), 1);
    EXPECT_TRUE(prompts().requests().isEmpty());
    for (long id : {b[0], G, b[2]})
        EXPECT_EQ(parent(id), trashId());
    EXPECT_EQ(parent(g1), G);
    // If the trash node is loaded, b1 must now hang under it; otherwise b1 must be gone from the
    // tree.
    EXPECT_EQ(ctl->ParentKey(fi(b[0])), ctl->HasNode(fo(trashId())) ? fo(trashId()) : QString());
    EXPECT_EQ(StoreUndo(store.get()).UndoCount(), 1);

    // Out of the trash for good: one question for all.
    ctl->SelectEntry(b[0]);
    ctl->SelectEntry(g1);
    click(fi(b[0]));
    click(fo(G), Qt::ControlModifier);
    click(fi(b[2]), Qt::ControlModifier);
    // The answer is queued before the key is pressed. A single Yes must cover all three selected
    // entries.
    prompts().setNextAnswer(PromptAnswer::Yes);
    EXPECT_EQ(commits([&] { key(Qt::Key_Delete); }), 1);
    ASSERT_EQ(prompts().requests().size(), 1);
    // g1 is deleted along with G, although it was not clicked this time.
    for (long id : {b[0], G, g1, b[2]})
        EXPECT_FALSE(exists(id));
    EXPECT_TRUE(exists(b[1]));
    EXPECT_EQ(StoreUndo(store.get()).UndoCount(), 2);
    EXPECT_FALSE(ctl->HasNode(fi(b[0])) || ctl->HasNode(fo(G)));
}

TEST_F(MultiSelectTest, MoveOfSeveralWithAFolderAndItsChild) {
    int dialogs = 0;
    // The move dialog hook counts its calls and always picks H as the target.
    ctl->Hooks().fnMoveDialog = [&](long) {
        ++dialogs;
        return H;
    };
    ctl->SelectEntry(g1);
    click(fo(G));
    click(fi(g1), Qt::ControlModifier);
    click(fi(b[1]), Qt::ControlModifier);
    click(fi(b[3]), Qt::ControlModifier);
    // Ctrl+M moves all four entries with one dialog and one commit. G lands under H, g1 stays
    // inside G, and b1, which was not selected, stays in F.
    EXPECT_EQ(commits([&] { key(Qt::Key_M, Qt::ControlModifier); }), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(parent(G), H);
    EXPECT_EQ(parent(g1), G);
    EXPECT_EQ(parent(b[1]), H);
    EXPECT_EQ(parent(b[3]), H);
    EXPECT_EQ(parent(b[0]), F);
    EXPECT_EQ(ctl->ParentKey(fo(G)), fo(H));
    EXPECT_EQ(ctl->ParentKey(fi(b[1])), fo(H));
    EXPECT_EQ(StoreUndo(store.get()).UndoCount(), 1);
    EXPECT_TRUE(prompts().requests().isEmpty());

    // One undo puts all of them back.
    EXPECT_TRUE(ctl->Core().UndoStep(false));
    EXPECT_EQ(parent(G), 1);
    EXPECT_EQ(parent(b[1]), F);
    EXPECT_EQ(parent(b[3]), F);
}

TEST_F(MultiSelectTest, DragOfSeveral) {
    click(fi(b[0]));
    click(fi(b[2]), Qt::ControlModifier);
    click(fi(g1), Qt::ControlModifier);
    // Pressed on one of the selected entries, dragged onto folder H.
    const QPoint from = at(fi(b[2]));
    const QPoint to = at(fo(H));
    int n = commits([&] {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Moving one pixel beyond startDragDistance from the press point is what starts the drag.
        mouse(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(ctl->Dragging());
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    });
    // b1, b3 and g1 end up in H in one commit and one undo step named Verschieben. b2, which was
    // not selected, stays in F.
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(ctl->Dragging());
    for (long id : {b[0], b[2], g1})
        EXPECT_EQ(parent(id), H);
    EXPECT_EQ(parent(b[1]), F);
    EXPECT_EQ(ctl->ParentKey(fi(g1)), fo(H));
    EXPECT_EQ(StoreUndo(store.get()).UndoCount(), 1);
    EXPECT_EQ(StoreUndo(store.get()).UndoCaption(), QStringLiteral("Verschieben"));
}

} // namespace
