#include "exchange/clsExportChromium.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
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
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <memory>
#include <vector>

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
    QString strTitle;
    QString strURL;
    bool blnFolder = false;
    QDateTime datAdded;
    QDateTime datEdited;
    std::vector<int> children;
};

// The entries of the old file, found again by where they are, their title and address; an
// address whose title was changed (or filled in on import) is found by the address alone.
class OldEntries {
public:
    void Index(const QJsonArray& children, const QString& path) {
        for (const QJsonValue& v : children) {
            const QJsonObject node = v.toObject();
            NoteId(node);
            const bool folder = node.value(QLatin1String("type")).toString() == QLatin1String("folder");
            const QString url = folder ? QString() : node.value(QLatin1String("url")).toString();
            const QString key = Key(path, node.value(QLatin1String("name")).toString(), url, folder);
            const int index = int(m_nodes.size());
            m_nodes.push_back(node);
            m_byKey[key].append(index);
            if (!folder)
                m_byKey[Key(path, QString(), url, false) + QLatin1Char('\x1d')].append(index);
            if (folder)
                Index(node.value(QLatin1String("children")).toArray(), key);
        }
    }
    void NoteId(const QJsonObject& node) {
        m_maxId = std::max(m_maxId, node.value(QLatin1String("id")).toString().toLongLong());
    }
    // The old node for this entry (each old node is handed out once), or an empty object.
    QJsonObject Take(const QString& path, const QString& title, const QString& url, bool folder) {
        QJsonObject node = take(Key(path, title, url, folder));
        if (node.isEmpty() && !folder)
            node = take(Key(path, QString(), url, false) + QLatin1Char('\x1d'));
        return node;
    }
    static QString Key(const QString& path, const QString& title, const QString& url, bool folder) {
        return path + QLatin1Char('\x1f') + (folder ? QStringLiteral("F") : QStringLiteral("U")) + title +
               QLatin1Char('\x1e') + url;
    }
    qint64 NextId() { return ++m_maxId; }

private:
    QJsonObject take(const QString& key) {
        auto it = m_byKey.find(key);
        if (it == m_byKey.end())
            return {};
        while (!it->isEmpty()) {
            const int index = it->takeFirst();
            if (!m_used.contains(index)) {
                m_used.insert(index);
                return m_nodes[size_t(index)];
            }
        }
        return {};
    }
    std::vector<QJsonObject> m_nodes;
    QHash<QString, QList<int>> m_byKey;
    QSet<int> m_used;
    qint64 m_maxId = 0;
};

class Builder {
public:
    Builder(const std::vector<Entry>& entries, OldEntries& old) : m_entries(entries), m_old(old) {}

    QJsonArray Children(const std::vector<int>& children, const QString& path) {
        QJsonArray out;
        for (int index : children)
            out.append(Node(m_entries[size_t(index)], path));
        return out;
    }

private:
    QJsonObject Node(const Entry& e, const QString& path) {
        const QString key = OldEntries::Key(path, e.strTitle, e.blnFolder ? QString() : e.strURL, e.blnFolder);
        QJsonObject node = m_old.Take(path, e.strTitle, e.blnFolder ? QString() : e.strURL, e.blnFolder);
        const bool known = !node.isEmpty();
        if (!known) {
            node.insert(QLatin1String("id"), QString::number(m_old.NextId()));
            node.insert(QLatin1String("guid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        node.insert(QLatin1String("name"), e.strTitle);
        if (e.datAdded.isValid() || !known)
            node.insert(QLatin1String("date_added"),
                        QString::number(ChromiumTimeFromDate(e.datAdded.isValid() ? e.datAdded
                                                                                   : QDateTime::currentDateTime())));
        if (e.blnFolder) {
            node.insert(QLatin1String("type"), QStringLiteral("folder"));
            node.insert(QLatin1String("date_modified"), QString::number(ChromiumTimeFromDate(e.datEdited)));
            node.insert(QLatin1String("children"), Children(e.children, key));
            node.remove(QLatin1String("url"));
        } else {
            node.insert(QLatin1String("type"), QStringLiteral("url"));
            node.insert(QLatin1String("url"), e.strURL);
            node.remove(QLatin1String("children"));
            node.remove(QLatin1String("date_modified"));
        }
        return node;
    }

    const std::vector<Entry>& m_entries;
    OldEntries& m_old;
};

void refuse(const QString& text) {
    cErrors->ErrorMsg(text + QStringLiteral(" Es wurde nichts exportiert."));
}
} // namespace

QString clsExportChromium::BackupFile(const QString& strBookmarksFile) {
    return strBookmarksFile + QStringLiteral(".linkhort-backup");
}

QString clsExportChromium::Checksum(const QJsonObject& roots) {
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const QString& key : clsImportChromium::RootKeys())
        addToChecksum(md5, roots.value(key).toObject());
    return QString::fromLatin1(md5.result().toHex());
}

bool clsExportChromium::DoExport(long lngFolder, const QString& strProfile) {
    const QString file = clsImportChromium::BookmarksFile(strProfile);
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
    const bool hadFile = QFileInfo::exists(file);
    if (hadFile) {
        top = clsImportChromium::ReadFile(file);
        if (top.isEmpty())
            return false; // the reader said why; an unreadable file is left alone
    }
    const QJsonObject oldRoots = top.value(QLatin1String("roots")).toObject();
    OldEntries old;
    for (const QString& key : clsImportChromium::RootKeys()) {
        const QJsonObject root = oldRoots.value(key).toObject();
        old.NoteId(root);
        old.Index(root.value(QLatin1String("children")).toArray(), key);
    }
    // Other roots a newer browser may add (and their ids) stay as they are.
    for (auto it = oldRoots.begin(); it != oldRoots.end(); ++it)
        if (it->isObject())
            old.NoteId(it->toObject());

    // The store folder as a tree in memory.
    std::vector<Entry> entries;
    std::vector<int> top_level;
    {
        clsSanduhr hourglass;
        WalkOptions options;
        options.blnWithRows = true;
        clsExportWalk walk(MainDb(), lngFolder, options);
        std::vector<int> stack;
        int added = -1, edited = -1;
        walk.onEntry = [&](const WalkItem& item) {
            if (added < 0) {
                added = int(walk.Columns().indexOf(QStringLiteral("datAdded")));
                edited = int(walk.Columns().indexOf(QStringLiteral("datEdited")));
            }
            Entry e;
            e.strTitle = item.strTitel;
            e.strURL = item.strURL;
            e.blnFolder = item.blnFolder;
            if (added >= 0 && added < item.row.size())
                e.datAdded = DbParseDate(item.row.at(added));
            if (edited >= 0 && edited < item.row.size())
                e.datEdited = DbParseDate(item.row.at(edited));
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

    // Which top-level folders stand for a root: the root's name in the old file, or the names
    // the browser and this program give it.
    QHash<QString, QString> rootOfName;
    for (const QString& key : clsImportChromium::RootKeys()) {
        rootOfName.insert(englishRootName(key), key);
        rootOfName.insert(clsImportChromium::DefaultRootName(key), key);
        const QString oldName = oldRoots.value(key).toObject().value(QLatin1String("name")).toString();
        if (!oldName.isEmpty())
            rootOfName.insert(oldName, key);
    }
    QHash<QString, std::vector<int>> rootChildren;
    for (int index : top_level) {
        const Entry& e = entries[size_t(index)];
        const QString key = e.blnFolder ? rootOfName.value(e.strTitle) : QString();
        if (!key.isEmpty()) {
            auto& list = rootChildren[key];
            list.insert(list.end(), e.children.begin(), e.children.end());
        } else {
            rootChildren[QStringLiteral("other")].push_back(index);
        }
    }

    Builder builder(entries, old);
    QJsonObject roots = oldRoots;
    const QString now = QString::number(ChromiumTimeFromDate(QDateTime::currentDateTime()));
    qint64 rootId = 0;
    for (const QString& key : clsImportChromium::RootKeys()) {
        ++rootId;
        QJsonObject root = oldRoots.value(key).toObject();
        if (root.isEmpty()) {
            root.insert(QLatin1String("id"), QString::number(rootId));
            root.insert(QLatin1String("guid"), rootGuid(key));
            root.insert(QLatin1String("name"), clsImportChromium::DefaultRootName(key));
            root.insert(QLatin1String("date_added"), now);
            root.insert(QLatin1String("date_modified"), QStringLiteral("0"));
        }
        root.insert(QLatin1String("type"), QStringLiteral("folder"));
        root.insert(QLatin1String("children"), builder.Children(rootChildren.value(key), key));
        roots.insert(key, root);
    }
    top.insert(QLatin1String("roots"), roots);
    top.insert(QLatin1String("version"), 1);
    top.insert(QLatin1String("checksum"), Checksum(roots));

    if (hadFile) {
        const QString backup = BackupFile(file);
        QFile::remove(backup);
        if (!QFile::copy(file, backup)) {
            refuse(QStringLiteral("Die Sicherungskopie \"%1\" kann nicht angelegt werden.").arg(backup));
            return false;
        }
    }
    // Written beside and renamed over the old file: the browser never finds half a file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(top).toJson(QJsonDocument::Indented)) < 0 ||
        !out.commit()) {
        refuse(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(file));
        return false;
    }
    return true;
}
