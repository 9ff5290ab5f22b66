// Synchronisation rules on a real store: imports on opening, exports on closing, the question
// answered by script, cancelling between rules, skipped rules and all-or-nothing imports.

#include "../ExchangeTest.h"

#include "core/clsSettings.h"
#include "exchange/clsSynchronize.h"
#include "exchange/frmSynchronize.h"
#include "exchange/frmSynchronizeAddRule.h"
#include "exchange/frmSynchronizeProgress.h"
#include "exchange/gui/modSynchronizeGui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString kNetscape = QStringLiteral("netscape/nested-folders-utf8.html");
const QString kOpera = QStringLiteral("opera/hotlist-with-descriptions.adr");
// Browser codes for CreateRule: 2 is shown as Netscape Navigator and 3 as Opera in the progress
// window and the rules list.
constexpr int kNetscapeRule = 2;
constexpr int kOperaRule = 3;

class SynchronizeTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // Turns the question before synchronising on, so ImportAll and ExportAll prompt first;
        // tests that must not be asked switch it off again.
        cSettings->setBlnAskBeforeSync(true);
    }
    // Arguments follow CreateRule's order; the returned value is the new rule's id, which
    // RulesWindowListsEditsAndDeletes keeps for LoadRule and a query.
    long rule(int browser, const QString& path, long what, bool import, bool exportRule, bool overwrite = false) {
        return sync.CreateRule(browser, path, what, import, exportRule, overwrite);
    }
    clsSynchronize sync;
};

TEST_F(SynchronizeTest, NetscapeImportOnOpenAndOperaExportOnClose) {
    const long inbox = folder(1, QStringLiteral("Eingang"));
    const QString hotlist = tempPath(QStringLiteral("aus.adr"));
    rule(kNetscapeRule, fixture(kNetscape), inbox, true, false);
    rule(kOperaRule, hotlist, inbox, false, true);
    const struct {
        const char* name;
        PromptAnswer answer;
        bool blnRuns;
    } rows[] = {{"declined", PromptAnswer::No, false}, {"accepted", PromptAnswer::Yes, true}};
    // The declined row runs first, so the hotlist cannot already exist from an earlier row when
    // its absence is checked.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row, so texts() holds only this row's two questions: import first, then
        // export.
        prompts().clear();
        prompts().setNextAnswer(row.answer);
        // The return value is the number of rules run: 1 import rule when accepted, 0 when
        // declined.
        EXPECT_EQ(SynchronizeImportAll(nullptr), row.blnRuns ? 1 : 0);
        EXPECT_EQ(tree(inbox).contains(QStringLiteral("[Küche]")), row.blnRuns);
        prompts().setNextAnswer(row.answer);
        EXPECT_EQ(SynchronizeExportAll(), row.blnRuns ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(hotlist), row.blnRuns);
        EXPECT_EQ(
            prompts().texts(),
            (QStringList{QStringLiteral("Wollen Sie die in der Synchronisation definierten Importe ausführen?"),
                         QStringLiteral("Wollen Sie die in der Synchronisation definierten Exporte ausführen?")}));
    }
    // Küche comes from the Netscape fixture. It reaches the Opera hotlist only through the inbox,
    // so this checks the import, then the export.
    EXPECT_TRUE(QString::fromUtf8(readAll(hotlist)).contains(QStringLiteral("NAME=Küche")));
}

TEST_F(SynchronizeTest, NoImportRuleAsksNothing) {
    rule(kOperaRule, tempPath(QStringLiteral("x.adr")), 1, false, true);
    // With no import rule, nothing is asked even though asking is on.
    EXPECT_EQ(SynchronizeImportAll(nullptr), 0);
    EXPECT_TRUE(prompts().texts().isEmpty());
}

TEST_F(SynchronizeTest, CancelDuringTheSecondOfThreeSkipsTheThird) {
    const long f1 = folder(1, QStringLiteral("Eins"));
    const long f2 = folder(1, QStringLiteral("Zwei"));
    const long f3 = folder(1, QStringLiteral("Drei"));
    rule(kNetscapeRule, fixture(kNetscape), f1, true, false);
    rule(kOperaRule, fixture(kOpera), f2, true, false);
    rule(kNetscapeRule, fixture(kNetscape), f3, true, false);

    frmSynchronizeProgress progress;
    // Before anything runs, the label shows the first rule's source.
    EXPECT_EQ(progress.lblCurrentImport->text(), QStringLiteral("Netscape Navigator"));
    QStringList steps;
    // StepStarted carries each rule's source as it begins; at the second one a cancel click is
    // queued.
    QObject::connect(&progress, &frmSynchronizeProgress::StepStarted, &progress, [&](const QString& source) {
        steps << source;
        // The click waits in the queue while the second import runs.
        if (steps.size() == 2)
            QMetaObject::invokeMethod(progress.cmdCancel, &QPushButton::click, Qt::QueuedConnection);
    });
    // Answers are consumed in order: the first starts the imports, the second confirms the cancel.
    prompts().setNextAnswer(PromptAnswer::Yes); // run the imports
    prompts().setNextAnswer(PromptAnswer::Yes); // really cancel
    // 2 means the cancelled rule still finished; the third rule never started.
    EXPECT_EQ(sync.ImportAll(&progress), 2);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Netscape Navigator"), QStringLiteral("Opera")}));
    EXPECT_TRUE(tree(f1).contains(QStringLiteral("[Küche]")));
    EXPECT_TRUE(tree(f2).contains(QStringLiteral("[Reisen]")));
    EXPECT_EQ(tree(f3), QString());
    EXPECT_FALSE(progress.isVisible());
    // Index 1 is the cancel confirmation, after the opening question at index 0.
    EXPECT_TRUE(prompts().texts().value(1).startsWith(QStringLiteral("Wollen Sie wirklich abbrechen?")));

    prompts().setNextAnswer(PromptAnswer::Yes);
    // Run again without a progress window, all three rules run, including the one skipped before.
    EXPECT_EQ(sync.ImportAll(), 3);
    EXPECT_TRUE(tree(f3).contains(QStringLiteral("[Küche]")));
}

TEST_F(SynchronizeTest, RuleOfAMissingFolderIsSkippedWithOneWarning) {
    const long gone = folder(1, QStringLiteral("Weg"));
    // The folder row is deleted directly in SQL, so both rules below refer to a folder that no
    // longer exists.
    db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(gone)});
    const QString out = tempPath(QStringLiteral("aus.html"));
    rule(kNetscapeRule, fixture(kNetscape), gone, true, false);
    rule(kNetscapeRule, out, gone, false, true);
    const QString before = dump();
    // With the question off, prompts() can hold only the warnings.
    cSettings->setBlnAskBeforeSync(false);
    const QString warning = QStringLiteral("Die Synchronisationsregel \"Netscape Navigator: %1\" wird übersprungen, "
                                           "weil ihr Ordner in dieser Datenbank nicht mehr existiert.");

    // Neither rule runs, each gives exactly one warning naming its path, and neither the store nor
    // the export file changes.
    EXPECT_EQ(sync.ImportAll(), 0);
    EXPECT_EQ(prompts().texts(), QStringList{warning.arg(fixture(kNetscape))});
    EXPECT_EQ(dump(), before);
    prompts().clear();
    EXPECT_EQ(sync.ExportAll(), 0);
    EXPECT_EQ(prompts().texts(), QStringList{warning.arg(out)});
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(SynchronizeTest, FailingImportLeavesNoHalfImportedFolderAndTheNextRuleRuns) {
    // The file has one folder, Halb, with three links; the trigger below aborts only the insert of
    // the middle one.
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("boom.html")),
                         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><H3>Halb</H3>\n<DL><p>\n"
                         "<DT><A HREF=\"http://vor/\">vor</A>\n<DT><A HREF=\"http://boom/\">boom</A>\n"
                         "<DT><A HREF=\"http://nach/\">nach</A>\n</DL><p>\n"));
    db()->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Favoriten WHEN NEW.Titel='boom' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const long f2 = folder(1, QStringLiteral("Zwei"));
    // The failing rule targets folder 1; the second rule imports the Opera fixture into Zwei.
    rule(kNetscapeRule, tempPath(QStringLiteral("boom.html")), 1, true, false);
    rule(kOperaRule, fixture(kOpera), f2, true, false);
    cSettings->setBlnAskBeforeSync(false);

    // The failing rule still counts toward the 2, while nothing it inserted is kept.
    EXPECT_EQ(sync.ImportAll(), 2);
    // Neither the folder nor the links on either side of the failure survive, so the whole file's
    // import was undone.
    EXPECT_EQ(count(QStringLiteral("Titel IN ('Halb', 'vor', 'nach')")), 0);
    EXPECT_TRUE(tree(f2).contains(QStringLiteral("[Reisen]")));
}

TEST_F(SynchronizeTest, RuleDialogChecksThePath) {
    const QString file = fixture(kOpera);
    const struct {
        const char* name;
        int kind;
        QString path;
        QString message;
    } rows[] = {
        {"favorites folder empty", 0, QStringLiteral("  "),
         QStringLiteral("Bitte geben Sie den Pfad zu den Favoriten an.")},
        {"favorites folder missing", 0, tempPath(QStringLiteral("nix")),
         QStringLiteral("Der Pfad zu den Favoriten existiert nicht.")},
        {"bookmark file empty", 2, QString(), QStringLiteral("Bitte geben Sie bitte eine Bookmark-Datei an.")},
        {"bookmark file missing", 1, tempPath(QStringLiteral("nix.html")),
         QStringLiteral("Die angegebene Bookmark-Datei existiert nicht.")},
        {"favorites folder exists", 0, dir().path(), QString()},
        {"hotlist exists", 2, file, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        frmSynchronizeAddRule w;
        w.show();
        EXPECT_EQ(w.txtSynchronizeWhat->text(), QStringLiteral("(Alle Bookmarks)"));
        w.cboSynchroniserenMit->setCurrentIndex(row.kind);
        w.txtPfad->setText(row.path);
        // Export is unchecked so each row is an import-only rule.
        w.chkExportieren->setChecked(false);
        w.OK->click();
        EXPECT_EQ(prompts().texts(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
        // A rejected path sets blnCancel and leaves the dialog open; an accepted one clears it and
        // hides the dialog.
        EXPECT_EQ(w.blnCancel, !row.message.isEmpty());
        EXPECT_EQ(w.isVisible(), !row.message.isEmpty());
        if (row.message.isEmpty()) {
            // The stored kind is the combo index plus one: index 2 becomes 3, the Opera code, and
            // index 0 becomes 1.
            EXPECT_EQ(w.intSynchronisierenMit, row.kind + 1);
            // 1 is the folder the dialog shows as "(Alle Bookmarks)".
            EXPECT_EQ(w.lngSynchronizeWhat, 1);
            EXPECT_TRUE(w.blnImport);
            EXPECT_FALSE(w.blnExport);
        }
    }
}

TEST_F(SynchronizeTest, RulesWindowListsEditsAndDeletes) {
    const long f = folder(1, QStringLiteral("Reise"));
    // The one rule with overwrite on, later read back from the store.
    const long keep = rule(kOperaRule, fixture(kOpera), f, true, false, true);
    rule(kNetscapeRule, fixture(kNetscape), 1, false, true);
    frmSynchronize w;
    ASSERT_EQ(w.lstRules->topLevelItemCount(), 2);
    QStringList first;
    for (int c = 0; c < 6; ++c)
        first << w.lstRules->topLevelItem(0)->text(c);
    // Columns are source, path, folder name, then Ja/Nein for import, export and overwrite: Opera
    // imports into Reise without export and overwrites.
    EXPECT_EQ(first, (QStringList{QStringLiteral("Opera"), fixture(kOpera), QStringLiteral("Reise"),
                                  QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Ja")}));

    frmSynchronizeAddRule edit;
    ASSERT_TRUE(edit.LoadRule(keep));
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Regel bearbeiten"));
    EXPECT_EQ(edit.txtSynchronizeWhat->text(), QStringLiteral("Reise"));
    EXPECT_FALSE(edit.chkExportieren->isChecked());

    // Row 1 is the Netscape rule; removing it leaves the Opera rule in the list and the store.
    w.lstRules->setCurrentItem(w.lstRules->topLevelItem(1));
    w.cmdRemoveRule->click();
    EXPECT_EQ(w.lstRules->topLevelItemCount(), 1);
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT count(*) FROM Sync_3_0_0")).toInt(), 1);
    // An overwrite set to true is stored as -1.
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT Overwrite FROM Sync_3_0_0 WHERE Id=?"), {qlonglong(keep)}).toInt(),
              -1);
}

} // namespace
