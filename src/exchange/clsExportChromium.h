#pragma once
// Writes a folder of the open store as the "Bookmarks" file of a Chromium-family profile.

#include <QJsonObject>
#include <QString>

class clsExportChromium {
public:
    // Refused, with a message, while a browser runs on the profile (it would overwrite the file
    // with its own copy when it closes). The old file is kept beside the new one as
    // BackupFile(); entries that were in it keep their ids and GUIDs. Top-level folders named
    // like the file's roots fill those roots; everything else goes to the other bookmarks.
    bool DoExport(long lngFolder, const QString& strProfile);

    static QString BackupFile(const QString& strBookmarksFile);
    // The checksum the browser stores with its file and compares on reading: MD5 over every
    // node, roots first, each with its id, its title as UTF-16 (little-endian), its type and,
    // for an address, the address.
    static QString Checksum(const QJsonObject& roots);
};
