/*
 * Drives the tree's entry dialogs against a small store and checks what each one shows and writes
 * back: the bookmark properties dialog, the store properties dialog, the move dialog and the
 * folder chooser. The fixture builds folders A, A1 and B and bookmark X, loads them into a shown
 * main tree, and makes MainWindow() return that tree. A modal dialog is driven by registering an
 * OnModal callback before the call that opens it. The callback edits fields and clicks a button,
 * and the test then checks the store, the main tree's node and the saved settings. Most tests loop
 * over rows of cases, each under a SCOPED_TRACE naming the case.
 */
#include "../TreeTestSupport.h"
#include "ModalDriver.h"

#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/frmBookmarkEigenschaften.h"
#include "tree/frmDateiEigenschaften.h"
#include "tree/frmMove.h"
#include "tree/frmSelectFolder.h"
#include "tree/gui/modMainWindow.h"
#include "tree/gui/modSelectFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// A store with a few folders, shown in a real main tree that the dialogs reach through
// MainWindow().
class EntryDialogTest : public StoreTest {
protected:
    // Builds A and B under parent 1, which the move tests treat as the root, A1 inside A and
    // bookmark X inside A. If LoadTree fails, the ASSERT ends SetUp before MainWindow().tree is
    // ever pointed at the tree.
    void SetUp() override {
        StoreTest::SetUp();
        a = folder(1, QStringLiteral("A"));
        a1 = folder(a, QStringLiteral("A1"));
        b = folder(1, QStringLiteral("B"));
        x = bookmark(a, QStringLiteral("X"), QStringLiteral("http://example.org/x"));
        main = new ctlBaumstruktur;
        main->resize(300, 400);
        main->show();
        ASSERT_TRUE(main->LoadTree());
        MainWindow().tree = [this] { return main; };
    }
    // MainWindow() is reset before the tree is deleted, so its lambda cannot return a pointer to
    // the deleted widget while teardown runs.
    void TearDown() override {
        MainWindow() = MainWindowAccess{};
        delete main;
        StoreTest::TearDown();
    }
    // Reads an entry's Parent column as a long; the move tests use it to see where an entry ended
    // up.
    long parentOf(long id) { return long(field(id, QStringLiteral("Parent")).toLongLong()); }

    // The move dialog as the tree's move command uses it.
    static long moveDialog(long id) {
        frmMove dlg;
        dlg.setLngMoveWhat(id);
        return dlg.lngMoveTo();
    }

    long a = 0, a1 = 0, b = 0, x = 0;
    ctlBaumstruktur* main = nullptr;
};

// Each row writes the same value to all three date columns of X. No value and the two timestamps
// named in the rows show a dash. A real timestamp shows day.month.year with the time dropped, so
// 2023-04-05 10:11:12 becomes 05.04.2023. The status, title and label checks run on every row, and
// the last check pins the label to its German text.
TEST_F(EntryDialogTest, PropertiesShowDatesAsDayMonthYearOrDash) {
    struct Row {
        const char* name;
        QVariant stored;
        QString shown;
    };
    const Row rows[] = {{"never", QVariant(), QStringLiteral("-")},
                        {"empty date of the record", QStringLiteral("1800-01-01 00:00:00"), QStringLiteral("-")},
                        {"zero date", QStringLiteral("1899-12-30 00:00:00"), QStringLiteral("-")},
                        {"a day", QStringLiteral("2023-04-05 10:11:12"), QStringLiteral("05.04.2023")}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* column : {"LastAccess", "datAdded", "datLastModified"})
            setField(x, QLatin1String(column), r.stored);
        setField(x, QStringLiteral("LastHTTPStatus"), 404);
        // A fresh dialog per row, so no label can keep text from the previous case.
        frmBookmarkEigenschaften dlg;
        dlg.ShowProperties(x);
        EXPECT_EQ(dlg.lblLastAccess->text(), r.shown);
        EXPECT_EQ(dlg.lblAdded->text(), r.shown);
        EXPECT_EQ(dlg.lblLastModified->text(), r.shown);
        EXPECT_EQ(dlg.lblHTTPStatus->text(), QStringLiteral("404"));
        EXPECT_EQ(dlg.txtTitle->text(), QStringLiteral("X"));
        EXPECT_EQ(dlg.lblBezLastAccess->text(), QStringLiteral("Zuletzt besucht:"));
    }
}

// Turns on highlighting for rating 3 with colour good, then opens the properties of X, selected in
// the main tree, once per row. Cancel must leave the store, the node and the main window's copy as
// they were. OK writes the title, rating and description, and colours the node only when the
// stored rating has a highlight.
TEST_F(EntryDialogTest, PropertiesOkSavesAndRecoloursTheMainNodeCancelSavesNothing) {
    const qint64 good = 0x00FF00;
    cSettings->setBlnHiglightOnRating(3, true);
    cSettings->setLngHiglightOnRating(3, good);
    // X must be selected in the main tree so that the node exists and lkhSelectedBookmark returns
    // X's copy.
    main->SelectEntry(x);
    ASSERT_TRUE(main->HasNode(fi(x)));
    QTreeWidgetItem* node = main->Item(fi(x));

    struct Row {
        const char* name;
        bool ok;
        QString title;
        int rating;
        QString storedTitle;
        int storedRating;
        bool coloured;
    };
    // The rows share state and run in order. Cancel comes first, so the store still holds the
    // fixture values and no description. After the second row X has rating 3, so the third row
    // checks that going back to rating 0 removes the colour.
    const Row rows[] = {
        {"cancel", false, QStringLiteral("Nie"), 3, QStringLiteral("X"), 0, false},
        {"only the rating", true, QStringLiteral("X"), 3, QStringLiteral("X"), 3, true},
        {"title, rating back to none", true, QStringLiteral("Neu"), 0, QStringLiteral("Neu"), 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        frmBookmarkEigenschaften dlg;
        dlg.ShowProperties(x);
        // The callback runs once exec makes the dialog modal. It fills the fields and closes with
        // OK or Cancel as the row says. In these rows the combo index equals the stored
        // bytBewertung.
        OnModal<frmBookmarkEigenschaften>([&](frmBookmarkEigenschaften* d) {
            d->txtTitle->setText(r.title);
            d->cboBewertung->setCurrentIndex(r.rating);
            d->txtBeschreibung->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
            d->txtStichworte->setPlainText(QStringLiteral("a, b"));
            (r.ok ? d->cmdOK : d->cmdCancel)->click();
        });
        EXPECT_EQ(dlg.exec(), r.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(field(x, QStringLiteral("Titel")).toString(), r.storedTitle);
        EXPECT_EQ(field(x, QStringLiteral("bytBewertung")).toInt(), r.storedRating);
        EXPECT_EQ(field(x, QStringLiteral("Beschreibung")).toString(),
                  r.ok ? QStringLiteral("Zeile 1\nZeile 2") : QString());
        EXPECT_EQ(node->text(0), r.storedTitle);
        // The node counts as coloured when its foreground brush has any style. Only then is the
        // colour compared with good converted by ColorFromLong.
        EXPECT_EQ(node->foreground(0).style() != Qt::NoBrush, r.coloured);
        if (r.coloured) {
            EXPECT_EQ(node->foreground(0).color(), ColorFromLong(good));
        }
        // The main window's copy of the entry follows, so its next save keeps the new values.
        EXPECT_EQ(main->lkhSelectedBookmark()->strTitel(), r.storedTitle);
    }
}

// Tabs are identified by their tabData keys simple, extended and infos, not by their titles.
// Ctrl+Tab steps forward and wraps from infos to simple, and Ctrl+Shift+Tab wraps back. Moving
// focus between fields brings up the tab that holds the newly focused field.
TEST_F(EntryDialogTest, PropertiesTabsFollowCtrlTabAndTheFocusedField) {
    frmBookmarkEigenschaften dlg;
    dlg.ShowProperties(x);
    // Key clicks and focus checks need a real, active window, so the dialog is shown and exposed
    // first and processEvents lets the focus change settle.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    dlg.txtTitle->setFocus();
    QApplication::processEvents();
    QTabWidget* tabs = dlg.tabProperties;
    EXPECT_EQ(tabs->tabBar()->tabData(tabs->currentIndex()).toString(), QStringLiteral("simple"));

    struct Step {
        const char* name;
        std::function<void()> act;
        QString tab;
    };
    // Each step starts from the tab the previous step left. After the four Ctrl steps the dialog
    // is on infos. Focusing the rating brings back simple. Tab from the rating stays on simple
    // because txtKurzwort sits there too. Tab from txtKurzwort brings up extended, and Shift+Tab
    // from txtBeschreibung returns to simple.
    const Step steps[] = {
        {"Ctrl+Tab", [&] { QTest::keyClick(&dlg, Qt::Key_Tab, Qt::ControlModifier); }, QStringLiteral("extended")},
        {"Ctrl+Tab", [&] { QTest::keyClick(&dlg, Qt::Key_Tab, Qt::ControlModifier); }, QStringLiteral("infos")},
        {"Ctrl+Tab wraps", [&] { QTest::keyClick(&dlg, Qt::Key_Tab, Qt::ControlModifier); }, QStringLiteral("simple")},
        {"Ctrl+Shift+Tab wraps back",
         [&] { QTest::keyClick(&dlg, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); },
         QStringLiteral("infos")},
        {"focus on the rating", [&] { dlg.cboBewertung->setFocus(); }, QStringLiteral("simple")},
        {"Tab from the rating", [&] { QTest::keyClick(dlg.cboBewertung, Qt::Key_Tab); }, QStringLiteral("simple")},
        {"Tab from the keyword", [&] { QTest::keyClick(dlg.txtKurzwort, Qt::Key_Tab); }, QStringLiteral("extended")},
        {"Shift+Tab back", [&] { QTest::keyClick(dlg.txtBeschreibung, Qt::Key_Backtab, Qt::ShiftModifier); },
         QStringLiteral("simple")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(tabs->tabBar()->tabData(tabs->currentIndex()).toString(), s.tab);
    }
    // Shift+Tab from the description lands on txtKurzwort, the field before it.
    EXPECT_EQ(QApplication::focusWidget(), dlg.txtKurzwort);
}

// For a bookmark, txtKurzwort is saved trimmed: " neu " is stored as "neu", and clearing the field
// leaves the column null. For the folder A the field is disabled, and Tab from the rating goes
// straight to txtBeschreibung.
TEST_F(EntryDialogTest, PropertiesEditTheBrowserKeywordOfABookmarkOnly) {
    setField(x, QStringLiteral("Kurzwort"), QStringLiteral("ex"));
    {
        frmBookmarkEigenschaften dlg;
        dlg.ShowProperties(x);
        EXPECT_EQ(dlg.txtKurzwort->text(), QStringLiteral("ex"));
        EXPECT_TRUE(dlg.txtKurzwort->isEnabled());
        OnModal<frmBookmarkEigenschaften>([&](frmBookmarkEigenschaften* d) {
            d->txtKurzwort->setText(QStringLiteral(" neu "));
            d->cmdOK->click();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(field(x, QStringLiteral("Kurzwort")).toString(), QStringLiteral("neu"));
    }
    {
        // Emptied, the keyword is gone.
        frmBookmarkEigenschaften dlg;
        dlg.ShowProperties(x);
        OnModal<frmBookmarkEigenschaften>([&](frmBookmarkEigenschaften* d) {
            d->txtKurzwort->clear();
            d->cmdOK->click();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_TRUE(field(x, QStringLiteral("Kurzwort")).isNull());
    }
    // A folder has no address to open: the field is off, and Tab passes it by.
    frmBookmarkEigenschaften dlg;
    dlg.ShowProperties(a);
    EXPECT_FALSE(dlg.txtKurzwort->isEnabled());
    // Shown and focused as in the tab test, since the skip is checked through real keyboard focus.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    dlg.cboBewertung->setFocus();
    QApplication::processEvents();
    QTest::keyClick(dlg.cboBewertung, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dlg.txtBeschreibung);
}

// frmDateiEigenschaften shows both per-store target folders as soon as it is constructed. The
// shortcuts target is a folder that no longer exists, so the dialog falls back to the current
// folder and disables the specific-folder controls. The clipboard target B is shown by its title.
// OK after the changes stores A1 for shortcuts and 0 for the clipboard.
TEST_F(EntryDialogTest, StorePropertiesFallBackForAGoneFolderAndOkWritesThePerStoreValues) {
    const long gone = folder(1, QStringLiteral("Weg"));
    store->cDatabaseBase().setLngSaveToShortcuts(gone);
    store->cDatabaseBase().setLngSaveToClipboard(b);
    // Deleted by SQL rather than through the tree, so the stored setting keeps the id of a folder
    // that is gone.
    db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(gone)});
    {
        frmDateiEigenschaften dlg;
        EXPECT_TRUE(dlg.optShortcutsCurrentFolder->isChecked());
        EXPECT_FALSE(dlg.txtShortcutsSpecificFolder->isEnabled());
        EXPECT_FALSE(dlg.cmdShortcutsSpecificFolder->isEnabled());
        EXPECT_TRUE(dlg.optClipboardSpecificFolder->isChecked());
        EXPECT_EQ(dlg.txtClipboardSpecificFolder->text(), QStringLiteral("B"));
        EXPECT_TRUE(dlg.cmdClipboardSpecificFolder->isEnabled());
        dlg.cmdAbbrechen->click();
    }
    // Cancel does not write the fallback shown in the dialog, so the stale id is still stored.
    EXPECT_EQ(store->cDatabaseBase().lngSaveToShortcuts(), gone);

    // Shortcuts into A1 chosen with the folder chooser, the clipboard back to the current folder.
    frmDateiEigenschaften dlg;
    // The callbacks nest: the frmSelectFolder callback is registered inside the outer one and
    // fires when cmdShortcutsSpecificFolder opens the chooser, which selects A1 and confirms.
    OnModal<frmDateiEigenschaften>([&](frmDateiEigenschaften* d) {
        d->optShortcutsSpecificFolder->click();
        EXPECT_TRUE(d->cmdShortcutsSpecificFolder->isEnabled());
        OnModal<frmSelectFolder>([&](frmSelectFolder* chooser) {
            chooser->ctlBaumstruktur->SelectEntry(a1);
            chooser->cmdOK->click();
        });
        d->cmdShortcutsSpecificFolder->click();
        EXPECT_EQ(d->txtShortcutsSpecificFolder->text(), QStringLiteral("A1"));
        d->optClipboardCurrentFolder->click();
        d->cmdOK->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);

    // Closing and reopening the database shows that the values were written to the file. Choosing
    // the current folder reads back as 0.
    store->cDatabaseBase().CloseDB();
    ASSERT_TRUE(store->cDatabaseBase().OpenDB(path, QString(), false));
    EXPECT_EQ(store->cDatabaseBase().lngSaveToShortcuts(), a1);
    EXPECT_EQ(store->cDatabaseBase().lngSaveToClipboard(), 0);
}

// Runs the main tree's move command on X once per row. The dialog preselects the last target
// folder: the root 1 while nothing is saved, B afterwards. Cancel leaves X in place and keeps what
// was remembered. The last real target ends up in miscSavedSettings/moveFolderLast.
TEST_F(EntryDialogTest, MoveDialogRemembersTheLastFolderAndCancelLeavesTheEntry) {
    struct Row {
        const char* name;
        long choose; // 0: cancel
        long expectSelected;
        long expectParent;
    };
    // The rows depend on each other: after the first row X is under B, so the cancel row expects B
    // both as the preselection and as the parent.
    const Row rows[] = {{"move to B, nothing remembered yet", b, 1, b},
                        {"cancel, B preselected", 0, b, b},
                        {"move to A1, B preselected", a1, b, a1}};
    // Routes MoveSelected through moveDialog so that the OnModal callback gets a real frmMove.
    main->Hooks().fnMoveDialog = &EntryDialogTest::moveDialog;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        main->SelectEntry(x);
        long selected = -1;
        OnModal<frmMove>([&](frmMove* d) {
            // Records the dialog's preselection before the callback changes anything.
            selected = d->ctlBaumstruktur->SelectedFolder(false);
            if (r.choose == 0) {
                d->cmdAbbrechen->click();
                return;
            }
            d->ctlBaumstruktur->SelectEntry(r.choose);
            d->cmdVerschieben->click();
        });
        main->Commands().MoveSelected();
        EXPECT_EQ(selected, r.expectSelected);
        EXPECT_EQ(parentOf(x), r.expectParent);
    }
    EXPECT_EQ(GetSetting(QStringLiteral("miscSavedSettings"), QStringLiteral("moveFolderLast")), QString::number(a1));
}

// The remembered folder A1 lies inside A, the folder being moved. A and A1 are left out of the
// dialog's tree, the root 1 is preselected, and SelectEntry(a1) cannot select A1. The move button
// therefore returns the root.
TEST_F(EntryDialogTest, MoveDialogNeverOffersTheMovedFolderOrItsSubfolders) {
    // The last folder lies inside the folder being moved: the root comes up instead.
    SaveSetting(QStringLiteral("miscSavedSettings"), QStringLiteral("moveFolderLast"), QString::number(a1));
    frmMove dlg;
    OnModal<frmMove>([&](frmMove* d) {
        EXPECT_FALSE(d->ctlBaumstruktur->ItemExistsInTreeview(fo(a)));
        EXPECT_FALSE(d->ctlBaumstruktur->ItemExistsInTreeview(fo(a1)));
        EXPECT_TRUE(d->ctlBaumstruktur->ItemExistsInTreeview(fo(b)));
        EXPECT_EQ(d->ctlBaumstruktur->SelectedFolder(false), 1);
        d->ctlBaumstruktur->SelectEntry(a1);
        EXPECT_NE(d->ctlBaumstruktur->SelectedId(), a1);
        d->cmdVerschieben->click();
    });
    // The dialog opens here, after the callback has been registered.
    dlg.setLngMoveWhat(a);
    EXPECT_EQ(dlg.lngMoveTo(), 1);
}

// Confirming the folder chooser with no current item is not a cancel: blnCancel is false, with
// folder id 0 and an empty name. SelectFolderInto then uses the chooser, which also lists the
// trash folder, to fill a line edit. Cancel keeps both the text and the tag property. OK writes
// the folder's title to the text and its id to tag.
TEST_F(EntryDialogTest, FolderChooserOkWithoutSelectionAndSelectFolderInto) {
    {
        frmSelectFolder chooser;
        OnModal<frmSelectFolder>([](frmSelectFolder* d) {
            d->ctlBaumstruktur->Treeview()->setCurrentItem(nullptr);
            d->cmdOK->click();
        });
        chooser.ShowDialog();
        EXPECT_FALSE(chooser.blnCancel);
        EXPECT_EQ(chooser.lngFolderId, 0);
        EXPECT_EQ(chooser.strFolderName, QString());
    }

    QLineEdit box;
    box.setText(QStringLiteral("vorher"));
    // The tag property holds the folder id next to the title shown; 7 marks the value before any
    // choice.
    box.setProperty("tag", 7);
    struct Row {
        const char* name;
        bool ok;
        QString text;
        long tag;
    };
    const Row rows[] = {{"cancel keeps the box", false, QStringLiteral("vorher"), 7},
                        {"OK fills title and tag", true, QStringLiteral("A1"), a1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        bool trashListed = false;
        OnModal<frmSelectFolder>([&](frmSelectFolder* d) {
            trashListed = d->ctlBaumstruktur->ItemExistsInTreeview(fo(trashId()));
            d->ctlBaumstruktur->SelectEntry(a1);
            (r.ok ? d->cmdOK : d->cmdAbbrechen)->click();
        });
        SelectFolderInto(&box);
        EXPECT_TRUE(trashListed);
        EXPECT_EQ(box.text(), r.text);
        EXPECT_EQ(box.property("tag").toLongLong(), r.tag);
    }
}

// AttachTreeToStore copies the single-click setting to a folders-only tree and selects the main
// tree's folder. That folder is A, because X, selected in the main tree, lives in A.
TEST_F(EntryDialogTest, AttachTreeToStoreSelectsTheMainTreesFolder) {
    cSettings->setBlnMainSingleClick(true);
    main->SelectEntry(x);
    ctlBaumstruktur tree;
    tree.setShowOnlyFolders(true);
    AttachTreeToStore(&tree);
    EXPECT_TRUE(tree.SingleClick());
    EXPECT_EQ(tree.SelectedId(), a);
}

// Return, or the keypad's Enter, in a chooser tree acts as the default button. If Enter did not
// close the dialog, the callback cancels it so the test cannot hang, and the expectations then
// fail.
TEST_F(EntryDialogTest, EnterInTheChooserTreePressesTheDefaultButton) {
    // Move dialog: the tree has the focus, Enter moves to the selected folder.
    {
        frmMove dlg;
        OnModal<frmMove>([&](frmMove* d) {
            d->ctlBaumstruktur->SelectEntry(b);
            d->ctlBaumstruktur->Treeview()->setFocus();
            QTest::keyClick(d->ctlBaumstruktur->Treeview(), Qt::Key_Return);
            if (d->isVisible())
                d->cmdAbbrechen->click();
        });
        dlg.setLngMoveWhat(x);
        // setLngMoveWhat has already run the dialog, so result() holds how it was closed.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.lngMoveTo(), b);
    }
    // Folder chooser, with the keypad's Enter.
    {
        frmSelectFolder chooser;
        OnModal<frmSelectFolder>([&](frmSelectFolder* d) {
            d->ctlBaumstruktur->SelectEntry(a1);
            d->ctlBaumstruktur->Treeview()->setFocus();
            QTest::keyClick(d->ctlBaumstruktur->Treeview(), Qt::Key_Enter, Qt::KeypadModifier);
            if (d->isVisible())
                d->cmdAbbrechen->click();
        });
        chooser.ShowDialog();
        EXPECT_FALSE(chooser.blnCancel);
        EXPECT_EQ(chooser.lngFolderId, a1);
    }
    // The Enter that ends a rename in the chooser ends only the rename.
    {
        // F2 starts an inline rename whose editor is a QLineEdit child of the tree. The Return
        // that commits the rename must only save the new title, so the chooser is still visible
        // afterwards.
        frmSelectFolder chooser;
        bool stillOpen = false;
        OnModal<frmSelectFolder>([&](frmSelectFolder* d) {
            d->ctlBaumstruktur->SelectEntry(a1);
            QTest::keyClick(d->ctlBaumstruktur->Treeview(), Qt::Key_F2);
            auto* line = d->ctlBaumstruktur->Treeview()->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            line->selectAll();
            QTest::keyClicks(line, QStringLiteral("A1 neu"));
            QTest::keyClick(line, Qt::Key_Return);
            // A short wait lets the editor commit and the dialog react before its visibility is
            // read.
            QTest::qWait(20);
            stillOpen = d->isVisible();
            d->cmdAbbrechen->click();
        });
        chooser.ShowDialog();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(field(a1, QStringLiteral("Titel")).toString(), QStringLiteral("A1 neu"));
    }
}

// Inside the move dialog, Delete, Shift+Delete, cut and paste on A1 change nothing and ask for no
// reload. Ctrl+A adds one folder and calls MainWindow().needToReloadStruct at least once.
// Cancelling the dialog still leaves A1 inside A.
TEST_F(EntryDialogTest, ChooserDialogsLeaveEntriesAloneAndReloadTheMainTree) {
    int reloads = 0;
    MainWindow().needToReloadStruct = [&reloads] { ++reloads; };
    const auto count = [this] { return db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(); };
    const int start = count();
    frmMove dlg;
    OnModal<frmMove>([&](frmMove* d) {
        d->ctlBaumstruktur->SelectEntry(a1);
        QTreeWidget* tree = d->ctlBaumstruktur->Treeview();
        // Delete, cut and paste do nothing here.
        QTest::keyClick(tree, Qt::Key_Delete);
        QTest::keyClick(tree, Qt::Key_Delete, Qt::ShiftModifier);
        QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(reloads, 0);
        // A new folder is fine, and the main window learns of it.
        QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
        // If the new folder opens a name editor, Return accepts the name it offers; otherwise
        // nothing is typed.
        if (auto* line = tree->findChild<QLineEdit*>())
            QTest::keyClick(line, Qt::Key_Return);
        QTest::qWait(20);
        d->cmdAbbrechen->click();
    });
    dlg.setLngMoveWhat(x);
    EXPECT_EQ(parentOf(a1), a);
    EXPECT_EQ(count(), start + 1);
    EXPECT_GE(reloads, 1);
}

// A title of only spaces is refused. After OK the dialog stays open, the store still holds X, and
// the recorded prompts include clsBaumstrukt's empty-title text. Cancel then closes the dialog.
TEST_F(EntryDialogTest, PropertiesRefuseAnEmptyTitle) {
    frmBookmarkEigenschaften dlg;
    dlg.ShowProperties(x);
    bool stayedOpen = false;
    OnModal<frmBookmarkEigenschaften>([&](frmBookmarkEigenschaften* d) {
        d->txtTitle->setText(QStringLiteral("  "));
        d->cmdOK->click();
        stayedOpen = d->isVisible();
        d->cmdCancel->click();
    });
    dlg.exec();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(field(x, QStringLiteral("Titel")).toString(), QStringLiteral("X"));
    EXPECT_TRUE(prompts().texts().contains(clsBaumstrukt::EmptyTitleText()));
}

// Each of the four dialogs sets CustomizeWindowHint and clears both the minimise and maximise
// hints. The dialog's object name labels each case.
TEST_F(EntryDialogTest, FixedDialogsHaveNoMinimiseOrMaximiseButton) {
    frmBookmarkEigenschaften properties;
    frmMove move;
    frmSelectFolder chooser;
    frmDateiEigenschaften storeProperties;
    for (QDialog* d : std::initializer_list<QDialog*>{&properties, &move, &chooser, &storeProperties}) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_FALSE(d->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(d->windowFlags() & Qt::CustomizeWindowHint);
    }
}

} // namespace
