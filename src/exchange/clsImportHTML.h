#pragma once
// Takes every link of an HTML page into a folder of the open store as bookmarks.

#include <QString>

class clsImportHTML {
public:
    // Imports the links of strInput or, when it is empty after trimming, of the file
    // strFilename. True unless the file cannot be read.
    bool DoImport(const QString& strFilename, long lngToFolder, const QString& strInput);

    struct Link {
        QString strTitle;
        QString strURL;
    };
    // The links of a page in the order they stand, with their raw title text.
    static QList<Link> FindLinks(const QString& strText);
};
