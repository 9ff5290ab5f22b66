// The edit panel of the main window: filling, validation on leaving a field, Esc, Enter and the
// save question when another entry is selected.

#include "mainwindow_fixture.h"

#include "ModalDriver.h"

#include "core/frmOptionen.h"
#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <optional>

namespace {
// Reads a panel field as one string for comparison. A line edit or plain text edit gives its text,
// and a combo box gives its current index as a number, such as "2". Any other widget gives an
// empty string.
QString textOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex());
    return QString();
}

// Writes a field the way textOf reads it. For a combo box the string is turned into an index, so
// "4" selects index 4 and text that is not a number selects index 0. Other widgets are left alone.
void setTextOf(QWidget* w, const QString& value) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value.toInt());
}
} // namespace

TEST_F(MainWindowTest, PanelFollowsTheSelection) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    const long folder = idOf(QStringLiteral("Nachrichten"));
    const long alpha = idOf(QStringLiteral("Alpha"));

    clickNode(alpha);
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(win->txtEditURL->text(), QStringLiteral("http://alpha.example/"));
    // Index 2 is the rating the fixture store holds for Alpha.
    EXPECT_EQ(win->cboBewertung->currentIndex(), 2);
    EXPECT_EQ(win->txtEditBeschreibung->toPlainText(), QStringLiteral("erste"));
    EXPECT_EQ(win->txtEditStichworte->toPlainText(), QStringLiteral("a, b"));
    EXPECT_TRUE(win->txtEditURL->isEnabled());
    EXPECT_TRUE(win->cmdUpdate->isEnabled());

    clickNode(folder, true);
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Nachrichten"));
    EXPECT_FALSE(win->txtEditURL->isEnabled()) << "a folder has no address";
    EXPECT_TRUE(win->txtEditTitel->isEnabled());

    // Closing the store disables the whole panel and empties its fields, so nothing can be typed
    // against a store that is gone.
    win->CloseDB();
    EXPECT_FALSE(win->fraSelectedEntry->isEnabled());
    EXPECT_FALSE(win->txtEditTitel->isEnabled());
    EXPECT_TRUE(win->txtEditTitel->text().isEmpty());
}

// Three settings and answers show when the title typed for Alpha reaches the store after Beta is
// selected. No keeps the stored title, and a switched-off question saves without asking.
TEST_F(MainWindowTest, LeavingAChangedEntryAsksBeforeSaving) {
    struct Case {
        const char* name;
        bool blnAskWhenChanged;
        std::optional<PromptAnswer> answer;
        bool saved;
    };
    const Case cases[] = {
        {"question on, Yes saves", true, PromptAnswer::Yes, true},
        {"question on, No keeps the stored title", true, PromptAnswer::No, false},
        {"question off saves without asking", false, std::nullopt, true},
    };
    // Each case gets its own store file (s1, s2, s3), so a save from one case cannot show up in
    // the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is set before create() so the new window reads it. The window is dropped at
        // the end of each case.
        cSettings->setBlnAskWhenChanged(c.blnAskWhenChanged);
        create();
        ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("s%1.lkh").arg(++n))));
        activate();
        const long alpha = idOf(QStringLiteral("Alpha"));
        clickNode(alpha);
        win->txtEditTitel->setFocus();
        win->txtEditTitel->setText(QStringLiteral("Alpha neu"));
        // Clearing here means the check below sees only prompts raised by switching entries.
        prompts().clear();
        // With the question off no answer is queued, since no prompt is expected.
        if (c.answer)
            prompts().setNextAnswer(*c.answer);

        clickNode(idOf(QStringLiteral("Beta")));

        const QString question = GetLanguageText(QStringLiteral("AskSaveEntry"));
        // The question is looked for among all texts and must be there exactly when the setting is
        // on.
        EXPECT_EQ(prompts().texts().contains(question), c.blnAskWhenChanged);
        EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(),
                  c.saved ? QStringLiteral("Alpha neu") : QStringLiteral("Alpha"));
        // The panel moves on to Beta whichever way the question was answered.
        EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Beta"));
        win.reset();
    }
}

TEST_F(MainWindowTest, EscPutsTheRecordsValueBack) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    clickNode(idOf(QStringLiteral("Alpha")));

    struct Case {
        const char* name;
        QWidget* field;
        QString typed;
        QString stored;
    };
    // The rating row uses combo indexes as strings: "4" is typed and Esc must bring back index
    // "2".
    const Case cases[] = {
        {"title", win->txtEditTitel, QStringLiteral("x"), QStringLiteral("Alpha")},
        {"address", win->txtEditURL, QStringLiteral("x"), QStringLiteral("http://alpha.example/")},
        {"rating", win->cboBewertung, QStringLiteral("4"), QStringLiteral("2")},
        {"description", win->txtEditBeschreibung, QStringLiteral("x"), QStringLiteral("erste")},
        {"keywords", win->txtEditStichworte, QStringLiteral("x, y"), QStringLiteral("a, b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus goes to the field first because the Esc key is sent to that widget.
        c.field->setFocus();
        setTextOf(c.field, c.typed);
        QTest::keyClick(c.field, Qt::Key_Escape);
        EXPECT_EQ(textOf(c.field), c.stored);
    }
    // After Esc in every field, nothing is left pending for the entry.
    EXPECT_FALSE(tree()->lkhSelectedBookmark()->Changed());
    EXPECT_TRUE(win->isVisible()) << "Esc alone never minimizes";
}

TEST_F(MainWindowTest, EnterSavesAndTheTreeFollows) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);

    // Leaving the address shows its stored form; the record is changed but not yet saved.
    win->txtEditURL->setFocus();
    win->txtEditURL->setText(QStringLiteral("www.neu.example"));
    win->txtEditStichworte->setFocus();
    EXPECT_EQ(win->txtEditURL->text(), QStringLiteral("http://www.neu.example"));
    EXPECT_TRUE(tree()->lkhSelectedBookmark()->Changed());
    // Validation only changes the panel and the pending state; the stored address is still the old
    // one.
    EXPECT_EQ(field(alpha, QStringLiteral("URL")).toString(), QStringLiteral("http://alpha.example/"));

    win->txtEditStichworte->setPlainText(QStringLiteral("neu"));
    win->txtEditTitel->setFocus();
    win->txtEditTitel->setText(QStringLiteral("Alpha 2"));
    // Return in the title saves every pending field of the entry, not just the title, as the three
    // checks below show.
    QTest::keyClick(win->txtEditTitel, Qt::Key_Return);

    EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha 2"));
    EXPECT_EQ(field(alpha, QStringLiteral("URL")).toString(), QStringLiteral("http://www.neu.example"));
    EXPECT_EQ(field(alpha, QStringLiteral("Stichworte")).toString(), QStringLiteral("neu"));
    EXPECT_EQ(tree()->NodeText(clsBaumstruktLoadStruct::BookmarkKey(alpha)), QStringLiteral("Alpha 2"));
    EXPECT_FALSE(tree()->lkhSelectedBookmark()->Changed());
    // After the save, focus goes back to the tree.
    EXPECT_EQ(QApplication::focusWidget(), tree()->Treeview());

    // Enter in a multi-line field is a new line, not a save.
    win->txtEditBeschreibung->setFocus();
    win->txtEditBeschreibung->setPlainText(QStringLiteral("eins"));
    win->txtEditBeschreibung->moveCursor(QTextCursor::End);
    QTest::keyClick(win->txtEditBeschreibung, Qt::Key_Return);
    // The stored description is still "erste", not "eins", so Return in this field did not save.
    EXPECT_EQ(field(alpha, QStringLiteral("Beschreibung")).toString(), QStringLiteral("erste"));
}

// The question is off, so closing the store saves the description that still has focus without
// asking.
TEST_F(MainWindowTest, ClosingTheStoreSavesTheFieldBeingEdited) {
    cSettings->setBlnAskWhenChanged(false);
    const QString path = makeStore(QStringLiteral("a.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);
    win->txtEditBeschreibung->setFocus();
    win->txtEditBeschreibung->setPlainText(QStringLiteral("noch nicht verlassen"));

    win->mnuDSchliessen->trigger();

    // A separate store object opens the file after the close to read what really reached the disk.
    clsStore check;
    ASSERT_TRUE(check.cDatabaseBase().OpenDB(path, QString(), false));
    EXPECT_EQ(check.db()
                  ->Scalar(QStringLiteral("SELECT Beschreibung FROM Favoriten WHERE Id=?"), {qlonglong(alpha)})
                  .toString(),
              QStringLiteral("noch nicht verlassen"));
}

// A title that is empty or only blanks is refused with one error box. The stored title, the field
// and the tree node all keep "Alpha".
TEST_F(MainWindowTest, AnEmptyTitleIsRefusedWithAMessage) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);
    struct Case {
        const char* name;
        QString typed;
    };
    const Case cases[] = {{"empty", QString()}, {"only blanks", QStringLiteral("   ")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case lets the exact-list check see only that case's message.
        prompts().clear();
        win->txtEditTitel->setFocus();
        win->txtEditTitel->setText(c.typed);
        QTest::keyClick(win->txtEditTitel, Qt::Key_Return);
        // Exactly one prompt, and it is the empty-title text.
        ASSERT_EQ(prompts().texts(), QStringList{clsBaumstrukt::EmptyTitleText()});
        EXPECT_EQ(prompts().requests().constFirst().strCaption, QStringLiteral("Fehler"));
        EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha"));
        EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha"));
        EXPECT_EQ(tree()->NodeText(clsBaumstruktLoadStruct::BookmarkKey(alpha)), QStringLiteral("Alpha"));
    }
}

// Visit highlighting is on, so opening the entry in a browser would fill LastAccess. The empty
// LastAccess and the empty open list show that the Return ending the rename opened nothing.
TEST_F(MainWindowTest, RenamingInTheTreeWithEnterOpensNoBrowser) {
    cSettings->setBlnHiglightVisited(true);
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);
    QTest::keyClick(tree()->Treeview(), Qt::Key_F2);
    auto* line = tree()->Treeview()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Alpha umbenannt"));
    QTest::keyClick(line, Qt::Key_Return);
    // The rename may reach the store only after later events, so this polls up to 100 times, 10 ms
    // apart, about a second in all.
    for (int i = 0; i < 100 && field(alpha, QStringLiteral("Titel")).toString() != QStringLiteral("Alpha umbenannt"); ++i)
        QTest::qWait(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha umbenannt"));
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha umbenannt"));
    EXPECT_TRUE(browser->systemOpens().isEmpty());
    EXPECT_TRUE(field(alpha, QStringLiteral("LastAccess")).isNull());
}

// Two different questions carry their own captions. First comes the save question when Beta is
// selected, then the delete question for Beta with the trash off.
TEST_F(MainWindowTest, QuestionsCarryTheirOwnTitles) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    cSettings->setBlnAskWhenChanged(true);
    cSettings->setBlnAskBeforeDeleting(true);
    cSettings->setBlnUseTrash(false);
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);
    win->txtEditStichworte->setFocus();
    win->txtEditStichworte->setPlainText(QStringLiteral("geändert"));
    // No leaves the changed keywords unsaved. The second No cancels the deletion, so neither
    // answer changes the store.
    prompts().setNextAnswer(PromptAnswer::No);
    clickNode(idOf(QStringLiteral("Beta")));
    prompts().setNextAnswer(PromptAnswer::No);
    QTest::keyClick(tree()->Treeview(), Qt::Key_Delete);
    QStringList captions;
    for (const PromptRequest& r : prompts().requests())
        captions << r.strCaption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Speichern?"), QStringLiteral("Linkhort")}));
}

TEST_F(MainWindowTest, NewHighlightColoursShowAtOnce) {
    cSettings->setBlnHiglightVisited(false);
    cSettings->setLngHiglightColor(0x0000FF);
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    // Setting LastAccess to now makes Alpha count as visited, while the highlight is still off.
    store()->db()->Execute(QStringLiteral("UPDATE Favoriten SET LastAccess=? WHERE Id=?"),
                           {DbDate(QDateTime::currentDateTime()), qlonglong(alpha)});
    clickNode(alpha);
    QTreeWidgetItem* node = tree()->Item(clsBaumstruktLoadStruct::BookmarkKey(alpha));
    ASSERT_NE(node, nullptr);
    // No brush on the node means no colour is applied while visit highlighting is off.
    EXPECT_EQ(node->foreground(0).style(), Qt::NoBrush);

    // The visit highlight switched on in the options colours the visited entry at once.
    OnModal<frmOptionen>([](frmOptionen* d) {
        d->chkInterfaceVisitedHiglight->click();
        d->cmdOK->click();
    });
    win->mnuEOptionen->trigger();
    node = tree()->Item(clsBaumstruktLoadStruct::BookmarkKey(alpha));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->foreground(0).color(), ColorFromLong(0x0000FF));
    // Re-colouring the tree keeps Alpha selected.
    EXPECT_EQ(tree()->SelectedId(), alpha);

    // A new rating does not hide the more recent visit.
    cSettings->setBlnHiglightOnRating(3, true);
    cSettings->setLngHiglightOnRating(3, 0x00FF00);
    win->cboBewertung->setFocus();
    win->cboBewertung->setCurrentIndex(3);
    QTest::keyClick(win->cboBewertung, Qt::Key_Return);
    EXPECT_EQ(field(alpha, QStringLiteral("bytBewertung")).toInt(), 3);
    // The node pointer taken before the save is checked, so the rating save also kept the same
    // tree item.
    EXPECT_EQ(node->foreground(0).color(), ColorFromLong(0x0000FF));
}

TEST_F(MainWindowTest, LongAddressesSurviveEditingInThePanel) {
    cSettings->setBlnAskWhenChanged(false);
    const QString path = makeStore(QStringLiteral("a.lkh"));
    // The address is the prefix plus 400 characters, far longer than the field can show at once.
    const QString longUrl = QStringLiteral("https://example.org/search?q=") + QString(400, QLatin1Char('x'));
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    store()->db()->Execute(QStringLiteral("UPDATE Favoriten SET URL=? WHERE Id=?"), {longUrl, qlonglong(alpha)});
    clickNode(alpha);
    EXPECT_EQ(win->txtEditURL->text(), longUrl);
    EXPECT_EQ(win->txtEditURL->cursorPosition(), 0) << "the field shows the address's beginning";
    win->txtEditTitel->setFocus();
    win->txtEditTitel->setText(QStringLiteral("Alpha lang"));
    QTest::keyClick(win->txtEditTitel, Qt::Key_Return);
    EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha lang"));
    // Saving only the title writes the long address back whole, so the panel's copy was not cut.
    EXPECT_EQ(field(alpha, QStringLiteral("URL")).toString(), longUrl);
}
