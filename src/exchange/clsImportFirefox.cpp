#include "exchange/clsImportFirefox.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Firefox's fixed root folders, known by their guids in every version that has guids.
const QString kMenuRoot = QStringLiteral("menu________");
const QString kToolbarRoot = QStringLiteral("toolbar_____");
const QString kUnfiledRoot = QStringLiteral("unfiled_____");
const QString kMobileRoot = QStringLiteral("mobile______");
const QString kTagsRoot = QStringLiteral("tags________");

// The private copies of the database are made in folders named so, and only such folders are
// ever removed as left over.
const QString kCopyPrefix = QStringLiteral("LKH3-places-");
// Earlier versions copied into the application's general temporary folders.
const QString kOldCopyPrefix = QStringLiteral("LKH3-");
const QStringList kCopyFiles{QStringLiteral("places.sqlite"), QStringLiteral("places.sqlite-wal"),
                             QStringLiteral("places.sqlite-journal"), QStringLiteral("places.sqlite-shm")};

enum ItemType { Bookmark = 1, Folder = 2, Separator = 3 };

struct Item {
    qint64 id = 0;
    qint64 parent = 0;
    qint64 fk = 0; // the place: a bookmark's address and its tags
    int type = 0;
    QString strTitle;
    qint64 added = 0;
    qint64 modified = 0;
};

struct Places {
    std::vector<Item> items;
    QHash<qint64, std::vector<int>> children; // parent id -> items in their order
    QHash<QString, qint64> roots;             // guid -> id
    // Addresses by place, each held once however many bookmarks share it; an address longer
    // than an import takes is never read, only its place remembered.
    QHash<qint64, QString> urls;
    QSet<qint64> overlong;
    QHash<qint64, QStringList> tags;     // place id -> tag names, sorted
    QHash<qint64, QString> descriptions; // bookmark id -> description
    QHash<qint64, QString> keywords;     // place id -> the keyword that opens it
};

void unreadable(const QString& strFile) {
    cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" ist keine lesbare Lesezeichen-Datenbank von Firefox "
                                     "(places.sqlite). Es wurde nichts importiert.")
                          .arg(strFile));
}

void damaged(const QString& strFile) {
    cErrors->ErrorMsg(QStringLiteral("Die Lesezeichen-Datenbank von Firefox \"%1\" ist beschädigt: ein Ordner liegt "
                                     "in sich selbst. Es wurde nichts importiert.")
                          .arg(strFile));
}

QString text(const clsDbRecordset& rs, int index) {
    const QByteArrayView bytes = rs.TextBytes(index);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// ---- the private copy ------------------------------------------------------------------------

bool writeAllBytes(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies a regular file (a link to one is followed) into a new file readable by the owner only.
// A pipe, device or socket is not read at all: a pipe would wait for ever, a device never end.
FileRead copyRegular(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return FileRead::Failed;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool regular = S_ISREG(st.st_mode);
        ::close(in);
        return regular ? FileRead::Failed : FileRead::NotRegular;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return FileRead::Failed;
    }
    std::vector<char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAllBytes(out, buffer.data(), n)) {
            ok = false;
            break;
        }
    }
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok ? FileRead::Ok : FileRead::Failed;
}

// The copy of a profile's database (with its write-ahead log: without it the copy would miss
// the newest bookmarks) in a folder that only the user can enter. The folder is locked while it
// is in use, so that the clean-up of a later import knows a copy whose import has died.
class PlacesCopy {
public:
    ~PlacesCopy() { Remove(); }

    // Ok, or why the file named in strFailed could not be copied.
    FileRead Make(const QString& strOriginal, QString& strFailed) {
        QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(kCopyPrefix + QStringLiteral("XXXXXX")));
        strFailed = strOriginal;
        if (!::mkdtemp(pattern.data()))
            return FileRead::Failed;
        m_dir = QFile::decodeName(pattern);
        m_lock = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0)
            return FileRead::Failed;
        const QString copy = Path();
        for (const char* suffix : {"", "-wal", "-journal"}) {
            const QString from = strOriginal + QLatin1String(suffix);
            // A log that is not there (or a broken link) is no log.
            if (*suffix && !QFileInfo::exists(from))
                continue;
            const FileRead copied = copyRegular(from, copy + QLatin1String(suffix));
            if (copied != FileRead::Ok) {
                strFailed = from;
                return copied;
            }
        }
        return FileRead::Ok;
    }
    QString Path() const { return QDir(m_dir).filePath(QStringLiteral("places.sqlite")); }

    // The files go at once; an open connection keeps reading what it has open.
    void Remove() {
        if (m_dir.isEmpty())
            return;
        for (const QString& name : kCopyFiles)
            QFile::remove(QDir(m_dir).filePath(name));
        QDir().rmdir(m_dir);
        m_dir.clear();
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
    }

private:
    QString m_dir;
    int m_lock = -1;
};

// What an import that was killed or crashed left in the temporary folder: copies whose folder
// nobody holds locked, and, of earlier versions, folders with nothing but a database copy that
// are older than any import runs.
void removeStaleCopies() {
    const QDir tmp(QDir::tempPath());
    const QDateTime oldEnough = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo& fi :
         tmp.entryInfoList({kOldCopyPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        if (fi.ownerId() != ::getuid())
            continue;
        const QString name = fi.fileName();
        const QString path = fi.absoluteFilePath();
        if (name.startsWith(kCopyPrefix)) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                QDir(path).removeRecursively();
            ::close(fd);
        } else if (name.size() == kOldCopyPrefix.size() + 6 && fi.lastModified() < oldEnough) {
            const QStringList files = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            const bool onlyCopies = !files.isEmpty() && std::all_of(files.begin(), files.end(), [](const QString& f) {
                return kCopyFiles.contains(f);
            });
            if (onlyCopies)
                QDir(path).removeRecursively();
        }
    }
}

// ---- reading ---------------------------------------------------------------------------------

void readPlaces(clsDbDatabase& db, Places& p) {
    {
        // No address here: many bookmarks may share one place, and its address is read once.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT id, type, parent, title, dateAdded, lastModified, guid, fk "
                                                  "FROM moz_bookmarks ORDER BY parent, position, id"));
        const QStringList rootGuids{kMenuRoot, kToolbarRoot, kUnfiledRoot, kMobileRoot, kTagsRoot};
        for (; !rs->EOF_(); rs->MoveNext()) {
            Item item;
            item.id = rs->Int64(0);
            item.type = int(rs->Int64(1));
            item.parent = rs->Int64(2);
            item.strTitle = text(*rs, 3);
            item.added = rs->Int64(4);
            item.modified = rs->Int64(5);
            item.fk = rs->Int64(7);
            if (item.type == Folder) {
                const QString guid = text(*rs, 6);
                if (rootGuids.contains(guid))
                    p.roots.insert(guid, item.id);
            }
            p.children[item.parent].push_back(int(p.items.size()));
            p.items.push_back(std::move(item));
        }
    }
    {
        // The length is measured by the database, so an over-long address is never copied out.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT id, length(url) > ?, CASE WHEN length(url) > ? THEN NULL "
                                                  "ELSE url END FROM moz_places WHERE id IN (SELECT fk FROM "
                                                  "moz_bookmarks WHERE type = 1)"),
                                   {kMaxImportedURLLength, kMaxImportedURLLength});
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (rs->Int64(1) != 0)
                p.overlong.insert(rs->Int64(0));
            else
                p.urls.insert(rs->Int64(0), text(*rs, 2));
        }
    }
    // A tag is a folder below the tags root holding one entry for every tagged address. Each
    // name is read once and shared by the places that carry it.
    if (const qint64 tagsRoot = p.roots.value(kTagsRoot)) {
        QHash<qint64, QString> names;
        {
            auto rs =
                db.OpenRecordset(QStringLiteral("SELECT id, title FROM moz_bookmarks WHERE parent = ?"), {tagsRoot});
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString tag = text(*rs, 1).trimmed();
                if (!tag.isEmpty())
                    names.insert(rs->Int64(0), tag);
            }
        }
        auto rs = db.OpenRecordset(QStringLiteral("SELECT fk, parent FROM moz_bookmarks WHERE type = 1 AND parent IN "
                                                  "(SELECT id FROM moz_bookmarks WHERE parent = ?)"),
                                   {tagsRoot});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const auto name = names.constFind(rs->Int64(1));
            if (name != names.constEnd())
                p.tags[rs->Int64(0)].append(*name);
        }
        for (QStringList& list : p.tags)
            list.sort();
    }
    // A keyword belongs to an address (every bookmark of it shares it) in the profiles of the
    // last years; older ones kept it by bookmark and are left out.
    if (db.TableExists(QStringLiteral("moz_keywords")) &&
        db.FieldExists(QStringLiteral("moz_keywords"), QStringLiteral("place_id"))) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT place_id, keyword FROM moz_keywords WHERE length(keyword) "
                                                  "BETWEEN 1 AND 255 ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            if (!p.keywords.contains(rs->Int64(0)))
                p.keywords.insert(rs->Int64(0), text(*rs, 1).trimmed());
    }
    // Older profiles keep a bookmark's description as an annotation; newer ones have none.
    if (db.TableExists(QStringLiteral("moz_items_annos")) && db.TableExists(QStringLiteral("moz_anno_attributes"))) {
        auto rs =
            db.OpenRecordset(QStringLiteral("SELECT a.item_id, a.content FROM moz_items_annos a JOIN "
                                            "moz_anno_attributes n ON n.id = a.anno_attribute_id WHERE n.name = ?"),
                             {QStringLiteral("bookmarkProperties/description")});
        for (; !rs->EOF_(); rs->MoveNext())
            p.descriptions.insert(rs->Int64(0), text(*rs, 1));
    }
}

// True when following the parents from some entry leads back to it. Firefox never writes such
// a file, but a damaged one would otherwise be walked for ever.
bool parentsLoop(const Places& p) {
    QHash<qint64, qint64> parentOf;
    parentOf.reserve(qsizetype(p.items.size()));
    for (const Item& item : p.items)
        parentOf.insert(item.id, item.parent);
    enum : char { OnChain = 1, Ends = 2 };
    QHash<qint64, char> state;
    std::vector<qint64> chain;
    for (const Item& item : p.items) {
        chain.clear();
        qint64 id = item.id;
        for (;;) {
            const char s = state.value(id, 0);
            if (s == Ends)
                break;
            if (s == OnChain)
                return true;
            const auto parent = parentOf.constFind(id);
            if (parent == parentOf.constEnd())
                break;
            state.insert(id, OnChain);
            chain.push_back(id);
            id = *parent;
        }
        for (qint64 c : chain)
            state.insert(c, Ends);
    }
    return false;
}

// Reads the profile's database into p from a private copy that is gone again before anything
// is written. False after a message naming the file.
bool readProfile(const QString& strOriginal, Places& p) {
    removeStaleCopies();
    PlacesCopy copy;
    QString failed;
    const FileRead made = copy.Make(strOriginal, failed);
    if (made == FileRead::NotRegular) {
        cErrors->ErrorMsg(ReadErrorText(failed, made) + QStringLiteral(" Es wurde nichts importiert."));
        return false;
    }
    if (made != FileRead::Ok) {
        cErrors->ErrorMsg(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden. Es wurde nichts importiert.").arg(failed));
        return false;
    }
    try {
        std::unique_ptr<clsDbDatabase> db = clsDbDatabase::Open(copy.Path(), false, QString());
        // One snapshot for all reads; once it is taken the copy's files can go, the connection
        // keeps what it has open.
        auto snapshot = db->BeginTrans();
        if (!db->TableExists(QStringLiteral("moz_bookmarks")) || !db->TableExists(QStringLiteral("moz_places")) ||
            !db->FieldExists(QStringLiteral("moz_bookmarks"), QStringLiteral("guid"))) {
            unreadable(strOriginal);
            return false;
        }
        copy.Remove();
        readPlaces(*db, p);
    } catch (const DbError&) {
        unreadable(strOriginal);
        return false;
    }
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

class Writer {
public:
    Writer(const Places& p, bool blnOverwrite) : m_p(p), m_overwrite(blnOverwrite), m_data(MainData()) {}

    // The entries below a Firefox folder, depth first in Firefox's order, without recursion:
    // however deep a profile nests, the walk needs no stack of the program's own. Every entry
    // is written once, also when one root lies inside another.
    void Children(qint64 source, long target) {
        if (source == 0 || m_done.contains(source))
            return;
        m_done.insert(source);
        struct Frame {
            const std::vector<int>* items;
            size_t next;
            long target;
        };
        std::vector<Frame> stack{{ChildrenOf(source), 0, target}};
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.items->size()) {
                stack.pop_back();
                continue;
            }
            const Item& item = m_p.items[size_t((*top.items)[top.next++])];
            const long folder = top.target;
            if (m_done.contains(item.id))
                continue;
            m_done.insert(item.id);
            if ((++m_count & 1023) == 0)
                ExchangeProgress(m_count, qint64(m_p.items.size()));
            if (item.type == Folder) {
                // An untitled folder keeps its entries in the enclosing one, as the file imports do.
                long sub = folder;
                if (!item.strTitle.isEmpty()) {
                    const EntryDates dates = Dates(item);
                    sub = m_data.AddFolderToDb(folder, item.strTitle, m_p.descriptions.value(item.id), QString(), 0,
                                               false, m_overwrite, &dates);
                }
                stack.push_back({ChildrenOf(item.id), 0, sub}); // top is not used after this
            } else if (item.type == Bookmark) {
                AddBookmark(item, folder);
            }
        }
    }

    // A root's entries in a folder of their own, made only when there is something to put in it.
    void RootAsFolder(qint64 root, const QString& strTitle, long target) {
        if (!root || m_done.contains(root) || ChildrenOf(root)->empty())
            return;
        Children(root, m_data.AddFolderToDb(target, strTitle, QString(), QString(), 0, false, m_overwrite));
    }

    qint64 Overlong() const { return m_overlong; }
    const QString& FirstOverlong() const { return m_firstOverlong; }

private:
    const std::vector<int>* ChildrenOf(qint64 id) const {
        static const std::vector<int> none;
        const auto it = m_p.children.constFind(id);
        return it == m_p.children.constEnd() ? &none : &*it;
    }
    static EntryDates Dates(const Item& item) {
        return {StoreDateFromPRTime(item.added), QString(), StoreDateFromPRTime(item.modified)};
    }

    void AddBookmark(const Item& item, long target) {
        if (m_p.overlong.contains(item.fk)) {
            Overlong(item.strTitle);
            return;
        }
        const QString url = m_p.urls.value(item.fk);
        // Saved searches ("place:") only mean something inside Firefox.
        if (url.isEmpty() || url.startsWith(QLatin1String("place:"), Qt::CaseInsensitive))
            return;
        const QString title = item.strTitle.isEmpty() ? url : item.strTitle;
        // The database counts characters, the store UTF-16 units: a few addresses pass the first.
        if (url.size() > kMaxImportedURLLength) {
            Overlong(title);
            return;
        }
        const EntryDates dates = Dates(item);
        const long id = AddImportedBookmark(target, title, url, m_p.descriptions.value(item.id), 0, true, m_overwrite,
                                            m_p.tags.value(item.fk).join(QStringLiteral(", ")), &dates);
        if (id > 0)
            m_data.SetKurzwort(id, m_p.keywords.value(item.fk));
    }
    void Overlong(const QString& strTitle) {
        if (m_overlong++ == 0)
            m_firstOverlong = strTitle;
    }

    const Places& m_p;
    bool m_overwrite;
    clsDatabaseData& m_data;
    QSet<qint64> m_done;
    qint64 m_count = 0;
    qint64 m_overlong = 0;
    QString m_firstOverlong;
};
} // namespace

QString clsImportFirefox::PlacesFile(const QString& strProfile) {
    return QFileInfo(strProfile).isDir() ? QDir(strProfile).filePath(QStringLiteral("places.sqlite")) : strProfile;
}

bool clsImportFirefox::DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite) {
    const QString original = PlacesFile(strProfile);
    Places places;
    if (!readProfile(original, places))
        return false;
    if (!places.roots.contains(kMenuRoot) && !places.roots.contains(kToolbarRoot) &&
        !places.roots.contains(kUnfiledRoot) && !places.roots.contains(kMobileRoot)) {
        unreadable(original);
        return false;
    }
    if (parentsLoop(places)) {
        damaged(original);
        return false;
    }

    ResetDateConversions();
    // A profile is read again and again (by hand, by the synchronisation): what is there stays.
    clsSkipExisting skip;
    clsImportRun run(MainData());
    auto trans = MainDb()->BeginTrans();
    const long target = lngToFolder == 0 ? 1 : lngToFolder;
    Writer writer(places, blnOverwrite);
    writer.Children(places.roots.value(kMenuRoot), target);
    writer.RootAsFolder(places.roots.value(kToolbarRoot), QStringLiteral("Lesezeichen-Symbolleiste"), target);
    writer.RootAsFolder(places.roots.value(kUnfiledRoot), QStringLiteral("Weitere Lesezeichen"), target);
    // Where Firefox's synchronisation puts the bookmarks of a phone.
    writer.RootAsFolder(places.roots.value(kMobileRoot), QStringLiteral("Mobile Lesezeichen"), target);
    trans->Commit();
    ExchangeProgress(1, 1);
    ReportOverlongAddresses(writer.Overlong(), writer.FirstOverlong());
    skip.Report();
    return true;
}
