/*
 * Defines the store's two tables and keeps a store file's layout current. CreateDB builds a fresh
 * file under an exclusive advisory lock, creates both tables and their indexes in one transaction,
 * then opens the file again to insert the root folder and the trash beneath it. UpdateNewest runs
 * the version steps in order, and each step checks before it changes anything, so a current file
 * is left as it is. Methods that take a database fall back through Resolve to the parent store's
 * open one. ConvertURLToText closes the session, rebuilds the entry table on an exclusive
 * connection and then reopens the session.
 */
#include "store/clsDatabaseDefinition.h"

#include "core/modLanguage.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString kFavoriten = QStringLiteral("Favoriten");
const QString kSync = QStringLiteral("Sync_3_0_0");
} // namespace

// The current entry layout in column order. CreateTable makes one column from each field, and
// ConvertURLToText takes its list of columns to copy from these names. Id is the only
// auto-increment key.
QList<DbField> clsDatabaseDefinition::FavoritenFields() {
    return {
        {QStringLiteral("Id"), DbType::Long, 0, true},
        {QStringLiteral("Titel"), DbType::Text, 255, false},
        {QStringLiteral("URL"), DbType::Text, 255, false},
        {QStringLiteral("Beschreibung"), DbType::Memo, 0, false},
        {QStringLiteral("Ordner"), DbType::Boolean, 0, false},
        {QStringLiteral("Trash"), DbType::Boolean, 0, false},
        {QStringLiteral("Parent"), DbType::Long, 0, false},
        {QStringLiteral("Stichworte"), DbType::Memo, 0, false},
        {QStringLiteral("LastAccess"), DbType::Date, 0, false},
        {QStringLiteral("datAdded"), DbType::Date, 0, false},
        {QStringLiteral("datEdited"), DbType::Date, 0, false},
        {QStringLiteral("datLastCheck"), DbType::Date, 0, false},
        {QStringLiteral("LastHTTPStatus"), DbType::Long, 0, false},
        {QStringLiteral("bytBewertung"), DbType::Long, 0, false},
        {QStringLiteral("datLastModified"), DbType::Date, 0, false},
        {QStringLiteral("Kurzwort"), DbType::Text, 255, false},
    };
}

QList<DbField> clsDatabaseDefinition::SyncFields() {
    return {
        {QStringLiteral("Id"), DbType::Long, 0, true},
        {QStringLiteral("Browser"), DbType::Integer, 0, false},
        {QStringLiteral("SynchronizeWhat"), DbType::Long, 0, false},
        {QStringLiteral("Pfad"), DbType::Memo, 0, false},
        {QStringLiteral("Import"), DbType::Boolean, 0, false},
        {QStringLiteral("Export"), DbType::Boolean, 0, false},
        {QStringLiteral("Overwrite"), DbType::Boolean, 0, false},
    };
}

// An explicit database wins; otherwise the parent's open one is used. The result is null when
// there is no parent or it has nothing open, and every caller returns early on null.
clsDbDatabase* clsDatabaseDefinition::Resolve(clsDbDatabase* db) const {
    if (db)
        return db;
    return m_parent ? m_parent->db() : nullptr;
}

void clsDatabaseDefinition::CreateFavoritenTable(clsDbDatabase* db) { db->CreateTable(kFavoriten, FavoritenFields()); }

void clsDatabaseDefinition::CreateSyncTable(clsDbDatabase* db) { db->CreateTable(kSync, SyncFields()); }

void clsDatabaseDefinition::CreateIndexes(clsDbDatabase* db) {
    // Id is the table's key. Children are read by parent, and same-title lookups go by parent
    // and exact title; the trash row is found through a small partial index.
    db->Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS Favoriten_Parent_Titel ON Favoriten (Parent, Titel COLLATE BINARY)"));
    db->Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS Favoriten_Trash ON Favoriten (Trash) WHERE Trash<>0"));
    // The temporary index is partial on bytBewertung, so its statement would fail on a file that
    // lacks the column.
    if (db->FieldExists(kFavoriten, QStringLiteral("bytBewertung")))
        CreateTemporaryIndex(db);
}

void clsDatabaseDefinition::CreateTemporaryIndex(clsDbDatabase* db) {
    // Temporary entries (rating 255) are looked for on every open and after every export
    // that merges; without an index each look read the whole table.
    db->Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS Favoriten_Temporary ON Favoriten (bytBewertung) "
                               "WHERE bytBewertung=255"));
}

// Each of the seven names must appear in Favoriten, compared without regard to case. The columns
// that only later generations added are not required, so a pre-3.0 file still counts as a store.
bool clsDatabaseDefinition::IsStoreLayout(clsDbDatabase* db) {
    if (!db || !db->TableExists(kFavoriten))
        return false;
    const QList<DbColumnInfo> columns = db->Columns(kFavoriten);
    for (const char* required : {"Id", "Titel", "URL", "Beschreibung", "Ordner", "Parent", "Stichworte"}) {
        const bool present = std::any_of(columns.begin(), columns.end(), [required](const DbColumnInfo& c) {
            return c.strName.compare(QLatin1String(required), Qt::CaseInsensitive) == 0;
        });
        if (!present)
            return false;
    }
    return true;
}

void clsDatabaseDefinition::CreateDB(const QString& strFilename) {
    // A file that another session holds (the window, another program) is not pulled away from
    // under it: that session would go on working on a deleted file.
    int lockFd = -1;
    if (QFileInfo::exists(strFilename)) {
        lockFd = ::open(QFile::encodeName(strFilename).constData(), O_RDONLY | O_CLOEXEC);
        // When the file cannot even be opened for reading, no lock is held and the removal below
        // decides whether it can be replaced.
        if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd);
            throw DbError(DbErr::FileInUse, QStringLiteral("Die Datei wird bereits verwendet: %1").arg(strFilename),
                          StoreProblemText(StoreProblem::InUse, strFilename));
        }
    }
    // Closing the descriptor also drops the flock. Because this guard closes it on every exit,
    // including the throws below, the old file stays locked through its removal and the creation
    // of the new one.
    struct CloseLock {
        int fd;
        ~CloseLock() {
            if (fd >= 0)
                ::close(fd);
        }
    } closeLock{lockFd};
    if (QFile::exists(strFilename) && !QFile::remove(strFilename))
        throw DbError(DbErr::FileInUse, QStringLiteral("Die Datei kann nicht ersetzt werden: %1").arg(strFilename),
                      StoreProblemText(StoreProblem::ReadOnly, strFilename));
    {
        // Create opens with its own exclusive flock. The block closes this connection before the
        // reopen, because a second descriptor's shared flock would conflict with that exclusive
        // one even within this process.
        auto db = clsDbDatabase::Create(strFilename);
        auto trans = db->BeginTrans();
        CreateFavoritenTable(db.get());
        CreateSyncTable(db.get());
        CreateIndexes(db.get());
        trans->Commit();
    }
    // Open classifies the new file's header and takes a shared lock.
    auto db = clsDbDatabase::Open(strFilename, false, QString());
    auto trans = db->BeginTrans();
    const QStringList fields{QStringLiteral("Titel"), QStringLiteral("Ordner"), QStringLiteral("Parent"), QStringLiteral("Trash")};
    // The first row of the new table gets Id 1, so the trash row inserted next with Parent 1 sits
    // under this root folder.
    db->Insert(kFavoriten, fields, {GetLanguageText(QStringLiteral("DBMainFolder")), DbBool(true), 0, DbBool(false)});
    db->Insert(kFavoriten, fields, {GetLanguageText(QStringLiteral("DBTrash")), DbBool(true), 1, DbBool(true)});
    trans->Commit();
}

// The order matters: UpdateVer300 adds the Trash and bytBewertung columns that the index steps
// below check for.
void clsDatabaseDefinition::UpdateNewest(clsDbDatabase* db) {
    db = Resolve(db);
    if (!db)
        return;
    UpdateVer260(db);
    UpdateVer300(db);
    // Older files lack the lookup indexes; creating them is a no-op on a current store.
    if (db->TableExists(kFavoriten) && db->FieldExists(kFavoriten, QStringLiteral("Trash")) &&
        db->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                                  "('Favoriten_Parent_Titel','Favoriten_Trash')"))
                .toLongLong() < 2)
        CreateIndexes(db);
    // The browsers' keyword of a bookmark came later still; the column is appended, so programs
    // that read the table by column name see it as before. A read-only store works without it.
    if (!db->blnReadOnly() && db->TableExists(kFavoriten) && db->FieldExists(kFavoriten, QStringLiteral("URL")) &&
        !db->FieldExists(kFavoriten, QStringLiteral("Kurzwort"))) {
        // A failure here is swallowed and the store is used without the keyword column;
        // GetBookmarkWithId reads such files without it.
        try {
            db->AppendField(kFavoriten, {QStringLiteral("Kurzwort"), DbType::Text, 255, false});
        } catch (const DbError&) {
        }
    }
    // Added later than the others; a store that cannot take it (read-only) works without it.
    if (!db->blnReadOnly() && db->TableExists(kFavoriten) &&
        db->FieldExists(kFavoriten, QStringLiteral("bytBewertung")) &&
        !db->Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='Favoriten_Temporary'"))
             .isValid()) {
        try {
            CreateTemporaryIndex(db);
        } catch (const DbError&) {
        }
    }
}

void clsDatabaseDefinition::UpdateVer260(clsDbDatabase* db) {
    db = Resolve(db);
    if (!db)
        return;
    try {
        // Field throws ItemNotFound when the column is missing; only then is it appended. A
        // DbError with any other number is caught and the file is left as it was.
        db->Field(kFavoriten, QStringLiteral("LastAccess"));
    } catch (const DbError& e) {
        if (e.number() == DbErr::ItemNotFound)
            db->AppendField(kFavoriten, {QStringLiteral("LastAccess"), DbType::Date, 0, false});
    }
}

void clsDatabaseDefinition::UpdateVer300(clsDbDatabase* db) {
    db = Resolve(db);
    if (!db)
        return;
    bool missing = false;
    try {
        // datLastModified stands for the whole set added below.
        db->Field(kFavoriten, QStringLiteral("datLastModified"));
    } catch (const DbError& e) {
        missing = e.number() == DbErr::ItemNotFound;
    }
    if (missing) {
        auto trans = db->BeginTrans();
        const QList<DbField> added{
            {QStringLiteral("Trash"), DbType::Boolean, 0, false},
            {QStringLiteral("datAdded"), DbType::Date, 0, false},
            {QStringLiteral("datEdited"), DbType::Date, 0, false},
            {QStringLiteral("datLastCheck"), DbType::Date, 0, false},
            {QStringLiteral("LastHTTPStatus"), DbType::Long, 0, false},
            {QStringLiteral("bytBewertung"), DbType::Integer, 0, false},
            {QStringLiteral("datLastModified"), DbType::Date, 0, false},
        };
        // AppendField skips columns that are already there, so a file that has some of these
        // columns receives only the rest.
        for (const DbField& f : added)
            db->AppendField(kFavoriten, f);
        // A boolean field of an existing row reads as False, never as empty.
        db->Execute(QStringLiteral("UPDATE Favoriten SET Trash=0 WHERE Trash IS NULL"));
        // The trash row is added inside the same transaction, so the new columns and the trash
        // folder arrive together or not at all.
        CreateTrash(db);
        trans->Commit();
    }
    try {
        // The sync table is created outside the transaction, and any error is ignored.
        if (!db->TableExists(kSync))
            CreateSyncTable(db);
    } catch (const DbError&) {
    }
}

// The row is inserted with Parent 1, the root's Id in a file made by CreateDB. The Id comes back
// from a query for a row flagged as trash, and the result is 0 when there is no database.
long clsDatabaseDefinition::CreateTrash(clsDbDatabase* db) {
    db = Resolve(db);
    if (!db)
        return 0;
    db->Insert(kFavoriten, {QStringLiteral("Titel"), QStringLiteral("Ordner"), QStringLiteral("Parent"), QStringLiteral("Trash")},
               {GetLanguageText(QStringLiteral("DBTrash")), DbBool(true), 1, DbBool(true)});
    return long(db->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Trash<>0")).toLongLong());
}

void clsDatabaseDefinition::ConvertURLToText() {
    if (!m_parent)
        return;
    // The session's file and password are kept before closing. Closing releases the session's
    // shared flock, without which the exclusive open below would fail.
    clsDatabaseBase& session = m_parent->cDatabaseBase();
    const QString file = session.strFilename();
    const QString password = session.strPassword();
    session.CloseDB();

    // The rebuild runs on an exclusive connection and in one transaction: it either replaces
    // the table completely or leaves it as it was. Whatever happens, the session is open again
    // afterwards.
    struct Reopen {
        clsDatabaseBase& session;
        QString file, password;
        // The session reopens in the destructor, on a normal return or a throw. The guard is
        // declared before the inner block, so the transaction (rolled back if not committed) and
        // the exclusive connection are gone first.
        ~Reopen() { session.OpenDB(file, password, false); }
    } reopen{session, file, password};
    {
        auto db = clsDbDatabase::Open(file, true, password);
        auto trans = db->BeginTrans();
        // These are names that are in both the current layout and the old table, spelled as in
        // FavoritenFields. For example, a file without LastAccess is copied without it, and that
        // column is left empty in the rebuilt table.
        QStringList keep;
        const QList<DbColumnInfo> old = db->Columns(kFavoriten);
        for (const DbField& f : FavoritenFields())
            for (const DbColumnInfo& c : old)
                if (c.strName.compare(f.strName, Qt::CaseInsensitive) == 0)
                    keep << f.strName;
        // The rows are set aside and the table is recreated with the current column types. Id is
        // among the copied columns, so every entry keeps its Id.
        db->Execute(QStringLiteral("CREATE TABLE tmpFavoriten AS SELECT * FROM Favoriten"));
        db->Execute(QStringLiteral("DROP TABLE Favoriten"));
        CreateFavoritenTable(db.get());
        db->Execute(QStringLiteral("INSERT INTO Favoriten (%1) SELECT %1 FROM tmpFavoriten").arg(keep.join(QLatin1Char(','))));
        db->Execute(QStringLiteral("DROP TABLE tmpFavoriten"));
        // Dropping the table dropped its indexes too.
        CreateIndexes(db.get());
        trans->Commit();
    }
}
