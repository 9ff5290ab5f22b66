/*
 * Drives the find window frmFind against a SearchStoreTest store that each test fills itself,
 * using QTest clicks and keys and reading the results back from lstErgebnis. The helpers in the
 * anonymous namespace turn result rows and popup menus into string lists, so a test can compare a
 * whole column or menu at once. The tests cover plain searches and the notice rows that replace
 * hits, the option panel's filters and visibility rules, and the round trip of settings through
 * the "search" section. They also cover header sorting, the row popup with its signals, and the
 * state of a window hidden for Gehe zu.
 */
#include "../SearchStore.h"

#include "core/modSettingsStore.h"
#include "search/frmFind.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// Reads column c of the top-level rows in their current display order, so after a header click the
// list shows the new sort; a notice row comes back like any other first-column text.
QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Separators become "-", so a whole menu layout can be compared as one list, for example {"Gehe
// zu", "-", "Löschen"}.
QStringList menuTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Returns the first top-level row whose first column equals title, or nullptr, so tests do not
// depend on the order in which hits were listed.
QTreeWidgetItem* rowWithTitle(QTreeWidget* list, const QString& title) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == title)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

using FindWindowTest = SearchStoreTest;

TEST_F(FindWindowTest, SearchListsHitsOrTheNoticeRows) {
    const long obst = folder(1, QStringLiteral("Obst"));
    bookmark(obst, QStringLiteral("Boskoop"), QStringLiteral("http://boskoop.example/"));
    bookmark(1, QStringLiteral("Elstar"), QStringLiteral("http://elstar.example/"), QStringLiteral("ein Apfel"));
    frmFind w(store.get());
    w.show();

    w.txtSuchbegriff->setText(QStringLiteral("APFEL"));
    QTest::mouseClick(w.cmdSuchen, Qt::LeftButton);
    // Only Elstar matches: the upper-case term finds the lower-case word in Elstar's fourth
    // bookmark() argument, so matching ignores case; column 1 holds the folder path, here just the
    // root.
    ASSERT_EQ(w.lstErgebnis->topLevelItemCount(), 1);
    EXPECT_EQ(w.lstErgebnis->topLevelItem(0)->text(0), QStringLiteral("Elstar"));
    EXPECT_EQ(w.lstErgebnis->topLevelItem(0)->text(1), QStringLiteral("Bookmarks"));
    EXPECT_EQ(w.lstErgebnis->topLevelItem(0)->text(2), QStringLiteral("http://elstar.example/"));

    w.txtSuchbegriff->setText(QStringLiteral("o"));
    // Before a folder is chosen, the search covers the whole tree and the placeholder text shows
    // this.
    EXPECT_EQ(w.txtSuchenIn->text(), QStringLiteral("(Alle Bookmarks)"));
    // The injected chooser replaces the folder dialog; it fills in id and title and returns true
    // to accept them.
    w.setFolderChooser([obst](QWidget*, long& id, QString& title) {
        id = obst;
        title = QStringLiteral("Obst");
        return true;
    });
    QTest::mouseClick(w.cmdSuchenIn, Qt::LeftButton);
    EXPECT_EQ(w.txtSuchenIn->text(), QStringLiteral("Obst"));
    EXPECT_EQ(w.lngSearchFolder(), obst);
    // Only Boskoop is listed, with its path from the root in column 1; the chosen folder Obst is
    // not among the hits even though its title contains an o.
    QTest::mouseClick(w.cmdSuchen, Qt::LeftButton);
    EXPECT_EQ(column(w.lstErgebnis, 0), QStringList{QStringLiteral("Boskoop")});
    EXPECT_EQ(column(w.lstErgebnis, 1), QStringList{QStringLiteral("Bookmarks / Obst")});

    w.txtSuchbegriff->setText(QStringLiteral("nirgends"));
    QTest::mouseClick(w.cmdSuchen, Qt::LeftButton);
    // A search without hits lists one notice row instead of results.
    EXPECT_EQ(column(w.lstErgebnis, 0), QStringList{QStringLiteral("(Es wurden keine passenden Einträge gefunden)")});

    // Together with Boskoop, these give more than 51 matching bookmarks, which is enough to
    // replace the rows with the too-many notice.
    for (int i = 0; i < 51; ++i)
        bookmark(obst, QStringLiteral("viele %1").arg(i));
    w.txtSuchbegriff->setText(QStringLiteral("viele"));
    QTest::mouseClick(w.cmdSuchen, Qt::LeftButton);
    EXPECT_EQ(column(w.lstErgebnis, 0), QStringList{QStringLiteral("(Es wurden zu viele Einträge gefunden)")});
    // Both notices stay inside the list and never become prompts.
    EXPECT_TRUE(prompts().requests().isEmpty());
}

TEST_F(FindWindowTest, OptionPanelDecidesWhatIsSearched) {
    // Only the URL of Titel contains the term, so it is found only when URLs are searched; wort
    // tot gets status 404 for the dead-link row, and the folder exercises the kind filter.
    bookmark(1, QStringLiteral("Titel"), QStringLiteral("http://wort.example/"), QString(), QString(), 3);
    const long dead = bookmark(1, QStringLiteral("wort tot"), QString(), QString(), QString(), 1);
    setStatus(dead, 404);
    folder(1, QStringLiteral("wort ordner"));
    frmFind w(store.get());
    w.SetOptionsShown(true);
    w.txtSuchbegriff->setText(QStringLiteral("wort"));

    // Each row changes the panel on top of every earlier row, so the table is cumulative and its
    // order matters; titles lists the expected first column, compared without regard to order.
    struct Row {
        const char* name;
        std::function<void()> set;
        QStringList titles;
    };
    const QString none = QStringLiteral("(Es wurden keine passenden Einträge gefunden)");
    const Row rows[] = {
        {"panel defaults: title and keywords", [] {}, {"wort tot", "wort ordner"}},
        {"every field",
         [&] {
             // With URL added to the fields, Titel is found through its URL.
             w.chkSuchoptionenFelderURL->setChecked(true);
             w.chkSuchoptionenFelderBeschreibung->setChecked(true);
         },
         {"Titel", "wort tot", "wort ordner"}},
        {"field filter off searches all",
         [&] { w.chkSuchoptionenFelder->setChecked(false); },
         {"Titel", "wort tot", "wort ordner"}},
        {"folders only",
         [&] {
             // Kind filter on with Bookmarks off leaves only the folder.
             w.chkSuchoptionenTyp->setChecked(true);
             w.chkSuchoptionenTypBookmarks->setChecked(false);
         },
         {"wort ordner"}},
        {"no kind", [&] { w.chkSuchoptionenTypOrdner->setChecked(false); }, {none}},
        {"rating better than Mittelmässig needs Sonstiges",
         [&] {
             // The rating boxes sit under Sonstiges, which is still unchecked, so they filter
             // nothing yet and all three entries match.
             w.chkSuchoptionenTyp->setChecked(false);
             w.chkSuchoptionenSonstigesBewertung->setChecked(true);
             // With these two indices, once Sonstiges is checked in the next row, only Titel
             // passes the rating filter.
             w.cboSuchoptionenBewertung1->setCurrentIndex(1);
             w.cboSuchoptionenBewertung2->setCurrentIndex(2);
         },
         {"Titel", "wort tot", "wort ordner"}},
        {"rating applies with Sonstiges", [&] { w.chkSuchoptionenSonstiges->setChecked(true); }, {"Titel"}},
        {"dead links",
         [&] {
             // Rating off and dead-link filter on: only the 404 entry remains, and the folder
             // drops out too.
             w.chkSuchoptionenSonstigesBewertung->setChecked(false);
             w.chkSuchoptionenSonstigesToterLink->setChecked(true);
         },
         {"wort tot"}},
        {"no field chosen",
         [&] {
             // All four field boxes unchecked under an enabled field filter match nothing, unlike
             // switching the field filter itself off.
             w.chkSuchoptionenSonstiges->setChecked(false);
             w.chkSuchoptionenFelder->setChecked(true);
             for (QCheckBox* box : {w.chkSuchoptionenFelderTitel, w.chkSuchoptionenFelderURL,
                                    w.chkSuchoptionenFelderBeschreibung, w.chkSuchoptionenFelderStichworte})
                 box->setChecked(false);
         },
         {none}},
        {"hidden panel searches everything", [&] { w.SetOptionsShown(false); }, {"Titel", "wort tot", "wort ordner"}},
    };
    // Each row calls cmdSuchen_Click directly, and SCOPED_TRACE names the row in any failure; the
    // last row shows that a hidden panel ignores all the boxes set before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set();
        w.cmdSuchen_Click();
        QStringList got = column(w.lstErgebnis, 0);
        QStringList expected = row.titles;
        // Both lists are sorted because only which titles appear is checked, not their order.
        got.sort();
        expected.sort();
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(prompts().requests().isEmpty());
}

TEST_F(FindWindowTest, OptionsShowOnlyWhatTheirBoxAllows) {
    frmFind w(store.get());
    // The window must be shown, because Qt reports every child of a hidden window as invisible.
    w.show();
    w.SetOptionsShown(false);
    EXPECT_FALSE(w.fraSuchoptionen->isVisible());
    // While the panel is collapsed, the label ends in "  <<" and is underlined; a click on it
    // expands the panel and removes the underline.
    EXPECT_TRUE(w.lblSuchoptionen->text().endsWith(QStringLiteral("  <<")));
    EXPECT_TRUE(w.lblSuchoptionen->font().underline());
    QTest::mouseClick(w.lblSuchoptionen, Qt::LeftButton);
    EXPECT_TRUE(w.blnOptionsShown());
    EXPECT_TRUE(w.fraSuchoptionen->isVisible());
    EXPECT_EQ(w.lblSuchoptionen->text(), QStringLiteral("Suchoptionen  >>"));
    EXPECT_FALSE(w.lblSuchoptionen->font().underline());

    // Sub-options of a group are visible only while the group box is checked, and the rating
    // combos only while their own box under Sonstiges is checked as well.
    w.chkSuchoptionenTyp->setChecked(false);
    EXPECT_FALSE(w.chkSuchoptionenTypBookmarks->isVisible());
    w.chkSuchoptionenTyp->setChecked(true);
    EXPECT_TRUE(w.chkSuchoptionenTypOrdner->isVisible());
    w.chkSuchoptionenSonstiges->setChecked(true);
    w.chkSuchoptionenSonstigesBewertung->setChecked(false);
    EXPECT_TRUE(w.chkSuchoptionenSonstigesToterLink->isVisible());
    EXPECT_FALSE(w.cboSuchoptionenBewertung1->isVisible());
    w.chkSuchoptionenSonstigesBewertung->setChecked(true);
    EXPECT_TRUE(w.cboSuchoptionenBewertung2->isVisible());
    // Unchecking Sonstiges hides its children whatever their own state.
    w.chkSuchoptionenSonstiges->setChecked(false);
    EXPECT_FALSE(w.chkSuchoptionenSonstigesToterLink->isVisible());
}

TEST_F(FindWindowTest, RememberedValuesRoundTrip) {
    {
        // The first window reads an empty settings store; the block scope destroys it after
        // cmdSchliessen, and the saved values are checked after that.
        frmFind w(store.get());
        // Defaults of an empty settings store.
        EXPECT_TRUE(w.txtSuchbegriff->text().isEmpty());
        EXPECT_FALSE(w.blnOptionsShown());
        EXPECT_TRUE(w.chkSuchoptionenFelder->isChecked());
        EXPECT_TRUE(w.chkSuchoptionenFelderTitel->isChecked());
        EXPECT_FALSE(w.chkSuchoptionenFelderURL->isChecked());
        EXPECT_FALSE(w.chkSuchoptionenFelderBeschreibung->isChecked());
        EXPECT_TRUE(w.chkSuchoptionenFelderStichworte->isChecked());
        EXPECT_TRUE(w.chkSuchoptionenTypBookmarks->isChecked());
        EXPECT_EQ(w.intSpacer(), 3600);

        w.show();
        w.txtSuchbegriff->setText(QStringLiteral("äpfel +birnen"));
        w.SetOptionsShown(true);
        w.chkSuchoptionenTyp->setChecked(true);
        w.chkSuchoptionenTypOrdner->setChecked(false);
        w.chkSuchoptionenFelderURL->setChecked(true);
        w.chkSuchoptionenFelderStichworte->setChecked(false);
        w.chkSuchoptionenSonstiges->setChecked(true);
        w.chkSuchoptionenSonstigesBewertung->setChecked(true);
        w.chkSuchoptionenSonstigesToterLink->setChecked(true);
        w.cboSuchoptionenBewertung1->setCurrentIndex(3);
        w.cboSuchoptionenBewertung2->setCurrentIndex(4);
        // ToggleSpacer switches between 3600 and 60: the saved "60" and the later toggle back to
        // 3600 show both directions.
        w.ToggleSpacer();
        QTest::mouseClick(w.cmdSchliessen, Qt::LeftButton);
    }
    // Booleans are saved as the text True or False and indices as decimal text; usetyp2 reads
    // False after the Ordner box was cleared.
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("searchstring")), QStringLiteral("äpfel +birnen"));
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("searchsettings")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("usetyp2")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("rating1")), QStringLiteral("3"));
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("spacer")), QStringLiteral("60"));

    // A second window on the same store restores every value, including the spacer that is not at
    // its default.
    frmFind again(store.get());
    EXPECT_EQ(again.txtSuchbegriff->text(), QStringLiteral("äpfel +birnen"));
    EXPECT_TRUE(again.blnOptionsShown());
    EXPECT_TRUE(again.chkSuchoptionenTyp->isChecked());
    EXPECT_TRUE(again.chkSuchoptionenTypBookmarks->isChecked());
    EXPECT_FALSE(again.chkSuchoptionenTypOrdner->isChecked());
    EXPECT_TRUE(again.chkSuchoptionenFelderURL->isChecked());
    EXPECT_FALSE(again.chkSuchoptionenFelderStichworte->isChecked());
    EXPECT_TRUE(again.chkSuchoptionenSonstiges->isChecked());
    EXPECT_TRUE(again.chkSuchoptionenSonstigesBewertung->isChecked());
    EXPECT_TRUE(again.chkSuchoptionenSonstigesToterLink->isChecked());
    EXPECT_EQ(again.cboSuchoptionenBewertung1->currentIndex(), 3);
    EXPECT_EQ(again.cboSuchoptionenBewertung2->currentIndex(), 4);
    EXPECT_EQ(again.intSpacer(), 60);
    again.ToggleSpacer();
    EXPECT_EQ(again.intSpacer(), 3600);
}

TEST_F(FindWindowTest, HeaderClickSortsAndReverses) {
    bookmark(1, QStringLiteral("b x"), QStringLiteral("http://3.example/"));
    bookmark(1, QStringLiteral("Ä x"), QStringLiteral("http://1.example/"));
    bookmark(1, QStringLiteral("c x"), QStringLiteral("http://2.example/"));
    frmFind w(store.get());
    w.show();
    w.txtSuchbegriff->setText(QStringLiteral("x"));
    w.cmdSuchen_Click();
    QHeaderView* header = w.lstErgebnis->header();
    // Clicks 5 px into the section so that the click lands on that section and not on its border.
    const auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(0);
    // Ascending order puts Ä before b and c, so titles are not sorted by raw code points, where Ä
    // would come last.
    EXPECT_EQ(column(w.lstErgebnis, 0), (QStringList{"Ä x", "b x", "c x"}));
    // A second click on the same column reverses the order.
    click(0);
    EXPECT_EQ(column(w.lstErgebnis, 0), (QStringList{"c x", "b x", "Ä x"}));
    // Column 2 holds the URLs, so hosts 1, 2, 3 give the order Ä, c, b.
    click(2);
    EXPECT_EQ(column(w.lstErgebnis, 0), (QStringList{"Ä x", "c x", "b x"}));
}

TEST_F(FindWindowTest, RowsOpenGoToShowPropertiesAndDelete) {
    const long f = folder(1, QStringLiteral("z ordner"));
    const long bm = bookmark(f, QStringLiteral("z bookmark"), QStringLiteral("http://z.example/"));
    // A bookmark hanging at the top of a damaged store may not be deleted.
    db()->Execute(
        QStringLiteral("INSERT INTO Favoriten (Titel, URL, Ordner, Trash, Parent) VALUES ('z lost', '', 0, 0, 0)"));
    frmFind w(store.get());
    w.show();
    QSignalSpy open(&w, &frmFind::OpenBookmark);
    QSignalSpy properties(&w, &frmFind::ShowProperties);
    QSignalSpy goTo(&w, &frmFind::GoToEntry);
    QSignalSpy reload(&w, &frmFind::NeedToReloadStruct);
    w.txtSuchbegriff->setText(QStringLiteral("z"));
    w.cmdSuchen_Click();
    // The three rows are the folder, the bookmark inside it and the lost bookmark, each containing
    // z.
    ASSERT_EQ(w.lstErgebnis->topLevelItemCount(), 3);

    QTreeWidgetItem* bookmarkRow = rowWithTitle(w.lstErgebnis, QStringLiteral("z bookmark"));
    QTreeWidgetItem* folderRow = rowWithTitle(w.lstErgebnis, QStringLiteral("z ordner"));
    const QPoint bookmarkPos = w.lstErgebnis->visualItemRect(bookmarkRow).center();
    // PreparePopup selects the row under the point and builds the menu for that row's kind.
    QMenu* menu = w.PreparePopup(bookmarkPos);
    ASSERT_NE(menu, nullptr);
    // A bookmark gets every entry with Aufrufen as default, a folder only Gehe zu and Löschen, and
    // the lost bookmark everything but Löschen.
    EXPECT_EQ(menuTexts(menu), (QStringList{"Aufrufen", "Gehe zu", "-", "Löschen", "-", "Eigenschaften"}));
    EXPECT_EQ(menu->defaultAction(), w.mnuPAufrufen);
    EXPECT_TRUE(bookmarkRow->isSelected());
    menu = w.PreparePopup(w.lstErgebnis->visualItemRect(folderRow).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Gehe zu", "-", "Löschen"}));
    menu =
        w.PreparePopup(w.lstErgebnis->visualItemRect(rowWithTitle(w.lstErgebnis, QStringLiteral("z lost"))).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Aufrufen", "Gehe zu", "-", "Eigenschaften"}));

    // Enter opens only bookmarks; Alt+Enter shows their properties.
    w.lstErgebnis->setFocus();
    // Enter on a folder row opens nothing.
    w.lstErgebnis->clearSelection();
    w.lstErgebnis->setCurrentItem(folderRow);
    QTest::keyClick(w.lstErgebnis, Qt::Key_Return);
    EXPECT_EQ(open.count(), 0);
    w.lstErgebnis->setCurrentItem(bookmarkRow);
    QTest::keyClick(w.lstErgebnis, Qt::Key_Return);
    // Plain Enter and Alt+Enter each emit one signal carrying the bookmark's id.
    QTest::keyClick(w.lstErgebnis, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.first().first().value<long>(), bm);
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(properties.first().first().value<long>(), bm);

    // Gehe zu emits the id of the current row, here the bookmark, and hides the window.
    w.mnuPGeheZu->trigger();
    ASSERT_EQ(goTo.count(), 1);
    EXPECT_EQ(goTo.first().first().value<long>(), bm);
    EXPECT_FALSE(w.isVisible());

    // Delete: the bookmark goes to the trash and its row with it; the lost one stays listed.
    w.show();
    w.lstErgebnis->setFocus();
    w.lstErgebnis->clearSelection();
    bookmarkRow->setSelected(true);
    rowWithTitle(w.lstErgebnis, QStringLiteral("z lost"))->setSelected(true);
    // Delete acts on every selected row: the bookmark goes to the trash and loses its row, the
    // lost one stays listed, and one reload signal follows.
    QTest::keyClick(w.lstErgebnis, Qt::Key_Delete);
    EXPECT_EQ(column(w.lstErgebnis, 0), (QStringList{"z ordner", "z lost"}));
    EXPECT_EQ(reload.count(), 1);
    EXPECT_EQ(parentOf(bm), store->cDatabaseRead().GetTrashId());
    // The folder was not selected and stays under the root.
    EXPECT_EQ(parentOf(f), 1);
}

TEST_F(FindWindowTest, GoToHidesAndKeepsEverythingSettingsSavedWhenItEnds) {
    const long bm = bookmark(1, QStringLiteral("g bookmark"), QStringLiteral("http://g.example/"));
    // Held in a unique_ptr so the test can destroy the window while Gehe zu keeps it hidden.
    auto w = std::make_unique<frmFind>(store.get());
    w->show();
    w->txtSuchbegriff->setText(QStringLiteral("g bookmark"));
    w->SetOptionsShown(true);
    w->chkSuchoptionenFelderURL->setChecked(true);
    w->cmdSuchen_Click();
    ASSERT_EQ(column(w->lstErgebnis, 0), QStringList{QStringLiteral("g bookmark")});
    w->lstErgebnis->setCurrentItem(rowWithTitle(w->lstErgebnis, QStringLiteral("g bookmark")));
    w->mnuPGeheZu->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->blnHiddenForGoTo());
    // Hiding for Gehe zu keeps the window alive and has not written the search term yet.
    EXPECT_TRUE(GetSetting(QStringLiteral("search"), QStringLiteral("searchstring")).isEmpty());
    // Shown again, the term, the panel state and the hits are as they were.
    w->show();
    EXPECT_EQ(w->txtSuchbegriff->text(), QStringLiteral("g bookmark"));
    EXPECT_TRUE(w->blnOptionsShown());
    EXPECT_TRUE(w->chkSuchoptionenFelderURL->isChecked());
    EXPECT_EQ(column(w->lstErgebnis, 0), QStringList{QStringLiteral("g bookmark")});
    // Hidden again when the program ends: the values are saved all the same.
    w->mnuPGeheZu->trigger();
    w.reset();
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("searchstring")), QStringLiteral("g bookmark"));
    EXPECT_EQ(GetSetting(QStringLiteral("search"), QStringLiteral("lookinfields2")), QStringLiteral("True"));
    // bm is needed only to create the entry.
    Q_UNUSED(bm);
}

TEST_F(FindWindowTest, AtItsDefaultSizeTheListShowsEveryColumnAndWholeNotices) {
    // Long names in the folder path, title and URL test whether the default column widths still
    // fit the viewport.
    bookmark(folder(folder(1, QStringLiteral("Ein ziemlich langer Ordnername für die Reiseplanung")),
                    QStringLiteral("Noch ein Unterordner mit einem langen Namen")),
             QStringLiteral("Ein sehr langer Titel eines Lesezeichens, der kaum in eine Spalte passt"),
             QStringLiteral("https://www.example.com/ein/sehr/langer/pfad/zu/einer/seite/mit/vielen/teilen.html"));
    frmFind w(store.get());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.txtSuchbegriff->setText(QStringLiteral("langer Titel"));
    w.cmdSuchen_Click();
    ASSERT_EQ(w.lstErgebnis->topLevelItemCount(), 1);
    const int width = w.lstErgebnis->viewport()->width();
    int total = 0;
    // Each of the three columns must be wider than 30 px and all together no wider than the
    // viewport, so no column is squeezed away and no sideways scrolling is needed.
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(w.lstErgebnis->columnWidth(c), 30) << c;
        total += w.lstErgebnis->columnWidth(c);
    }
    EXPECT_LE(total, width);

    w.txtSuchbegriff->setText(QStringLiteral("nirgends zu finden"));
    w.cmdSuchen_Click();
    ASSERT_EQ(w.lstErgebnis->topLevelItemCount(), 1);
    QTreeWidgetItem* notice = w.lstErgebnis->topLevelItem(0);
    // The notice spans every column, and its text plus 20 px of margin fits within the viewport
    // width, so it is not cut off.
    EXPECT_TRUE(notice->isFirstColumnSpanned());
    EXPECT_LE(w.lstErgebnis->fontMetrics().horizontalAdvance(notice->text(0)) + 20, width);
}
