/*
 * Tests for the duplicate-check window, run against a store holding folder a and three addresses,
 * each with one copy in a and one directly under folder 1. Each test runs the check, reads the
 * resulting tree through the two helpers below, and then acts on it: it ticks boxes, deletes,
 * moves, opens the popup, or closes and reopens the window to compare remembered settings. The
 * fixture's prompts(), parentOf() and GetSetting() record what the window did to the user, the
 * store and the settings.
 */
#include "../SearchStore.h"

#include "core/modSettingsStore.h"
#include "search/frmDublettenkontrolle.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// The list as keys and texts: "section_5 http://x/", "du_6 title | folder", "" for a spacer.
QStringList rows(const QTreeWidget* list) {
    // Only top-level items are read, in tree order, so a whole list can be compared with EXPECT_EQ
    // and a misplaced spacer shows up as a mismatch.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const QString key = frmDublettenkontrolle::RowKey(item);
        if (key.isEmpty())
            out << QString();
        else if (key.startsWith(QLatin1String("section")))
            out << key + QLatin1Char(' ') + item->text(0);
        else
            out << key + QLatin1Char(' ') + item->text(1) + QStringLiteral(" | ") + item->text(2);
    }
    return out;
}

// Returns the first top-level row whose key matches, or nullptr. Most callers dereference the
// result at once, so a missing key crashes the test instead of failing it.
QTreeWidgetItem* rowWithKey(QTreeWidget* list, const QString& key) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (frmDublettenkontrolle::RowKey(list->topLevelItem(i)) == key)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

// Three groups of two bookmarks each; ids start at 0 and get their real values in SetUp.
class DublettenWindowTest : public SearchStoreTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the store and its helpers are ready before folders and
        // bookmarks are added.
        SearchStoreTest::SetUp();
        a = folder(1, QStringLiteral("a"));
        x1 = bookmark(a, QStringLiteral("x1"), QStringLiteral("http://x.example/"));
        x2 = bookmark(1, QStringLiteral("x2"), QStringLiteral("http://x.example/"));
        y1 = bookmark(a, QStringLiteral("y1"), QStringLiteral("http://y.example/"));
        y2 = bookmark(1, QStringLiteral("y2"), QStringLiteral("http://y.example/"));
        z1 = bookmark(a, QStringLiteral("z1"), QStringLiteral("http://z.example/"));
        z2 = bookmark(1, QStringLiteral("z2"), QStringLiteral("http://z.example/"));
    }
    // Builds a member row's key; for example, id 12 gives "du_12".
    QString du(long id) const { return QStringLiteral("du_%1").arg(id); }
    long a = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
};

TEST_F(DublettenWindowTest, GroupsAreListedWithSpacersAndGroupBoxesSetTheirMembers) {
    frmDublettenkontrolle w(store.get());
    w.show();
    // Clicks the button, so the check runs through the button's connection; most other tests call
    // cmdPrüfen_Click directly.
    QTest::mouseClick(w.cmdPrüfen, Qt::LeftButton);
    // Groups come in address order, each headed by a section row keyed by its first member's id. A
    // spacer sits between groups but not after the last one.
    const QStringList expected{
        QStringLiteral("section_%1 http://x.example/").arg(x1), QStringLiteral("du_%1 x1 | Bookmarks / a").arg(x1),
        QStringLiteral("du_%1 x2 | Bookmarks").arg(x2),         QString(),
        QStringLiteral("section_%1 http://y.example/").arg(y1), QStringLiteral("du_%1 y1 | Bookmarks / a").arg(y1),
        QStringLiteral("du_%1 y2 | Bookmarks").arg(y2),         QString(),
        QStringLiteral("section_%1 http://z.example/").arg(z1), QStringLiteral("du_%1 z1 | Bookmarks / a").arg(z1),
        QStringLiteral("du_%1 z2 | Bookmarks").arg(z2),
    };
    EXPECT_EQ(rows(w.lstDubletten), expected);

    // Checking a section row checks every member of that group and leaves the other groups alone;
    // unchecking it clears them again.
    rowWithKey(w.lstDubletten, QStringLiteral("section_%1").arg(y1))->setCheckState(0, Qt::Checked);
    for (long id : {x1, x2, z1, z2})
        EXPECT_EQ(rowWithKey(w.lstDubletten, du(id))->checkState(0), Qt::Unchecked) << id;
    for (long id : {y1, y2})
        EXPECT_EQ(rowWithKey(w.lstDubletten, du(id))->checkState(0), Qt::Checked) << id;
    rowWithKey(w.lstDubletten, QStringLiteral("section_%1").arg(y1))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(rowWithKey(w.lstDubletten, du(y2))->checkState(0), Qt::Unchecked);

    // A run without duplicates leaves the list empty.
    w.optVerglOrdner->setChecked(true);
    // After these rows are deleted, the folder comparison finds no group at all.
    db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Ordner=0"));
    w.cmdPrüfen_Click();
    EXPECT_EQ(w.lstDubletten->topLevelItemCount(), 0);
}

TEST_F(DublettenWindowTest, DeleteCheckedRemovesEmptiedGroupsAndKeepsWhatMayNotGo) {
    // A bookmark hanging at the top of a damaged store may not be deleted.
    db()->Execute(QStringLiteral("INSERT INTO Favoriten (Titel, URL, Ordner, Trash, Parent) VALUES "
                                 "('z lost', 'http://z.example/', 0, 0, 0)"));
    // The new row's id is read back by its title so it can be checked like the others.
    const long lost = long(db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='z lost'")).toLongLong());
    frmDublettenkontrolle w(store.get());
    // Counts NeedToReloadStruct emissions; a check on its own emits none.
    QSignalSpy reload(&w, &frmDublettenkontrolle::NeedToReloadStruct);
    w.cmdPrüfen_Click();
    EXPECT_EQ(reload.count(), 0);
    // The whole first and middle group, one member of the last and the lost entry.
    for (long id : {x1, y1, z2, lost})
        rowWithKey(w.lstDubletten, du(id))->setCheckState(0, Qt::Checked);
    // The x group is completed through its section row, and the y group member by member.
    rowWithKey(w.lstDubletten, QStringLiteral("section_%1").arg(x1))->setCheckState(0, Qt::Checked);
    rowWithKey(w.lstDubletten, du(y2))->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w.cmdDeleteSelected, Qt::LeftButton);

    // Emptied groups vanish together with their section rows and spacers. The lost entry stays
    // listed and checked because it may not be deleted, and it has no folder path.
    EXPECT_EQ(rows(w.lstDubletten), (QStringList{QStringLiteral("section_%1 http://z.example/").arg(z1),
                                                 QStringLiteral("du_%1 z1 | Bookmarks / a").arg(z1),
                                                 QStringLiteral("du_%1 z lost | ").arg(lost)}));
    EXPECT_EQ(rowWithKey(w.lstDubletten, du(lost))->checkState(0), Qt::Checked);
    // One deletion run emits a single reload, however many rows it removed.
    EXPECT_EQ(reload.count(), 1);
    const long trash = store->cDatabaseRead().GetTrashId();
    // Deleted bookmarks are moved under the trash folder, not removed from the store.
    for (long id : {x1, x2, y1, y2, z2})
        EXPECT_EQ(parentOf(id), trash) << id;
    EXPECT_EQ(parentOf(z1), a);

    // Emptying the last group leaves nothing behind.
    rowWithKey(w.lstDubletten, du(z1))->setCheckState(0, Qt::Checked);
    // z1 goes, but the group is still shown because the lost entry remains in it.
    w.cmdDeleteSelected_Click();
    EXPECT_EQ(rows(w.lstDubletten), (QStringList{QStringLiteral("section_%1 http://z.example/").arg(z1),
                                                 QStringLiteral("du_%1 z lost | ").arg(lost)}));
}

TEST_F(DublettenWindowTest, TidyUpLeavesNoLoneSpacers) {
    frmDublettenkontrolle w(store.get());
    w.cmdPrüfen_Click();
    // The middle group goes: one spacer remains between the others.
    for (long id : {y1, y2})
        rowWithKey(w.lstDubletten, du(id))->setCheckState(0, Qt::Checked);
    w.cmdDeleteSelected_Click();
    // Exactly one spacer is left, between the x and z groups.
    EXPECT_EQ(rows(w.lstDubletten).count(QString()), 1);
    // The last group goes: no spacer is left at the end.
    for (long id : {z1, z2})
        rowWithKey(w.lstDubletten, du(id))->setCheckState(0, Qt::Checked);
    w.cmdDeleteSelected_Click();
    EXPECT_EQ(rows(w.lstDubletten), (QStringList{QStringLiteral("section_%1 http://x.example/").arg(x1),
                                                 QStringLiteral("du_%1 x1 | Bookmarks / a").arg(x1),
                                                 QStringLiteral("du_%1 x2 | Bookmarks").arg(x2)}));
    // The Delete key on member rows works the same way.
    w.lstDubletten->setFocus();
    w.lstDubletten->clearSelection();
    rowWithKey(w.lstDubletten, du(x1))->setSelected(true);
    rowWithKey(w.lstDubletten, du(x2))->setSelected(true);
    // Delete on the selected member rows removes the whole x group, leaving the list empty.
    QTest::keyClick(w.lstDubletten, Qt::Key_Delete);
    EXPECT_EQ(w.lstDubletten->topLevelItemCount(), 0);
}

TEST_F(DublettenWindowTest, MoveNeedsAFolderAndTakesAllMembers) {
    const long target = folder(1, QStringLiteral("target"));
    frmDublettenkontrolle w(store.get());
    QSignalSpy reload(&w, &frmDublettenkontrolle::NeedToReloadStruct);
    w.chkMoveToFolder->setChecked(true);
    w.cmdPrüfen_Click();
    // With moving switched on but no folder chosen, the check only prompts. It lists nothing and
    // moves nothing.
    ASSERT_EQ(prompts().texts(),
              QStringList{
                  QStringLiteral("Wählen Sie bitte einen Ordner, in welchen die Dubletten verschoben werden sollen.")});
    EXPECT_EQ(w.lstDubletten->topLevelItemCount(), 0);
    EXPECT_EQ(parentOf(x1), a);

    // Once a target is set, the check moves every member of every group there and emits one
    // reload.
    w.SetMoveToFolder(target, QStringLiteral("target"));
    w.cmdPrüfen_Click();
    EXPECT_EQ(reload.count(), 1);
    for (long id : {x1, x2, y1, y2, z1, z2})
        EXPECT_EQ(parentOf(id), target) << id;

    // Unchecked after a folder was chosen: nothing moves.
    const long x3 = bookmark(a, QStringLiteral("x3"), QStringLiteral("http://x.example/"));
    w.chkMoveToFolder->setChecked(false);
    w.cmdPrüfen_Click();
    EXPECT_EQ(parentOf(x3), a);
}

TEST_F(DublettenWindowTest, PopupOnMemberRowsAndTheirActions) {
    frmDublettenkontrolle w(store.get());
    w.show();
    QSignalSpy open(&w, &frmDublettenkontrolle::OpenBookmark);
    QSignalSpy goTo(&w, &frmDublettenkontrolle::GoToEntry);
    QSignalSpy properties(&w, &frmDublettenkontrolle::ShowProperties);
    w.cmdPrüfen_Click();
    QTreeWidgetItem* member = rowWithKey(w.lstDubletten, du(x2));
    // PreparePopup takes a viewport position. The centre of the member's rect gives a menu, and
    // the centre of a section row gives nullptr.
    QMenu* menu = w.PreparePopup(w.lstDubletten->visualItemRect(member).center());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Aufrufen", "Gehe zu", "-", "Löschen", "-", "Eigenschaften"}));
    EXPECT_EQ(
        w.PreparePopup(
            w.lstDubletten->visualItemRect(rowWithKey(w.lstDubletten, QStringLiteral("section_%1").arg(x1))).center()),
        nullptr);

    w.lstDubletten->setFocus();
    w.lstDubletten->setCurrentItem(member);
    // Return emits OpenBookmark, Alt+Return emits ShowProperties, and the menu action emits
    // GoToEntry. Each passes the current member's id, here x2, as the first argument.
    QTest::keyClick(w.lstDubletten, Qt::Key_Return);
    QTest::keyClick(w.lstDubletten, Qt::Key_Return, Qt::AltModifier);
    w.mnuPGeheZu->trigger();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.first().first().value<long>(), x2);
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(properties.first().first().value<long>(), x2);
    ASSERT_EQ(goTo.count(), 1);
    EXPECT_EQ(goTo.first().first().value<long>(), x2);
    // Going to an entry hides the window.
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DublettenWindowTest, RememberedValuesRoundTrip) {
    {
        frmDublettenkontrolle w(store.get());
        // Defaults on a fresh store: exact comparison, no moving, and a disabled folder field
        // showing the all-bookmarks caption.
        EXPECT_TRUE(w.optVerglExakt->isChecked());
        EXPECT_FALSE(w.chkMoveToFolder->isChecked());
        EXPECT_FALSE(w.txtMoveToFolder->isEnabled());
        EXPECT_EQ(w.txtMoveToFolder->text(), QStringLiteral("(Alle Bookmarks)"));
        w.show();
        w.optVerglOrdner->setChecked(true);
        w.chkMoveToFolder->setChecked(true);
        w.SetMoveToFolder(a, QStringLiteral("a"));
        // Closing with this button writes the settings. The inner scope then destroys the window
        // before they are read back.
        QTest::mouseClick(w.cmdSchliessen, Qt::LeftButton);
    }
    // The folder comparison is stored as "2", and the move box as "1".
    EXPECT_EQ(GetSetting(QStringLiteral("dubletten"), QStringLiteral("check")), QStringLiteral("2"));
    EXPECT_EQ(GetSetting(QStringLiteral("dubletten"), QStringLiteral("movedubl")), QStringLiteral("1"));
    frmDublettenkontrolle again(store.get());
    EXPECT_TRUE(again.optVerglOrdner->isChecked());
    EXPECT_TRUE(again.chkMoveToFolder->isChecked());
    EXPECT_TRUE(again.cmdMoveToFolder->isEnabled());
    // The chosen folder is not remembered.
    EXPECT_EQ(again.lngMoveToFolder(), 0);
}

TEST_F(DublettenWindowTest, SimilarAddressesOptionRunsAndIsRemembered) {
    bookmark(a, QStringLiteral("w1"), QStringLiteral("https://www.w.example/page/"));
    bookmark(1, QStringLiteral("w2"), QStringLiteral("http://W.example:80/page#top"));
    {
        frmDublettenkontrolle w(store.get());
        w.show();
        // The loose box is enabled only while the similar-addresses option is chosen.
        EXPECT_FALSE(w.chkVerglLocker->isEnabled());
        w.optVerglAehnlich->setChecked(true);
        EXPECT_TRUE(w.chkVerglLocker->isEnabled());
        w.cmdPrüfen_Click();
        // Without the box the two w addresses differ in scheme and "www.".
        EXPECT_EQ(w.lstDubletten->findItems(QStringLiteral("http://w.example/page"), Qt::MatchExactly).size(), 0);
        w.chkVerglLocker->setChecked(true);
        w.cmdPrüfen_Click();
        EXPECT_EQ(w.lstDubletten->findItems(QStringLiteral("http://w.example/page"), Qt::MatchExactly).size(), 1);
        QTest::mouseClick(w.cmdSchliessen, Qt::LeftButton);
    }
    // Similar comparison is stored as "3", and the loose box as "1".
    EXPECT_EQ(GetSetting(QStringLiteral("dubletten"), QStringLiteral("check")), QStringLiteral("3"));
    EXPECT_EQ(GetSetting(QStringLiteral("dubletten"), QStringLiteral("similarloose")), QStringLiteral("1"));
    frmDublettenkontrolle again(store.get());
    EXPECT_TRUE(again.optVerglAehnlich->isChecked());
    EXPECT_TRUE(again.chkVerglLocker->isChecked());
}

TEST_F(DublettenWindowTest, DeletedCopiesDoNotComeBackFromTheTrash) {
    frmDublettenkontrolle w(store.get());
    w.cmdPrüfen_Click();
    rowWithKey(w.lstDubletten, du(x2))->setCheckState(0, Qt::Checked);
    w.cmdDeleteSelected_Click();
    ASSERT_EQ(parentOf(x2), store->cDatabaseRead().GetTrashId());
    // Checking again lists the x group no more, and moving leaves the trashed copy where it is.
    const long target = folder(1, QStringLiteral("target"));
    w.chkMoveToFolder->setChecked(true);
    w.SetMoveToFolder(target, QStringLiteral("target"));
    // x2 is in the trash, so x1 has no partner left. The x group is not listed and x1 is not
    // moved, while y1 still moves to the target.
    w.cmdPrüfen_Click();
    EXPECT_EQ(rowWithKey(w.lstDubletten, QStringLiteral("section_%1").arg(x1)), nullptr);
    EXPECT_EQ(parentOf(x1), a);
    EXPECT_EQ(parentOf(x2), store->cDatabaseRead().GetTrashId());
    EXPECT_EQ(parentOf(y1), target);
}

TEST_F(DublettenWindowTest, GoToHidesAndKeepsEverythingSettingsSavedWhenItEnds) {
    // Held in a unique_ptr so the window can be destroyed while it is hidden.
    auto w = std::make_unique<frmDublettenkontrolle>(store.get());
    w->show();
    w->optVerglOrdner->setChecked(true);
    w->cmdPrüfen_Click();
    const QStringList before = rows(w->lstDubletten);
    ASSERT_FALSE(before.isEmpty());
    rowWithKey(w->lstDubletten, du(x2))->setSelected(true);
    w->lstDubletten->setCurrentItem(rowWithKey(w->lstDubletten, du(x2)));
    w->mnuPGeheZu->trigger();
    EXPECT_FALSE(w->isVisible());
    // The window is hidden rather than closed, and no settings have been written yet.
    EXPECT_TRUE(w->blnHiddenForGoTo());
    // Not closed yet: nothing saved.
    EXPECT_TRUE(GetSetting(QStringLiteral("dubletten"), QStringLiteral("check")).isEmpty());
    w->show();
    // Showing it again restores the same rows and options, since nothing was rebuilt.
    EXPECT_EQ(rows(w->lstDubletten), before);
    EXPECT_TRUE(w->optVerglOrdner->isChecked());
    // Hidden again and the program ends: the settings are kept all the same.
    w->mnuPGeheZu->trigger();
    // Destroying the window while it is hidden for a go-to still writes the settings.
    w.reset();
    EXPECT_EQ(GetSetting(QStringLiteral("dubletten"), QStringLiteral("check")), QStringLiteral("2"));
}

TEST_F(DublettenWindowTest, CaptionsAreWholeAtTheDefaultAndTheSmallestSize) {
    frmDublettenkontrolle w(store.get());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // QSize(1, 1) is limited by the window's minimum size, so this checks the smallest size the
    // window allows.
    for (const QSize size : {w.size(), QSize(1, 1)}) {
        w.resize(size);
        // Lets the layout apply the new size before the button widths are read.
        QCoreApplication::processEvents();
        // Each caption button must be at least as wide as its size hint, so no text is cut off.
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
                 w.chkMoveToFolder, w.optVerglExakt, w.optVerglOrdner, w.optVerglAehnlich, w.chkVerglLocker})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " at " << w.width();
    }
}
