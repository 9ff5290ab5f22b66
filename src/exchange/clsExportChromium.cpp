#include "exchange/clsExportChromium.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsImportChromium.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExportWalk.h"
#include "store/clsDbEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// The roots' fixed GUIDs; the browser recreates a root whose GUID differs.
QString rootGuid(const QString& key) {
    if (key == QLatin1String("bookmark_bar"))
        return QStringLiteral("0bc5d13f-2cba-5d74-951f-3f233fe6c908");
    if (key == QLatin1String("other"))
        return QStringLiteral("82b081ec-3dd3-529c-8475-ab6c344590dd");
    return QStringLiteral("4cf2e351-0e85-532b-bb37-df045d8f8d0f");
}

QString englishRootName(const QString& key) {
    if (key == QLatin1String("bookmark_bar"))
        return QStringLiteral("Bookmarks bar");
    if (key == QLatin1String("other"))
        return QStringLiteral("Other bookmarks");
    return QStringLiteral("Mobile bookmarks");
}

void addToChecksum(QCryptographicHash& md5, const QJsonObject& node) {
    md5.addData(node.value(QLatin1String("id")).toString().toUtf8());
    const QString title = node.value(QLatin1String("name")).toString();
    QByteArray utf16;
    utf16.reserve(title.size() * 2);
    for (QChar c : title) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    md5.addData(utf16);
    if (node.value(QLatin1String("type")).toString() == QLatin1String("url")) {
        md5.addData(QByteArrayView("url"));
        md5.addData(node.value(QLatin1String("url")).toString().toUtf8());
        return;
    }
    md5.addData(QByteArrayView("folder"));
    for (const QJsonValue& child : node.value(QLatin1String("children")).toArray())
        addToChecksum(md5, child.toObject());
}

// One entry of the store folder, as the walk handed it over.
struct Entry {
    long lngId = 0;
    QString strTitle;
    QString strURL;
    bool blnFolder = false;
    QDateTime datAdded;
    QDateTime datEdited;
    std::vector<int> children;
};

// A node of the file, changed in place: the merge moves nodes between folders and keeps every
// field the browser wrote (meta_info, date_last_used, what newer versions add).
struct Node {
    QJsonObject fields; // all but "children"
    std::vector<Node*> children;
    Node* parent = nullptr;
    bool blnFolder = false;
    bool blnUsed = false; // an entry of the store went to it
    QString Text(QLatin1String key) const { return fields.value(key).toString(); }
};

// Which store entry went to which node, per Bookmarks file, in a table of the store beside
// the entries: a GUID names a node for good, while title, address and place may change on
// either side. Entries are found by their own id, which the store never hands out twice.
const QString kPairTable = QStringLiteral("ChromiumGuid");

QString pairKey(const QString& file) {
    const QFileInfo info(file);
    const QString folder = info.absoluteDir().canonicalPath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

QHash<long, QString> loadPairs(clsDbDatabase* db, const QString& key) {
    QHash<long, QString> pairs;
    if (!db || !db->TableExists(kPairTable))
        return pairs;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, Guid FROM %1 WHERE Profil=?").arg(kPairTable), {key});
    for (; !rs->EOF_(); rs->MoveNext())
        pairs.insert(long(rs->Long(QStringLiteral("Id"))), rs->Text(QStringLiteral("Guid")));
    return pairs;
}

// Without the table (a store opened read-only) the next export finds the nodes by title and
// address again, as the very first one did: nothing is lost, so a failure here is no error.
void savePairs(clsDbDatabase* db, const QString& key, const QHash<long, QString>& pairs) {
    if (!db || db->blnReadOnly())
        return;
    try {
        auto trans = db->BeginTrans();
        db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Profil TEXT NOT NULL, Id INTEGER NOT NULL, "
                                   "Guid TEXT NOT NULL, PRIMARY KEY (Profil, Id))")
                        .arg(kPairTable));
        const QString sql =
            QStringLiteral("INSERT OR REPLACE INTO %1 (Profil, Id, Guid) VALUES (?, ?, ?)").arg(kPairTable);
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            db->ExecuteValues(sql, {key, qlonglong(it.key()), it.value()});
        db->Execute(
            QStringLiteral("DELETE FROM %1 WHERE Profil=? AND Id NOT IN (SELECT Id FROM Favoriten)").arg(kPairTable),
            {key});
        trans->Commit();
    } catch (const DbError&) {
    }
}

class Merger {
public:
    Merger(const std::vector<Entry>& entries, const QHash<long, QString>& pairs, bool blnReplace)
        : m_entries(entries), m_pairs(pairs), m_replace(blnReplace) {}

    Node* Load(const QJsonObject& object, Node* parent, bool blnIndex) {
        Node& node = m_nodes.emplace_back();
        node.parent = parent;
        node.fields = object;
        node.fields.remove(QLatin1String("children"));
        node.blnFolder = object.value(QLatin1String("type")).toString() == QLatin1String("folder");
        NoteIds(object, false);
        if (blnIndex && parent) {
            const QString guid = node.Text(QLatin1String("guid"));
            if (!guid.isEmpty())
                m_byGuid.insert(guid, &node);
        }
        for (const QJsonValue& child : object.value(QLatin1String("children")).toArray())
            node.children.push_back(Load(child.toObject(), &node, blnIndex));
        return &node;
    }
    // Ids are unique in the whole file, also below roots this program does not fill.
    void NoteIds(const QJsonObject& object, bool blnDeep) {
        m_maxId = std::max(m_maxId, object.value(QLatin1String("id")).toString().toLongLong());
        if (blnDeep)
            for (const QJsonValue& child : object.value(QLatin1String("children")).toArray())
                NoteIds(child.toObject(), true);
    }
    QString NextId() { return QString::number(++m_maxId); }

    Node* NewRoot(const QString& key, const QString& now) {
        Node& node = m_nodes.emplace_back();
        node.blnFolder = true;
        node.fields.insert(QLatin1String("id"), NextId());
        node.fields.insert(QLatin1String("guid"), rootGuid(key));
        node.fields.insert(QLatin1String("name"), clsImportChromium::DefaultRootName(key));
        node.fields.insert(QLatin1String("type"), QStringLiteral("folder"));
        node.fields.insert(QLatin1String("date_added"), now);
        node.fields.insert(QLatin1String("date_modified"), QStringLiteral("0"));
        return &node;
    }

    // Nodes that an entry of this export names by GUID are kept for that entry: no other entry
    // takes them by title and address first.
    void ClaimPaired() {
        for (const Entry& e : m_entries)
            if (Node* node = m_byGuid.value(m_pairs.value(e.lngId)))
                m_claimedBy.insert(node, e.lngId);
    }

    // Puts these entries of the store into the folder node target.
    void Into(Node* target, const std::vector<int>& children) {
        std::vector<Node*> placed;
        for (int index : children) {
            const Entry& e = m_entries[size_t(index)];
            Node* node = Match(target, e);
            if (!node) {
                node = New(e);
                node->parent = target;
                target->children.push_back(node);
                ++intAdded;
            } else {
                bool changed = false;
                if (node->parent != target) {
                    auto& siblings = node->parent->children;
                    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
                    node->parent = target;
                    target->children.push_back(node);
                    changed = true;
                }
                if (Update(*node, e) || changed)
                    ++intUpdated;
            }
            node->blnUsed = true;
            placed.push_back(node);
            placedGuids.insert(e.lngId, node->Text(QLatin1String("guid")));
            if (e.blnFolder)
                Into(node, e.children);
        }
        if (m_replace) {
            // The store's order; the rest is pruned once every entry has found its node.
            std::vector<Node*> ordered = placed;
            for (Node* child : target->children)
                if (!child->blnUsed)
                    ordered.push_back(child);
            target->children = std::move(ordered);
        }
    }

    // Replacing: every node no entry went to leaves the file.
    void Prune(Node* folder) {
        std::vector<Node*> kept;
        for (Node* child : folder->children) {
            if (child->blnUsed) {
                kept.push_back(child);
                if (child->blnFolder)
                    Prune(child);
            } else {
                intRemoved += Bookmarks(child);
            }
        }
        folder->children = std::move(kept);
    }

    QJsonObject Save(const Node* node) const {
        QJsonObject object = node->fields;
        if (node->blnFolder) {
            QJsonArray children;
            for (const Node* child : node->children)
                children.append(Save(child));
            object.insert(QLatin1String("children"), children);
        }
        return object;
    }

    int intAdded = 0;
    int intUpdated = 0;
    int intRemoved = 0;
    QHash<long, QString> placedGuids;

private:
    static int Bookmarks(const Node* node) {
        if (!node->blnFolder)
            return 1;
        int n = 0;
        for (const Node* child : node->children)
            n += Bookmarks(child);
        return n;
    }

    // The node this entry went to before (by GUID, wherever it is now, unless that would put a
    // folder into itself), else one of the same kind, title and address in the target folder,
    // else one of the same address there (its title changed on one side).
    Node* Match(Node* target, const Entry& e) {
        if (Node* node = m_byGuid.value(m_pairs.value(e.lngId))) {
            bool inside = false;
            for (Node* p = target; p && !inside; p = p->parent)
                inside = p == node;
            if (!node->blnUsed && node->blnFolder == e.blnFolder && !inside)
                return node;
        }
        auto index = m_index.find(target);
        if (index == m_index.end()) {
            index = m_index.insert(target, {});
            for (Node* child : target->children) {
                const QString url = child->blnFolder ? QString() : child->Text(QLatin1String("url"));
                (*index)[Key(child->blnFolder, child->Text(QLatin1String("name")), url)].append(child);
                if (!child->blnFolder)
                    (*index)[Key(false, QString(), url) + QLatin1Char('\x1d')].append(child);
            }
        }
        const QString url = e.blnFolder ? QString() : e.strURL;
        QStringList keys{Key(e.blnFolder, e.strTitle, url)};
        if (!e.blnFolder)
            keys << Key(false, QString(), url) + QLatin1Char('\x1d');
        for (const QString& key : keys)
            for (Node* node : index->value(key))
                if (!node->blnUsed && node->parent == target && m_claimedBy.value(node, e.lngId) == e.lngId)
                    return node;
        return nullptr;
    }
    static QString Key(bool blnFolder, const QString& title, const QString& url) {
        return (blnFolder ? QStringLiteral("F") : QStringLiteral("U")) + title + QLatin1Char('\x1e') + url;
    }

    Node* New(const Entry& e) {
        Node& node = m_nodes.emplace_back();
        node.blnFolder = e.blnFolder;
        node.fields.insert(QLatin1String("id"), NextId());
        node.fields.insert(QLatin1String("guid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        node.fields.insert(QLatin1String("name"), e.strTitle);
        node.fields.insert(
            QLatin1String("date_added"),
            QString::number(ChromiumTimeFromDate(e.datAdded.isValid() ? e.datAdded : QDateTime::currentDateTime())));
        if (e.blnFolder) {
            node.fields.insert(QLatin1String("type"), QStringLiteral("folder"));
            node.fields.insert(QLatin1String("date_modified"), QString::number(ChromiumTimeFromDate(e.datEdited)));
        } else {
            node.fields.insert(QLatin1String("type"), QStringLiteral("url"));
            node.fields.insert(QLatin1String("url"), e.strURL);
        }
        return &node;
    }

    // True when something the browser shows changed. The store keeps dates to the second: a
    // date of the same second is the browser's own and stays.
    static bool Update(Node& node, const Entry& e) {
        bool changed = false;
        const auto set = [&](QLatin1String key, const QString& value) {
            if (node.Text(key) != value) {
                node.fields.insert(key, value);
                changed = true;
            }
        };
        const auto setDate = [&](QLatin1String key, const QDateTime& date) {
            if (!date.isValid())
                return;
            const qint64 value = ChromiumTimeFromDate(date);
            if (node.Text(key).toLongLong() / 1000000 != value / 1000000)
                set(key, QString::number(value));
        };
        set(QLatin1String("name"), e.strTitle);
        if (!e.blnFolder)
            set(QLatin1String("url"), e.strURL);
        setDate(QLatin1String("date_added"), e.datAdded);
        if (e.blnFolder)
            setDate(QLatin1String("date_modified"), e.datEdited);
        return changed;
    }

    const std::vector<Entry>& m_entries;
    const QHash<long, QString>& m_pairs;
    bool m_replace;
    std::deque<Node> m_nodes; // stable addresses for the pointers below
    QHash<QString, Node*> m_byGuid;
    QHash<Node*, long> m_claimedBy;
    QHash<Node*, QHash<QString, QList<Node*>>> m_index;
    qint64 m_maxId = 0;
};

bool diskFull(int err) {
    return err == ENOSPC || err == EDQUOT;
}

// The bytes still free on the file system of a folder; -1 when unknown.
qint64 freeBytes(const QString& folder) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

QString writeProblem(const QString& what, const QString& path, int err) {
    if (diskFull(err))
        return QStringLiteral("Der Datenträger ist voll: %1 \"%2\" konnte nicht vollständig geschrieben werden.")
            .arg(what, path);
    return QStringLiteral("%1 \"%2\" kann nicht geschrieben werden (%3).")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(err ? err : EIO)));
}

// Writes the whole of data to a descriptor and onto the disk; the errno of the failure, or 0.
int writeFully(int fd, const QByteArray& data, const QString& folder) {
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : 0;
            // A write that stopped short without saying why: a full medium is the usual reason.
            const qint64 free = freeBytes(folder);
            return err ? err : (free >= 0 && free < data.size() - done ? ENOSPC : EIO);
        }
        done += n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A copy of the old file under a name no other backup has: one of the same second gets a
// number, and the file is created only where none exists, so no backup is ever overwritten.
// Empty, with the reason in problem, when it cannot be written whole; nothing is left then.
QString writeBackup(const QString& file, const QByteArray& data, mode_t mode, QString& problem) {
    const QString base = file + QStringLiteral(".linkhort-backup-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString folder = QFileInfo(file).absolutePath();
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        int err = fd < 0 ? errno : 0;
        if (fd >= 0) {
            ::fchmod(fd, mode);
            err = writeFully(fd, data, folder);
            if (::close(fd) != 0 && err == 0)
                err = errno;
            if (err != 0)
                ::unlink(QFile::encodeName(name).constData());
        }
        if (err == 0)
            return name;
        problem = writeProblem(QStringLiteral("Die Sicherungskopie"), name, err);
        return QString();
    }
    problem = QStringLiteral("Die Sicherungskopie \"%1\" kann nicht angelegt werden.").arg(base);
    return QString();
}

// The new file, written beside the old one and renamed over it only when every byte is on the
// disk: a full medium leaves the old file as it was.
bool writeBookmarks(const QString& file, const QByteArray& data, mode_t mode, const struct stat* owner,
                    QString& problem) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        problem =
            writeProblem(QStringLiteral("Die Datei"), file, out.error() == QFileDevice::ResourceError ? ENOSPC : errno);
        return false;
    }
    // Bookmarks are private: the browser keeps its file readable by its owner only.
    ::fchmod(out.handle(), mode);
    // Run by root for a user's profile, the file stays the user's, or the browser could not read it.
    if (owner && ::geteuid() == 0 && ::fchown(out.handle(), owner->st_uid, owner->st_gid) != 0) {
        problem = writeProblem(QStringLiteral("Die Datei"), file, errno);
        out.cancelWriting();
        return false;
    }
    errno = 0;
    const qint64 written = out.write(data);
    int err = errno;
    if (written != data.size()) {
        const qint64 free = freeBytes(QFileInfo(file).absolutePath());
        if (!diskFull(err) && (out.error() == QFileDevice::ResourceError || (free >= 0 && free < data.size())))
            err = ENOSPC;
        out.cancelWriting();
        problem = writeProblem(QStringLiteral("Die Datei"), file, err);
        return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        err = errno;
        out.cancelWriting();
        problem = writeProblem(QStringLiteral("Die Datei"), file, err);
        return false;
    }
    if (!out.commit()) {
        problem =
            writeProblem(QStringLiteral("Die Datei"), file, out.error() == QFileDevice::ResourceError ? ENOSPC : errno);
        return false;
    }
    return true;
}

// The top-level folder of the store that stands for a root of the file, or "".
QString rootOf(const Entry& e, const QJsonObject& oldRoots) {
    if (!e.blnFolder)
        return QString();
    if (IsToolbarFolderName(e.strTitle))
        return QStringLiteral("bookmark_bar");
    for (const QString& key : clsImportChromium::RootKeys()) {
        const QString oldName = oldRoots.value(key).toObject().value(QLatin1String("name")).toString();
        if (e.strTitle == englishRootName(key) || e.strTitle == clsImportChromium::DefaultRootName(key) ||
            (!oldName.isEmpty() && e.strTitle == oldName))
            return key;
    }
    return QString();
}

void refuse(const QString& text) {
    cErrors->ErrorMsg(text + QStringLiteral(" Es wurde nichts exportiert."));
}
} // namespace

QStringList clsExportChromium::BackupFiles(const QString& strBookmarksFile) {
    const QFileInfo info(strBookmarksFile);
    const QRegularExpression pattern(QStringLiteral("^%1\\.linkhort-backup-(\\d{8}-\\d{6})(?:-(\\d+))?$")
                                         .arg(QRegularExpression::escape(info.fileName())));
    QList<std::tuple<QString, int, QString>> found;
    for (const QString& name : info.absoluteDir().entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            found.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(),
                          info.absoluteDir().filePath(name)});
    }
    std::sort(found.begin(), found.end());
    QStringList files;
    for (const auto& f : found)
        files << std::get<2>(f);
    return files;
}

QString clsExportChromium::BackupFile(const QString& strBookmarksFile) {
    const QStringList files = BackupFiles(strBookmarksFile);
    return files.isEmpty() ? QString() : files.last();
}

QString clsExportChromium::Checksum(const QJsonObject& roots) {
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const QString& key : clsImportChromium::RootKeys())
        addToChecksum(md5, roots.value(key).toObject());
    return QString::fromLatin1(md5.result().toHex());
}

bool clsExportChromium::DoExport(long lngFolder, const QString& strProfile, Mode mode) {
    m_report.clear();
    m_backup.clear();
    QString problem;
    const QString file = clsImportChromium::BookmarksFile(strProfile, &problem);
    if (file.isEmpty()) {
        refuse(problem);
        return false;
    }
    const QString profile = QFileInfo(file).absolutePath();
    if (!QFileInfo(profile).isDir()) {
        refuse(QStringLiteral("Der Profilordner \"%1\" existiert nicht.").arg(profile));
        return false;
    }
    if (ChromiumProfileInUse(profile)) {
        refuse(QStringLiteral("Der Browser verwendet das Profil \"%1\" gerade und würde die Lesezeichen beim "
                              "Beenden überschreiben. Bitte beenden Sie ihn und exportieren Sie erneut.")
                   .arg(profile));
        return false;
    }
    QJsonObject top;
    QByteArray oldBytes;
    struct stat oldStat {};
    const bool hadFile = QFileInfo::exists(file);
    if (hadFile) {
        top = clsImportChromium::ReadFile(file);
        if (top.isEmpty())
            return false; // the reader said why; an unreadable file is left alone
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &oldStat) != 0) {
            refuse(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(file));
            return false;
        }
        oldBytes = in.readAll();
    } else if (::stat(QFile::encodeName(profile).constData(), &oldStat) != 0) {
        oldStat = {};
    }
    const QJsonObject oldTop = top;
    const QJsonObject oldRoots = top.value(QLatin1String("roots")).toObject();

    // The store folder as a tree in memory.
    std::vector<Entry> entries;
    std::vector<int> top_level;
    {
        clsSanduhr hourglass;
        const WalkOptions options = ExportWalkOptions();
        clsExportWalk walk(MainDb(), lngFolder, options);
        std::vector<int> stack;
        walk.onEntry = [&](const WalkItem& item) {
            Entry e;
            e.lngId = item.lngId;
            e.strTitle = item.strTitel;
            e.strURL = item.strURL;
            e.blnFolder = item.blnFolder;
            if (!item.datAdded.isEmpty())
                e.datAdded = DbParseDate(item.datAdded);
            if (!item.datEdited.isEmpty())
                e.datEdited = DbParseDate(item.datEdited);
            const int index = int(entries.size());
            entries.push_back(std::move(e));
            while (int(stack.size()) > item.intLevel)
                stack.pop_back();
            (stack.empty() ? top_level : entries[size_t(stack.back())].children).push_back(index);
            if (item.blnFolder)
                stack.push_back(index);
        };
        walk.Run();
    }

    // Top-level folders named like a root fill it; everything else goes to the other bookmarks.
    QHash<QString, std::vector<int>> rootChildren;
    for (int index : top_level) {
        const Entry& e = entries[size_t(index)];
        const QString key = rootOf(e, oldRoots);
        if (!key.isEmpty()) {
            auto& list = rootChildren[key];
            list.insert(list.end(), e.children.begin(), e.children.end());
        } else {
            rootChildren[QStringLiteral("other")].push_back(index);
        }
    }

    const QString pairs = pairKey(file);
    const QHash<long, QString> known = loadPairs(MainDb(), pairs);
    const bool replace = mode != Mode::Merge;
    Merger merger(entries, known, replace);
    QHash<QString, Node*> rootNodes;
    for (auto it = oldRoots.begin(); it != oldRoots.end(); ++it) {
        if (!it->isObject())
            continue;
        if (clsImportChromium::RootKeys().contains(it.key()))
            rootNodes.insert(it.key(), merger.Load(it->toObject(), nullptr, true));
        else
            merger.NoteIds(it->toObject(), true);
    }
    // Roots a file lacks (all of them in a new profile) get ids after every id in use.
    const QString now = QString::number(ChromiumTimeFromDate(QDateTime::currentDateTime()));
    for (const QString& key : clsImportChromium::RootKeys())
        if (!rootNodes.contains(key))
            rootNodes.insert(key, merger.NewRoot(key, now));
    merger.ClaimPaired();
    for (const QString& key : clsImportChromium::RootKeys())
        merger.Into(rootNodes.value(key), rootChildren.value(key));
    if (replace)
        for (const QString& key : clsImportChromium::RootKeys())
            merger.Prune(rootNodes.value(key));

    if (mode == Mode::ReplaceAfterAsking && merger.intRemoved > 0 &&
        !cErrors->Ask(QStringLiteral("Beim Ersetzen verschwinden %1 Lesezeichen des Browsers aus dem Profil \"%2\", "
                                     "weil sie nicht im exportierten Ordner stehen (die bisherige Datei wird "
                                     "gesichert). Wollen Sie die Lesezeichen des Browsers wirklich ersetzen?")
                          .arg(merger.intRemoved)
                          .arg(profile),
                      GetLanguageText(QStringLiteral("ExportCaption"))))
        return false;

    QJsonObject roots = oldRoots;
    for (const QString& key : clsImportChromium::RootKeys()) {
        QJsonObject root = merger.Save(rootNodes.value(key));
        root.insert(QLatin1String("type"), QStringLiteral("folder"));
        roots.insert(key, root);
    }
    top.insert(QLatin1String("roots"), roots);
    top.insert(QLatin1String("version"), 1);
    top.insert(QLatin1String("checksum"), Checksum(roots));

    if (hadFile && top == oldTop) {
        savePairs(MainDb(), pairs, merger.placedGuids);
        m_report = QStringLiteral("Die Lesezeichen in \"%1\" waren schon auf dem Stand des Ordners; die Datei "
                                  "wurde nicht geändert.")
                       .arg(file);
        return true;
    }

    // Never more open than the browser's own 0600; a stricter mode the user chose stays.
    mode_t fileMode = hadFile ? (oldStat.st_mode & 0600) : 0600;
    if (fileMode == 0)
        fileMode = 0600;
    if (hadFile) {
        m_backup = writeBackup(file, oldBytes, fileMode, problem);
        if (m_backup.isEmpty()) {
            refuse(problem);
            return false;
        }
    }
    if (!writeBookmarks(file, QJsonDocument(top).toJson(QJsonDocument::Indented), fileMode,
                        oldStat.st_uid || oldStat.st_gid ? &oldStat : nullptr, problem)) {
        // The old file is still in place: its copy is not needed.
        if (!m_backup.isEmpty())
            QFile::remove(m_backup);
        m_backup.clear();
        refuse(problem + QStringLiteral(" Die bisherige Datei ist unverändert."));
        return false;
    }
    const QStringList backups = BackupFiles(file);
    for (qsizetype i = 0; i + kKeptBackups < backups.size(); ++i)
        QFile::remove(backups.at(i));
    savePairs(MainDb(), pairs, merger.placedGuids);

    QString counts = QStringLiteral("%1 neu, %2 geändert").arg(merger.intAdded).arg(merger.intUpdated);
    if (replace)
        counts += QStringLiteral(", %1 entfernt").arg(merger.intRemoved);
    m_report = QStringLiteral("Die Lesezeichen wurden in \"%1\" exportiert (%2).").arg(file, counts);
    if (!m_backup.isEmpty())
        m_report += QStringLiteral(" Die vorige Datei ist als \"%1\" gesichert.").arg(m_backup);
    return true;
}
