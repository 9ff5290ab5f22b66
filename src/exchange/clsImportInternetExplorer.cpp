#include "exchange/clsImportInternetExplorer.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {
// The resolved path, empty when it does not exist.
QByteArray canonicalPath(const QByteArray& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}

QString shown(const QByteArray& path) {
    return clsImportInternetExplorer::strDecodeName(path);
}
} // namespace

QString clsImportInternetExplorer::strFavoriteTitle(const QString& strFilename) {
    const qsizetype slash =
        std::max(strFilename.lastIndexOf(QLatin1Char('/')), strFilename.lastIndexOf(QDir::separator()));
    const QString name = strFilename.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString clsImportInternetExplorer::strDecodeName(const QByteArray& name) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(name);
    return utf8.hasError() ? DecodeCp1252(name) : text;
}

QString clsImportInternetExplorer::strFavoriteURLFromText(const QString& strText) {
    clsLineReader reader(strText);
    QString line;
    bool inSection = false;
    while (reader.Next(line)) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            inSection =
                t.mid(1, t.size() - 2).trimmed().compare(QLatin1String("InternetShortcut"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0 || t.left(eq).trimmed().compare(QLatin1String("URL"), Qt::CaseInsensitive) != 0)
            continue;
        return t.mid(eq + 1).trimmed();
    }
    return QString();
}

QString clsImportInternetExplorer::strGetFavoriteURL(const QString& strFilename) {
    QString text;
    if (ReadTextFile(strFilename, text, kMaxShortcutFileSize) != FileRead::Ok)
        return QString();
    return strFavoriteURLFromText(text);
}

bool clsImportInternetExplorer::DoImport(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders,
                                         bool blnOverwrite) {
    m_skipped.clear();
    m_root = canonicalPath(QFile::encodeName(strFolder));
    if (m_root.isEmpty())
        return true;
    {
        clsImportRun run(MainData());
        auto trans = MainDb()->BeginTrans();
        QSet<QByteArray> visited;
        ImportFolder(m_root, lngToFolder, blnIncludeSubfolders, blnOverwrite, visited);
        trans->Commit();
    }
    if (!m_skipped.isEmpty())
        cErrors->Warning(QStringLiteral("Diese Einträge wurden nicht übernommen:\n") +
                         m_skipped.join(QLatin1Char('\n')));
    return true;
}

bool clsImportInternetExplorer::Inside(const QByteArray& canonical) const {
    return canonical == m_root || canonical.startsWith(m_root.endsWith('/') ? m_root : m_root + '/');
}

void clsImportInternetExplorer::ImportFolder(const QByteArray& path, long lngToFolder, bool blnIncludeSubfolders,
                                             bool blnOverwrite, QSet<QByteArray>& visited) {
    // A folder reached a second time through a link would be imported without end.
    const QByteArray canonical = canonicalPath(path);
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    // Names are taken as the bytes the file system holds, so that a name that is not UTF-8 can
    // still be opened (a decoded and encoded again name would name another file).
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }

    clsDatabaseData& data = MainData();
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (const QByteArray& name : names) {
        const QByteArray full = prefix + name;
        const QString title = strDecodeName(name);
        struct stat lst {};
        if (::lstat(full.constData(), &lst) != 0)
            continue;
        if (S_ISLNK(lst.st_mode)) {
            // A link is followed only while it stays inside the chosen folder.
            const QByteArray target = canonicalPath(full);
            if (target.isEmpty())
                continue;
            if (!Inside(target)) {
                m_skipped.append(QStringLiteral("%1 (verweist aus dem gewählten Ordner hinaus)").arg(shown(full)));
                continue;
            }
        }
        struct stat st {};
        if (::stat(full.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (blnIncludeSubfolders) {
                const long id = data.AddFolderToDb(lngToFolder, title, QString(), QString(), 0, false, false);
                // Subfolders always import with overwriting, whatever the caller asked for.
                ImportFolder(full, id, true, true, visited);
            } else {
                data.AddFolderToDb(lngToFolder, title, QString(), QString(), 0, false, blnOverwrite);
            }
        } else if (title.endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
            QByteArray bytes;
            const FileRead read = ReadFileBytes(full, kMaxShortcutFileSize, bytes);
            if (read == FileRead::NotRegular || read == FileRead::TooLarge) {
                m_skipped.append(ReadErrorText(shown(full), read, kMaxShortcutFileSize));
                continue;
            }
            AddImportedBookmark(lngToFolder, strFavoriteTitle(title),
                                read == FileRead::Ok ? strFavoriteURLFromText(DecodeText(bytes)) : QString(), QString(),
                                0, true, blnOverwrite);
        }
    }
}
