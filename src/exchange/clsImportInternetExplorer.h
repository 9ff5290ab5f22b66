#pragma once
// Reads a favorites folder tree (subfolders and ".url" shortcut files) into a folder of the open store.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class clsImportInternetExplorer {
public:
    // strFolder ends in a separator. Always true, also when the folder cannot be listed. Entries
    // that were left out (devices, pipes, oversized shortcuts, links leading out of the chosen
    // folder) are named in one message at the end.
    bool DoImport(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite);

    // The title of a shortcut: its file name without the last extension.
    static QString strFavoriteTitle(const QString& strFilename);
    // The URL= value of the [InternetShortcut] section; empty when the file or key is missing.
    static QString strGetFavoriteURL(const QString& strFilename);
    // The same from the shortcut's text.
    static QString strFavoriteURLFromText(const QString& strText);
    // A file or folder name as the file system holds it: UTF-8, or Windows-1252 when the bytes
    // are not valid UTF-8 (names written by the Windows program onto a shared disk).
    static QString strDecodeName(const QByteArray& name);

    const QStringList& Skipped() const { return m_skipped; }

private:
    void ImportTree(long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite);
    bool Inside(const QByteArray& canonical) const;
    QByteArray m_root;
    QStringList m_skipped;
};
