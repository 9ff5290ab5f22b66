#pragma once
// Reads a favorites folder tree (subfolders and ".url" shortcut files) into a folder of the open store.

#include <QSet>
#include <QString>

class clsImportInternetExplorer {
public:
    // strFolder ends in a separator. Always true, also when the folder cannot be listed.
    bool DoImport(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite);

    // The title of a shortcut: its file name without the last extension.
    static QString strFavoriteTitle(const QString& strFilename);
    // The URL= value of the [InternetShortcut] section; empty when the file or key is missing.
    static QString strGetFavoriteURL(const QString& strFilename);

private:
    void ImportFolder(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite,
                      QSet<QString>& visited);
};
