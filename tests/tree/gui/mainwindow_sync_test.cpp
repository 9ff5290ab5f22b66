// The synchronisation rules run through the main window: imports when a store opens, exports
// before it closes, each after the question.

#include "mainwindow_fixture.h"

#include "store/clsDbEngine.h"

#include <QFileInfo>

// Opens and closes a store through the main window while the store holds two synchronisation rows
// for its 'Nachrichten' folder: a Netscape import when the store opens and an Opera hotlist export
// when it closes. Asking before synchronising is on, and each pass answers both questions the same
// way. Declining leaves Favoriten at six rows or fewer and writes no hotlist. Accepting grows the
// table and writes the file. In both passes the import question must come first and the export
// question second, and no other question may be asked.
TEST_F(MainWindowTest, SyncRulesRunWhenTheStoreOpensAndCloses) {
    cSettings->setBlnAskBeforeSync(true);
    struct Row {
        const char* name;
        PromptAnswer answer;
        bool blnRuns;
    };
    for (const Row& row : {Row{"declined", PromptAnswer::No, false}, Row{"accepted", PromptAnswer::Yes, true}}) {
        SCOPED_TRACE(row.name);
        const QString path = makeStore(QStringLiteral("%1.lkh").arg(QLatin1String(row.name)));
        const QString hotlist = tempPath(QStringLiteral("%1.adr").arg(QLatin1String(row.name)));
        {
            // Kept in its own block so this handle ends before the window opens the same file.
            auto db = clsDbDatabase::Open(path, false, QString());
            // The rows name their folder by id, so the id is read from the store just made rather
            // than assumed.
            const qlonglong folder = db->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Nachrichten'")).toLongLong();
            const QStringList fields{QStringLiteral("Browser"), QStringLiteral("SynchronizeWhat"), QStringLiteral("Pfad"),
                                     QStringLiteral("Import"), QStringLiteral("Export"), QStringLiteral("Overwrite")};
            // Netscape (2) into the folder on opening, the folder out as an Opera (3) hotlist on closing.
            db->Insert(QStringLiteral("Sync_3_0_0"), fields,
                       {2, folder, QStringLiteral(LKH_FIXTURES_DIR "/netscape/nested-folders-utf8.html"), DbBool(true),
                        DbBool(false), DbBool(false)});
            db->Insert(QStringLiteral("Sync_3_0_0"), fields, {3, folder, hotlist, DbBool(false), DbBool(true), DbBool(false)});
        }
        create();
        // Cleared so the comparison at the end sees only the questions asked during this pass.
        prompts().clear();
        prompts().setNextAnswer(row.answer);
        ASSERT_TRUE(win->LoadDatabase(path));
        const qint64 rows = store()->db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toLongLong();
        // Only an import that ran pushes the count above six; the count is printed on failure.
        EXPECT_EQ(rows > 6, row.blnRuns) << rows;
        // Set again before closing, so the export question gets the same answer as the import
        // question.
        prompts().setNextAnswer(row.answer);
        win->CloseDB();
        EXPECT_EQ(QFileInfo::exists(hotlist), row.blnRuns);
        EXPECT_EQ(prompts().texts(),
                  (QStringList{QStringLiteral("Wollen Sie die in der Synchronisation definierten Importe ausführen?"),
                               QStringLiteral("Wollen Sie die in der Synchronisation definierten Exporte ausführen?")}));
        // The window is destroyed before the next pass so create() builds a fresh one.
        win.reset();
    }
}
