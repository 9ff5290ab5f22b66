/*
 * Drives the tree control on a real store through keys and mouse events sent to its widgets, then
 * checks both the widget state (nodes, selection, label editor, menus, timers) and the stored
 * rows. The fixture records browser openings in a scripted transport the tests read back, and it
 * shortens the drag timers. It creates the control only in create(), after a test has written its
 * entries. Helpers turn node keys into points on the viewport and send mouse events to it
 * directly, and waitFor polls for changes that arrive through the event loop. Most tests run a
 * table of cases on one control, each under its own SCOPED_TRACE.
 */
#include "../TreeTestSupport.h"

#include "core/clsSettings.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "tree/ctlBaumstruktur.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

class CtlTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        // The raw pointer is taken before the move; afterwards cExecuteBrowser owns the transport
        // and tests read the recorded openings through this pointer.
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        // Short drag delays keep the waits of the timer tests small.
        SaveSetting(QStringLiteral("settings"), QStringLiteral("ddExpand"), QStringLiteral("20"));
        SaveSetting(QStringLiteral("settings"), QStringLiteral("ddScroll"), QStringLiteral("5"));
    }
    void TearDown() override {
        delete ctl;
        StoreTest::TearDown();
    }
    void create() {
        ctl = new ctlBaumstruktur;
        ctl->resize(320, 400);
        ctl->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
        ASSERT_TRUE(ctl->LoadTree());
    }
    QWidget* viewport() { return ctl->trvBaumstruktur->viewport(); }
    // Gives a point 20 px in from the row's left edge, at its vertical middle. EXPECT_NE is used
    // because gtest allows ASSERT only in functions returning void.
    QPoint center(long id, bool folder) {
        QTreeWidgetItem* item = ctl->Item(folder ? fo(id) : fi(id));
        EXPECT_NE(item, nullptr);
        const QRect r = ctl->trvBaumstruktur->visualItemRect(item);
        return QPoint(r.left() + 20, r.center().y());
    }
    void mouse(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, viewport()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        // sendEvent delivers the event at once, so the control has handled it when mouse()
        // returns.
        QApplication::sendEvent(viewport(), &e);
    }
    // Presses on one node, moves beyond the drag distance and on to the target point.
    void dragTo(const QPoint& from, const QPoint& to, bool release = true) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        // Without the release the drag stays running, which the cancel and hover tests need.
        if (release)
            mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(ctl->trvBaumstruktur, k, m); }
    // The in-place label editor is a QLineEdit child of the tree. It is null while no label is
    // open.
    QLineEdit* editor() { return ctl->trvBaumstruktur->findChild<QLineEdit*>(); }
    // Up to 300 waits of 10 ms, about three seconds, and the final check decides the result.
    template <typename F> bool waitFor(F condition) {
        for (int i = 0; i < 300 && !condition(); ++i)
            QTest::qWait(10);
        return condition();
    }

    ctlBaumstruktur* ctl = nullptr;
    ScriptedBrowserTransport* browser = nullptr;
};

TEST_F(CtlTest, ObjectNamesAreTheMemberNames) {
    create();
    EXPECT_EQ(ctl->trvBaumstruktur->objectName(), QStringLiteral("trvBaumstruktur"));
    // 20 is the ddExpand value written in SetUp.
    EXPECT_EQ(ctl->tmrAutoExpand->interval(), 20);
    // Every popup item name the core lists must exist as a child object of that name.
    for (const QString& name : clsBaumstrukturCore::PopupItemNames())
        EXPECT_NE(ctl->findChild<QObject*>(name), nullptr) << name.toStdString();
    EXPECT_TRUE(ctl->mnuPUmbenennen->text().startsWith(QStringLiteral("Umbenennen\tF2")));
}

TEST_F(CtlTest, KeyboardTable) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"), QStringLiteral("http://example.org/b"));
    create();
    int properties = 0;
    // The hook counts property requests instead of showing a dialog.
    ctl->Hooks().fnShowProperties = [&properties](long) { ++properties; };
    const auto count = [this] { return db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(); };

    struct Case {
        const char* name;
        long select;
        bool folder;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<void()> check;
    };
    // The cases run in order on one control and store, so their effects add up. The counts go from
    // start + 1 to start + 4 over the four creations, and the browser openings go from 1 to 3.
    const int start = count();
    const std::vector<Case> cases = {
        {"Ctrl+C copies the address", b, false, Qt::Key_C, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://example.org/b"));
             EXPECT_NE(ctl->lkhClipboard(), nullptr);
         }},
        {"Enter opens in the configured browser", b, false, Qt::Key_Return, Qt::NoModifier,
         [&] { EXPECT_EQ(browser->systemOpens().size(), 1); }},
        {"Shift+F1 opens in the standard browser", b, false, Qt::Key_F1, Qt::ShiftModifier,
         [&] { EXPECT_EQ(browser->systemOpens().size(), 2); }},
        {"Shift+1 as well", b, false, Qt::Key_1, Qt::ShiftModifier,
         [&] { EXPECT_EQ(browser->systemOpens().size(), 3); }},
        {"Alt+Enter shows the properties", b, false, Qt::Key_Return, Qt::AltModifier,
         [&] { EXPECT_EQ(properties, 1); }},
        {"Shift+Insert adds a folder", f, true, Qt::Key_Insert, Qt::ShiftModifier,
         [&] {
             EXPECT_EQ(count(), start + 1);
             EXPECT_TRUE(ctl->lkhSelectedBookmark()->blnFolder());
         }},
        {"Ctrl+Shift+N adds a folder", f, true, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { EXPECT_EQ(count(), start + 2); }},
        {"Ctrl+N adds a bookmark", f, true, Qt::Key_N, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(count(), start + 3);
             EXPECT_FALSE(ctl->lkhSelectedBookmark()->blnFolder());
         }},
        {"Insert adds a bookmark", f, true, Qt::Key_Insert, Qt::NoModifier, [&] { EXPECT_EQ(count(), start + 4); }},
        {"F2 opens the label", f, true, Qt::Key_F2, Qt::NoModifier, [&] { EXPECT_NE(editor(), nullptr); }},
        {"F5 reloads and keeps the selection", b, false, Qt::Key_F5, Qt::NoModifier,
         [&] { EXPECT_EQ(ctl->SelectedKey(), fi(b)); }},
        {"Shift+F10 shows the menu", b, false, Qt::Key_F10, Qt::ShiftModifier,
         [&] {
             EXPECT_TRUE(ctl->mnuPopup->isVisible());
             ctl->mnuPopup->close();
         }},
        {"Del moves into the trash", b, false, Qt::Key_Delete, Qt::NoModifier,
         [&] { EXPECT_EQ(field(b, QStringLiteral("Parent")).toLongLong(), trashId()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A label left open by the case before is confirmed unchanged.
        if (QLineEdit* open = editor()) {
            QTest::keyClick(open, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        ctl->SelectEntry(c.select);
        ASSERT_EQ(ctl->SelectedKey(), c.folder ? fo(c.select) : fi(c.select));
        int changed = 0;
        // Every key in the table, copying included, must emit Changed at least once while it is
        // handled.
        auto connection = QObject::connect(ctl, &ctlBaumstruktur::Changed, [&changed] { ++changed; });
        key(c.key, c.mods);
        QObject::disconnect(connection);
        c.check();
        EXPECT_GE(changed, 1);
    }
}

TEST_F(CtlTest, RenameInPlaceWithTheSameTitleQuestion) {
    const long a = bookmark(1, QStringLiteral("Alpha"));
    bookmark(1, QStringLiteral("Beta"));
    create();
    ctl->SelectEntry(a);
    // No must keep "Alpha" and Yes must take "Beta", a title another entry already has, in both
    // the node and the record.
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "Yes" : "No");
        key(Qt::Key_F2);
        QLineEdit* line = editor();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Beta"));
        prompts().setNextAnswer(answer);
        QTest::keyClick(line, Qt::Key_Return);
        // The question comes only after the editor has closed, so the test waits for it before
        // checking.
        ASSERT_TRUE(waitFor([this] { return !prompts().requests().isEmpty(); }));
        QCoreApplication::processEvents();
        const QString expected = answer == PromptAnswer::Yes ? QStringLiteral("Beta") : QStringLiteral("Alpha");
        EXPECT_EQ(ctl->Item(fi(a))->text(0), expected);
        EXPECT_EQ(field(a, QStringLiteral("Titel")).toString(), expected);
        // Clearing the prompts lets the next round's wait see only its own question.
        prompts().clear();
    }
}

TEST_F(CtlTest, EscapeUndoesANewEntryWithItsDefaultTitle) {
    const long f = folder(1, QStringLiteral("F"));
    create();
    ctl->SelectEntry(f);
    // Ctrl+Shift+N makes a folder under the selected one, selects it and opens its label with the
    // default title.
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const long created = ctl->SelectedId();
    ASSERT_NE(created, f);
    QLineEdit* line = editor();
    ASSERT_NE(line, nullptr);
    // Escape on an unchanged default title removes the new folder from the tree and the store, and
    // the selection goes back to F.
    QTest::keyClick(line, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !ctl->ItemExistsInTreeview(fo(created)); }));
    EXPECT_FALSE(exists(created));
    EXPECT_EQ(ctl->SelectedKey(), fo(f));

    // A renamed entry stays.
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const long kept = ctl->SelectedId();
    line = editor();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Behalten"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return field(kept, QStringLiteral("Titel")).toString() == QStringLiteral("Behalten"); }));
    // Once the entry has been renamed, Escape on the tree leaves it in place.
    key(Qt::Key_Escape);
    EXPECT_TRUE(exists(kept));
}

TEST_F(CtlTest, DragAndDropValidity) {
    const long a = folder(1, QStringLiteral("A"));
    const long sub = folder(a, QStringLiteral("B Unter"));
    const long other = folder(1, QStringLiteral("C Anders"));
    const long mark = bookmark(a, QStringLiteral("Link"));
    const long there = bookmark(other, QStringLiteral("Dort"));
    create();
    // Selecting these entries loads their nodes into the tree, which center() needs to find their
    // rows.
    ctl->SelectEntry(mark);
    ctl->SelectEntry(there);
    ctl->SelectEntry(sub);
    struct Case {
        const char* name;
        long dragged;
        bool draggedFolder;
        long target;
        bool targetFolder;
    };
    // Each refused drag must end without a running drag and without changing the Parent of the
    // dragged entry. Ids 1 and trashId() are the main folder and the trash, neither of which may
    // be moved.
    const std::vector<Case> refused = {
        {"folder onto its own subfolder", a, true, sub, true}, {"folder onto itself", a, true, a, true},
        {"folder onto its parent", a, true, 1, true},          {"the main folder", 1, true, other, true},
        {"the trash folder", trashId(), true, other, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const qlonglong parent = field(c.dragged, QStringLiteral("Parent")).toLongLong();
        dragTo(center(c.dragged, c.draggedFolder), center(c.target, c.targetFolder));
        EXPECT_FALSE(ctl->Dragging());
        EXPECT_EQ(field(c.dragged, QStringLiteral("Parent")).toLongLong(), parent);
    }
    // A bookmark onto a bookmark in another folder lands in that folder.
    dragTo(center(mark, false), center(there, false));
    EXPECT_EQ(field(mark, QStringLiteral("Parent")).toLongLong(), other);
    EXPECT_EQ(ctl->ParentKey(fi(mark)), fo(other));
    EXPECT_EQ(ctl->SelectedKey(), fi(mark));

    // Esc during a drag cancels it.
    dragTo(center(a, true), center(other, true), false);
    ASSERT_TRUE(ctl->Dragging());
    key(Qt::Key_Escape);
    EXPECT_FALSE(ctl->Dragging());
    mouse(QEvent::MouseButtonRelease, center(other, true), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(field(a, QStringLiteral("Parent")).toLongLong(), 1);
}

TEST_F(CtlTest, HoveringADraggedEntryExpandsAndScrolls) {
    const long a = folder(1, QStringLiteral("A"));
    const long closed = folder(1, QStringLiteral("B zu"));
    folder(closed, QStringLiteral("innen"));
    // Sixty rows make the list taller than the 400 px window, so the scroll bar gets a maximum
    // above 0.
    for (int i = 0; i < 60; ++i)
        bookmark(1, QStringLiteral("Link %1").arg(i, 2, 10, QLatin1Char('0')));
    create();
    ASSERT_FALSE(ctl->Item(fo(closed))->isExpanded());
    dragTo(center(a, true), center(closed, true), false);
    ASSERT_TRUE(ctl->Dragging());
    // Resting on the closed folder lets tmrAutoExpand open it after its 20 ms.
    EXPECT_TRUE(waitFor([&] { return ctl->Item(fo(closed))->isExpanded(); }));

    QScrollBar* bar = ctl->trvBaumstruktur->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A point 10 px above the viewport's bottom edge makes the tree scroll to its end. The scroll
    // timer must then stop on its own.
    const QPoint nearBottom(40, viewport()->height() - 10);
    mouse(QEvent::MouseMove, nearBottom, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return bar->value() == bar->maximum(); }));
    EXPECT_TRUE(waitFor([&] { return !ctl->tmrAutoScroll->isActive(); }));
    // Escape ends the drag before TearDown deletes the control.
    key(Qt::Key_Escape);
}

TEST_F(CtlTest, ContextMenuLayouts) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    create();
    // Lists the visible popup actions by object name, with "(aus)" appended when an action is
    // disabled.
    const auto shown = [this] {
        QStringList out;
        const auto add = [&out](QAction* a) {
            if (a->isVisible())
                out << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("(aus)"));
        };
        for (QAction* a : ctl->mnuPopup->actions())
            add(a);
        return out;
    };
    ctl->SelectEntry(trashId());
    ctl->ShowPopupMenu();
    // With the trash selected, the menu shows only "Papierkorb leeren", disabled.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("mnuPLeeren(aus)")});
    EXPECT_TRUE(ctl->mnuPLeeren->iconText().startsWith(QStringLiteral("Papierkorb leeren")));
    ctl->mnuPopup->close();

    ctl->SelectEntry(f);
    ctl->ShowPopupMenu();
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuPNeuerOrdner")));
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuPLeeren")));
    EXPECT_FALSE(shown().contains(QStringLiteral("mnuPVerschieben")));
    EXPECT_TRUE(ctl->mnuPLeeren->iconText().startsWith(QStringLiteral("Ordner leeren")));
    // A folder's menu has no default action, while a bookmark's menu makes "Öffnen" the default.
    EXPECT_EQ(ctl->mnuPopup->defaultAction(), nullptr);
    ctl->mnuPopup->close();

    // Right click on a bookmark selects it first.
    const QPoint p = center(b, false);
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, p);
    ASSERT_TRUE(waitFor([this] { return ctl->mnuPopup->isVisible(); }));
    EXPECT_EQ(ctl->SelectedKey(), fi(b));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), b);
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuPÖffnen")));
    EXPECT_TRUE(shown().contains(QStringLiteral("mnuPCheckLink(aus)")));
    EXPECT_EQ(ctl->mnuPopup->defaultAction(), ctl->mnuPÖffnen);
    ctl->mnuPopup->close();
}

TEST_F(CtlTest, ExpandingLoadsLazilyWithoutDuplicates) {
    long parent = 1;
    for (int i = 1; i <= 5; ++i)
        parent = folder(parent, QStringLiteral("Ebene %1").arg(i));
    const long target = bookmark(parent, QStringLiteral("Ziel"));
    create();
    const int before = ctl->NodeCount();
    // fo(2 + 1) and fo(2 + 2) are the nodes of the first two levels, by the ids the five nested
    // folders get in this store.
    QTreeWidgetItem* first = ctl->Item(fo(2 + 1));
    ASSERT_NE(first, nullptr);
    first->setExpanded(true);
    first->setExpanded(false);
    first->setExpanded(true);
    // Expanding, collapsing and expanding again adds exactly one node, so the second expand loads
    // nothing twice.
    EXPECT_EQ(ctl->NodeCount(), before + 1);
    EXPECT_EQ(ctl->Item(fo(2 + 2))->childCount(), 1);

    // Selecting the bookmark five levels down loads the path to it. The deepest folder then shows
    // the open-folder icon.
    ctl->SelectEntry(target);
    EXPECT_EQ(ctl->SelectedKey(), fi(target));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), target);
    EXPECT_EQ(ctl->Item(fo(parent))->icon(0).cacheKey(),
              ctlBaumstruktur::IconForKey(QStringLiteral("folder_o")).cacheKey());
}

TEST_F(CtlTest, CollapsingMovesTheSelectionOutOfTheFolder) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    const long g = folder(1, QStringLiteral("G"));
    create();
    ctl->SelectEntry(b);
    // Collapsing a folder that does not hold the selection leaves the selection where it is.
    ctl->Item(fo(g))->setExpanded(true);
    ctl->Item(fo(g))->setExpanded(false);
    EXPECT_EQ(ctl->SelectedKey(), fi(b));
    ctl->Item(fo(f))->setExpanded(false);
    // Collapsing the folder that holds the selected bookmark moves the selection, and the record,
    // to that folder.
    EXPECT_EQ(ctl->SelectedKey(), fo(f));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), f);
}

TEST_F(CtlTest, ClicksOpenBookmarksAndToggleFolders) {
    const long f = folder(1, QStringLiteral("F"));
    folder(f, QStringLiteral("innen"));
    const long b = bookmark(1, QStringLiteral("B"), QStringLiteral("http://example.org/klick"));
    cSettings->setBlnHiglightVisited(true);
    cSettings->setLngHiglightColor(0x0000FF);
    create();
    // A single click only selects and opens nothing.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, center(b, false));
    EXPECT_EQ(ctl->lkhSelectedBookmark()->lngId(), b);
    EXPECT_TRUE(browser->systemOpens().isEmpty());
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, center(b, false));
    EXPECT_EQ(browser->systemOpens(), QStringList{QStringLiteral("http://example.org/klick")});
    // The colour setting keeps red in its low byte: 0x0000FF becomes QColor(255, 0, 0) on a
    // visited bookmark.
    EXPECT_EQ(ctl->Item(fi(b))->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_FALSE(field(b, QStringLiteral("LastAccess")).isNull());

    // In single-click mode one click opens a bookmark and toggles a folder.
    ctl->setSingleClick(true);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, center(b, false));
    EXPECT_EQ(browser->systemOpens().size(), 2);
    const bool expanded = ctl->Item(fo(f))->isExpanded();
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, center(f, true));
    EXPECT_EQ(ctl->Item(fo(f))->isExpanded(), !expanded);
}

TEST_F(CtlTest, DropsFromOtherProgramsCreateBookmarks) {
    const long f = folder(1, QStringLiteral("F"));
    create();
    ctl->SelectEntry(f);
    int raised = 0;
    QObject::connect(ctl, &ctlBaumstruktur::OLEDragDrop, [&raised] { ++raised; });
    EXPECT_TRUE(viewport()->acceptDrops());
    QMimeData text;
    text.setText(QStringLiteral("http://example.org/gezogen"));
    const QPoint p = center(f, true);
    // As a drag from another program arrives: enter first, then the drop.
    QDragEnterEvent enter(p, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(p, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &drop);
    // The drop emits OLEDragDrop once and creates the bookmark in the folder under the point.
    EXPECT_EQ(raised, 1);
    const auto dropped = [&] {
        return db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? AND URL=?"),
                            {qlonglong(f), QStringLiteral("http://example.org/gezogen")})
            .isValid();
    };
    EXPECT_TRUE(dropped());
    // The drop is a step of its own: Ctrl+Z takes the bookmark away again, Ctrl+Y brings it back.
    EXPECT_TRUE(ctl->Core().UndoStep(false));
    EXPECT_FALSE(dropped());
    EXPECT_TRUE(ctl->Core().UndoStep(true));
    EXPECT_TRUE(dropped());
}

TEST_F(CtlTest, TreeWithItsOwnStore) {
    const QString other = tempPath(QStringLiteral("andere.lkh"));
    {
        clsStore s;
        s.cDatabaseDefinition().CreateDB(other);
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(other, QString(), false));
        s.cDatabaseData().AddFolderToDb(1, QStringLiteral("Nur dort"), QString(), QString(), 0, true, false);
        s.cDatabaseData().AddFileToDb(1, QStringLiteral("Temporär"), QString(), QString(), QString(), 255, true, false);
    }
    ctl = new ctlBaumstruktur;
    ctl->setUseGlobalDB(false);
    // The control works on a store of its own, showing folders only. A file that does not exist
    // makes LoadTree fail.
    ctl->setShowOnlyFolders(true);
    ctl->setStrFilename(tempPath(QStringLiteral("fehlt.lkh")));
    EXPECT_FALSE(ctl->LoadTree());
    ctl->setStrFilename(other);
    ASSERT_TRUE(ctl->LoadTree());
    EXPECT_NE(ctl->Store(), store.get());
    QStringList titles;
    for (int i = 0; i < ctl->Item(fo(1))->childCount(); ++i)
        titles << ctl->Item(fo(1))->child(i)->text(0);
    // Only the folder is shown; the bookmark is hidden by ShowOnlyFolders.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Nur dort")});
    // After the load, that store no longer holds a row with bytBewertung 255.
    EXPECT_FALSE(
        ctl->Store()->db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE bytBewertung=255")).isValid());
}

TEST_F(CtlTest, EnterThatEndsARenameOnlyEndsIt) {
    // With the visit highlight on, opening the bookmark used to reload its record and lose the
    // new name as well.
    cSettings->setBlnHiglightVisited(true);
    const long b = bookmark(1, QStringLiteral("Alt"), QStringLiteral("http://example.org/b"));
    create();
    ctl->SelectEntry(b);
    // Return and Enter must each only end the label. Neither may open the bookmark or set
    // LastAccess, and both the node and the selected record must carry the new title.
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(enter == Qt::Key_Return ? "Return" : "Enter");
        const QString title = enter == Qt::Key_Return ? QStringLiteral("Neu") : QStringLiteral("Neuer");
        key(Qt::Key_F2);
        QLineEdit* line = editor();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, title);
        QTest::keyClick(line, enter);
        ASSERT_TRUE(waitFor([&] { return field(b, QStringLiteral("Titel")).toString() == title; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(browser->systemOpens().isEmpty());
        EXPECT_TRUE(browser->starts().isEmpty());
        EXPECT_TRUE(field(b, QStringLiteral("LastAccess")).isNull());
        EXPECT_EQ(ctl->Item(fi(b))->text(0), title);
        EXPECT_EQ(ctl->lkhSelectedBookmark()->strTitel(), title);
    }
    // Enter on the tree itself still opens the bookmark.
    key(Qt::Key_Return);
    EXPECT_EQ(browser->systemOpens().size(), 1);
}

TEST_F(CtlTest, ChooserTreesNeverDeleteCutOrPaste) {
    const long f = folder(1, QStringLiteral("F"));
    const long sub = folder(f, QStringLiteral("Unter"));
    bookmark(sub, QStringLiteral("B"));
    ctl = new ctlBaumstruktur;
    // Showing folders only makes the control a chooser, in which the editing keys below must do
    // nothing.
    ctl->setShowOnlyFolders(true);
    ctl->resize(320, 400);
    ctl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
    ASSERT_TRUE(ctl->LoadTree());
    const auto rows = [this] { return db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(); };
    const int start = rows();

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {{"Del", Qt::Key_Delete, Qt::NoModifier},
                          {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier},
                          {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
                          {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
                          {"Ctrl+M", Qt::Key_M, Qt::ControlModifier}};
    // After each key no row is added or removed, the subfolder stays under F and in the tree, and
    // no question is asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctl->SelectEntry(sub);
        key(c.key, c.mods);
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(), start);
        EXPECT_EQ(field(sub, QStringLiteral("Parent")).toLongLong(), f);
        EXPECT_TRUE(ctl->ItemExistsInTreeview(fo(sub)));
        EXPECT_TRUE(prompts().requests().isEmpty());
    }
    // The menu offers only what a chooser may do.
    ctl->SelectEntry(sub);
    ctl->ShowPopupMenu();
    QStringList shown;
    for (QAction* a : ctl->mnuPopup->actions())
        if (a->isVisible() && !a->isSeparator())
            shown << a->objectName();
    ctl->mnuPopup->close();
    // Separators are left out, so the menu must list exactly these two actions.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("mnuPNeuerOrdner"), QStringLiteral("mnuPUmbenennen")}));

    // A new folder is still made there.
    int changed = 0;
    QObject::connect(ctl, &ctlBaumstruktur::Changed, [&changed] { ++changed; });
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rows(), start + 1);
    EXPECT_GE(changed, 1);
}

TEST_F(CtlTest, CutKeepsTheBookmarkUntilItIsPasted) {
    struct Case {
        const char* name;
        bool useTrash;
        bool emptyTrashBeforePaste;
        bool sameIdPasted; // the cut entry itself arrives, not a copy
    };
    // The three cases differ in whether the trash is used and whether it is emptied before the
    // paste. The last column says whether the pasted row keeps the cut entry's id.
    const Case cases[] = {{"with trash: into the trash, out again on paste", true, false, true},
                          {"without trash: stays until the paste", false, false, true},
                          {"trash emptied before the paste: the copy is pasted", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cSettings->setBlnUseTrash(c.useTrash);
        const long from = folder(1, QStringLiteral("Von"));
        const long to = folder(1, QStringLiteral("Nach"));
        const long b = bookmark(from, QStringLiteral("Reise"), QStringLiteral("http://example.org/reise"));
        setField(b, QStringLiteral("Beschreibung"), QStringLiteral("mit Beschreibung"));
        // Fresh folders are written in each round, so the control is made again to load them.
        delete ctl;
        create();
        ctl->SelectEntry(b);
        key(Qt::Key_X, Qt::ControlModifier);
        ASSERT_TRUE(exists(b)) << "cut must not destroy the bookmark";
        // With the trash on, a cut moves the bookmark into the trash. Without it, the bookmark
        // stays in its folder until the paste.
        EXPECT_EQ(field(b, QStringLiteral("Parent")).toLongLong(), c.useTrash ? trashId() : from);
        if (c.emptyTrashBeforePaste) {
            store->cDatabaseData().EmptyFolder(trashId());
            // Emptying the trash deletes the cut bookmark. The paste must then make a copy with
            // its address and description.
            ASSERT_FALSE(exists(b));
        }
        ctl->SelectEntry(to);
        key(Qt::Key_V, Qt::ControlModifier);
        const QVariant pasted = db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Titel=?"),
                                             {qlonglong(to), QStringLiteral("Reise")});
        ASSERT_TRUE(pasted.isValid());
        EXPECT_EQ(pasted.toLongLong() == b, c.sameIdPasted);
        EXPECT_EQ(field(pasted.toLongLong(), QStringLiteral("URL")).toString(), QStringLiteral("http://example.org/reise"));
        EXPECT_EQ(field(pasted.toLongLong(), QStringLiteral("Beschreibung")).toString(),
                  QStringLiteral("mit Beschreibung"));
        // Exactly one "Reise" must remain, so a cut never leaves a second row behind.
        EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Titel='Reise'")).toInt(), 1);
        EXPECT_TRUE(ctl->ItemExistsInTreeview(fi(pasted.toLongLong())));
        EXPECT_EQ(ctl->Item(fi(pasted.toLongLong()))->parent(), ctl->Item(fo(to)));
        // Removing this round's rows keeps the next round's title count at one.
        db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id IN (?,?,?)"),
                      {qlonglong(from), qlonglong(to), pasted.toLongLong()});
    }
}

TEST_F(CtlTest, EscapeSparesAnOlderEntryWithTheDefaultTitle) {
    // Entries that already carry the default titles are written before the control exists.
    const long old = folder(1, GetLanguageText(QStringLiteral("DBNewFolder")));
    const long oldBookmark = bookmark(1, GetLanguageText(QStringLiteral("DBNewBookmark")));
    create();
    for (const long id : {old, oldBookmark}) {
        SCOPED_TRACE(id == old ? "folder" : "bookmark");
        ctl->SelectEntry(id);
        // A rename ended with Esc, and Esc on the tree afterwards.
        key(Qt::Key_F2);
        QLineEdit* line = editor();
        ASSERT_NE(line, nullptr);
        QTest::keyClick(line, Qt::Key_Escape);
        // The short wait lets the end of the label be handled before the Escape on the tree.
        QTest::qWait(20);
        QCoreApplication::processEvents();
        key(Qt::Key_Escape);
        // An Escape must not remove an older entry just because its title is the default one.
        EXPECT_TRUE(exists(id));
        EXPECT_TRUE(ctl->ItemExistsInTreeview(id == old ? fo(id) : fi(id)));
    }
    // The one just made by the new command still goes.
    ctl->SelectEntry(1);
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const long created = ctl->SelectedId();
    ASSERT_NE(created, 1);
    // The entry the new command has just made still goes on Escape, and the older one stays.
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !exists(created); }));
    EXPECT_TRUE(exists(old));
}

TEST_F(CtlTest, EntriesTakeTheirSortedPlaceAndOpenFoldersStayOpen) {
    const long f = folder(1, QStringLiteral("F"));
    const long alpha = folder(f, QStringLiteral("Alpha"));
    bookmark(alpha, QStringLiteral("In Alpha"));
    const long sub = folder(f, QStringLiteral("Sub"));
    bookmark(sub, QStringLiteral("In Sub"));
    const long berta = bookmark(f, QStringLiteral("Berta"));
    const long dora = bookmark(f, QStringLiteral("Dora"));
    create();
    ctl->SelectEntry(f);
    ctl->ExpandNode(fo(alpha));
    ctl->ExpandNode(fo(sub));
    // The order a fresh load of the folder shows.
    const auto loaded = [&] {
        QStringList titles;
        auto rs = db()->OpenRecordset(QStringLiteral("SELECT Titel FROM Favoriten WHERE Parent=? ") +
                                          cSettings->strSortSQL(),
                                      {qlonglong(f)});
        for (; !rs->EOF_(); rs->MoveNext())
            titles << rs->Field(0).toString();
        return titles;
    };
    const auto shown = [&] {
        QStringList titles;
        for (int i = 0; i < ctl->Item(fo(f))->childCount(); ++i)
            titles << ctl->Item(fo(f))->child(i)->text(0);
        return titles;
    };
    // Renames through the open label, or opens it with F2.
    const auto rename = [&](long id, const QString& title) {
        if (!editor()) {
            ctl->SelectEntry(id);
            key(Qt::Key_F2);
        }
        QLineEdit* line = editor();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, title);
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return field(id, QStringLiteral("Titel")).toString() == title; }));
        QCoreApplication::processEvents();
    };

    // A new bookmark, named in place.
    ctl->SelectEntry(f);
    key(Qt::Key_N, Qt::ControlModifier);
    const long created = ctl->SelectedId();
    rename(created, QStringLiteral("Cesar"));
    EXPECT_EQ(shown(), loaded());
    // Renamed entries, a folder among them: it keeps its open subtree and the selection.
    rename(dora, QStringLiteral("Anton"));
    EXPECT_EQ(shown(), loaded());
    // Renaming the folder Alpha to Zulu moves its node to its new place, yet its subtree stays
    // open and it stays selected.
    rename(alpha, QStringLiteral("Zulu"));
    EXPECT_EQ(shown(), loaded());
    EXPECT_TRUE(ctl->IsExpanded(fo(alpha)));
    EXPECT_EQ(ctl->SelectedKey(), fo(alpha));
    // A pasted copy.
    ctl->SelectEntry(berta);
    key(Qt::Key_C, Qt::ControlModifier);
    ctl->SelectEntry(sub);
    ctl->SelectEntry(f);
    // Pasting the copy into F gives two "Berta" nodes, both in sorted place.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown(), loaded());
    ASSERT_EQ(shown().count(QStringLiteral("Berta")), 2);

    // F5 and reopening the store keep the open folders open.
    ctl->SelectEntry(berta);
    key(Qt::Key_F5);
    EXPECT_TRUE(ctl->IsExpanded(fo(f)));
    EXPECT_TRUE(ctl->IsExpanded(fo(alpha)));
    EXPECT_TRUE(ctl->IsExpanded(fo(sub)));
    // With the store closed, LoadTree shows no nodes. After reopening the same file, the folders
    // that were open are open again.
    store->cDatabaseBase().CloseDB();
    ctl->LoadTree();
    EXPECT_EQ(ctl->NodeCount(), 0);
    ASSERT_TRUE(store->cDatabaseBase().OpenDB(path, QString(), false));
    ctl->LoadTree();
    EXPECT_TRUE(ctl->IsExpanded(fo(alpha)));
    EXPECT_TRUE(ctl->IsExpanded(fo(sub)));
}

TEST_F(CtlTest, TheMenuKeyOpensTheMenuAtTheSelectedEntry) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    create();
    ctl->SelectEntry(b);
    // The pointer rests elsewhere over the tree.
    QCursor::setPos(viewport()->mapToGlobal(QPoint(viewport()->width() - 5, viewport()->height() - 5)));
    for (const auto& [k, mods] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)},
                                  std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        key(k, mods);
        ASSERT_TRUE(waitFor([this] { return ctl->mnuPopup->isVisible(); }));
        const QRect item = ctl->trvBaumstruktur->visualItemRect(ctl->Item(fi(b)));
        const QPoint menu = viewport()->mapFromGlobal(ctl->mnuPopup->pos());
        // For both keys the menu's top must lie within one row height of the row's bottom, and its
        // left edge less than 60 px right of the row's left.
        EXPECT_LE(std::abs(menu.y() - item.bottom()), item.height()) << menu.y() << " vs " << item.bottom();
        EXPECT_LT(menu.x(), item.left() + 60);
        ctl->mnuPopup->close();
    }
}

} // namespace
