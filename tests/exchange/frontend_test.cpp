// The front ends' checks and messages, and the copy between store files.

#include "ExchangeTest.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "store/modStoreMaintenance.h"

namespace {
// Builds the exact text expected for a file that does not exist, with the path quoted as it was
// passed in. The rows compare prompt lists by equality, so any change to the wording has to be
// made here too.
QString fileNotFound(const QString& f) {
    return QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!").arg(f);
}
// Expected when the target folder id is 0. The first row passes both a missing file and folder 0
// and expects only this text, so the folder check comes before the file check.
const QString kNoImportFolder = QStringLiteral(
    "Sie haben keinen Ordner angegeben, in den die neuen Bookmarks importiert werden soll. Bitte wählen Sie einen "
    "Ordner aus.");
// The refusal for an export whose folder is missing. File exports pass the folder part of their
// target with a trailing slash; the favorites export names its folder itself, so its row passes
// the path without one.
QString exportRefused(const QString& folder) {
    return QStringLiteral("Der Ordner %1 konnte nicht gefunden werden. Export wird nicht ausgeführt.").arg(folder);
}
} // namespace

using FrontEndTest = ExchangeTest;

// Every row calls a front end with one bad argument and must get the listed return value, at most
// one message, a closed busy state and an untouched store.
TEST_F(FrontEndTest, ChecksComeFirstAndChangeNothing) {
    const QString missing = tempPath(QStringLiteral("fehlt.html"));
    const QString missingDir = tempPath(QStringLiteral("fehlt"));
    const QString exists = fixture(QStringLiteral("netscape/truncated.html"));
    // Never opened, so the Linkhort import must refuse it with the same text it gives for a null
    // pointer.
    clsStore closed;
    struct Row {
        const char* name;
        std::function<bool()> run;
        QString message;
        bool ok;
    };
    // Two HTML rows pin down how text and file interact. Text of only blanks and a line break
    // still reads the missing file and reports it, while real text is imported without the file
    // being looked at. The last row shows that an unknown HTML kind, 4, fails without a message.
    const Row rows[] = {
        {"no target folder, missing file too", [&] { return cImport->Netscape(missing, 0, 0, true, false); },
         kNoImportFolder, false},
        {"netscape: missing file, even in silent mode", [&] { return cImport->Netscape(missing, 1, 0, true, false); },
         fileNotFound(missing), false},
        {"opera: no target", [&] { return cImport->Opera(exists, 0, 0, false); }, kNoImportFolder, false},
        {"opera: missing file", [&] { return cImport->Opera(missing, 1, 0, false); }, fileNotFound(missing), false},
        {"favorites: missing folder", [&] { return cImport->InternetExplorer(missingDir, 1, true, false); },
         QStringLiteral("Der Ordner \"%1\" wurde nicht gefunden!").arg(missingDir), false},
        {"html: missing file", [&] { return cImport->HTML(missing, 1, QString()); }, fileNotFound(missing), false},
        {"html: blank text reads the file", [&] { return cImport->HTML(missing, 1, QStringLiteral(" \n")); },
         fileNotFound(missing), false},
        {"html: text given, no file needed", [&] { return cImport->HTML(missing, 1, QStringLiteral("<p>")); },
         QString(), true},
        {"store: no target", [&] { return cImport->Linkhort(&store(), 1, 0); }, kNoImportFolder, false},
        {"store: no store", [&] { return cImport->Linkhort(nullptr, 1, 1); },
         QStringLiteral("Die zu importierende Datenbank konnte nicht geöffnet werden"), false},
        {"store: a store that is not open", [&] { return cImport->Linkhort(&closed, 1, 1); },
         QStringLiteral("Die zu importierende Datenbank konnte nicht geöffnet werden"), false},
        {"netscape export into a missing folder",
         [&] { return cExport->Netscape(1, missingDir + "/x.html", true, true); },
         exportRefused(missingDir + QLatin1Char('/')), false},
        {"opera export into a missing folder", [&] { return cExport->Opera(1, missingDir + "/x.adr", true, true); },
         exportRefused(missingDir + QLatin1Char('/')), false},
        {"store export into a missing folder", [&] { return cExport->Linkhort(1, missingDir + "/x.lkh", true, true); },
         exportRefused(missingDir + QLatin1Char('/')), false},
        {"favorites export into a missing folder", [&] { return cExport->InternetExplorer(1, missingDir, true, true); },
         exportRefused(missingDir), false},
        {"html export into a missing folder",
         [&] { return cExport->HTML(1, 1, true, missingDir + "/x.html", QString(), QString()); },
         exportRefused(missingDir + QLatin1Char('/')), false},
        {"html export of an unknown kind", [&] { return cExport->HTML(4, 1, true, tempPath("x.html"), {}, {}); },
         QString(), false},
    };
    // Taken once before all rows. A call that changed anything, even one that went on to report
    // failure, makes the comparison in the loop fail.
    const QString before = dump();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared per row so that each row's comparison sees only the messages of its own call.
        prompts().clear();
        EXPECT_EQ(r.run(), r.ok);
        EXPECT_EQ(prompts().texts(), r.message.isEmpty() ? QStringList() : QStringList{r.message});
        // Every refusal path must leave the busy indicator as it found it; a front end that
        // returned early without ending it would leave a nonzero depth.
        EXPECT_EQ(prompts().busyDepth(), 0);
        EXPECT_EQ(dump(), before);
    }
    // After all rows, none of the refusals may have created the missing folder or written the HTML
    // file of the unknown-kind row.
    EXPECT_FALSE(QFileInfo::exists(missingDir));
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("x.html"))));
}

// Imports a subtree of a second store into a folder that already holds a folder and a bookmark of
// the same names.
TEST_F(FrontEndTest, StoreImportMergesFoldersAndSkipsKnownTitles) {
    clsStore other;
    const QString otherPath = tempPath(QStringLiteral("other.lkh"));
    other.cDatabaseDefinition().CreateDB(otherPath);
    ASSERT_TRUE(other.cDatabaseBase().OpenDB(otherPath, QString(), false));
    clsDatabaseData& o = other.cDatabaseData();
    const long src = o.AddFolderToDb(1, QStringLiteral("Quelle"), {}, {}, 0, true, false);
    const long travel = o.AddFolderToDb(src, QStringLiteral("Reisen"), QStringLiteral("von drüben"),
                                        QStringLiteral("a,b"), 0, true, false);
    o.AddFileToDb(travel, QStringLiteral("Bahn"), QStringLiteral("http://neu/"), QStringLiteral("neu"), {}, 4, true,
                  false);
    o.AddFileToDb(travel, QStringLiteral("Flug"), QStringLiteral("http://flug/"), QStringLiteral("fliegen"),
                  QStringLiteral("k"), 3, true, false);
    o.AddFileToDb(other.cDatabaseRead().GetTrashId(), QStringLiteral("Müll"), QStringLiteral("http://m/"), {}, {}, 0,
                  true, false);

    // The target already holds "Reisen" with the description "hier" and a "Bahn" with an older
    // address.
    const long to = folder(1, QStringLiteral("Ziel"));
    bookmark(folder(to, QStringLiteral("Reisen"), QStringLiteral("hier")), QStringLiteral("Bahn"),
             QStringLiteral("http://alt/"));
    // Importing from src copies its children, not src itself: the expected tree has [Reisen]
    // directly below Ziel and no [Quelle]. The existing [Reisen] keeps its own description, its
    // "Bahn" keeps the old address because the title is known, and only "Flug" is added, with its
    // description.
    ASSERT_TRUE(cImport->Linkhort(&other, src, to));
    EXPECT_EQ(tree(to), QStringLiteral("[Reisen] | hier\n"
                                       "  Bahn <http://alt/>\n"
                                       "  Flug <http://flug/> | fliegen\n"));
    // Keywords come along, the rating does not.
    EXPECT_EQ(count(QStringLiteral("Titel='Flug' AND Stichworte='k' AND bytBewertung=0")), 1);
    // Importing the open store into a folder of its own subtree ends.
    const long inner = folder(to, QStringLiteral("innen"));
    // Copies the open store's folder "to" into "inner", which lies inside it. The expected tree
    // holds a single empty [innen] beside the copied [Reisen], so the folder being filled was
    // copied once without the entries just written into it, and the import ended.
    ASSERT_TRUE(cImport->Linkhort(&store(), to, inner));
    EXPECT_EQ(tree(inner), QStringLiteral("[innen]\n"
                                          "[Reisen] | hier\n"
                                          "  Bahn <http://alt/>\n"
                                          "  Flug <http://flug/> | fliegen\n"));
}

// Exports a folder into a store file three ways: creating it, adding to it, and overwriting it.
// Then come the two refusals.
TEST_F(FrontEndTest, StoreExportMakesOrExtendsAStore) {
    const long x = folder(1, QStringLiteral("X"));
    const long sub = folder(x, QStringLiteral("Sub"), QStringLiteral("Beschreibung"));
    bookmark(sub, QStringLiteral("B"), QStringLiteral("http://b/"));
    // Rating, keywords and HTTP status are set so that "kept" shows they survive the export,
    // unlike the store import above, which drops the rating.
    db()->Execute(
        QStringLiteral("UPDATE Favoriten SET bytBewertung=3, Stichworte='kw', LastHTTPStatus=404 WHERE Titel='B'"));
    const QString target = tempPath(QStringLiteral("copy.lkh"));
    // Opens the target afresh on each call and returns its root tree, its row count, and how many
    // rows kept all three fields.
    const auto targetTree = [&target]() {
        clsStore t;
        EXPECT_TRUE(t.cDatabaseBase().OpenDB(target, QString(), false));
        return treeOf(t.db(), 1) + QStringLiteral("rows=") +
               t.db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toString() + QStringLiteral(" kept=") +
               t.db()
                   ->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE bytBewertung=3 AND Stichworte='kw' "
                                           "AND LastHTTPStatus=404"))
                   .toString();
    };
    // The export lands at the target's root: [Sub] appears there, not [X]. rows=4 is the two
    // exported rows plus two the fresh store holds by itself; the second export adds two more,
    // giving 6.
    const QString once = QStringLiteral("[Sub] | Beschreibung\n  B <http://b/>\nrows=4 kept=1");
    // The target does not exist yet, so the call without overwriting creates it.
    ASSERT_TRUE(cExport->Linkhort(x, target, true, false));
    EXPECT_EQ(targetTree(), once);
    // Without overwriting the copy is added beside what is there: no merging on export.
    ASSERT_TRUE(cExport->Linkhort(x, target, true, false));
    EXPECT_EQ(targetTree(),
              QStringLiteral("[Sub] | Beschreibung\n  B <http://b/>\n[Sub] | Beschreibung\n  B <http://b/>\n"
                             "rows=6 kept=2"));
    // Overwriting replaces the whole file, so the tree and counts go back to those of a single
    // export.
    ASSERT_TRUE(cExport->Linkhort(x, target, true, true));
    EXPECT_EQ(targetTree(), once);
    // No hidden ".lkh-export" files may be left in the temporary folder after the overwriting
    // export.
    EXPECT_EQ(QDir(tempPath(QString())).entryList({QStringLiteral(".lkh-export*")}, QDir::Files | QDir::Hidden),
              QStringList());

    prompts().clear();
    // Exporting onto the open store's own file is refused with one message, and the store still
    // holds "B" exactly once.
    EXPECT_FALSE(cExport->Linkhort(x, storePath(), true, true));
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("Titel='B'")), 1);

    // With no main store the export cannot read anything; the open store is put back so that later
    // code and TearDown find it.
    SetMainStore(nullptr);
    prompts().clear();
    EXPECT_FALSE(cExport->Linkhort(x, target, true, true));
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral("Export kann nicht durchgeführt werden: Es ist keine Datenbank geöffnet.")});
    SetMainStore(&store());
}

// A copy of a protected store says that it has no password; a protected target whose password
// is not given is not written, and the user is told so.
TEST_F(FrontEndTest, StoreExportAndPasswords) {
    // Creates an empty store and gives it the password "pw", so it can serve both as a protected
    // source and as a protected target.
    const QString secret = tempPath(QStringLiteral("geheim.lkh"));
    clsStore().cDatabaseDefinition().CreateDB(secret);
    ASSERT_EQ(ChangeStorePassword(secret, QString(), QStringLiteral("pw")), PasswordChange::Done);

    // The open store is protected: the fresh copy has no password, and the user learns it.
    {
        // Opened with its password and made the main store, so that the export reads from a
        // protected store.
        clsStore protectedStore;
        ASSERT_TRUE(protectedStore.cDatabaseBase().OpenDB(secret, QStringLiteral("pw"), false));
        protectedStore.cDatabaseData().AddFileToDb(1, QStringLiteral("B"), QStringLiteral("http://b/"), QString(),
                                                   QString(), 0, true, false);
        SetMainStore(&protectedStore);
        const QString copy = tempPath(QStringLiteral("kopie.lkh"));
        prompts().clear();
        // Overwriting creates a fresh copy, which succeeds but carries no password, and the user
        // is told so in exactly this one message.
        EXPECT_TRUE(cExport->Linkhort(1, copy, true, true));
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("Die Datenbank \"%1\" ist nicht durch ein Kennwort geschützt: Die "
                                             "exportierten Einträge sind darin für jeden lesbar.")
                                  .arg(copy)});
        // Reset inside the block because protectedStore is destroyed at its end; the main store
        // would otherwise point to a destroyed object.
        SetMainStore(&store());
    }

    // The target is protected and its password question is cancelled.
    const long x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("A"), QStringLiteral("http://a/"));
    // Byte snapshot of the protected target, so that the refused export can be shown to have left
    // it untouched.
    const QByteArray before = readAll(secret);
    prompts().clear();
    // No password means the password question is cancelled. Without overwriting, the export has to
    // open the existing protected file, so it fails with the "could not be opened" message.
    prompts().setNextPassword(std::nullopt);
    EXPECT_FALSE(cExport->Linkhort(x, secret, true, false));
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                              "Der Export wurde nicht durchgeführt: Die Datenbank \"%1\" konnte nicht geöffnet werden.")
                              .arg(secret)});
    EXPECT_EQ(readAll(secret), before);
    // With its password the export goes in, without a word about passwords.
    prompts().clear();
    // With the right password the same export goes into the existing file, and no prompt at all is
    // shown.
    prompts().setNextPassword(QStringLiteral("pw"));
    EXPECT_TRUE(cExport->Linkhort(x, secret, true, false));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(QLatin1Char('|')).toStdString();
}
