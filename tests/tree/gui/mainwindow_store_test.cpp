// The main window's store commands on real store files: menus that follow the open store, new,
// open, clone, compact, close, empty trash, the recent list, the start with a command line, F3,
// and what the window keeps when it closes.

#include "mainwindow_fixture.h"

#include "core/clsRecent.h"
#include "core/modLanguage.h"
#include "net/frmCheckLinks.h"
#include "search/frmDublettenkontrolle.h"
#include "search/frmFind.h"
#include "tree/gui/modMainWindow.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {
QStringList names(const QList<QAction*>& actions, bool enabled) {
    QStringList out;
    for (QAction* a : actions)
        if (a->isEnabled() == enabled)
            out << a->objectName();
    return out;
}

// The modal window an action opened (closed again at once), "" when none opened.
QString ModalOpenedBy(const std::function<void()>& action) {
    QString seen;
    QTimer::singleShot(0, [&seen] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            seen = w->objectName();
            w->close();
        }
    });
    action();
    QTest::qWait(20);
    return seen;
}
} // namespace

TEST_F(MainWindowTest, MenusFollowTheOpenStore) {
    create();
    const QList<QAction*> items = win->StoreDependentItems();
    EXPECT_TRUE(names(items, true).isEmpty()) << names(items, true).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Linkhort 3.0"));

    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Links.lkh"))));
    EXPECT_EQ(names(items, true),
              (QStringList{"mnuDSchliessen", "mnuDSpeichernUnter", "mnuDFUpload", "mnuDEigenschaften", "mnuDPacken", "mnuDRepairDB",
                           "mnuDIInternetExplorer", "mnuDINetscape", "mnuDIOpera", "mnuDIHTML", "mnuDILinkhort",
                           "mnuDEInternetExplorer", "mnuDENetscape", "mnuDEOpera", "mnuDEHTML", "mnuESuchen",
                           "mnuEDublettenKontrolle", "mnuEPapierkorbLeeren", "mnuEKennwortschutz", "mnuESynchronisieren",
                           "mnuECheckLinks", "mnuEModifiedDocuments", "mnuDIFirefox", "mnuDIChromium", "mnuDEChromium",
                           "mnuDIXBEL", "mnuDEXBEL", "mnuERückgängig", "mnuEWiederherstellen"}));
    EXPECT_TRUE(names(items, false).isEmpty());
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Linkhort 3.0 [Links]"));

    // The trash item is usable only while the trash holds something.
    Q_EMIT win->mnuExtras->aboutToShow();
    EXPECT_TRUE(win->mnuEPapierkorbLeeren->isEnabled());
    prompts().setNextAnswer(PromptAnswer::Yes);
    win->mnuEPapierkorbLeeren->trigger();
    EXPECT_TRUE(prompts().texts().contains(GetLanguageText(QStringLiteral("AskEmptyTrash"))));
    EXPECT_FALSE(store()->cDatabaseRead().HasSubitems(store()->cDatabaseRead().GetTrashId()));
    Q_EMIT win->mnuExtras->aboutToShow();
    EXPECT_FALSE(win->mnuEPapierkorbLeeren->isEnabled());

    // The link check window keeps the store as it is while it is open.
    win->mnuECheckLinks->trigger();
    ASSERT_NE(win->CheckLinksWindow(), nullptr);
    for (QMenu* m : {win->mnuDatei, win->mnuExtras, win->mnuHelp})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    win->mnuDSchliessen->trigger();
    EXPECT_NE(store()->db(), nullptr) << "a switched-off menu switches off its shortcuts";
    win->CheckLinksWindow()->close();
    for (QMenu* m : {win->mnuDatei, win->mnuExtras, win->mnuHelp})
        EXPECT_TRUE(m->menuAction()->isEnabled()) << m->objectName().toStdString();

    win->mnuDSchliessen->trigger();
    EXPECT_EQ(store()->db(), nullptr);
    EXPECT_TRUE(names(items, true).isEmpty());
    EXPECT_EQ(tree()->NodeCount(), 0);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Linkhort 3.0"));

    // Without the trash in use the item is not shown at all.
    cSettings->setBlnUseTrash(false);
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Ohne.lkh"))));
    EXPECT_FALSE(win->mnuEPapierkorbLeeren->isVisible());
}

TEST_F(MainWindowTest, NewOpenAndCloneThroughTheFileDialog) {
    create();
    const QString links = makeStore(QStringLiteral("Links.lkh"));

    // Cancelled dialogs change nothing.
    win->mnuDÖffnen->trigger();
    win->mnuDNeu->trigger();
    EXPECT_EQ(store()->db(), nullptr);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_FALSE(dialogs[0].blnSave);
    EXPECT_EQ(dialogs[0].strTitle, QStringLiteral("Datenbank öffnen"));
    EXPECT_EQ(dialogs[0].strFilter, QStringLiteral("Linkhort Datenbank (*.lkh)|*.lkh|Alle Dateien (*.*)|*.*"));
    EXPECT_EQ(dialogs[0].strStartFolder, cSettings->strPathStandard());
    EXPECT_TRUE(dialogs[1].blnSave);
    EXPECT_TRUE(dialogs[1].blnOverwritePrompt) << "New replaces an existing file";
    EXPECT_EQ(dialogs[1].strTitle, QStringLiteral("Neue Datenbank"));

    fileAnswers << links;
    win->mnuDÖffnen->trigger();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_NE(idOf(QStringLiteral("Alpha")), 0);

    const QString neu = tempPath(QStringLiteral("Neu.lkh"));
    fileAnswers << neu;
    win->mnuDNeu->trigger();
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), neu);
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(), 2) << "root and trash";
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Linkhort 3.0 [Neu]"));

    // Clone: the window goes on with the copy; the original is untouched.
    fileAnswers << links;
    win->mnuDÖffnen->trigger();
    const QString copy = tempPath(QStringLiteral("Kopie.lkh"));
    fileAnswers << copy;
    win->mnuDSpeichernUnter->trigger();
    EXPECT_EQ(dialogs.last().strTitle, QStringLiteral("Speichern unter..."));
    EXPECT_TRUE(dialogs.last().blnOverwritePrompt);
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), copy);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Linkhort 3.0 [Kopie]"));
    EXPECT_NE(idOf(QStringLiteral("Beta")), 0);
    store()->db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Titel='Beta'"));
    clsStore original;
    ASSERT_TRUE(original.cDatabaseBase().OpenDB(links, QString(), false));
    EXPECT_TRUE(original.db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Titel='Beta'")).isValid());
    original.cDatabaseBase().CloseDB();

    // Cloning a store onto itself keeps it.
    fileAnswers << copy;
    win->mnuDSpeichernUnter->trigger();
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), copy);
    EXPECT_NE(idOf(QStringLiteral("Alpha")), 0);
}

TEST_F(MainWindowTest, CompactReopensAndSparesAStoreInUse) {
    create();
    const QString path = makeStore(QStringLiteral("Links.lkh"));
    ASSERT_TRUE(win->LoadDatabase(path));

    win->mnuDPacken->trigger();
    EXPECT_TRUE(prompts().texts().contains(QStringLiteral("Die Datenbank wurde komprimiert.")));
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), path);
    EXPECT_NE(idOf(QStringLiteral("Alpha")), 0);

    // Another session (as another program would) holds the file: nothing is compacted or lost.
    prompts().clear();
    auto other = clsDbDatabase::Open(path, false, QString());
    win->mnuDPacken->trigger();
    EXPECT_EQ(prompts().texts(),
              QStringList{GetLanguageText(QStringLiteral("DBExclusive"), QStringLiteral("cErrors"))});
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_NE(idOf(QStringLiteral("Alpha")), 0);
    EXPECT_EQ(other->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toInt(), 6);
    EXPECT_EQ(names(win->StoreDependentItems(), true).size(), 29);
}

TEST_F(MainWindowTest, StoresThatCannotBeOpenedLeaveTheOpenStoreOpen) {
    // A database that is no store, and a file that reads as an encrypted one whose password the
    // user does not give.
    const QString noStore = tempPath(QStringLiteral("Fremd.lkh"));
    clsDbDatabase::Create(noStore)->Execute(QStringLiteral("CREATE TABLE Andere (x INTEGER)"));
    // Random pages read as encrypted; a page of text is no store at all.
    QFile junk(tempPath(QStringLiteral("Kaputt.lkh")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    QByteArray random(4096, '\0');
    for (char& c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    junk.write(random);
    junk.close();
    QFile text(tempPath(QStringLiteral("Text.lkh")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    struct Case {
        const char* name;
        QString path;
        QStringList messages;
        int passwordRequests;
    };
    const Case cases[] = {
        {"no store", noStore, {GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors"))}, 0},
        {"password not given", junk.fileName(), {}, 1},
        {"a page of text", text.fileName(), {QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!")}, 0},
    };
    create();
    const QString links = makeStore(QStringLiteral("Links.lkh"));
    ASSERT_TRUE(win->LoadDatabase(links));
    const QString caption = win->windowTitle();
    const QStringList enabled = names(win->StoreDependentItems(), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win->showMinimized();
        prompts().clear();
        EXPECT_FALSE(win->LoadDatabase(c.path));
        EXPECT_TRUE(win->isVisible());
        EXPECT_FALSE(win->isMinimized());
        EXPECT_EQ(prompts().texts(), c.messages);
        EXPECT_EQ(prompts().passwordRequests(), c.passwordRequests);
        // The store in use stays open and shown, as if nothing had been tried.
        ASSERT_NE(store()->db(), nullptr);
        EXPECT_EQ(store()->cDatabaseBase().strFilename(), links);
        EXPECT_NE(idOf(QStringLiteral("Alpha")), 0);
        EXPECT_TRUE(tree()->ItemExistsInTreeview(clsBaumstruktLoadStruct::FolderKey(idOf(QStringLiteral("Nachrichten")))));
        EXPECT_EQ(names(win->StoreDependentItems(), true), enabled);
        EXPECT_EQ(win->windowTitle(), caption);
    }

    // A missing file does nothing at all; an engine failure in a command shows the numbered box.
    ASSERT_TRUE(win->LoadDatabase(links));
    prompts().clear();
    EXPECT_FALSE(win->LoadDatabase(tempPath(QStringLiteral("Fehlt.lkh"))));
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_NE(store()->db(), nullptr);
    fileAnswers << tempPath(QStringLiteral("kein/Ordner/Neu.lkh"));
    win->mnuDNeu->trigger();
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().constFirst().strCaption, QStringLiteral("Fehler"));
    EXPECT_EQ(store()->db(), nullptr);
}

TEST_F(MainWindowTest, RecentListThroughTheWindow) {
    cSettings->setBlnShowRecentMenu(true);
    cSettings->setIntRecentEntries(4);
    create();
    const auto position = [](int n) {
        return GetSetting(QStringLiteral("Recent"), QStringLiteral("Position%1").arg(n));
    };

    // The same store twice is one entry.
    const QString a = makeStore(QStringLiteral("a.lkh"));
    ASSERT_TRUE(win->LoadDatabase(a));
    ASSERT_TRUE(win->LoadDatabase(a));
    EXPECT_EQ(recentEntries(), QStringList{"&1 a.lkh"});
    EXPECT_TRUE(position(2).isEmpty());

    // Ten more stores: the eleventh pushes the first out of the ten slots.
    QStringList paths{a};
    for (int i = 2; i <= 11; ++i) {
        paths << makeStore(QStringLiteral("s%1.lkh").arg(i));
        ASSERT_TRUE(win->LoadDatabase(paths.last()));
    }
    for (int n = 1; n <= clsRecent::kSlots; ++n)
        EXPECT_EQ(position(n), paths.at(11 - n)) << n;
    EXPECT_EQ(recentEntries(), (QStringList{"&1 s11.lkh", "&2 s10.lkh", "&3 s9.lkh", "&4 s8.lkh"}));

    // A store whose file went is reported and leaves the list; the menu follows.
    win->CloseDB();
    ASSERT_TRUE(QFile::remove(paths.at(9)));
    QAction* gone = nullptr;
    for (QAction* act : win->mnuDatei->actions())
        if (act->text() == QLatin1String("&2 s10.lkh"))
            gone = act;
    ASSERT_NE(gone, nullptr);
    gone->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(prompts().texts(),
              QStringList{GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), paths.at(9))});
    EXPECT_EQ(store()->db(), nullptr);
    EXPECT_EQ(recentEntries(), (QStringList{"&1 s11.lkh", "&2 s9.lkh", "&3 s8.lkh", "&4 s7.lkh"}));

    // An entry whose file is there opens it.
    for (QAction* act : win->mnuDatei->actions())
        if (act->text() == QLatin1String("&3 s8.lkh"))
            act->trigger();
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), paths.at(7));
    EXPECT_EQ(recentEntries().constFirst(), QStringLiteral("&1 s8.lkh"));
}

TEST_F(MainWindowTest, StartOpensTheCommandLineStoreElseTheLastOne) {
    const QString last = makeStore(QStringLiteral("Zuletzt.lkh"));
    const QString named = makeStore(QStringLiteral("Genannt.lkh"));
    const QString blanks = makeStore(QStringLiteral("Mit Leerzeichen.lkh"));
    struct Case {
        const char* name;
        QString commandLine;
        bool reopen;
        QString expected;
    };
    const Case cases[] = {
        {"quoted path wins over reopening", QLatin1Char('"') + named + QLatin1Char('"'), true, named},
        {"plain path", named, true, named},
        {"quoted path with blanks", QLatin1Char('"') + blanks + QLatin1Char('"'), true, blanks},
        {"unquoted path with blanks", blanks, true, blanks},
        {"no path reopens the last store", QString(), true, last},
        {"a missing file falls back to reopening", tempPath(QStringLiteral("fehlt.lkh")), true, last},
        {"reopening off opens nothing", QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSetting(QStringLiteral("reopen"), QStringLiteral("filename"), last);
        cSettings->setBlnReopenDB(c.reopen);
        create();
        win->StartUp(c.commandLine);
        EXPECT_EQ(store()->cDatabaseBase().strFilename(), c.expected);
        EXPECT_TRUE(win->isVisible());
        win.reset();
    }
}

TEST_F(MainWindowTest, F3AndCtrlFOpenTheSearchWithAStore) {
    create();
    activate();
    EXPECT_EQ(ModalOpenedBy([this] { QTest::keyClick(win.get(), Qt::Key_F3); }), QString());
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Links.lkh"))));
    activate();
    EXPECT_EQ(ModalOpenedBy([this] { QTest::keyClick(tree()->Treeview(), Qt::Key_F3); }), QStringLiteral("frmFind"));
    activate();
    EXPECT_EQ(ModalOpenedBy([this] { QTest::keyClick(win->txtEditTitel, Qt::Key_F, Qt::ControlModifier); }),
              QStringLiteral("frmFind"));
    // Shift+F3 belongs to the tree (open with the second browser), not to the search.
    activate();
    EXPECT_EQ(ModalOpenedBy([this] { QTest::keyClick(tree()->Treeview(), Qt::Key_F3, Qt::ShiftModifier); }), QString());
    EXPECT_EQ(ModalOpenedBy([this] { win->mnuEDublettenKontrolle->trigger(); }),
              QStringLiteral("frmDublettenkontrolle"));
}

// "Gehe zu" keeps the search and duplicate windows for the next call, but only while their store
// is open: their rows name entries by number, and in another store the same numbers are other
// entries, which "Löschen" there would remove.
TEST_F(MainWindowTest, WindowsKeptByGoToDoNotOutliveTheirStore) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Links.lkh"))));
    const long folder = idOf(QStringLiteral("Nachrichten"));
    store()->cDatabaseData().AddFileToDb(folder, QStringLiteral("Alpha zwei"), QStringLiteral("http://alpha.example/"),
                                         QString(), QString(), 0, true, false);
    // Goes to the first row that names an entry, which hides the window; closes it otherwise.
    const auto goToFirstRow = [](QDialog* w, QTreeWidget* list, QAction* goTo) {
        for (QTreeWidgetItemIterator it(list); *it && w->isVisible(); ++it) {
            list->setCurrentItem(*it);
            (*it)->setSelected(true);
            goTo->trigger();
        }
        if (w->isVisible()) {
            ADD_FAILURE() << "no row to go to";
            w->close();
        }
    };
    int searchRows = -1;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->txtSuchbegriff->setText(QStringLiteral("alpha"));
        w->cmdSuchen_Click();
        searchRows = w->lstErgebnis->topLevelItemCount();
        goToFirstRow(w, w->lstErgebnis, w->mnuPGeheZu);
    });
    win->mnuESuchen->trigger();
    int dupRows = -1;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmDublettenkontrolle*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->optVerglExakt->setChecked(true);
        w->cmdPrüfen_Click();
        dupRows = w->lstDubletten->topLevelItemCount();
        goToFirstRow(w, w->lstDubletten, w->mnuPGeheZu);
    });
    win->mnuEDublettenKontrolle->trigger();
    ASSERT_GT(searchRows, 0);
    ASSERT_GT(dupRows, 0);

    // Another store with entries under the same numbers: both windows come up empty there.
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Andere.lkh"))));
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        searchRows = w->lstErgebnis->topLevelItemCount();
        w->close();
    });
    win->mnuESuchen->trigger();
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmDublettenkontrolle*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        dupRows = w->lstDubletten->topLevelItemCount();
        w->close();
    });
    win->mnuEDublettenKontrolle->trigger();
    EXPECT_EQ(searchRows, 0);
    EXPECT_EQ(dupRows, 0);
    // The entries of the other store are all still there.
    EXPECT_GT(idOf(QStringLiteral("Alpha")), 0);
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten WHERE Titel='Alpha zwei'")).toInt(), 0);
}

TEST_F(MainWindowTest, ClosingKeepsReopenTargetSplitterAndPlacement) {
    cSettings->setBlnShowInTray(true);
    cSettings->setBlnCloseToTray(true);
    create();
    const QString path = makeStore(QStringLiteral("Links.lkh"));
    ASSERT_TRUE(win->LoadDatabase(path));
    EXPECT_EQ(MainWindow().tree(), tree());
    win->move(40, 30);
    win->resize(900, 600);
    QTest::qWait(20);

    // The bar stays 2000 twips from the left and leaves 3000 twips for the panel.
    const int before = win->SplitterDistance();
    win->DragSplitterTo(100);
    EXPECT_EQ(win->SplitterDistance(), before);
    win->DragSplitterTo(win->centralWidget()->width() - 150);
    EXPECT_EQ(win->SplitterDistance(), before);
    win->DragSplitterTo(500);
    const int distance = win->SplitterDistance();
    EXPECT_EQ(distance, (win->centralWidget()->width() - 498) * 15);
    EXPECT_EQ(win->fraSelectedEntry->geometry().right(), win->centralWidget()->width() - 9);
    // Growing the window keeps the panel's width.
    win->resize(1000, 600);
    QTest::qWait(20);
    EXPECT_EQ(win->SplitterDistance(), distance);

    // Without a tray icon even closing to the tray ends the program.
    EXPECT_TRUE(win->close());
    EXPECT_EQ(GetSetting(QStringLiteral("reopen"), QStringLiteral("filename")), path);
    EXPECT_EQ(GetSettingLong(QStringLiteral("positions"), QStringLiteral("Main_Splitter"), 0), distance);
    EXPECT_EQ(GetSettingLong(QStringLiteral("positions"), QStringLiteral("Main_Width"), 0), 1000 * 15);
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("ShowDocked")), QStringLiteral("False"));
    EXPECT_EQ(store()->db(), nullptr);

    win.reset();
    EXPECT_FALSE(MainWindow().tree);
    create();
    EXPECT_EQ(win->SplitterDistance(), distance);
    EXPECT_EQ(win->width(), 1000);
}

TEST_F(MainWindowTest, ActivationReloadsATreeOthersChanged) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("Links.lkh"))));
    const long added =
        store()->cDatabaseData().AddFolderToDb(1, QStringLiteral("Von anderswo"), QString(), QString(), 0, true, false);
    const QString key = clsBaumstruktLoadStruct::FolderKey(added);
    win->Form_Activate();
    EXPECT_FALSE(tree()->HasNode(key));
    MainWindow().needToReloadStruct();
    EXPECT_TRUE(win->NeedToReloadStruct());
    win->Form_Activate();
    EXPECT_TRUE(tree()->HasNode(key));
    EXPECT_FALSE(win->NeedToReloadStruct());
}
