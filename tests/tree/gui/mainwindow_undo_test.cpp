// Undo and redo in the main window: the Extras items and their keys on steps made through the
// edit panel and the properties dialog, the count of selected entries, and the stack going with
// the store.

#include "mainwindow_fixture.h"

#include "ModalDriver.h"

#include "store/clsUndo.h"
#include "tree/frmBookmarkEigenschaften.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEST_F(MainWindowTest, UndoAndRedoOfEditPanelAndPropertiesThroughTheKeys) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("u.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    const auto title = [&] { return field(alpha, QStringLiteral("Titel")).toString(); };
    const auto url = [&] { return field(alpha, QStringLiteral("URL")).toString(); };
    clickNode(alpha);

    // The edit panel's save.
    win->txtEditTitel->setText(QStringLiteral("Alpha neu"));
    QTest::mouseClick(win->cmdUpdate, Qt::LeftButton);
    ASSERT_EQ(title(), QStringLiteral("Alpha neu"));

    // The properties dialog.
    OnModal<frmBookmarkEigenschaften>([](frmBookmarkEigenschaften* d) {
        d->txtURL->setText(QStringLiteral("http://alpha.example/neu"));
        d->cmdOK->click();
    });
    QTest::keyClick(tree()->Treeview(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(url(), QStringLiteral("http://alpha.example/neu"));
    // The offscreen platform gives the activation back to no window when a dialog closes.
    activate();
    ASSERT_EQ(StoreUndo(store()).UndoCount(), 2);

    Q_EMIT win->mnuExtras->aboutToShow();
    EXPECT_TRUE(win->mnuERückgängig->isEnabled());
    EXPECT_FALSE(win->mnuEWiederherstellen->isEnabled());
    EXPECT_EQ(win->mnuERückgängig->text(), QStringLiteral("&Rückgängig"));
    EXPECT_EQ(win->mnuEWiederherstellen->text(), QStringLiteral("&Wiederherstellen"));
    EXPECT_EQ(win->mnuERückgängig->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(win->mnuEWiederherstellen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    Q_EMIT win->mnuExtras->aboutToHide();

    QTest::keyClick(tree()->Treeview(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(url(), QStringLiteral("http://alpha.example/"));
    EXPECT_EQ(title(), QStringLiteral("Alpha neu"));
    QTest::keyClick(tree()->Treeview(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title(), QStringLiteral("Alpha"));
    // The panel shows what the store holds again.
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(tree()->SelectedKey(), clsBaumstruktLoadStruct::BookmarkKey(alpha));
    // Nothing left to undo: the key does nothing.
    QTest::keyClick(tree()->Treeview(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title(), QStringLiteral("Alpha"));

    QTest::keyClick(tree()->Treeview(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(tree()->Treeview(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(title(), QStringLiteral("Alpha neu"));
    EXPECT_EQ(url(), QStringLiteral("http://alpha.example/neu"));
    EXPECT_EQ(win->txtEditURL->text(), QStringLiteral("http://alpha.example/neu"));

    // Closing the store drops its steps.
    win->mnuDSchliessen->trigger();
    EXPECT_FALSE(StoreUndo(store()).CanUndo());
}

TEST_F(MainWindowTest, ThePanelSaysHowManyEntriesAreSelected) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("n.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    const long beta = idOf(QStringLiteral("Beta"));
    clickNode(alpha);
    EXPECT_FALSE(win->lblSelectionCount->isVisible());
    const QRect r = tree()->Treeview()->visualItemRect(tree()->Item(clsBaumstruktLoadStruct::BookmarkKey(beta)));
    QTest::mouseClick(tree()->Treeview()->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    EXPECT_TRUE(win->lblSelectionCount->isVisible());
    EXPECT_TRUE(win->lblSelectionCount->text().startsWith(QStringLiteral("2 Einträge ausgewählt")));
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha"));
    clickNode(beta);
    EXPECT_FALSE(win->lblSelectionCount->isVisible());
}
