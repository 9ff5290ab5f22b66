#include "store/clsDbEngine.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "core/modClasses.h"
#include "core/modSecretMemory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QThread>
#include <QVarLengthArray>

#include <atomic>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

DbError::DbError(int number, const QString& message, const QString& userText) : LkhError(number, message, userText) {}

QString StoreProblemText(StoreProblem problem, const QString& strPath) {
    const QString file = QDir::toNativeSeparators(strPath);
    switch (problem) {
    case StoreProblem::Full:
        return QStringLiteral("Der Datenträger ist voll. Die Änderungen an der Datei %1 konnten nicht gespeichert "
                              "werden. Schaffen Sie Platz auf dem Datenträger und versuchen Sie es erneut.")
            .arg(file);
    case StoreProblem::ReadOnly:
        return QStringLiteral("Die Datei ist schreibgeschützt: %1. Änderungen können nicht gespeichert werden. "
                              "Heben Sie den Schreibschutz auf (Datei, Ordner oder Datenträger) oder arbeiten Sie "
                              "mit einer Kopie.")
            .arg(file);
    case StoreProblem::InUse:
        return QStringLiteral("Die Datei wird von einem anderen Programm verwendet: %1. Warten Sie, bis das andere "
                              "Programm fertig ist, oder schließen Sie es, und versuchen Sie es dann erneut.")
            .arg(file);
    case StoreProblem::Damaged:
        return QStringLiteral("Die Datei ist beschädigt; versuchen Sie Datei → Reparieren oder öffnen Sie eine "
                              "Sicherungskopie. (%1)")
            .arg(file);
    case StoreProblem::NotFound:
        return QStringLiteral("Die Datei wurde nicht gefunden: %1. Prüfen Sie den Namen und den Ordner.").arg(file);
    case StoreProblem::FolderMissing:
        return QStringLiteral("Der Ordner der Datei %1 existiert nicht. Wählen Sie einen vorhandenen Ordner.")
            .arg(file);
    case StoreProblem::IoError:
        return QStringLiteral("Die Datei %1 konnte nicht gelesen oder geschrieben werden (Ein-/Ausgabefehler). "
                              "Prüfen Sie den Datenträger und versuchen Sie es erneut.")
            .arg(file);
    case StoreProblem::HardLinks:
        return QStringLiteral("Die Datei %1 hat mehrere feste Verknüpfungen (Hardlinks). Sie wird nicht ersetzt, "
                              "weil die Verknüpfungen sonst auf verschiedene Dateien zeigen würden. Arbeiten Sie "
                              "mit einer Kopie der Datei.")
            .arg(file);
    case StoreProblem::Deleted:
        return QStringLiteral("Der Eintrag wurde inzwischen gelöscht.");
    case StoreProblem::DamagedHeader:
        return QStringLiteral("Der Dateikopf der Datei %1 ist beschädigt: die ersten Bytes einer Datenbank ohne "
                              "Kennwort wurden verändert. Ein Kennwort hilft hier nicht. Öffnen Sie eine "
                              "Sicherungskopie der Datei. (Datei → Reparieren bzw. lkh repair hilft erst bei einer "
                              "Datei, die sich öffnen lässt.)")
            .arg(file);
    }
    return QString();
}

namespace {

// Text columns are declared NOCASE. On our connections that name sorts as a German user
// expects; any other SQLite program reads the same file with its own ASCII NOCASE. No index
// depends on it (the title index is BINARY), so neither side can find an index out of order.
constexpr const char* kTitleCollation = "NOCASE";

// Beside a store while it is migrated from the 3.x engine's format; gone once that succeeded.
constexpr const char* kMigrationBackup = ".sqlcipher3.bak";

// What one UTF-16 unit becomes in the primary key: its small letter, reduced to its base
// letter when that small letter is a composed one; sharp s as "ss". Looked up once per unit
// and remembered (0: not yet known, kSharpS: "ss", otherwise the unit plus one), since asking
// the character tables for every letter of every title was most of sorting a large tree.
constexpr uint32_t kSharpS = 0x80000000u;
std::atomic<uint32_t> primaryTable[0x10000];

uint32_t primaryOf(char16_t unit) {
    uint32_t v = primaryTable[unit].load(std::memory_order_relaxed);
    if (v != 0)
        return v;
    const QChar lower = QChar(unit).toLower();
    char16_t out = lower.unicode();
    if (lower == QChar(0x00DF)) {
        v = kSharpS;
    } else {
        if (lower.decompositionTag() == QChar::Canonical) {
            const QString d = lower.decomposition();
            if (!d.isEmpty())
                out = d.at(0).unicode();
        }
        v = uint32_t(out) + 1;
    }
    primaryTable[unit].store(v, std::memory_order_relaxed);
    return v;
}

void appendPrimary(std::u16string& out, char16_t unit) {
    const uint32_t v = primaryOf(unit);
    if (v == kSharpS)
        out.append(u"ss");
    else
        out.push_back(char16_t(v - 1));
}

QString foldPrimary(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const uint32_t v = primaryOf(c.unicode());
        if (v == kSharpS)
            out += QLatin1String("ss");
        else
            out += QChar(char16_t(v - 1));
    }
    return out;
}

// Compares the primary keys of a and b without building them.
int comparePrimary(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    bool pendingA = false, pendingB = false; // the second "s" of a sharp s is still to come
    const auto next = [](QStringView s, qsizetype& k, bool& pending) -> int {
        if (pending) {
            pending = false;
            return 's';
        }
        if (k >= s.size())
            return -1;
        const uint32_t v = primaryOf(s.at(k++).unicode());
        if (v == kSharpS) {
            pending = true;
            return 's';
        }
        return int(v - 1);
    };
    for (;;) {
        const int ca = next(a, i, pendingA);
        const int cb = next(b, j, pendingB);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca < 0)
            return 0;
    }
}

int compareRaw(QStringView a, QStringView b) {
    const int r = a.compare(b, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Well-formed UTF-8 to UTF-16; false for anything else, and for a leading byte order mark.
bool decodeUtf8(const unsigned char* p, int n, QVarLengthArray<char16_t, 256>& out) {
    out.clear();
    out.reserve(n);
    for (int i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            out.append(char16_t(c));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (i == 0 && cp == 0xFEFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.append(char16_t(0xD800 + (cp >> 10)));
            out.append(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.append(char16_t(cp));
        }
        i += len;
    }
    return true;
}

int collate(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    // Plain ASCII on both sides is the common case: compare without building texts.
    bool ascii = true;
    for (int i = 0; i < n1 && ascii; ++i)
        ascii = a[i] < 0x80;
    for (int i = 0; i < n2 && ascii; ++i)
        ascii = b[i] < 0x80;
    if (ascii) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            int ca = a[i], cb = b[i];
            if (ca >= 'A' && ca <= 'Z')
                ca += 32;
            if (cb >= 'A' && cb <= 'Z')
                cb += 32;
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
    // Titles are short: decode on the stack, not into new texts. Anything unusual (bad bytes,
    // a byte order mark) is read by Qt's own decoder, as it always was.
    QVarLengthArray<char16_t, 256> ua, ub;
    if (decodeUtf8(a, n1, ua) && decodeUtf8(b, n2, ub))
        return CompareTitles(QStringView(ua.data(), ua.size()), QStringView(ub.data(), ub.size()));
    return CompareTitles(QString::fromUtf8(reinterpret_cast<const char*>(a), n1),
                         QString::fromUtf8(reinterpret_cast<const char*>(b), n2));
}

// The user's words for an engine result; empty where the numbered text is all there is to say.
// An SQL function that fails (the copy that compacting and re-keying make) hands on only the
// text of what stopped it, under the general result code: a full disk is known by that text.
QString problemText(int rc, const QString& path, const QString& engineMessage = QString()) {
    if ((rc & 0xFF) == SQLITE_ERROR && engineMessage == QLatin1String(sqlite3_errstr(SQLITE_FULL)))
        rc = SQLITE_FULL;
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        return StoreProblemText(StoreProblem::Full, path);
    case SQLITE_READONLY:
        return StoreProblemText(StoreProblem::ReadOnly, path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreProblemText(StoreProblem::InUse, path);
    case SQLITE_CORRUPT:
        return StoreProblemText(StoreProblem::Damaged, path);
    case SQLITE_IOERR:
        return StoreProblemText(StoreProblem::IoError, path);
    case SQLITE_CANTOPEN:
        return StoreProblemText(
            QFileInfo(path).absoluteDir().exists() ? StoreProblem::NotFound : StoreProblem::FolderMissing, path);
    default:
        return QString();
    }
}

// The same for a failed system call on the file.
QString errnoText(int err, const QString& path) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return StoreProblemText(StoreProblem::Full, path);
    case EROFS:
    case EACCES:
    case EPERM:
        return StoreProblemText(StoreProblem::ReadOnly, path);
    case ENOENT:
        return StoreProblemText(
            QFileInfo(path).absoluteDir().exists() ? StoreProblem::NotFound : StoreProblem::FolderMissing, path);
    default:
        return StoreProblemText(StoreProblem::IoError, path);
    }
}

int mapRc(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
        return DbErr::NotADatabase;
    case SQLITE_CORRUPT:
        return DbErr::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErr::FileInUse;
    case SQLITE_CANTOPEN:
        return DbErr::FileNotFound;
    default:
        return DbErr::General;
    }
}

// What the first bytes of a file say about it, before the engine reads it.
enum class FileHead {
    Empty,         // a new, empty database
    Plain,         // a store without password
    DamagedHeader, // a store without password whose first bytes were changed
    Encrypted,     // whole pages of random bytes: a store with password
    Unknown        // something else
};

FileHead classifyHead(const QString& path) {
    static const QByteArray kHeader("SQLite format 3\0", 16);
    const qint64 size = QFileInfo(path).size();
    if (size == 0)
        return FileHead::Empty;
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    if (head == kHeader)
        return FileHead::Plain;
    if (head.size() < 16)
        return FileHead::Unknown;
    // An encrypted store begins with 16 random bytes (its salt): such bytes agree with the
    // plain header in a dozen places, or are all text, about as often as never. Without
    // this, a plain store with one changed header byte was taken for a protected one and the
    // user went looking for a password it never had.
    int same = 0;
    int text = 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned char c = static_cast<unsigned char>(head.at(i));
        same += head.at(i) == kHeader.at(i);
        text += c == 0 || c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F);
    }
    if (same >= 12)
        return FileHead::DamagedHeader;
    if (text == 16)
        return FileHead::Unknown;
    return size >= 1024 && size % 512 == 0 ? FileHead::Encrypted : FileHead::Unknown;
}

bool IsNotADb(int rc) {
    return (rc & 0xFF) == SQLITE_NOTADB;
}

// Reads the schema once: the first read of a keyed file is where a wrong key shows.
int probe(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// keep, when given, holds one buffer per value that stays alive until the statement has run
// and its values are cleared: texts are then bound without the engine copying them again.
void bindAll(sqlite3_stmt* stmt, const QVariantList& params, QByteArray* keep = nullptr) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int idx = i + 1;
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(stmt, idx);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(stmt, idx, DbBool(v.toBool()));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::Char:
            sqlite3_bind_int64(stmt, idx, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, idx, v.toDouble());
            break;
        case QMetaType::QDateTime: {
            const QVariant d = DbDate(v.toDateTime());
            if (d.isNull())
                sqlite3_bind_null(stmt, idx);
            else {
                const QByteArray u = d.toString().toUtf8();
                sqlite3_bind_text(stmt, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(stmt, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            QByteArray u = v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData())->toUtf8()
                                                            : v.toString().toUtf8();
            if (keep) {
                keep[i] = std::move(u);
                sqlite3_bind_text(stmt, idx, keep[i].constData(), int(keep[i].size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_text(stmt, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

QString quoteIdent(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Once per process, before the engine's first use: no memory statistics, which cost a lock
// around every allocation of the engine (an import of 100,000 rows makes millions).
void configureEngine() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // The engine's own log (a wrong key is three lines of "hmac check failed") goes to
        // stderr; the user reads our message about it instead. The setting is the process's.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA cipher_log_source = NONE", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return true;
    }();
    (void)configured;
}

void applyKey(sqlite3* db, const QString& key) {
    QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    WipeSecret(k);
}

// Copies the whole database of an open connection into a new file with the given key.
void exportTo(clsDbDatabase& source, const QString& target, const QString& key) {
    QFile::remove(target);
    // Connections are opened without the right to create files, and an attached file inherits
    // that: the empty target is made here.
    {
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            throw DbError(DbErr::General, QStringLiteral("Die Datei kann nicht erstellt werden: %1").arg(target),
                          errnoText(errno, target));
        ::close(fd);
    }
    source.Execute(QStringLiteral("ATTACH DATABASE ? AS lkhexport KEY ?"), {target, key});
    try {
        source.Scalar(QStringLiteral("SELECT sqlcipher_export('lkhexport')"));
        source.Execute(QStringLiteral("DETACH DATABASE lkhexport"));
    } catch (...) {
        try {
            source.Execute(QStringLiteral("DETACH DATABASE lkhexport"));
        } catch (...) {
        }
        QFile::remove(target);
        throw;
    }
}
} // namespace

QString TitlePrimaryKey(QStringView s) {
    return foldPrimary(s);
}

void AppendTitlePrimaryKey(QByteArrayView utf8, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    const size_t start = out.size();
    // A leading byte-order mark is dropped by the conversion to a text; such titles, and bytes
    // that are no valid UTF-8, take the way through a text so that the key stays the same.
    bool whole = !(n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF);
    for (qsizetype i = 0; whole && i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(char16_t(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        int len = 0;
        char32_t code = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF)
            len = 2, code = b & 0x1F, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3, code = b & 0x0F, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            len = 4, code = b & 0x07, min = 0x10000;
        if (len == 0 || n - i < len) {
            whole = false;
            break;
        }
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (!whole || code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            whole = false;
            break;
        }
        if (code >= 0x10000) {
            // Units outside the basic plane have neither small letters nor decompositions here.
            out.push_back(QChar::highSurrogate(code));
            out.push_back(QChar::lowSurrogate(code));
        } else {
            appendPrimary(out, char16_t(code));
        }
        i += len;
    }
    if (!whole) {
        out.resize(start);
        const QString key = foldPrimary(QString::fromUtf8(utf8));
        out.append(reinterpret_cast<const char16_t*>(key.constData()), size_t(key.size()));
    }
}

int CompareTitles(QStringView a, QStringView b) {
    const int primary = comparePrimary(a, b);
    if (primary != 0)
        return primary;
    return compareRaw(a.toString().toLower(), b.toString().toLower());
}

QVariant DbDate(const QDateTime& dt) {
    if (!dt.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime DbParseDate(const QVariant& v) {
    if (v.isNull())
        return {};
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

clsDbDatabase::~clsDbDatabase() {
    Close();
}

void clsDbDatabase::Fail(int rc, const QString& context) {
    EndBusyWait();
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(mapRc(rc), context.isEmpty() ? msg : context + QStringLiteral(": ") + msg,
                  problemText(rc, m_path, msg));
}

// Another program (a long import, say) may hold the write lock for a while: wait up to ten
// seconds with the busy pointer before the statement fails with "in use".
int clsDbDatabase::BusyHandler(void* self, int count) {
    auto* db = static_cast<clsDbDatabase*>(self);
    constexpr qint64 kBusyWaitMs = 10000;
    if (!db->m_busyShown) {
        db->m_busyShown = true;
        db->m_busyStart = QDateTime::currentMSecsSinceEpoch();
        if (cErrors)
            cErrors->prompts().setBusy(true);
    }
    if (QDateTime::currentMSecsSinceEpoch() - db->m_busyStart >= kBusyWaitMs)
        return 0;
    QThread::msleep(count < 10 ? 5 : 25);
    return 1;
}

void clsDbDatabase::EndBusyWait() {
    if (!m_busyShown)
        return;
    m_busyShown = false;
    if (cErrors)
        cErrors->prompts().setBusy(false);
}

std::unique_ptr<clsDbDatabase> clsDbDatabase::Open(const QString& strPath, bool blnExclusive,
                                                   const QString& strPassword) {
    return OpenFile(strPath, blnExclusive, strPassword, true);
}

std::unique_ptr<clsDbDatabase> clsDbDatabase::OpenFile(const QString& strPath, bool blnExclusive,
                                                       const QString& strPassword, bool blnMayMigrate) {
    if (!QFileInfo(strPath).isFile())
        throw DbError(DbErr::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(strPath),
                      errnoText(ENOENT, strPath));
    std::unique_ptr<clsDbDatabase> db(new clsDbDatabase);
    db->m_path = strPath;
    db->m_realPath = QFileInfo(strPath).canonicalFilePath();
    db->m_exclusive = blnExclusive;

    // The advisory lock stands for the whole session: shared opens coexist, an exclusive open
    // fails at once while anyone else has the file open, in this process or another.
    const QByteArray native = QFile::encodeName(strPath);
    db->m_lockFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (db->m_lockFd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A store on a read-only medium or without write permission can still be looked at.
        db->m_lockFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        db->m_readOnly = db->m_lockFd >= 0;
    }
    if (db->m_lockFd < 0) {
        const int err = errno;
        throw DbError(err == ENOENT ? DbErr::FileNotFound : DbErr::FileInUse,
                      QStringLiteral("Datei kann nicht geöffnet werden: %1").arg(strPath), errnoText(err, strPath));
    }
    if (db->m_readOnly && blnExclusive)
        throw DbError(DbErr::FileInUse, QStringLiteral("Die Datei ist schreibgeschützt: %1").arg(strPath),
                      StoreProblemText(StoreProblem::ReadOnly, strPath));
    if (::flock(db->m_lockFd, (blnExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        throw DbError(DbErr::FileInUse, QStringLiteral("Die Datei wird bereits verwendet: %1").arg(strPath),
                      StoreProblemText(StoreProblem::InUse, strPath));
    // Nobody is compacting or re-keying the file now (that needs the exclusive lock): what such
    // work left behind when it was killed is garbage.
    if (!db->m_readOnly)
        RemoveLeftovers(db->m_realPath);

    const FileHead head = classifyHead(strPath);
    if (head == FileHead::DamagedHeader)
        throw DbError(DbErr::Corrupt, QStringLiteral("Dateikopf beschädigt: %1").arg(strPath),
                      StoreProblemText(StoreProblem::DamagedHeader, strPath));
    if (head == FileHead::Unknown)
        throw DbError(DbErr::NotADatabase, QStringLiteral("Keine Datenbank: %1").arg(strPath));
    const bool encrypted = head == FileHead::Encrypted;
    if (encrypted && strPassword.isEmpty())
        throw DbError(DbErr::WrongPassword, QStringLiteral("Kein gültiges Kennwort."));

    configureEngine();
    const auto connect = [&](bool legacy) {
        if (db->m_db) {
            sqlite3_close_v2(db->m_db);
            db->m_db = nullptr;
        }
        const int rc = sqlite3_open_v2(native.constData(), &db->m_db,
                                       db->m_readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                                      : SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK)
            db->Fail(rc, QString());
        // A store without password opens whatever password is given, as it always did.
        if (encrypted) {
            applyKey(db->m_db, strPassword);
            // The 3.x engine derived the key and laid out its pages differently; this connection
            // reads and writes that format until the file is migrated.
            if (legacy)
                sqlite3_exec(db->m_db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
        }
        sqlite3_busy_handler(db->m_db, &clsDbDatabase::BusyHandler, db.get());
        sqlite3_create_collation(db->m_db, kTitleCollation, SQLITE_UTF8, nullptr, collate);
        sqlite3_extended_result_codes(db->m_db, 0);
        return probe(db->m_db);
    };

    int prc = connect(false);
    if (IsNotADb(prc) && encrypted) {
        // Not readable with this engine's settings: either the key is wrong, or the store was
        // encrypted by the 3.x engine. Only when that reading fails as well is it the password.
        prc = connect(true);
        if (IsNotADb(prc))
            throw DbError(DbErr::WrongPassword, QStringLiteral("Kein gültiges Kennwort."));
        db->m_legacy = prc == SQLITE_OK;
    }
    if (prc != SQLITE_OK) {
        // A file that starts like a database but cannot be read as one is a damaged store.
        if (IsNotADb(prc) && head == FileHead::Plain)
            prc = SQLITE_CORRUPT;
        db->Fail(prc, QString());
    }
    db->EndBusyWait();
    if (db->m_legacy && !db->m_readOnly && blnMayMigrate)
        return MigrateLegacy(std::move(db), strPassword);
    return db;
}

std::unique_ptr<clsDbDatabase> clsDbDatabase::MigrateLegacy(std::unique_ptr<clsDbDatabase> db,
                                                            const QString& strPassword) {
    // The file is rewritten and renamed over the old one, which must not happen under another
    // session still reading the old file: that needs the exclusive lock. While others have the
    // store open, this session works in the old format and a later open migrates.
    if (!db->m_exclusive && ::flock(db->m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        // A lock that could not be raised may have been let go on the way.
        if (::flock(db->m_lockFd, LOCK_SH | LOCK_NB) != 0)
            throw DbError(DbErr::FileInUse, QStringLiteral("Die Datei wird bereits verwendet: %1").arg(db->m_path),
                          StoreProblemText(StoreProblem::InUse, db->m_path));
        return db;
    }
    const QString path = db->m_path;
    const QString real = db->m_realPath;
    const QString backup = real + QLatin1String(kMigrationBackup);
    // Where the new file cannot be written (disk full, a folder without write permission, a
    // file with several hard links), the store is worked on in the old format as before and
    // a later open tries again.
    const auto stayInOldFormat = [&db, &backup] {
        QFile::remove(backup);
        if (!db->m_exclusive)
            ::flock(db->m_lockFd, LOCK_SH | LOCK_NB);
        return std::move(db);
    };
    // The old file stays beside the store until the migrated one has been read back whole.
    QFile::remove(backup);
    if (!QFile::copy(real, backup))
        return stayInOldFormat();
    try {
        // Keeps the old connection, and with it the lock on the old file, until the new file is
        // open: nobody can take the old file for the store in between.
        db->ReplaceWithCopy(QStringLiteral(".migrate"), strPassword, false);
    } catch (const DbError&) {
        return stayInOldFormat();
    }
    std::unique_ptr<clsDbDatabase> migrated;
    QString check;
    try {
        migrated = OpenFile(path, db->m_exclusive, strPassword, false);
        check = migrated->m_legacy ? QStringLiteral("old format")
                                   : migrated->Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    } catch (const DbError& e) {
        db->Close();
        // Someone else opened the new file first: it is in place and whole as far as we know;
        // the copy of the old one stays for the user.
        if (e.number() == DbErr::FileInUse)
            throw;
        check = e.message();
    }
    db->Close();
    if (check != QLatin1String("ok")) {
        // The copy is not what the old file was: the old file goes back, untouched.
        migrated.reset();
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(real).constData());
        throw DbError(DbErr::Corrupt,
                      QStringLiteral("Umstellung auf das neue Dateiformat fehlgeschlagen: %1").arg(check),
                      StoreProblemText(StoreProblem::Damaged, path));
    }
    QFile::remove(backup);
    return migrated;
}

void clsDbDatabase::RemoveLeftovers(const QString& strRealPath) {
    if (strRealPath.isEmpty())
        return;
    for (const char* suffix : {".tmp", ".tmp-journal", ".rekey", ".rekey-journal", ".migrate", ".migrate-journal"})
        QFile::remove(strRealPath + QLatin1String(suffix));
}

qint64 clsDbDatabase::DataVersion() {
    return Scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

std::unique_ptr<clsDbDatabase> clsDbDatabase::Create(const QString& strPath) {
    if (!QFileInfo(strPath).absoluteDir().exists())
        throw DbError(DbErr::FileNotFound, QStringLiteral("Ordner nicht gefunden: %1").arg(strPath),
                      StoreProblemText(StoreProblem::FolderMissing, strPath));
    std::unique_ptr<clsDbDatabase> db(new clsDbDatabase);
    db->m_path = strPath;
    const QByteArray native = QFile::encodeName(strPath);
    configureEngine();
    const int rc = sqlite3_open_v2(native.constData(), &db->m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        db->Fail(rc, QStringLiteral("Datei kann nicht erstellt werden"));
    db->m_realPath = QFileInfo(strPath).canonicalFilePath();
    sqlite3_create_collation(db->m_db, kTitleCollation, SQLITE_UTF8, nullptr, collate);
    db->m_lockFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (db->m_lockFd >= 0)
        ::flock(db->m_lockFd, LOCK_EX | LOCK_NB);
    db->m_exclusive = true;
    return db;
}

void clsDbDatabase::Compact(const QString& strPath, const QString& strPassword) {
    // Exclusive: the copy replaces the file, so nobody may be writing into the old one.
    auto db = Open(strPath, true, strPassword);
    db->ReplaceWithCopy(QStringLiteral(".tmp"), strPassword);
}

void clsDbDatabase::ReplaceWithCopy(const QString& strSuffix, const QString& strKey, bool blnClose) {
    struct stat original {};
    if (::fstat(m_lockFd, &original) != 0)
        throw DbError(DbErr::General, QStringLiteral("stat: %1").arg(m_path), errnoText(errno, m_path));
    // Renaming over one name of a file with several would split it into two different files.
    if (original.st_nlink > 1)
        throw DbError(DbErr::General, QStringLiteral("hard links: %1").arg(m_path),
                      StoreProblemText(StoreProblem::HardLinks, m_path));
    // The copy goes beside the real file: renaming it over a symbolic link would replace the
    // link and leave the real store as it was.
    const QString real = m_realPath.isEmpty() ? m_path : m_realPath;
    const QString tmp = real + strSuffix;
    exportTo(*this, tmp, strKey);
    const QByteArray tmpName = QFile::encodeName(tmp);
    const int fd = ::open(tmpName.constData(), O_RDWR | O_CLOEXEC);
    bool ok = fd >= 0;
    int err = ok ? 0 : errno;
    if (ok) {
        // Same permissions and, where we may, the same owner as the file it replaces; flushed to
        // the disk before it takes the store's place.
        if (::fchmod(fd, original.st_mode & 07777) != 0) {
            ok = false;
            err = errno;
        }
        if (::fchown(fd, original.st_uid, original.st_gid) != 0)
            (void)!::fchown(fd, original.st_uid, gid_t(-1));
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            err = errno;
        }
        ::close(fd);
    }
    // The rename happens while our lock still holds the old file, so no other session can come
    // in between and take the half-done copy for garbage.
    if (ok && ::rename(tmpName.constData(), QFile::encodeName(real).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        QFile::remove(tmp);
        throw DbError(DbErr::General, QStringLiteral("Die Datei konnte nicht ersetzt werden: %1").arg(m_path),
                      errnoText(err, m_path));
    }
    const int dirFd = ::open(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (blnClose)
        Close();
}

void clsDbDatabase::Close() {
    EndBusyWait();
    for (sqlite3_stmt* stmt : std::as_const(m_idle))
        sqlite3_finalize(stmt);
    m_idle.clear();
    m_busy.clear();
    if (m_hotStmt && !m_hotBusy)
        sqlite3_finalize(m_hotStmt);
    m_hotStmt = nullptr;
    m_hotSql.clear();
    m_hotBusy = false;
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

sqlite3_stmt* clsDbDatabase::Prepare(const QString& strSql, const QVariantList& params) {
    if (!m_db)
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    sqlite3_stmt* stmt = nullptr;
    // The statement run last is taken again without a look into the table: a statement run
    // once per row of an import is found by one comparison.
    if (m_hotStmt && !m_hotBusy && strSql == m_hotSql) {
        stmt = m_hotStmt;
        m_hotBusy = true;
    } else if ((stmt = m_idle.take(strSql))) {
        m_busy.insert(stmt, strSql);
    } else {
        const QByteArray sql = strSql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Fail(rc, QString());
        }
        m_busy.insert(stmt, strSql);
    }
    bindAll(stmt, params);
    return stmt;
}

void clsDbDatabase::Forget(sqlite3_stmt* stmt) {
    if (stmt == m_hotStmt) {
        m_hotStmt = nullptr;
        m_hotSql.clear();
        m_hotBusy = false;
    } else {
        m_busy.remove(stmt);
    }
}

void clsDbDatabase::Release(sqlite3_stmt* stmt) {
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (stmt == m_hotStmt) {
        m_hotBusy = false;
        return;
    }
    // The text it was prepared from is kept beside it: making it again from the engine's copy
    // cost a conversion per statement run, which an import of 100,000 rows felt.
    const QString sql = m_busy.take(stmt);
    if (!m_db || sql.isEmpty()) {
        sqlite3_finalize(stmt);
        return;
    }
    // It becomes the statement run last; the one before goes back to the table.
    if (!m_hotBusy) {
        if (m_hotStmt && !m_idle.contains(m_hotSql) && m_idle.size() < 64)
            m_idle.insert(m_hotSql, m_hotStmt);
        else if (m_hotStmt)
            sqlite3_finalize(m_hotStmt);
        if (m_idle.contains(sql)) {
            m_hotStmt = nullptr;
            m_hotSql.clear();
            sqlite3_finalize(stmt);
            return;
        }
        m_hotStmt = stmt;
        m_hotSql = sql;
        return;
    }
    if (m_idle.contains(sql) || m_idle.size() >= 64) {
        sqlite3_finalize(stmt);
        return;
    }
    m_idle.insert(sql, stmt);
}

void clsDbDatabase::Execute(const QString& strSql, const QVariantList& params) {
    // The statement runs here and now, so its texts can stay in buffers of this call: the
    // engine's own copy of each was a measurable part of importing many rows.
    QVarLengthArray<QByteArray, 16> keep(params.size());
    sqlite3_stmt* stmt = Prepare(strSql, {});
    bindAll(stmt, params, keep.data());
    Run(stmt);
}

void clsDbDatabase::ExecuteValues(const QString& strSql, std::initializer_list<DbValue> values) {
    QVarLengthArray<QByteArray, 16> keep(qsizetype(values.size()));
    sqlite3_stmt* stmt = Prepare(strSql, {});
    int idx = 0;
    for (const DbValue& v : values) {
        ++idx;
        if (v.isNumber) {
            sqlite3_bind_int64(stmt, idx, v.number);
        } else if (!v.text) {
            sqlite3_bind_null(stmt, idx);
        } else {
            // Like Execute: a null text is stored as an empty one.
            QByteArray& u = keep[idx - 1];
            u = v.text->toUtf8();
            sqlite3_bind_text(stmt, idx, u.constData(), int(u.size()), SQLITE_STATIC);
        }
    }
    Run(stmt);
}

void clsDbDatabase::Run(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    EndBusyWait();
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        Forget(stmt);
        sqlite3_finalize(stmt);
        throw DbError(mapRc(rc), msg, problemText(rc, m_path, msg));
    }
    Release(stmt);
}

std::unique_ptr<clsDbRecordset> clsDbDatabase::OpenRecordset(const QString& strSql, const QVariantList& params) {
    sqlite3_stmt* stmt = Prepare(strSql, params);
    std::unique_ptr<clsDbRecordset> rs(new clsDbRecordset(this, stmt));
    rs->MoveNext();
    rs->m_bof = rs->m_eof;
    return rs;
}

QVariant clsDbDatabase::Scalar(const QString& strSql, const QVariantList& params) {
    auto rs = OpenRecordset(strSql, params);
    if (rs->EOF_())
        return QVariant();
    return rs->Field(0);
}

qint64 clsDbDatabase::Insert(const QString& strTable, const QStringList& fields, const QVariantList& values) {
    QStringList marks;
    QStringList names;
    for (const QString& f : fields) {
        names << quoteIdent(f);
        marks << QStringLiteral("?");
    }
    Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdent(strTable), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    return LastInsertId();
}

qint64 clsDbDatabase::LastInsertId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int clsDbDatabase::Changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool clsDbDatabase::TableExists(const QString& strTable) {
    return Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                  {strTable})
               .toLongLong() > 0;
}

QList<DbColumnInfo> clsDbDatabase::Columns(const QString& strTable) {
    QList<DbColumnInfo> out;
    auto rs = OpenRecordset(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(strTable)));
    for (; !rs->EOF_(); rs->MoveNext()) {
        DbColumnInfo c;
        c.strName = rs->Text(QStringLiteral("name"));
        c.strDeclType = rs->Text(QStringLiteral("type")).toUpper();
        if (c.strDeclType.startsWith(QLatin1String("BOOLEAN")))
            c.type = DbType::Boolean;
        else if (c.strDeclType.startsWith(QLatin1String("SMALLINT")))
            c.type = DbType::Integer;
        else if (c.strDeclType.startsWith(QLatin1String("INTEGER")))
            c.type = DbType::Long;
        else if (c.strDeclType.startsWith(QLatin1String("DATETIME")))
            c.type = DbType::Date;
        else if (c.strDeclType.startsWith(QLatin1String("LONGTEXT")))
            c.type = DbType::Memo;
        else
            c.type = DbType::Text;
        out << c;
    }
    return out;
}

bool clsDbDatabase::FieldExists(const QString& strTable, const QString& strField) {
    for (const DbColumnInfo& c : Columns(strTable))
        if (c.strName.compare(strField, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

DbColumnInfo clsDbDatabase::Field(const QString& strTable, const QString& strField) {
    for (const DbColumnInfo& c : Columns(strTable))
        if (c.strName.compare(strField, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(DbErr::ItemNotFound,
                  QStringLiteral("Element in dieser Auflistung nicht gefunden: %1.%2").arg(strTable, strField));
}

QString clsDbDatabase::SqlType(const DbField& field) {
    switch (field.type) {
    case DbType::Boolean:
        return QStringLiteral("BOOLEAN");
    case DbType::Integer:
        return QStringLiteral("SMALLINT");
    case DbType::Long:
        return field.blnAutoIncrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER");
    case DbType::Date:
        return QStringLiteral("DATETIME");
    case DbType::Memo:
        return QStringLiteral("LONGTEXT");
    case DbType::Text:
        return QStringLiteral("TEXT(%1) COLLATE %2")
            .arg(field.intSize > 0 ? field.intSize : 255)
            .arg(QLatin1String(kTitleCollation));
    }
    return QStringLiteral("TEXT");
}

void clsDbDatabase::CreateTable(const QString& strTable, const QList<DbField>& fields) {
    QStringList cols;
    for (const DbField& f : fields)
        cols << quoteIdent(f.strName) + QLatin1Char(' ') + SqlType(f);
    Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(strTable), cols.join(QStringLiteral(", "))));
}

bool clsDbDatabase::AppendField(const QString& strTable, const DbField& field) {
    if (FieldExists(strTable, field.strName))
        return false;
    Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(quoteIdent(strTable), quoteIdent(field.strName), SqlType(field)));
    return true;
}

void clsDbDatabase::CreateIndex(const QString& strName, const QString& strTable, const QStringList& fields) {
    QStringList cols;
    for (const QString& f : fields)
        cols << quoteIdent(f);
    Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(quoteIdent(strName), quoteIdent(strTable), cols.join(QLatin1Char(','))));
}

void clsDbDatabase::NewPassword(const QString& strOld, const QString& strNew) {
    Q_UNUSED(strOld);
    if (!m_exclusive)
        throw DbError(DbErr::FileInUse, QStringLiteral("Die Datenbank ist nicht exklusiv geöffnet."));
    // Re-encrypting is done by exporting into a new file and putting it in place of the old
    // one: the library cannot re-key a plain file in place.
    const QString path = m_path;
    ReplaceWithCopy(QStringLiteral(".rekey"), strNew);
    auto reopened = Open(path, true, strNew);
    std::swap(m_db, reopened->m_db);
    std::swap(m_lockFd, reopened->m_lockFd);
    std::swap(m_realPath, reopened->m_realPath);
    std::swap(m_readOnly, reopened->m_readOnly);
    sqlite3_busy_handler(m_db, &clsDbDatabase::BusyHandler, this);
}

std::unique_ptr<clsDbTransaction> clsDbDatabase::BeginTrans() {
    return std::make_unique<clsDbTransaction>(this);
}

clsDbRecordset::clsDbRecordset(clsDbDatabase* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

clsDbRecordset::~clsDbRecordset() {
    Close();
}

void clsDbRecordset::Close() {
    if (m_stmt) {
        m_db->Release(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
}

void clsDbRecordset::MoveNext() {
    if (!m_stmt) {
        m_eof = true;
        return;
    }
    const int rc = sqlite3_step(m_stmt);
    m_db->EndBusyWait();
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return;
    }
    m_eof = true;
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
        throw DbError(mapRc(rc), msg, problemText(rc, m_db->m_path, msg));
    }
}

int clsDbRecordset::FieldCount() const {
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString clsDbRecordset::FieldName(int index) const {
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, index)) : QString();
}

int clsDbRecordset::IndexOf(const QString& strName) const {
    const int n = FieldCount();
    for (int i = 0; i < n; ++i)
        if (QString::fromUtf8(sqlite3_column_name(m_stmt, i)).compare(strName, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(DbErr::ItemNotFound, QStringLiteral("Element in dieser Auflistung nicht gefunden: %1").arg(strName));
}

QVariant clsDbRecordset::Field(const QString& strName) const {
    return Field(IndexOf(strName));
}

QByteArrayView clsDbRecordset::TextBytes(int index) const {
    if (!m_stmt || m_eof)
        throw DbError(DbErr::General, QStringLiteral("Kein aktueller Datensatz."));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

qint64 clsDbRecordset::Int64(int index) const {
    if (!m_stmt || m_eof)
        throw DbError(DbErr::General, QStringLiteral("Kein aktueller Datensatz."));
    return sqlite3_column_int64(m_stmt, index);
}

QVariant clsDbRecordset::Field(int index) const {
    if (!m_stmt || m_eof)
        throw DbError(DbErr::General, QStringLiteral("Kein aktueller Datensatz."));
    return columnValue(m_stmt, index);
}

clsDbTransaction::clsDbTransaction(clsDbDatabase* db) : m_db(db) {
    if (m_db->m_transDepth == 0) {
        m_db->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        m_savepoint = QStringLiteral("lkh_sp%1").arg(++m_db->m_savepointSeq);
        m_db->Execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++m_db->m_transDepth;
}

void clsDbTransaction::Commit() {
    if (m_done)
        return;
    m_db->Execute(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_db->m_transDepth;
}

clsDbTransaction::~clsDbTransaction() {
    if (m_done || !m_db->handle())
        return;
    --m_db->m_transDepth;
    try {
        if (m_savepoint.isEmpty()) {
            m_db->Execute(QStringLiteral("ROLLBACK"));
        } else {
            m_db->Execute(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            m_db->Execute(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (const DbError&) {
        // The engine rolls back by itself when the failure ended the transaction.
    }
}
