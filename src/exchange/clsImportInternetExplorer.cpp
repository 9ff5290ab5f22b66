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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
        ImportTree(lngToFolder, blnIncludeSubfolders, blnOverwrite);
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

namespace {
// The names in an open folder, in the order the file system gives them.
QList<QByteArray> namesIn(int fd) {
    QList<QByteArray> names;
    // fdopendir takes the descriptor over; a copy keeps ours open.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// A folder of the walk: its descriptor and where the walk stands in it.
struct Frame {
    int fd = -1; // -1 while given up to save descriptors, and found again through ".." of a subfolder
    dev_t dev = 0;
    ino_t ino = 0;
    long lngToFolder = 0;
    QList<QByteArray> names;
    qsizetype next = 0;
    qsizetype pathLength = 0; // of the shown path
    bool includeSubfolders = true;
    bool overwrite = true;
    bool throughLink = false; // reached through a link: its ".." is not the folder it was reached from
};

// The frame of a folder just opened, its names read; how to import it is the caller's choice.
Frame frameOf(int fd, const struct stat& st, long lngToFolder, qsizetype pathLength) {
    Frame f;
    f.fd = fd;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.lngToFolder = lngToFolder;
    f.names = namesIn(fd);
    f.pathLength = pathLength;
    return f;
}

// Folders deeper than this give up their descriptor while their subfolders are read.
constexpr qsizetype kOpenFolders = 64;
} // namespace

void clsImportInternetExplorer::ImportTree(long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite) {
    // The tree is walked through descriptors of its folders and names relative to them, with a
    // stack of its own: a path built per level would make every call cost as much as the depth,
    // and stops working altogether past the longest path the system takes.
    const int rootFd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return;
    clsDatabaseData& data = MainData();
    // A folder reached a second time through a link would be imported without end.
    QSet<std::pair<dev_t, ino_t>> visited;
    QByteArray shownPath = m_root;
    std::vector<Frame> stack;
    {
        struct stat st {};
        ::fstat(rootFd, &st);
        visited.insert({st.st_dev, st.st_ino});
        Frame root = frameOf(rootFd, st, lngToFolder, shownPath.size());
        root.includeSubfolders = blnIncludeSubfolders;
        root.overwrite = blnOverwrite;
        stack.push_back(std::move(root));
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.names.size() || top.fd < 0) {
            Frame done = std::move(stack.back());
            stack.pop_back();
            if (!stack.empty())
                shownPath.truncate(stack.back().pathLength);
            if (!stack.empty() && stack.back().fd < 0 && done.fd >= 0 &&
                stack.back().next < stack.back().names.size()) {
                // The folder above gave up its descriptor: found again through "..", as long
                // as it is still the same folder.
                Frame& up = stack.back();
                const int fd = ::openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat st {};
                if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == up.dev && st.st_ino == up.ino) {
                    up.fd = fd;
                } else {
                    if (fd >= 0)
                        ::close(fd);
                    shownPath.truncate(up.pathLength);
                    m_skipped.append(
                        QStringLiteral("%1 (der Ordner wurde während des Imports verschoben)").arg(shown(shownPath)));
                }
            }
            if (done.fd >= 0)
                ::close(done.fd);
            continue;
        }
        const QByteArray name = top.names.at(top.next++);
        const QByteArray full = shownPath + '/' + name;
        const QString title = strDecodeName(name);
        struct stat lst {};
        if (::fstatat(top.fd, name.constData(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(lst.st_mode);
        if (link) {
            // A link is followed only while it stays inside the chosen folder. The folder's
            // descriptor names it, whatever the length of its path.
            QByteArray target = canonicalPath(QByteArray("/proc/self/fd/") + QByteArray::number(top.fd) + '/' + name);
            if (target.isEmpty() && full.size() < PATH_MAX)
                target = canonicalPath(full);
            if (target.isEmpty())
                continue;
            if (!Inside(target)) {
                m_skipped.append(QStringLiteral("%1 (verweist aus dem gewählten Ordner hinaus)").arg(shown(full)));
                continue;
            }
        }
        struct stat st {};
        if (::fstatat(top.fd, name.constData(), &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!top.includeSubfolders) {
                data.AddFolderToDb(top.lngToFolder, title, QString(), QString(), 0, false, top.overwrite);
                continue;
            }
            const long id = data.AddFolderToDb(top.lngToFolder, title, QString(), QString(), 0, false, false);
            if (visited.contains({st.st_dev, st.st_ino}))
                continue;
            const int fd = ::openat(top.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            visited.insert({st.st_dev, st.st_ino});
            Frame sub = frameOf(fd, st, id, full.size());
            // Subfolders always import with overwriting, whatever the caller asked for.
            sub.includeSubfolders = true;
            sub.overwrite = true;
            sub.throughLink = link;
            // A folder with nothing left after this subfolder needs its descriptor no more; deep
            // down, the others give theirs up too and find it again on the way back.
            if (top.next >= top.names.size() || (!link && qsizetype(stack.size()) > kOpenFolders && !top.throughLink)) {
                ::close(top.fd);
                top.fd = -1;
                if (top.next >= top.names.size())
                    top.names.clear();
            }
            shownPath = full;
            stack.push_back(std::move(sub));
        } else if (title.endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
            QByteArray bytes;
            const FileRead read = ReadFileBytesAt(top.fd, name, kMaxShortcutFileSize, bytes);
            if (read == FileRead::NotRegular || read == FileRead::TooLarge) {
                m_skipped.append(ReadErrorText(shown(full), read, kMaxShortcutFileSize));
                continue;
            }
            AddImportedBookmark(top.lngToFolder, strFavoriteTitle(title),
                                read == FileRead::Ok ? strFavoriteURLFromText(DecodeText(bytes)) : QString(), QString(),
                                0, true, top.overwrite);
        }
    }
}
