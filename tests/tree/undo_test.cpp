// Undo and redo of each kind of step, checked on the whole store: its rows before the step,
// after it, after undo and after redo. And the steps that no longer fit the store.

#include "TreeTestSupport.h"

#include "exchange/clsImportNetscape.h"
#include "store/clsBookmark.h"
#include "store/clsUndo.h"

#include <functional>

namespace {

// Every row of the store in Id order, every column as text (Null shown apart from an empty text).
QStringList Contents(clsDbDatabase* db) {
    QStringList out;
    for (auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Favoriten ORDER BY Id")); !rs->EOF_();
         rs->MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Field(i);
            // Null is written as "<null>", so an undo that puts '' where Null was still shows up
            // as a mismatch.
            fields << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

class UndoTest : public TreeTest {
protected:
    // Trash use is turned on and every confirmation is turned off, so the commands run without
    // asking. The first test relies on this when it expects no prompt texts at all.
    void SetUp() override {
        TreeTest::SetUp();
        cSettings->setBlnUseTrash(true);
        cSettings->setBlnAskBeforeDeleting(false);
        cSettings->setBlnAskWhenDeletingSubitems(false);
        cSettings->setBlnAskWhenEmptyFolder(false);
        cSettings->setBlnAskWhenChanged(false);
    }

    // A fresh case folder F under the root: A {a1, a2, C {c1}}, B {b1}; the trash emptied and
    // the undo stack cleared, the tree loaded with A, B and C open.
    void fixture() {
        // Rows with Id 1 and 2 survive the wipe, and F goes under Id 1. The stack is cleared
        // before the new rows are added. The inserts below are not recorded as steps, as the
        // UndoCount checks of the first test show.
        db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id>2"));
        StoreUndo(store.get()).Clear();
        F = folder(1, QStringLiteral("Fall"));
        A = folder(F, QStringLiteral("A"));
        a1 = bookmark(A, QStringLiteral("a1"), QStringLiteral("http://a1.example/"));
        a2 = bookmark(A, QStringLiteral("a2"), QStringLiteral("http://a2.example/"));
        C = folder(A, QStringLiteral("C"));
        c1 = bookmark(C, QStringLiteral("c1"), QStringLiteral("http://c1.example/"));
        B = folder(F, QStringLiteral("B"));
        b1 = bookmark(B, QStringLiteral("b1"), QStringLiteral("http://b1.example/"));
        ASSERT_TRUE(core->LoadTree());
        // Selecting c1 and then b1 leaves b1 as the current entry when each case starts.
        for (long id : {c1, b1})
            core->SelectEntry(id);
        view.ExpandNode(fo(A));
    }
    clsBaumstrukt& cmd() { return core->Commands(); }
    clsUndo& undo() { return StoreUndo(store.get()); }
    // A change that another program makes through its own connection.
    void otherProgram(const QString& sql, const QVariantList& params = {}) {
        // The second connection opens the same file, so the change bypasses the store's own
        // connection and no step records it. The connection is closed again before returning.
        auto other = clsDbDatabase::Open(path, false, QString());
        other->Execute(sql, params);
        other->Close();
    }

    // The fixture sets these Ids; they are 0 until it runs.
    long F = 0, A = 0, a1 = 0, a2 = 0, C = 0, c1 = 0, B = 0, b1 = 0;
};

TEST_F(UndoTest, EachKindOfStepIsUndoneAndRedoneWhole) {
    struct Case {
        const char* name;
        std::function<void()> act;
        // steps is how many undo entries the action leaves. Cut and paste and emptying the trash
        // each run two commands, and each command records its own entry.
        int steps;
    };
    const std::vector<Case> cases = {
        {"delete to the trash",
         [&] {
             core->SelectEntry(a1);
             cmd().DeleteCurrentBookmarkOrFolder(false, false);
         },
         1},
        {"delete a folder for good",
         [&] {
             core->SelectEntry(A);
             cmd().DeleteCurrentBookmarkOrFolder(true, true);
         },
         1},
        {"move with the move dialog",
         [&] {
             // The dialog hook answers B as the target folder, whatever Id it is handed.
             core->Hooks().fnMoveDialog = [&](long) { return B; };
             core->SelectEntry(C);
             cmd().MoveSelected();
         },
         1},
        {"drag and drop", [&] { EXPECT_TRUE(core->DropEntry(fi(a2), fo(B))); }, 1},
        {"rename", [&] { EXPECT_TRUE(core->FinishLabelEdit(fi(a1), QStringLiteral("umbenannt"))); }, 1},
        {"cut and paste",
         [&] {
             core->SelectEntry(a1);
             cmd().CutBookmark();
             core->SelectEntry(B);
             cmd().PasteBookmark();
         },
         2},
        {"save of the edit panel",
         [&] {
             core->SelectEntry(a1);
             core->lkhSelectedBookmark()->setStrURL(QStringLiteral("http://neu.example/"));
             core->lkhSelectedBookmark()->setStrBeschreibung(QStringLiteral("neu"));
             core->SelectEntry(b1); // leaving the entry saves it
         },
         1},
        {"empty the trash",
         [&] {
             core->SelectEntry(C);
             cmd().DeleteCurrentBookmarkOrFolder(false, false);
             core->SelectEntry(trashId());
             cmd().EmptyCurrFolder();
         },
         2},
        {"import of a bookmark file",
         [&] {
             // The import runs inside one clsUndoStep. Commit records everything it inserted as a
             // single step, which the count of 1 checks.
             clsUndoStep step(store.get(), QStringLiteral("Import"));
             EXPECT_TRUE(clsImportNetscape().DoImport(
                 QStringLiteral(LKH_FIXTURES_DIR "/netscape/nested-folders-utf8.html"), B, 0, true, false));
             step.Commit();
         },
         1},
        {"rows inserted in one transaction",
         [&] {
             clsUndoStep step(store.get(), QStringLiteral("Einfügen"));
             // A database transaction nested in the step still yields one step for all three
             // inserts.
             auto t = db()->BeginTrans();
             for (const char* url : {"http://x.example/", "http://y.example/", "http://z.example/"})
                 bookmark(B, QString::fromLatin1(url), QString::fromLatin1(url));
             t->Commit();
             step.Commit();
         },
         1},
        {"delete of several, a folder with its own child among them",
         [&] {
             // c1 is both selected and inside the selected C. Undo must still bring back exactly
             // the rows from before.
             view.SelectNodes({fi(b1), fo(C), fi(c1)});
             cmd().DeleteCurrentBookmarkOrFolder(false, false);
         },
         1},
        {"move of several, a folder with its own child among them",
         [&] {
             core->Hooks().fnMoveDialog = [&](long) { return B; };
             view.SelectNodes({fo(C), fi(c1), fi(a1)});
             cmd().MoveSelected();
         },
         1},
    };
    // For each case the loop snapshots the table, acts, snapshots again, then undoes and redoes
    // the counted steps. After undo the table must match the first snapshot, and after redo the
    // second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture();
        const QStringList before = Contents(db());
        c.act();
        const QStringList after = Contents(db());
        // Without this check, a case that changed nothing would pass both equality checks
        // trivially.
        ASSERT_NE(after, before);
        ASSERT_EQ(undo().UndoCount(), c.steps);
        for (int i = 0; i < c.steps; ++i)
            EXPECT_TRUE(core->UndoStep(false));
        EXPECT_EQ(Contents(db()), before);
        // After all the steps are undone nothing is left to undo. This confirms the fixture itself
        // recorded nothing.
        EXPECT_FALSE(undo().CanUndo());
        for (int i = 0; i < c.steps; ++i)
            EXPECT_TRUE(core->UndoStep(true));
        EXPECT_EQ(Contents(db()), after);
        EXPECT_FALSE(undo().CanRedo());
        // The message carries the prompt texts, so a failure shows what was asked.
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(UndoTest, SeveralSelectedEntriesMoveOnceEachInOneStep) {
    fixture();
    core->Hooks().fnMoveDialog = [&](long) { return B; };
    // C's child c1 goes with C; a second move of it would take it out of C.
    view.SelectNodes({fo(C), fi(c1), fi(a1)});
    // c1 is dropped from the list because its folder C is selected. That leaves C and a1 in
    // selection order, so c1 moves only with C.
    EXPECT_EQ(cmd().SelectedEntryIds(), (QList<long>{C, a1}));
    cmd().MoveSelected();
    EXPECT_EQ(field(C, QStringLiteral("Parent")).toLongLong(), B);
    EXPECT_EQ(field(c1, QStringLiteral("Parent")).toLongLong(), C);
    EXPECT_EQ(field(a1, QStringLiteral("Parent")).toLongLong(), B);
    EXPECT_EQ(undo().UndoCount(), 1);
    // All the moves share one entry captioned "Verschieben".
    EXPECT_EQ(undo().UndoCaption(), QStringLiteral("Verschieben"));
    EXPECT_EQ(view.ParentKey(fo(C)), fo(B));
    EXPECT_EQ(view.ParentKey(fi(a1)), fo(B));
}

TEST_F(UndoTest, DeletingSeveralForGoodAsksOnce) {
    fixture();
    cSettings->setBlnAskBeforeDeleting(true);
    cSettings->setBlnAskWhenDeletingSubitems(true);
    // The first answer is No. Nothing may be deleted, and no step may be recorded.
    prompts().setNextAnswer(PromptAnswer::No);
    view.SelectNodes({fi(a1), fo(C), fi(b1)});
    cmd().DeleteCurrentBookmarkOrFolder(false, true);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_TRUE(exists(a1) && exists(C) && exists(b1));
    EXPECT_FALSE(undo().CanUndo());

    prompts().clear();
    prompts().setNextAnswer(PromptAnswer::Yes);
    view.SelectNodes({fi(a1), fo(C), fi(b1)});
    cmd().DeleteCurrentBookmarkOrFolder(false, true);
    ASSERT_EQ(prompts().requests().size(), 1);
    // The count in the question is of the three selected entries; c1, which sits under C, is not
    // counted.
    EXPECT_TRUE(prompts().texts().constFirst().contains(QStringLiteral("3 ausgewählten Einträge")))
        << prompts().texts().constFirst().toStdString();
    // c1 is gone with its folder C, while the unselected a2 stays.
    EXPECT_FALSE(exists(a1) || exists(C) || exists(c1) || exists(b1));
    EXPECT_TRUE(exists(a2));
    EXPECT_FALSE(view.HasNode(fi(a1)) || view.HasNode(fo(C)) || view.HasNode(fi(b1)));
    EXPECT_EQ(undo().UndoCount(), 1);
}

TEST_F(UndoTest, CheckAndMailTakeAllSelectedEntries) {
    fixture();
    QList<long> checked;
    QList<std::pair<long, bool>> mailed;
    // The check hook is handed only bookmarks.
    core->Hooks().fnCheckLink = [&](long id, bool folder) {
        EXPECT_FALSE(folder);
        checked << id;
    };
    core->Hooks().fnSendMailEntries = [&](const QList<std::pair<long, bool>>& entries) { mailed = entries; };
    view.SelectNodes({fi(a1), fo(C), fi(c1), fi(b1)});
    cmd().CheckCurrentLink();
    // c1 is checked once, as a bookmark of the selected folder C.
    EXPECT_EQ(checked, (QList<long>{a1, c1, b1}));
    cmd().SendCurrentBookmarkOrFolder();
    // Mail receives C as a folder, flagged true, and does not list c1 apart from it.
    EXPECT_EQ(mailed, (QList<std::pair<long, bool>>{{a1, false}, {C, true}, {b1, false}}));
}

TEST_F(UndoTest, CutOfSeveralIsPastedAsOneMove) {
    fixture();
    view.SelectNodes({fi(a1), fi(a2)});
    cmd().CutBookmark();
    // After the cut the entries sit in the trash, and the clipboard holds their URLs joined by a
    // newline in selection order.
    EXPECT_EQ(field(a1, QStringLiteral("Parent")).toLongLong(), trashId());
    EXPECT_EQ(view.clipboard, QStringLiteral("http://a1.example/\nhttp://a2.example/"));
    core->SelectEntry(B);
    cmd().PasteBookmark();
    EXPECT_EQ(field(a1, QStringLiteral("Parent")).toLongLong(), B);
    EXPECT_EQ(field(a2, QStringLiteral("Parent")).toLongLong(), B);
    // The cut and the paste are recorded as two entries, and the paste is on top.
    EXPECT_EQ(undo().UndoCount(), 2);
    EXPECT_EQ(undo().UndoCaption(), QStringLiteral("Einfügen"));
}

TEST_F(UndoTest, AStepThatNoLongerFitsIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> meddle;
    };
    // n is captured by reference: the fourth case's act sets it, and its meddle reads it.
    long n = 0;
    const std::vector<Case> cases = {
        {"the moved entry was moved on by another program", [&] { EXPECT_TRUE(core->DropEntry(fi(a1), fo(B))); },
         [&] {
             // Another program moves a1 on into C, so a1 is no longer where the drop left it.
             otherProgram(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"), {qlonglong(C), qlonglong(a1)});
         }},
        {"the renamed entry was renamed again",
         [&] { EXPECT_TRUE(core->FinishLabelEdit(fi(a1), QStringLiteral("eins"))); },
         [&] { otherProgram(QStringLiteral("UPDATE Favoriten SET Titel='zwei' WHERE Id=?"), {qlonglong(a1)}); }},
        {"the folder of the deleted entry is gone",
         [&] {
             core->SelectEntry(c1);
             // c1 is deleted, and then its folder C is removed by another program, leaving nowhere
             // to put c1 back.
             cmd().DeleteCurrentBookmarkOrFolder(true, true);
         },
         [&] { otherProgram(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(C)}); }},
        {"the inserted folder got an entry from another program",
         [&] {
             clsUndoStep step(store.get(), QStringLiteral("Einfügen"));
             n = folder(B, QStringLiteral("neu"));
             step.Commit();
         },
         [&] {
             // A foreign entry is placed under the inserted folder n, so undoing the insert of n
             // would have to touch a row the step never made.
             otherProgram(QStringLiteral("INSERT INTO Favoriten (Titel, URL, Ordner, Parent, Trash) "
                                         "VALUES ('fremd', 'http://f.example/', 0, ?, 0)"),
                          {qlonglong(n)});
         }},
        {"the deleted entry is back",
         [&] {
             core->SelectEntry(b1);
             cmd().DeleteCurrentBookmarkOrFolder(true, true);
         },
         [&] {
             // A new row takes b1's Id again, so re-creating b1 would collide with it.
             otherProgram(QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Parent, Trash) "
                                         "VALUES (?, 'wieder', 0, ?, 0)"),
                          {qlonglong(b1), qlonglong(B)});
         }},
    };
    // Each case acts, lets another program meddle, and then tries to undo. The refusal must leave
    // the meddled table as it was, show exactly one prompt, and empty the stack in both
    // directions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture();
        prompts().clear();
        c.act();
        ASSERT_TRUE(undo().CanUndo());
        c.meddle();
        const QStringList meddled = Contents(db());
        EXPECT_EQ(undo().Undo(), clsUndo::Result::Refused);
        // A refused undo is all or nothing: not one row of the step is written back.
        EXPECT_EQ(Contents(db()), meddled);
        EXPECT_EQ(prompts().texts(), QStringList{clsUndo::RefusedUndoText()});
        EXPECT_FALSE(undo().CanUndo());
        EXPECT_FALSE(undo().CanRedo());
    }
}

// The other program changes only LastHTTPStatus, a column the move left alone.
TEST_F(UndoTest, ChangesToOtherValuesDoNotStandInTheWay) {
    fixture();
    ASSERT_TRUE(core->DropEntry(fi(a1), fo(B)));
    // A visit and a link check by another program touch values the move did not change.
    otherProgram(QStringLiteral("UPDATE Favoriten SET LastHTTPStatus=404 WHERE Id=?"), {qlonglong(a1)});
    EXPECT_EQ(undo().Undo(), clsUndo::Result::Done);
    EXPECT_EQ(field(a1, QStringLiteral("Parent")).toLongLong(), A);
    // Undo put Parent back but kept the foreign 404. It writes only the values the step changed.
    EXPECT_EQ(field(a1, QStringLiteral("LastHTTPStatus")).toLongLong(), 404);
    EXPECT_TRUE(prompts().texts().isEmpty());
}

TEST_F(UndoTest, TheStackBelongsToTheOpenStore) {
    fixture();
    core->SelectEntry(a1);
    cmd().DeleteCurrentBookmarkOrFolder(false, true);
    ASSERT_TRUE(undo().CanUndo());
    // Closing the database drops the recorded steps.
    store->cDatabaseBase().CloseDB();
    EXPECT_FALSE(undo().CanUndo());
    ASSERT_TRUE(store->cDatabaseBase().OpenDB(path, QString(), false));
    // Reopening the same file does not bring them back.
    EXPECT_FALSE(undo().CanUndo());
    // Recording works on the new connection; nothing of it is kept in the file.
    {
        clsUndoStep step(store.get(), QStringLiteral("Einfügen"));
        bookmark(B, QStringLiteral("neu"));
        step.Commit();
    }
    EXPECT_EQ(undo().UndoCount(), 1);
    auto other = clsDbDatabase::Open(path, false, QString());
    // A separate connection finds no table whose name starts with lkhUndo, so the record of steps
    // lives outside the file.
    EXPECT_FALSE(other->Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name LIKE 'lkhUndo%'")).isValid());
}

TEST_F(UndoTest, AFailedStepRecordsNothing) {
    fixture();
    try {
        // The exception leaves both the step and the transaction without a commit, so both are
        // unwound when the scope ends.
        clsUndoStep step(store.get(), QStringLiteral("Einfügen"));
        auto t = db()->BeginTrans();
        bookmark(B, QStringLiteral("halb"));
        throw std::runtime_error("abgebrochen");
    } catch (const std::runtime_error&) {
    }
    // The half-done insert left nothing to undo.
    EXPECT_FALSE(undo().CanUndo());
    // Nothing noted from the failed step leaks into the next one.
    {
        // If anything noted in the failed step leaked into this one, the undo below would not land
        // exactly on the renamed state, and redo would not return to after.
        clsUndoStep step(store.get(), QStringLiteral("Umbenennen"));
        setField(b1, QStringLiteral("Titel"), QStringLiteral("b1 neu"));
        step.Commit();
    }
    const QStringList after = Contents(db());
    ASSERT_EQ(undo().Undo(), clsUndo::Result::Done);
    // Undo restores only b1's title, so the row "halb" took no part in this step.
    EXPECT_EQ(field(b1, QStringLiteral("Titel")).toString(), QStringLiteral("b1"));
    ASSERT_EQ(undo().Redo(), clsUndo::Result::Done);
    EXPECT_EQ(Contents(db()), after);
}

} // namespace
