#pragma once
// Text, path and file helpers shared by all subsystems. Paths are native; "backslash" in the
// names means the platform's folder separator.

#include <QString>

struct FileParts {
    QString strPath; // folder with its trailing separator
    QString strName; // file name without extension
    QString strExt;  // extension without the dot
    QString strFile; // strName + "." + strExt
};

QString AddBackslash(const QString& strPath);
bool IsURL(const QString& strText);
bool FileExists(const QString& strPath);
bool FolderExists(const QString& strPath);
void DeleteFolderTree(const QString& strFolder, const QString& strPattern);
FileParts SplitPath(const QString& strFullName);
void CreateFolderPath(const QString& strPath);
QString TrimControl(const QString& strText);
// Characters that file names may not hold become "_"; a name of only dots becomes "_" too,
// so names made from titles never leave their folder.
QString SafeFileName(const QString& strText);

// The user's special folders, each with a trailing separator, or "" when there is none.
QString GetStartupFolder();
QString GetRecentFolder();
QString GetFavoritesFolder();

// Read-only program data (templates, icons): the source tree's share/ in a build, else the
// install's share/linkhort/.
QString ProgramDataFolder();
