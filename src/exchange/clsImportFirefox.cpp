#include "exchange/clsImportFirefox.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <vector>

namespace {
// Firefox's fixed root folders, known by their guids in every version that has guids.
const QString kMenuRoot = QStringLiteral("menu________");
const QString kToolbarRoot = QStringLiteral("toolbar_____");
const QString kUnfiledRoot = QStringLiteral("unfiled_____");
const QString kTagsRoot = QStringLiteral("tags________");

enum ItemType { Bookmark = 1, Folder = 2, Separator = 3 };

struct Item {
    qint64 id = 0;
    qint64 fk = 0;
    int type = 0;
    QString strTitle;
    QString strURL;
    qint64 added = 0;
    qint64 modified = 0;
};

struct Places {
    std::vector<Item> items;
    QHash<qint64, std::vector<int>> children; // parent id -> items in their order
    QHash<QString, qint64> roots;             // guid -> id
    QHash<qint64, QStringList> tags;          // place id -> tag names
    QHash<qint64, QString> descriptions;      // bookmark id -> description
};

void unreadable(const QString& strFile) {
    cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" ist keine lesbare Lesezeichen-Datenbank von Firefox "
                                     "(places.sqlite). Es wurde nichts importiert.")
                          .arg(strFile));
}

QString text(const clsDbRecordset& rs, int index) {
    const QByteArrayView bytes = rs.TextBytes(index);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

void readPlaces(clsDbDatabase& db, Places& p) {
    {
        auto rs = db.OpenRecordset(QStringLiteral(
            "SELECT b.id, b.type, b.parent, b.title, b.dateAdded, b.lastModified, p.url, b.guid, b.fk "
            "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            Item item;
            item.id = rs->Int64(0);
            item.type = int(rs->Int64(1));
            const qint64 parent = rs->Int64(2);
            item.strTitle = text(*rs, 3);
            item.added = rs->Int64(4);
            item.modified = rs->Int64(5);
            item.strURL = text(*rs, 6);
            item.fk = rs->Int64(8);
            if (item.type == Folder)
                p.roots.insert(text(*rs, 7), item.id);
            p.children[parent].push_back(int(p.items.size()));
            p.items.push_back(std::move(item));
        }
    }
    // A tag is a folder below the tags root holding one entry for every tagged address.
    if (const qint64 tagsRoot = p.roots.value(kTagsRoot)) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT b.fk, t.title FROM moz_bookmarks b JOIN moz_bookmarks t "
                                                  "ON t.id = b.parent WHERE t.parent = ? AND b.type = 1 "
                                                  "ORDER BY t.title"),
                                   {tagsRoot});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString tag = text(*rs, 1).trimmed();
            if (!tag.isEmpty())
                p.tags[rs->Int64(0)].append(tag);
        }
    }
    // Older profiles keep a bookmark's description as an annotation; newer ones have none.
    if (db.TableExists(QStringLiteral("moz_items_annos")) && db.TableExists(QStringLiteral("moz_anno_attributes"))) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT a.item_id, a.content FROM moz_items_annos a JOIN "
                                                  "moz_anno_attributes n ON n.id = a.anno_attribute_id WHERE n.name = ?"),
                                   {QStringLiteral("bookmarkProperties/description")});
        for (; !rs->EOF_(); rs->MoveNext())
            p.descriptions.insert(rs->Int64(0), text(*rs, 1));
    }
}

class Writer {
public:
    Writer(const Places& p, bool blnOverwrite) : m_p(p), m_overwrite(blnOverwrite), m_data(MainData()) {}

    void Children(qint64 source, long target) {
        if (source == 0)
            return;
        const auto it = m_p.children.constFind(source);
        if (it == m_p.children.constEnd())
            return;
        for (int index : *it) {
            const Item& item = m_p.items[size_t(index)];
            if ((++m_count & 1023) == 0)
                ExchangeProgress(m_count, qint64(m_p.items.size()));
            const EntryDates dates{StoreDateFromPRTime(item.added), QString(), StoreDateFromPRTime(item.modified)};
            const QString description = m_p.descriptions.value(item.id);
            if (item.type == Folder) {
                // An untitled folder keeps its entries in the enclosing one, as the file imports do.
                long folder = target;
                if (!item.strTitle.isEmpty()) {
                    folder = m_data.AddFolderToDb(target, item.strTitle, description, QString(), 0, false, m_overwrite,
                                                  &dates);
                }
                Children(item.id, folder);
            } else if (item.type == Bookmark) {
                // Saved searches ("place:") only mean something inside Firefox.
                if (item.strURL.isEmpty() || item.strURL.startsWith(QLatin1String("place:"), Qt::CaseInsensitive))
                    continue;
                const QString title = item.strTitle.isEmpty() ? item.strURL : item.strTitle;
                AddImportedBookmark(target, title, item.strURL, description, 0, true, m_overwrite,
                                    m_p.tags.value(item.fk).join(QStringLiteral(", ")), &dates);
            }
        }
    }

    // A root's entries in a folder of their own, made only when there is something to put in it.
    void RootAsFolder(qint64 root, const QString& strTitle, long target) {
        if (!root || m_p.children.value(root).empty())
            return;
        Children(root, m_data.AddFolderToDb(target, strTitle, QString(), QString(), 0, false, m_overwrite));
    }

private:
    const Places& m_p;
    bool m_overwrite;
    clsDatabaseData& m_data;
    qint64 m_count = 0;
};
} // namespace

QString clsImportFirefox::PlacesFile(const QString& strProfile) {
    return QFileInfo(strProfile).isDir() ? QDir(strProfile).filePath(QStringLiteral("places.sqlite")) : strProfile;
}

bool clsImportFirefox::DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite) {
    const QString original = PlacesFile(strProfile);
    QTemporaryDir tmp;
    const QString copy = tmp.filePath(QStringLiteral("places.sqlite"));
    // The write-ahead log holds what Firefox wrote last; without it the copy would miss the
    // newest bookmarks (or, mid-checkpoint, be inconsistent).
    bool copied = tmp.isValid() && QFile::copy(original, copy);
    for (const char* suffix : {"-wal", "-journal"})
        if (copied && QFileInfo::exists(original + QLatin1String(suffix)))
            copied = QFile::copy(original + QLatin1String(suffix), copy + QLatin1String(suffix));
    if (!copied) {
        cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden. Es wurde nichts importiert.")
                              .arg(original));
        return false;
    }

    Places places;
    try {
        std::unique_ptr<clsDbDatabase> db = clsDbDatabase::Open(copy, false, QString());
        if (!db->TableExists(QStringLiteral("moz_bookmarks")) || !db->TableExists(QStringLiteral("moz_places")) ||
            !db->FieldExists(QStringLiteral("moz_bookmarks"), QStringLiteral("guid"))) {
            unreadable(original);
            return false;
        }
        readPlaces(*db, places);
    } catch (const DbError&) {
        unreadable(original);
        return false;
    }
    if (!places.roots.contains(kMenuRoot) && !places.roots.contains(kToolbarRoot) &&
        !places.roots.contains(kUnfiledRoot)) {
        unreadable(original);
        return false;
    }

    ResetDateConversions();
    clsImportRun run(MainData());
    auto trans = MainDb()->BeginTrans();
    const long target = lngToFolder == 0 ? 1 : lngToFolder;
    Writer writer(places, blnOverwrite);
    writer.Children(places.roots.value(kMenuRoot), target);
    writer.RootAsFolder(places.roots.value(kToolbarRoot), QStringLiteral("Lesezeichen-Symbolleiste"), target);
    writer.RootAsFolder(places.roots.value(kUnfiledRoot), QStringLiteral("Weitere Lesezeichen"), target);
    trans->Commit();
    ExchangeProgress(1, 1);
    return true;
}
