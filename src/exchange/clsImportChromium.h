#pragma once
// Reads the bookmarks of a Chromium-family profile (its "Bookmarks" file) into a folder of the
// open store. The file is only read.

#include <QJsonObject>
#include <QString>

class clsImportChromium {
public:
    // strProfile is the profile folder or its Bookmarks file. Each of the three roots (bookmark
    // bar, other and mobile bookmarks) that holds something becomes a folder named as in the
    // file. A bookmark that already stands in its folder with the same title and address is
    // skipped (and counted), a folder of the same name is reused. False, after a message, when
    // the file cannot be read; the store is then unchanged.
    bool DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite);

    // The Bookmarks file a profile folder (or the file itself, or the browser's user data
    // folder through its "Default" profile) names; empty, with the reason in strProblem, for
    // a user data folder without "Default".
    static QString BookmarksFile(const QString& strProfile, QString* strProblem = nullptr);
    // The file's top-level object, or an empty object (after a message naming the file) when it
    // is no bookmark file of that browser, no regular file (a pipe, a device) or larger than
    // any bookmark file (512 MB).
    static QJsonObject ReadFile(const QString& strFile);
    // The roots in the order the browser writes and checksums them, with the names it gives
    // them when a file has none.
    static const QStringList& RootKeys();
    static QString DefaultRootName(const QString& strKey);
};
