#pragma once
// Writes a folder of the open store as a favorites folder tree: one directory per folder, one
// ".url" shortcut file per bookmark.

#include <QString>

class clsExportInternetExplorer {
public:
    // Writes below strToFolder (subfolders always, no info tips). With blnOverwrite the old
    // shortcuts and subdirectories there are removed first. False when a file could not be written.
    bool DoExport(long lngFolder, const QString& strToFolder, bool blnIncludeSubfolders, bool blnOverwrite,
                  bool blnInfoTip);

    // A file or directory name made from a title: one path component that stays in its folder
    // and, with its suffix, fits the file system's name length.
    static QString FileNameFor(const QString& strTitle, const QString& strSuffix);
};
