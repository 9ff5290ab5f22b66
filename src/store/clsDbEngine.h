#pragma once
// Thin engine layer over the SQLCipher C API: databases opened shared or exclusive with an
// optional key, forward recordsets with field access by name, bound statements, schema
// building, compaction, re-keying and transactions. Errors are DbError with the engine numbers
// the program tests for.

#include "core/clsErrors.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace DbErr {
constexpr int FileNotFound = 3024;
constexpr int WrongPassword = 3031;  // not a valid password
constexpr int FileInUse = 3045;      // could not use the file; already in use
constexpr int CannotSortMemo = 3117; // kept for callers; this engine sorts long texts
constexpr int ItemNotFound = 3265;   // item not found in this collection
constexpr int NotADatabase = 3343;   // unrecognised database format
constexpr int Corrupt = 3049;        // database is corrupted
constexpr int General = 3000;        // any other engine failure
} // namespace DbErr

// An engine failure with the engine's number; userText, where the engine can tell, names the
// file and says what the user can do about it (disk full, read-only, in use, damaged).
class DbError : public LkhError {
public:
    DbError(int number, const QString& message, const QString& userText = QString());
};

// What the user reads about a store file that cannot be read or written, by its cause.
enum class StoreProblem {
    Full,
    ReadOnly,
    InUse,
    Damaged,
    NotFound,
    FolderMissing,
    IoError,
    HardLinks,
    Deleted,
    DamagedHeader
};
QString StoreProblemText(StoreProblem problem, const QString& strPath);

// Field types of the schema, numbered as the program has always numbered them.
enum class DbType { Boolean = 1, Integer = 3, Long = 4, Date = 8, Text = 10, Memo = 12 };

struct DbField {
    QString strName;
    DbType type = DbType::Text;
    int intSize = 0; // Text only
    bool blnAutoIncrement = false;
};

struct DbColumnInfo {
    QString strName;
    QString strDeclType;
    DbType type = DbType::Text;
};

class clsDbRecordset;
class clsDbTransaction;

// A value for ExecuteValues: a text (stored as text even when null, as Execute stores it), a
// number or nullptr for NULL.
struct DbValue {
    DbValue(const QString& value) : text(&value) {}
    DbValue(std::nullptr_t) {} // SQL NULL
    DbValue(int value) : number(value), isNumber(true) {}
    DbValue(long value) : number(value), isNumber(true) {}
    DbValue(long long value) : number(value), isNumber(true) {}
    const QString* text = nullptr;
    qint64 number = 0;
    bool isNumber = false;
};

class clsDbDatabase {
public:
    ~clsDbDatabase();
    clsDbDatabase(const clsDbDatabase&) = delete;
    clsDbDatabase& operator=(const clsDbDatabase&) = delete;

    // Opens an existing file. A wrong or missing key is DbErr::WrongPassword; a file another
    // session holds when an exclusive open is asked (or held exclusively) is DbErr::FileInUse.
    // A store encrypted by the 3.x engine is read in its format; opened for writing, it is
    // migrated to this engine's format first.
    static std::unique_ptr<clsDbDatabase> Open(const QString& strPath, bool blnExclusive, const QString& strPassword);
    // Creates a new, empty, unprotected database file (the caller removes an old file first).
    static std::unique_ptr<clsDbDatabase> Create(const QString& strPath);
    // Compacts a closed file in place, keeping its password: the copy is written beside the
    // real file and renamed over it (see NewPassword).
    static void Compact(const QString& strPath, const QString& strPassword);
    // Removes what a killed compaction or password change left beside the store.
    static void RemoveLeftovers(const QString& strRealPath);

    QString strPath() const { return m_path; }
    // The file behind the path, with symbolic links resolved.
    QString strRealPath() const { return m_realPath; }
    bool blnExclusive() const { return m_exclusive; }
    // True when the file could only be opened for reading (read-only file, folder or medium).
    bool blnReadOnly() const { return m_readOnly; }
    // Changes when any connection, of this process or another, committed since the last call.
    qint64 DataVersion();

    // Runs a statement without result; texts and numbers always come in as bound values.
    void Execute(const QString& strSql, const QVariantList& params = {});
    // The same for texts and numbers only, without a QVariant for each: for a statement run once
    // per row of a large import.
    void ExecuteValues(const QString& strSql, std::initializer_list<DbValue> values);
    std::unique_ptr<clsDbRecordset> OpenRecordset(const QString& strSql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString& strSql, const QVariantList& params = {});
    // Inserts one row from field/value pairs; returns the new row's id.
    qint64 Insert(const QString& strTable, const QStringList& fields, const QVariantList& values);
    qint64 LastInsertId() const;
    int Changes() const;

    // Schema.
    bool TableExists(const QString& strTable);
    bool FieldExists(const QString& strTable, const QString& strField);
    QList<DbColumnInfo> Columns(const QString& strTable);
    // Throws DbErr::ItemNotFound when the table or field does not exist.
    DbColumnInfo Field(const QString& strTable, const QString& strField);
    void CreateTable(const QString& strTable, const QList<DbField>& fields);
    // False when the field exists already.
    bool AppendField(const QString& strTable, const DbField& field);
    void CreateIndex(const QString& strName, const QString& strTable, const QStringList& fields);
    static QString SqlType(const DbField& field);

    // Sets, changes or removes the key (strNew "" removes it). Needs an exclusive open. The file
    // is rewritten and put in place of the real file (a symbolic link stays a link), keeping
    // its permissions and owner; a file with several hard links is refused.
    void NewPassword(const QString& strOld, const QString& strNew);

    std::unique_ptr<clsDbTransaction> BeginTrans();
    bool InTransaction() const { return m_transDepth > 0; }

    void Close();
    sqlite3* handle() const { return m_db; }

private:
    friend class clsDbTransaction;
    friend class clsDbRecordset;
    clsDbDatabase() = default;
    sqlite3_stmt* Prepare(const QString& strSql, const QVariantList& params);
    // Steps a prepared and bound statement to its end and releases it; throws on failure.
    void Run(sqlite3_stmt* stmt);
    // Statements are kept for reuse: the same statement text is prepared once per connection.
    void Release(sqlite3_stmt* stmt);
    // Drops a statement that is about to be finalized from the bookkeeping.
    void Forget(sqlite3_stmt* stmt);
    [[noreturn]] void Fail(int rc, const QString& context);
    // Writes a copy with the given key beside the real file and renames it over that file
    // while this connection still holds the lock; the connection is closed afterwards unless
    // blnClose is false.
    void ReplaceWithCopy(const QString& strSuffix, const QString& strKey, bool blnClose = true);
    static std::unique_ptr<clsDbDatabase> OpenFile(const QString& strPath, bool blnExclusive,
                                                   const QString& strPassword, bool blnMayMigrate);
    // A store encrypted by the 3.x engine, opened for writing, is rewritten in this engine's
    // format (a copy of the old file stays beside it until the new one has been checked). Where
    // other sessions have the file open, the store stays in the old format for now.
    static std::unique_ptr<clsDbDatabase> MigrateLegacy(std::unique_ptr<clsDbDatabase> db, const QString& strPassword);
    // Busy pointer while another program holds the file; see the busy handler.
    void EndBusyWait();
    static int BusyHandler(void* self, int count);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_realPath;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_legacy = false; // encrypted by the 3.x engine, read and written in that format
    bool m_busyShown = false;
    qint64 m_busyStart = 0;
    int m_lockFd = -1;
    QHash<QString, sqlite3_stmt*> m_idle;
    QHash<sqlite3_stmt*, QString> m_busy; // statements in use, with the text they came from
    // The statement released last, kept aside for the next run of the same text.
    sqlite3_stmt* m_hotStmt = nullptr;
    QString m_hotSql;
    bool m_hotBusy = false;
    int m_transDepth = 0;
    int m_savepointSeq = 0;
};

// Forward recordset over the rows of one statement.
class clsDbRecordset {
public:
    ~clsDbRecordset();
    bool EOF_() const { return m_eof; }
    bool BOF() const { return m_bof; }
    void MoveNext();
    QVariant Field(const QString& strName) const;
    QVariant Field(int index) const;
    // A column's text as the engine holds it (UTF-8; a number as its digits, Null as empty),
    // valid until the next MoveNext: for reading many rows without a QVariant and a QString each.
    QByteArrayView TextBytes(int index) const;
    qint64 Int64(int index) const;
    QString Text(const QString& strName) const { return Field(strName).toString(); }
    qint64 Long(const QString& strName) const { return Field(strName).toLongLong(); }
    bool Bool(const QString& strName) const { return Field(strName).toLongLong() != 0; }
    bool IsNull(const QString& strName) const { return Field(strName).isNull(); }
    int FieldCount() const;
    QString FieldName(int index) const;
    void Close();

private:
    friend class clsDbDatabase;
    clsDbRecordset(clsDbDatabase* db, sqlite3_stmt* stmt);
    int IndexOf(const QString& strName) const;
    clsDbDatabase* m_db;
    sqlite3_stmt* m_stmt;
    bool m_eof = true;
    bool m_bof = true;
};

// All or nothing: rolls back in its destructor unless Commit ran. Nests as savepoints.
class clsDbTransaction {
public:
    explicit clsDbTransaction(clsDbDatabase* db);
    ~clsDbTransaction();
    clsDbTransaction(const clsDbTransaction&) = delete;
    clsDbTransaction& operator=(const clsDbTransaction&) = delete;
    void Commit();

private:
    clsDbDatabase* m_db;
    QString m_savepoint;
    bool m_done = false;
};

// Booleans are stored as -1 and 0, so that ascending order puts True first.
inline int DbBool(bool v) {
    return v ? -1 : 0;
}
// Dates are ISO text in local time; an invalid date gives Null.
QVariant DbDate(const QDateTime& dt);
QDateTime DbParseDate(const QVariant& v);

// Compares two texts in the order a German user expects: letter case and umlauts do not
// split the alphabet; accents decide only between otherwise equal texts; case never does.
int CompareTitles(QStringView a, QStringView b);
// The part of CompareTitles that decides first: comparing TitlePrimaryKey(a) with
// TitlePrimaryKey(b), then a.toLower() with b.toLower(), gives exactly its order. For sorting
// many titles with each key made once.
QString TitlePrimaryKey(QStringView s);
// The same key of a title given as the engine stores it (UTF-8), appended to out, for sorting
// many titles without making a text of each.
void AppendTitlePrimaryKey(QByteArrayView utf8, std::u16string& out);
