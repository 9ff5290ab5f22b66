/*
 * Path, text and folder helpers built on QDir, QFileInfo and QStandardPaths. Most of them depend
 * only on their arguments. The folder lookups also read the standard locations and the program's
 * own folder.
 */
#include "core/modFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

QString AddBackslash(const QString& strPath) {
    // A blank path is returned unchanged, without a separator. A path already ending in '/' or in
    // the native separator is left as it is; "a/b" becomes "a/b/".
    if (strPath.trimmed().isEmpty() || strPath.endsWith(QDir::separator()) || strPath.endsWith(QLatin1Char('/')))
        return strPath;
    return strPath + QDir::separator();
}

bool IsURL(const QString& strText) {
    return strText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           strText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           strText.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
           strText.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

bool FileExists(const QString& strPath) {
    if (strPath.trimmed().isEmpty())
        return false;
    const QFileInfo fi(strPath);
    // A folder is not a file here: an existing directory gives false.
    return fi.exists() && !fi.isDir();
}

bool FolderExists(const QString& strPath) {
    QString p = strPath;
    // One trailing separator is dropped, but only when something remains before it, so "/" is
    // still checked as the root.
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QDir::separator())))
        p.chop(1);
    if (p.trimmed().isEmpty())
        return false;
    return QFileInfo(p).isDir();
}

void DeleteFolderTree(const QString& strFolder, const QString& strPattern) {
    QDir dir(strFolder);
    if (!dir.exists())
        return;
    // "*.*" is widened to "*" so that names without a dot are removed too. Hidden and system files
    // are included.
    const auto files = dir.entryInfoList(QStringList{strPattern == QLatin1String("*.*") ? QStringLiteral("*") : strPattern},
                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files)
        QFile::remove(f.absoluteFilePath());
    // NoSymLinks keeps links to folders out of the descent, so nothing outside the tree is emptied
    // through them.
    const auto subdirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& d : subdirs)
        DeleteFolderTree(d.absoluteFilePath(), QStringLiteral("*"));
    // Fails harmlessly when something is left.
    dir.rmdir(dir.absolutePath());
}

FileParts SplitPath(const QString& strFullName) {
    FileParts parts;
    // lastIndexOf gives -1 when there is no separator, so slash + 1 is 0 and the folder part comes
    // out empty.
    const qsizetype slash = std::max(strFullName.lastIndexOf(QLatin1Char('/')), strFullName.lastIndexOf(QDir::separator()));
    const qsizetype dot = strFullName.lastIndexOf(QLatin1Char('.'));
    parts.strPath = strFullName.left(slash + 1);
    // A dot counts only after the last separator. "/a/b.txt" gives the folder "/a/", the name "b"
    // and the extension "txt", while "/a.b/c" gives the name "c" and no extension.
    if (dot > slash) {
        parts.strExt = strFullName.mid(dot + 1);
        parts.strName = strFullName.mid(slash + 1, dot - slash - 1);
    } else {
        parts.strName = strFullName.mid(slash + 1);
    }
    // The dot is added even when the extension is empty: "c" gives strFile "c.".
    parts.strFile = parts.strName + QLatin1Char('.') + parts.strExt;
    return parts;
}

void CreateFolderPath(const QString& strPath) {
    if (!strPath.trimmed().isEmpty())
        QDir().mkpath(strPath);
}

QString TrimControl(const QString& strText) {
    qsizetype start = 0;
    qsizetype end = strText.size();
    // Code units up to 32, that is the space and every C0 control, are stripped from both ends,
    // and inner ones stay. "\t a b \r\n" gives "a b".
    while (start < end && strText.at(start).unicode() <= 32)
        ++start;
    while (end > start && strText.at(end - 1).unicode() <= 32)
        --end;
    return strText.mid(start, end - start);
}

QString SafeFileName(const QString& strText) {
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out = strText;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        // The set covers the codes 1 to 8, 11, 12 and 14 to 31; the codes 0, 9, 10 and 13 are
        // outside it and stay.
        const bool control = (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31);
        if (control || forbidden.contains(out.at(i)))
            out[i] = QLatin1Char('_');
    }
    // "." and ".." become "_", while "..a" and an empty string stay as they are.
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
        out = QStringLiteral("_");
    return out;
}

QString GetStartupFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The autostart folder sits under the generic config location, usually ~/.config/autostart/.
    return config.isEmpty() ? QString() : AddBackslash(config + QStringLiteral("/autostart"));
}

QString GetRecentFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : AddBackslash(data);
}

QString GetFavoritesFolder() {
    // No favorites folder on this platform.
    return QString();
}

QString ProgramDataFolder() {
    const QString source = QStringLiteral(LKH_SOURCE_SHARE_DIR);
    // The relative share path is resolved against the executable's folder and tried first. The
    // compile-time install folder comes next, and the source tree's share folder is the last
    // resort.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/linkhort"));
    if (QFileInfo(installed).isDir())
        return AddBackslash(QDir::cleanPath(installed));
    if (QFileInfo(QStringLiteral(LKH_INSTALL_SHARE_DIR)).isDir())
        return AddBackslash(QStringLiteral(LKH_INSTALL_SHARE_DIR));
    return AddBackslash(source);
}
