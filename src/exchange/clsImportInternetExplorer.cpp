#include "exchange/clsImportInternetExplorer.h"

#include "core/modFunctions.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFileInfo>

QString clsImportInternetExplorer::strFavoriteTitle(const QString& strFilename) {
    const qsizetype slash =
        std::max(strFilename.lastIndexOf(QLatin1Char('/')), strFilename.lastIndexOf(QDir::separator()));
    const QString name = strFilename.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString clsImportInternetExplorer::strGetFavoriteURL(const QString& strFilename) {
    if (!FileExists(strFilename))
        return QString();
    QString text;
    if (!ReadTextFile(strFilename, text))
        return QString();
    clsLineReader reader(std::move(text));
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
        QString value = t.mid(eq + 1);
        value.remove(QChar(0));
        return value.trimmed();
    }
    return QString();
}

bool clsImportInternetExplorer::DoImport(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders,
                                         bool blnOverwrite) {
    auto trans = MainDb()->BeginTrans();
    QSet<QString> visited;
    ImportFolder(AddBackslash(strFolder), lngToFolder, blnIncludeSubfolders, blnOverwrite, visited);
    trans->Commit();
    return true;
}

void clsImportInternetExplorer::ImportFolder(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders,
                                             bool blnOverwrite, QSet<QString>& visited) {
    // A folder reached a second time through a link would be imported without end.
    const QString canonical = QFileInfo(strFolder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    clsDatabaseData& data = MainData();
    const QDir dir(strFolder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            if (blnIncludeSubfolders) {
                const long id = data.AddFolderToDb(lngToFolder, fi.fileName(), QString(), QString(), 0, false, false);
                // Subfolders always import with overwriting, whatever the caller asked for.
                ImportFolder(AddBackslash(fi.filePath()), id, true, true, visited);
            } else {
                data.AddFolderToDb(lngToFolder, fi.fileName(), QString(), QString(), 0, false, blnOverwrite);
            }
        } else if (fi.fileName().endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
            data.AddFileToDb(lngToFolder, strFavoriteTitle(fi.fileName()), strGetFavoriteURL(fi.filePath()), QString(),
                             QString(), 0, true, blnOverwrite);
        }
    }
}
