/*
 * Tests the tree commands of clsBaumstrukt and the event handling of clsBaumstrukturCore against
 * the in-memory view and a real store. Each test adds folders and bookmarks, loads the tree and
 * selects an entry. It then triggers a command directly or through ShortCuts and checks the
 * Favoriten rows, the view's nodes, icons and selection, and the prompts asked. Prompt answers are
 * scripted before each call with setNextAnswer or setFallbackAnswer. A scripted browser transport
 * records launches, so opening commands run without a browser.
 */
#include "TreeTestSupport.h"

#include "core/clsSettings.h"
#include "core/modLanguage.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsBookmark.h"

namespace {

class CommandsTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // Launch commands go to this scripted transport; browser keeps a raw pointer to it.
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
    }
    // Loads the tree and selects an entry as a click would.
    void load() { ASSERT_TRUE(core->LoadTree()); }
    void select(long id) { core->SelectEntry(id); }
    clsBaumstrukt& cmd() { return core->Commands(); }
    // Returns whether ShortCuts handled the key; shift carries a modifier mask such as vbShiftMask
    // or vbCtrlMask.
    bool key(int code, int shift = 0) { return cmd().ShortCuts(code, shift); }

    ScriptedBrowserTransport* browser = nullptr;
};

TEST_F(CommandsTest, NewBookmarkTakesAnAddressFromTheClipboard) {
    struct Case {
        const char* name;
        QString clipboard;
        QString title;
        QString url;
        bool labelEdit;
    };
    const std::vector<Case> cases = {
        {"two lines, the first an address", QStringLiteral("www.example.org/a\r\nzweite Zeile"),
         QStringLiteral("www.example.org/a"), QStringLiteral("http://www.example.org/a"), false},
        {"ftp address", QStringLiteral("FTP://files.example.org"), QStringLiteral("FTP://files.example.org"),
         QStringLiteral("FTP://files.example.org"), false},
        {"no address", QStringLiteral("irgendein Text"), QStringLiteral("Neuer Bookmark"), QString(), true},
        {"empty clipboard", QString(), QStringLiteral("Neuer Bookmark"), QString(), true},
    };
    const long f = folder(1, QStringLiteral("Ziel"));
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is selected again each round, because the new record becomes the selection;
        // this way every new bookmark goes into the folder.
        select(f);
        view.clipboard = c.clipboard;
        // Cleared per case so that the label-edit count belongs to this case only.
        view.labelEdits.clear();
        cmd().NewBookmark(0, QString(), QString(), true);
        auto* record = core->lkhSelectedBookmark();
        ASSERT_EQ(record->lngParent(), f);
        EXPECT_EQ(record->strTitel(), c.title);
        EXPECT_EQ(record->strURL(), c.url);
        EXPECT_EQ(view.SelectedKey(), record->strKey());
        EXPECT_EQ(view.labelEdits.size(), c.labelEdit ? 1 : 0);
    }
}

TEST_F(CommandsTest, NewEntriesGoBesideOrIntoTheSelection) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    load();
    select(b);
    // With a bookmark selected, the new folder goes into that bookmark's folder rather than into
    // the bookmark, and a label edit starts on it.
    cmd().NewFolder();
    EXPECT_EQ(core->lkhSelectedBookmark()->lngParent(), f);
    EXPECT_EQ(core->lkhSelectedBookmark()->strTitel(), QStringLiteral("Neuer Ordner"));
    EXPECT_EQ(view.labelEdits.last(), core->lkhSelectedBookmark()->strKey());

    // While only folders are shown, NewBookmark adds no row.
    core->setShowOnlyFolders(true);
    const QVariant before = db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten"));
    cmd().NewBookmark(0, QStringLiteral("http://x/"), QStringLiteral("x"), true);
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")), before);
}

TEST_F(CommandsTest, RenameAsksWhenTheTitleExistsInTheFolder) {
    const long f = folder(1, QStringLiteral("F"));
    const long a = bookmark(f, QStringLiteral("Alpha"));
    bookmark(f, QStringLiteral("Beta"));
    load();
    select(a);
    // Beta already exists in the same folder, so renaming Alpha to it asks first. No refuses the
    // edit and leaves both the row and the node text unchanged.
    prompts().setNextAnswer(PromptAnswer::No);
    EXPECT_FALSE(core->FinishLabelEdit(fi(a), QStringLiteral("Beta")));
    EXPECT_EQ(field(a, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(view.NodeText(fi(a)), QStringLiteral("Alpha"));
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().at(0).strText, GetLanguageText(QStringLiteral("AskItemWithTitleExists")));

    int changed = 0;
    // Connected only at this point, so the count covers the accepted renames and not the refused
    // one.
    QObject::connect(core.get(), &clsBaumstrukturCore::Changed, [&changed] { ++changed; });
    prompts().setNextAnswer(PromptAnswer::Yes);
    // Yes accepts the duplicate title, saves it with an edit date and emits Changed.
    EXPECT_TRUE(core->FinishLabelEdit(fi(a), QStringLiteral("Beta")));
    EXPECT_EQ(field(a, QStringLiteral("Titel")).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(view.NodeText(fi(a)), QStringLiteral("Beta"));
    EXPECT_FALSE(field(a, QStringLiteral("datEdited")).isNull());
    EXPECT_GE(changed, 1);

    prompts().clear();
    // A title that is unique in the folder is stored without a question.
    EXPECT_TRUE(core->FinishLabelEdit(fi(a), QStringLiteral("Gamma")));
    EXPECT_TRUE(prompts().requests().isEmpty());
}

TEST_F(CommandsTest, DeleteUsesTheTrashOrAsks) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    load();
    select(b);
    // Outside the trash, delete moves the entry into the trash without asking, and the trash node
    // switches to its full icon.
    cmd().DeleteCurrentBookmarkOrFolder(false, false);
    EXPECT_TRUE(prompts().requests().isEmpty());
    EXPECT_EQ(field(b, QStringLiteral("Parent")).toLongLong(), trashId());
    EXPECT_EQ(view.NodeIcon(fo(trashId())), QStringLiteral("trash_full"));

    // Inside the trash it asks; No keeps it.
    select(b);
    // The bookmark now lies in the trash, so deleting it again asks first.
    prompts().setNextAnswer(PromptAnswer::No);
    cmd().DeleteCurrentBookmarkOrFolder(false, false);
    EXPECT_TRUE(exists(b));
    prompts().setNextAnswer(PromptAnswer::Yes);
    // Yes removes the row and the node for good. The trash is empty again and gets the empty icon
    // back.
    cmd().DeleteCurrentBookmarkOrFolder(false, false);
    EXPECT_FALSE(exists(b));
    EXPECT_FALSE(view.HasNode(fi(b)));
    EXPECT_EQ(view.NodeIcon(fo(trashId())), QStringLiteral("trash_empty"));

    // Neither the main folder nor the trash can go.
    for (long fixed : {1L, trashId()}) {
        // The root (id 1) and the trash stay even when delete is called with both flags true.
        select(fixed);
        cmd().DeleteCurrentBookmarkOrFolder(true, true);
        EXPECT_TRUE(exists(fixed));
    }
}

TEST_F(CommandsTest, ShiftDelDeletesForGoodOrEmpties) {
    const long f = folder(1, QStringLiteral("F"));
    const long inner = bookmark(f, QStringLiteral("innen"));
    const long b = bookmark(1, QStringLiteral("B"));
    load();
    select(b);
    // Every question from here on is answered Yes.
    prompts().setFallbackAnswer(PromptAnswer::Yes);
    // Shift+Del on a bookmark removes it at once instead of moving it to the trash.
    EXPECT_TRUE(key(clsBaumstrukt::vbKeyDelete, clsBaumstrukt::vbShiftMask));
    EXPECT_FALSE(exists(b));

    select(f);
    // Shift+Del on a folder keeps the folder but moves its content to the trash, in the store and
    // in the view, leaving the folder node with no children.
    EXPECT_TRUE(key(clsBaumstrukt::vbKeyDelete, clsBaumstrukt::vbShiftMask));
    EXPECT_TRUE(exists(f));
    EXPECT_EQ(field(inner, QStringLiteral("Parent")).toLongLong(), trashId());
    EXPECT_EQ(view.ChildCount(fo(f)), 0);
    EXPECT_TRUE(view.HasNode(fi(inner)));
    EXPECT_EQ(view.ParentKey(fi(inner)), fo(trashId()));

    // Emptying the trash removes its content for good and keeps the trash.
    select(trashId());
    // The question asked last is AskEmptyTrash, which the fallback answers Yes.
    cmd().EmptyCurrFolder();
    EXPECT_FALSE(exists(inner));
    EXPECT_TRUE(exists(trashId()));
    EXPECT_EQ(prompts().requests().last().strText, GetLanguageText(QStringLiteral("AskEmptyTrash")));
}

TEST_F(CommandsTest, CutCopyAndPaste) {
    const long from = folder(1, QStringLiteral("Von"));
    const long to = folder(1, QStringLiteral("Nach"));
    const long b = bookmark(from, QStringLiteral("Seite"), QStringLiteral("http://example.org/seite"));
    setField(b, QStringLiteral("Beschreibung"), QStringLiteral("Text"));
    setField(b, QStringLiteral("Stichworte"), QStringLiteral("a,b"));
    setField(b, QStringLiteral("bytBewertung"), 3);
    load();
    select(b);
    // Ctrl+X parks the bookmark in the trash, puts its address on the clipboard and keeps the
    // record in the core's clipboard.
    EXPECT_TRUE(key('X', clsBaumstrukt::vbCtrlMask));
    // The cut bookmark waits in the trash until it is pasted.
    EXPECT_TRUE(exists(b));
    EXPECT_EQ(field(b, QStringLiteral("Parent")).toLongLong(), trashId());
    EXPECT_EQ(view.clipboard, QStringLiteral("http://example.org/seite"));
    ASSERT_NE(core->lkhClipboard(), nullptr);

    select(to);
    // The first paste moves the parked record. The second inserts a copy, and the loop below
    // checks all five copied columns on both rows.
    EXPECT_TRUE(key('V', clsBaumstrukt::vbCtrlMask));
    EXPECT_TRUE(key('V', clsBaumstrukt::vbCtrlMask));
    // Ordering by Id makes the first row the original b, as the checks after the loop expect.
    auto rs = db()->OpenRecordset(QStringLiteral("SELECT Id, Titel, URL, Beschreibung, Stichworte, bytBewertung FROM "
                                                 "Favoriten WHERE Parent=? ORDER BY Id"),
                                  {qlonglong(to)});
    QList<long> ids;
    for (; !rs->EOF_(); rs->MoveNext()) {
        ids << long(rs->Long(QStringLiteral("Id")));
        EXPECT_EQ(rs->Text(QStringLiteral("Titel")), QStringLiteral("Seite"));
        EXPECT_EQ(rs->Text(QStringLiteral("URL")), QStringLiteral("http://example.org/seite"));
        EXPECT_EQ(rs->Text(QStringLiteral("Beschreibung")), QStringLiteral("Text"));
        EXPECT_EQ(rs->Text(QStringLiteral("Stichworte")), QStringLiteral("a,b"));
        EXPECT_EQ(rs->Long(QStringLiteral("bytBewertung")), 3);
    }
    // The first paste brings the entry itself, the second a copy.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.at(0), b);
    EXPECT_NE(ids.at(1), b);
    // If the original's node is still shown, it must sit under the target folder.
    EXPECT_FALSE(view.HasNode(fi(b)) && view.ParentKey(fi(b)) != fo(to));
    EXPECT_EQ(view.ChildCount(fo(to)), 2);

    // Folders are never copied.
    select(from);
    // The clipboard is cleared first, so a null afterwards shows that copying a folder put nothing
    // into it.
    core->setLkhClipboard(nullptr);
    cmd().CopyBookmark();
    EXPECT_EQ(core->lkhClipboard(), nullptr);
}

TEST_F(CommandsTest, MoveIsOfferedOnlyWithTheMoveDialogAndNeverIntoItself) {
    const long a = folder(1, QStringLiteral("A"));
    const long inner = folder(a, QStringLiteral("innen"));
    const long target = folder(1, QStringLiteral("Ziel"));
    load();
    select(a);
    // Without a move-dialog hook, Ctrl+M is not handled at all.
    EXPECT_FALSE(key('M', clsBaumstrukt::vbCtrlMask));

    long answer = inner;
    // The hook takes the dialog's place and returns the chosen folder. answer is captured by
    // reference, so it can change between key presses.
    core->Hooks().fnMoveDialog = [&answer](long) { return answer; };
    // Choosing the folder's own subfolder still counts the key as handled, but the folder stays
    // where it was.
    EXPECT_TRUE(key('M', clsBaumstrukt::vbCtrlMask));
    EXPECT_EQ(field(a, QStringLiteral("Parent")).toLongLong(), 1);
    answer = target;
    select(a);
    // A valid target moves both the row and the node; a is selected again before the key.
    EXPECT_TRUE(key('M', clsBaumstrukt::vbCtrlMask));
    EXPECT_EQ(field(a, QStringLiteral("Parent")).toLongLong(), target);
    EXPECT_EQ(view.ParentKey(fo(a)), fo(target));
}

TEST_F(CommandsTest, OpenStampsTheVisitAndColoursTheNode) {
    const long b = bookmark(1, QStringLiteral("B"), QStringLiteral("http://example.org/b"));
    cSettings->setBlnHiglightVisited(true);
    cSettings->setLngHiglightColor(0x123456);
    load();
    select(b);
    // Enter opens the selection in the standard browser through a system open, stamps LastAccess
    // and colours the node with the configured highlight colour.
    EXPECT_TRUE(key(clsBaumstrukt::vbKeyReturn));
    EXPECT_EQ(browser->systemOpens(), QStringList{QStringLiteral("http://example.org/b")});
    EXPECT_FALSE(field(b, QStringLiteral("LastAccess")).isNull());
    EXPECT_EQ(view.nodes.value(fi(b)).color, 0x123456);

    // A slot without program opens nothing and colours nothing.
    view.ResetNodeColor(fi(b));
    // The colour was cleared just above, so the check below tells whether this launch set it
    // again. Shift+3 picks slot 3, which has no program here, so the system-open count stays at 1.
    EXPECT_TRUE(key('3', clsBaumstrukt::vbShiftMask));
    EXPECT_EQ(browser->systemOpens().size(), 1);
    EXPECT_FALSE(view.nodes.value(fi(b)).color.has_value());
}

TEST_F(CommandsTest, ResetStatusAndSelectionHandling) {
    const long b = bookmark(1, QStringLiteral("B"));
    const long other = bookmark(1, QStringLiteral("C"));
    setField(b, QStringLiteral("LastHTTPStatus"), 404);
    load();
    // An HTTP status of 404 shows as the not_found icon once the tree is loaded.
    EXPECT_EQ(view.NodeIcon(fi(b)), QStringLiteral("not_found"));
    select(b);
    // Ctrl+Del resets the status to 0 and the icon back to file.
    EXPECT_TRUE(key(clsBaumstrukt::vbKeyDelete, clsBaumstrukt::vbCtrlMask));
    EXPECT_EQ(field(b, QStringLiteral("LastHTTPStatus")).toLongLong(), 0);
    EXPECT_EQ(view.NodeIcon(fi(b)), QStringLiteral("file"));

    // A changed record is saved after the question when the selection moves on.
    core->lkhSelectedBookmark()->setStrBeschreibung(QStringLiteral("neu"));
    // The record was changed in memory only. Moving the selection asks whether to save, and No
    // discards the change.
    prompts().setNextAnswer(PromptAnswer::No);
    select(other);
    EXPECT_TRUE(field(b, QStringLiteral("Beschreibung")).toString().isEmpty());
    select(b);
    core->lkhSelectedBookmark()->setStrBeschreibung(QStringLiteral("neu"));
    prompts().setNextAnswer(PromptAnswer::Yes);
    select(other);
    EXPECT_EQ(field(b, QStringLiteral("Beschreibung")).toString(), QStringLiteral("neu"));
    EXPECT_EQ(prompts().requests().last().strText, GetLanguageText(QStringLiteral("AskSaveEntry")));

    // With asking turned off, a change is saved silently when the selection moves, and the request
    // count stays as it was.
    cSettings->setBlnAskWhenChanged(false);
    select(b);
    core->lkhSelectedBookmark()->setStrStichworte(QStringLiteral("still"));
    const int asked = int(prompts().requests().size());
    select(other);
    EXPECT_EQ(field(b, QStringLiteral("Stichworte")).toString(), QStringLiteral("still"));
    EXPECT_EQ(prompts().requests().size(), asked);
}

TEST_F(CommandsTest, EscapeRemovesAnEntryWithTheDefaultTitle) {
    const long f = folder(1, QStringLiteral("F"));
    const long old = folder(1, QStringLiteral("Neuer Ordner"));
    load();
    select(f);
    cmd().NewFolder();
    // The new folder gets the default title, the same title as old, and a positive id.
    const long created = core->lkhSelectedBookmark()->lngId();
    ASSERT_GT(created, 0);
    // Escape on the freshly created, default-titled entry deletes its row and its node and selects
    // its folder again.
    EXPECT_TRUE(core->EscapePressed());
    EXPECT_FALSE(exists(created));
    EXPECT_FALSE(view.HasNode(fo(created)));
    EXPECT_EQ(view.SelectedKey(), fo(f));

    // An older entry that carries the default title is the user's.
    select(old);
    // The same title on an entry that existed before does not count: Escape is not handled and the
    // folder stays.
    EXPECT_FALSE(core->EscapePressed());
    EXPECT_TRUE(exists(old));

    // The main folder never goes, whatever its title.
    setField(1, QStringLiteral("Titel"), QStringLiteral("Neuer Ordner"));
    // Only the title is changed here, and the root still stays.
    select(1);
    EXPECT_FALSE(core->EscapePressed());
    EXPECT_TRUE(exists(1));
}

TEST_F(CommandsTest, DropRulesInsideTheTree) {
    const long a = folder(1, QStringLiteral("A"));
    const long sub = folder(a, QStringLiteral("Unter"));
    const long other = folder(1, QStringLiteral("Anders"));
    const long mark = bookmark(a, QStringLiteral("Link"));
    const long there = bookmark(other, QStringLiteral("Dort"));
    load();
    // Both entries are selected first so that the nodes used as drag and drop keys below are
    // present in the view.
    core->SelectEntry(sub);
    core->SelectEntry(there);
    struct Case {
        const char* name;
        QString dragged;
        QString target;
    };
    // In each refused case a stays under the root: a folder cannot go into its own subtree, onto
    // itself, onto the folder it is already in, or onto no target.
    const std::vector<Case> refused = {
        {"onto its own subfolder", fo(a), fo(sub)},
        {"onto itself", fo(a), fo(a)},
        {"onto its parent", fo(a), fo(1)},
        {"no target", fo(a), QString()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(core->IsValidDropTarget(c.dragged, c.target));
        EXPECT_FALSE(core->DropEntry(c.dragged, c.target));
        EXPECT_EQ(field(a, QStringLiteral("Parent")).toLongLong(), 1);
    }
    // A bookmark dropped onto a bookmark lands in that bookmark's folder.
    EXPECT_TRUE(core->DropEntry(fi(mark), fi(there)));
    // The dropped bookmark ends up in there's folder other; the node moves with it and becomes the
    // selection.
    EXPECT_EQ(field(mark, QStringLiteral("Parent")).toLongLong(), other);
    EXPECT_EQ(view.ParentKey(fi(mark)), fo(other));
    EXPECT_EQ(view.SelectedKey(), fi(mark));
}

TEST_F(CommandsTest, DropsFromOtherPrograms) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    load();
    core->SelectEntry(b);
    // A bookmark key resolves to its parent folder, a folder key to the folder itself, and an
    // empty key to 0.
    EXPECT_EQ(core->DropTargetFolder(fi(b)), f);
    EXPECT_EQ(core->DropTargetFolder(fo(f)), f);
    EXPECT_EQ(core->DropTargetFolder(QString()), 0);

    core->DropText(QStringLiteral("http://example.org/text"), f);
    EXPECT_TRUE(db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? AND URL=?"),
                             {qlonglong(f), QStringLiteral("http://example.org/text")})
                    .isValid());

    const auto write = [this](const QString& name, const QByteArray& content) {
        QFile file(tempPath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The first file has a standard shortcut section with CR LF line ends. The second first has a
    // URL key in an unrelated section, which must be ignored, and then a lower-case section and
    // key with blanks around the value. Each title is the file name without its last extension.
    const QString one =
        write(QStringLiteral("Nachrichten.de.url"), "[InternetShortcut]\r\nURL=http://nachrichten.example/\r\n");
    const QString two =
        write(QStringLiteral("Wetter.URL"), "[other]\nURL=nein\n[internetshortcut]\nurl = http://wetter.example/ \n");
    const QString page = write(QStringLiteral("seite.htm"), "<html></html>");
    // one is dropped twice, yet the counts below expect a single row for its title and address.
    core->DropFiles({one, two}, f);
    core->DropFiles({one}, f);
    // The page file is not a shortcut.
    core->DropFiles({page}, f);
    const auto count = [this, f](const QString& title, const QString& url) {
        return db()
            ->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Parent=? AND Titel=? AND URL=?"),
                     {qlonglong(f), title, url})
            .toInt();
    };
    EXPECT_EQ(count(QStringLiteral("Nachrichten.de"), QStringLiteral("http://nachrichten.example/")), 1);
    EXPECT_EQ(count(QStringLiteral("Wetter"), QStringLiteral("http://wetter.example/")), 1);
    // Without the bookmark-file importer the page is kept as a link to the file, beside the
    // untitled text link dropped before.
    EXPECT_EQ(count(QStringLiteral("Neuer Bookmark"), page), 1);
}

TEST_F(CommandsTest, PopupMenuLayouts) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(f, QStringLiteral("B"));
    // Status 500 makes the reset-status item appear, and setting the slot-2 program path enables
    // that slot's item.
    setField(b, QStringLiteral("LastHTTPStatus"), 500);
    cSettings->setStrInstallierteNetscape(QStringLiteral("/usr/bin/netscape"));
    load();
    // Lists the visible items in PopupItemNames order and marks disabled ones with (aus).
    const auto visible = [this] {
        QStringList out;
        const auto s = core->PopupMenuState();
        for (const QString& name : clsBaumstrukturCore::PopupItemNames())
            if (s.value(name).blnVisible)
                out << name + (s.value(name).blnEnabled ? QString() : QStringLiteral("(aus)"));
        return out;
    };
    core->SelectEntry(b);
    // For a bookmark, the open items appear with the standard browser and the configured slot
    // enabled and the other two slots disabled. The edit items and the reset item follow. Check,
    // mail and properties are visible but disabled.
    EXPECT_EQ(
        visible(),
        QStringList({QStringLiteral("mnuPÖffnen"), QStringLiteral("mnuPÖffnenMit"),
                     QStringLiteral("mnuPÖmStandardBrowser"), QStringLiteral("mnuPÖmInternetExplorer(aus)"),
                     QStringLiteral("mnuPÖmNetscapeCommunicator"), QStringLiteral("mnuPÖmOpera(aus)"),
                     QStringLiteral("mnuPTrenn1"), QStringLiteral("mnuPLöschen"), QStringLiteral("mnuPUmbenennen"),
                     QStringLiteral("mnuPKopieren"), QStringLiteral("mnuPAusschneiden"), QStringLiteral("mnuPTrenn3"),
                     QStringLiteral("mnuPCheckLink(aus)"), QStringLiteral("mnuPSendMail(aus)"),
                     QStringLiteral("mnuPTrenn4"), QStringLiteral("mnuPResetHTTPStatus"),
                     QStringLiteral("mnuPEigenschaften(aus)")}));
    core->SelectEntry(trashId());
    // For the trash only the empty item is visible, and it is disabled; its caption names the
    // trash.
    EXPECT_EQ(visible(), QStringList({QStringLiteral("mnuPLeeren(aus)")}));
    EXPECT_EQ(core->PopupMenuState().value(QStringLiteral("mnuPLeeren")).strCaption,
              QStringLiteral("Papierkorb leeren"));

    // A move-dialog hook makes the move item appear for a folder; paste stays disabled while the
    // core's clipboard is empty.
    core->Hooks().fnMoveDialog = [](long) { return 0L; };
    core->SelectEntry(f);
    EXPECT_EQ(visible(),
              QStringList({QStringLiteral("mnuPAlleÖffnen"), QStringLiteral("mnuPTrenn1"),
                           QStringLiteral("mnuPNeuerBookmark"), QStringLiteral("mnuPNeuerOrdner"),
                           QStringLiteral("mnuPTrenn2"), QStringLiteral("mnuPLöschen"), QStringLiteral("mnuPLeeren"),
                           QStringLiteral("mnuPUmbenennen"), QStringLiteral("mnuPEinfügen(aus)"),
                           QStringLiteral("mnuPVerschieben"), QStringLiteral("mnuPTrenn3"),
                           QStringLiteral("mnuPCheckLink(aus)"), QStringLiteral("mnuPSendMail(aus)")}));
    // For the root, the delete and move items are disabled.
    core->SelectEntry(1);
    EXPECT_FALSE(core->PopupMenuState().value(QStringLiteral("mnuPLöschen")).blnEnabled);
    EXPECT_FALSE(core->PopupMenuState().value(QStringLiteral("mnuPVerschieben")).blnEnabled);
}

TEST_F(CommandsTest, RecordEventsReachTheNodes) {
    const long f = folder(1, QStringLiteral("F"));
    const long b = bookmark(1, QStringLiteral("B"));
    // Rating 2 is given a highlight colour.
    cSettings->setBlnHiglightOnRating(2, true);
    cSettings->setLngHiglightOnRating(2, 0xABCDEF);
    load();
    select(b);
    clsBookmark* record = core->lkhSelectedBookmark();
    record->setIntBewertung(2);
    record->setStrTitel(QStringLiteral("Neu"));
    // Saving the changed record updates the node's text and colour in the view.
    record->Save();
    EXPECT_EQ(view.NodeText(fi(b)), QStringLiteral("Neu"));
    EXPECT_EQ(view.nodes.value(fi(b)).color, 0xABCDEF);
    // A new parent on the record moves the node at once; the check runs without a Save call.
    core->lkhSelectedBookmark()->setLngParent(f);
    EXPECT_EQ(view.ParentKey(fi(b)), fo(f));
}

} // namespace
