/*
 * Keeps the synchronisation rules as rows of the Sync_3_0_0 table and runs them. Reads go through
 * readRules and readRule, which map each row onto a SyncRule. CreateRule, EditRule and DeleteRule
 * write the table directly. GetAllRules and CreateRule report rules to the GUI through the GetRule
 * signal, with display texts in place of numbers. ImportAll and ExportAll fetch the importing or
 * exporting rules and ask once. They then check each rule's folder and hand the rule to ImportRule
 * or ExportRule, which pick the importer or exporter by its Browser number. Each public method
 * that touches the table does nothing, or returns an empty or zero result, when no store is open.
 */
#include "exchange/clsSynchronize.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "exchange/modExchangeStore.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QCoreApplication>

namespace {
// Every SELECT here names the columns through kColumns, so readRule finds each column it reads by
// name.
const QString kTable = QStringLiteral("Sync_3_0_0");
const QString kColumns = QStringLiteral("Id, Browser, Pfad, SynchronizeWhat, Import, Export, Overwrite");

// Null when no store is open; each caller tests it before touching the database.
clsDbDatabase* openDb() {
    return MainStore() ? MainStore()->db() : nullptr;
}

// Copies only the recordset's current row; moving the cursor is left to the caller.
SyncRule readRule(const clsDbRecordset& rs) {
    SyncRule rule;
    rule.lngId = long(rs.Long(QStringLiteral("Id")));
    rule.intBrowser = int(rs.Long(QStringLiteral("Browser")));
    rule.strPath = rs.Text(QStringLiteral("Pfad"));
    rule.lngSynchronizeWhat = long(rs.Long(QStringLiteral("SynchronizeWhat")));
    rule.blnImport = rs.Bool(QStringLiteral("Import"));
    rule.blnExport = rs.Bool(QStringLiteral("Export"));
    rule.blnOverwrite = rs.Bool(QStringLiteral("Overwrite"));
    return rule;
}

// strWhere is pasted into the SQL as it stands, so callers pass only fixed clauses. The empty text
// selects every rule. Rows come back ordered by Id, and a missing store gives an empty list.
QList<SyncRule> readRules(const QString& strWhere) {
    QList<SyncRule> rules;
    clsDbDatabase* db = openDb();
    if (!db)
        return rules;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY Id").arg(kColumns, kTable, strWhere));
    for (; !rs->EOF_(); rs->MoveNext())
        rules.append(readRule(*rs));
    return rules;
}

void letEventsRun() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace

clsSynchronize::clsSynchronize(QObject* parent) : QObject(parent) {}

// Browser numbers 1 to 3 take their names from the language texts, 4 to 6 have fixed names, and
// any other number gives an empty text.
QString clsSynchronize::TitleForSynchronizeWith(int intNumber) {
    switch (intNumber) {
    case 1:
        return GetLanguageText(QStringLiteral("BrowserIE"));
    case 2:
        return GetLanguageText(QStringLiteral("BrowserNC"));
    case 3:
        return GetLanguageText(QStringLiteral("BrowserOP"));
    case 4:
        return QStringLiteral("Linkhort");
    case kSyncFirefox:
        return QStringLiteral("Firefox");
    case kSyncChromium:
        return QStringLiteral("Chromium");
    default:
        return QString();
    }
}

// Folder id 0 stands for the whole store and gets the AllBookmarks text of frmFind. Any other id
// gives that entry's title, or an empty text when no store is open or no entry has the id.
QString clsSynchronize::LKHFolderTitle(long lngId) {
    if (lngId == 0)
        return GetLanguageText(QStringLiteral("AllBookmarks"), QStringLiteral("frmFind"));
    if (!openDb())
        return QString();
    std::unique_ptr<clsBookmark> entry = MainStore()->cDatabaseRead().GetBookmarkWithId(lngId);
    // An entry only counts when its id is the one asked for.
    return entry && entry->lngId() == lngId ? entry->strTitel() : QString();
}

// The Browser number is sent as its name and the folder id as its title, so receivers never see
// the raw numbers of those two fields.
void clsSynchronize::RaiseGetRule(const SyncRule& rule) {
    Q_EMIT GetRule(rule.lngId, TitleForSynchronizeWith(rule.intBrowser), rule.strPath,
                   LKHFolderTitle(rule.lngSynchronizeWhat), rule.blnImport, rule.blnExport, rule.blnOverwrite);
}

void clsSynchronize::GetAllRules() {
    for (const SyncRule& rule : readRules(QString()))
        RaiseGetRule(rule);
}

QList<SyncRule> clsSynchronize::Rules(bool blnImport) const {
    return readRules(blnImport ? QStringLiteral("WHERE Import<>0") : QStringLiteral("WHERE Export<>0"));
}

// Looks the rule up through a bound parameter. Gives nullopt when no store is open or no row has
// that id.
std::optional<SyncRule> clsSynchronize::Rule(long lngId) const {
    clsDbDatabase* db = openDb();
    if (!db)
        return std::nullopt;
    auto rs =
        db->OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE Id=?").arg(kColumns, kTable), {qlonglong(lngId)});
    if (rs->EOF_())
        return std::nullopt;
    return readRule(*rs);
}

// Returns the Id the database gave the new row, or 0 without a store. The row is read back through
// Rule, so GetRule carries what was actually stored.
long clsSynchronize::CreateRule(int intSynchronisierenMit, const QString& strPath, long lngSynchronizeWhat,
                                bool blnImport, bool blnExport, bool blnOverwrite) {
    clsDbDatabase* db = openDb();
    if (!db)
        return 0;
    const long id =
        long(db->Insert(kTable,
                        {QStringLiteral("Browser"), QStringLiteral("Pfad"), QStringLiteral("SynchronizeWhat"),
                         QStringLiteral("Import"), QStringLiteral("Export"), QStringLiteral("Overwrite")},
                        {intSynchronisierenMit, strPath, qlonglong(lngSynchronizeWhat), DbBool(blnImport),
                         DbBool(blnExport), DbBool(blnOverwrite)}));
    if (const std::optional<SyncRule> rule = Rule(id))
        RaiseGetRule(*rule);
    return id;
}

// Rewrites every column of the row. An id with no row changes nothing, and unlike CreateRule no
// GetRule signal is raised.
void clsSynchronize::EditRule(long lngId, int intSynchronisierenMit, const QString& strPath, long lngSynchronizeWhat,
                              bool blnImport, bool blnExport, bool blnOverwrite) {
    if (clsDbDatabase* db = openDb())
        db->Execute(QStringLiteral("UPDATE %1 SET Browser=?, Pfad=?, SynchronizeWhat=?, Import=?, Export=?, "
                                   "Overwrite=? WHERE Id=?")
                        .arg(kTable),
                    {intSynchronisierenMit, strPath, qlonglong(lngSynchronizeWhat), DbBool(blnImport),
                     DbBool(blnExport), DbBool(blnOverwrite), qlonglong(lngId)});
}

// A missing id or a missing store deletes nothing and reports nothing.
void clsSynchronize::DeleteRule(long lngId) {
    if (clsDbDatabase* db = openDb())
        db->Execute(QStringLiteral("DELETE FROM %1 WHERE Id=?").arg(kTable), {qlonglong(lngId)});
}

// Precondition: a store is open, since openDb() is used without a test; ImportAll and ExportAll
// check it just before. The folder counts as present only when the Favoriten row with the rule's
// folder id exists and its Ordner is non-zero. A missing row gives an invalid value, and an Ordner
// of 0 counts as gone too.
bool clsSynchronize::FolderStillThere(const SyncRule& rule) const {
    const QVariant folder = openDb()->Scalar(QStringLiteral("SELECT Ordner FROM Favoriten WHERE Id=?"),
                                             {qlonglong(rule.lngSynchronizeWhat)});
    if (folder.isValid() && !folder.isNull() && folder.toLongLong() != 0)
        return true;
    // Imports would otherwise write under a parent that is not in the tree, exports write nothing.
    cErrors->Warning(QStringLiteral("Die Synchronisationsregel \"%1: %2\" wird übersprungen, weil ihr Ordner in "
                                    "dieser Datenbank nicht mehr existiert.")
                         .arg(TitleForSynchronizeWith(rule.intBrowser), rule.strPath),
                     QStringLiteral("Synchronisation"));
    return false;
}

// The importer's result decides whether ImportAll commits the rule's transaction. An unknown
// Browser number returns false, so nothing is committed for it.
bool clsSynchronize::ImportRule(const SyncRule& rule) {
    switch (rule.intBrowser) {
    case 1:
        return cImport->InternetExplorer(rule.strPath, rule.lngSynchronizeWhat, true, rule.blnOverwrite);
    case 2:
        return cImport->Netscape(rule.strPath, rule.lngSynchronizeWhat, 0, false, rule.blnOverwrite);
    case 3:
        return cImport->Opera(rule.strPath, rule.lngSynchronizeWhat, 0, rule.blnOverwrite);
    case 4: {
        // A missing store file reports FileNotFound and counts as a failure before any attempt to
        // open it.
        if (!FileExists(rule.strPath)) {
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), rule.strPath));
            return false;
        }
        // The other store lives only for this case and is destroyed once Linkhort has read from
        // it.
        clsStore other;
        if (!other.cDatabaseBase().OpenDB(rule.strPath, QString(), false))
            return false;
        return cImport->Linkhort(&other, 1, rule.lngSynchronizeWhat);
    }
    // The profile imports skip what is already there themselves. A rule runs at every start or
    // close, and nearly everything is there each time: that is no news worth a box, so the
    // count is kept here, where nobody reports it.
    case kSyncFirefox: {
        // quiet lives only for the duration of this one import call.
        clsSkipExisting quiet;
        return cImport->Firefox(rule.strPath, rule.lngSynchronizeWhat, rule.blnOverwrite);
    }
    case kSyncChromium: {
        clsSkipExisting quiet;
        return cImport->Chromium(rule.strPath, rule.lngSynchronizeWhat, rule.blnOverwrite);
    }
    default:
        return false;
    }
}

// Chooses the exporter by Browser number. Firefox has no case and gives false; ExportAll skips it
// before getting here.
bool clsSynchronize::ExportRule(const SyncRule& rule) {
    switch (rule.intBrowser) {
    case 1:
        return cExport->InternetExplorer(rule.lngSynchronizeWhat, rule.strPath, true, rule.blnOverwrite);
    case 2:
        return cExport->Netscape(rule.lngSynchronizeWhat, rule.strPath, true, rule.blnOverwrite);
    case 3:
        return cExport->Opera(rule.lngSynchronizeWhat, rule.strPath, true, rule.blnOverwrite);
    case 4:
        return cExport->Linkhort(rule.lngSynchronizeWhat, rule.strPath, true, rule.blnOverwrite);
    case kSyncChromium:
        // Merged: the rule's folder is one part of what the browser holds, never all of it.
        return cExport->Chromium(rule.lngSynchronizeWhat, rule.strPath);
    default:
        return false;
    }
}

// Returns 0 at once when no store is open, no rule imports or the user declines. In each of these
// cases the progress view is never shown.
int clsSynchronize::ImportAll(SyncProgressView* progress) {
    if (!openDb())
        return 0;
    const QList<SyncRule> rules = Rules(true);
    if (rules.isEmpty())
        return 0;
    if (cSettings->blnAskBeforeSync() &&
        !cErrors->Ask(QStringLiteral("Wollen Sie die in der Synchronisation definierten Importe ausführen?"),
                      QStringLiteral("Synchronisation")))
        return 0;
    // Both flags are reset for each run. A cancel left over from an earlier run would otherwise
    // stop this one before its first rule.
    m_blnCancel = false;
    m_blnRunning = true;
    if (progress)
        progress->Show(this);
    // Lets the progress view paint before the first import keeps the event loop busy.
    letEventsRun();
    int ran = 0;
    for (const SyncRule& rule : rules) {
        if (m_blnCancel)
            break;
        // The only moment a cancel click can be seen: a running import is never interrupted.
        letEventsRun();
        if (m_blnCancel)
            break;
        if (progress)
            progress->StartStep();
        // openDb() is tested again for each rule, because events ran just before and the store may
        // be gone. A skipped rule has still taken its progress step, but it is not counted.
        if (!openDb() || !FolderStillThere(rule))
            continue;
        // ran counts the rules started, not the ones that succeeded. Example: three rules, one
        // with a deleted folder and one whose import fails, gives 2.
        ++ran;
        cErrors->Guard([&] {
            // Cancelling later or failing half-way leaves nothing of this rule behind.
            auto trans = openDb()->BeginTrans();
            // Only a true result commits. On false, trans goes out of scope uncommitted.
            if (ImportRule(rule))
                trans->Commit();
        });
    }
    // Also reached after a cancel, so Running() turns false and the view is closed either way.
    m_blnRunning = false;
    if (progress)
        progress->Close();
    return ran;
}

// Runs without a progress view and without cancelling, so Running() stays false throughout.
int clsSynchronize::ExportAll() {
    if (!openDb())
        return 0;
    const QList<SyncRule> rules = Rules(false);
    if (rules.isEmpty())
        return 0;
    if (cSettings->blnAskBeforeSync() &&
        !cErrors->Ask(QStringLiteral("Wollen Sie die in der Synchronisation definierten Exporte ausführen?"),
                      QStringLiteral("Synchronisation")))
        return 0;
    int ran = 0;
    for (const SyncRule& rule : rules) {
        // Firefox takes bookmarks only through a bookmark file it imports itself.
        if (rule.intBrowser == kSyncFirefox)
            continue;
        if (!openDb() || !FolderStillThere(rule))
            continue;
        ++ran;
        // The exporter's result is ignored; the rule has already been counted in ran.
        cErrors->Guard([&] { ExportRule(rule); });
    }
    return ran;
}
