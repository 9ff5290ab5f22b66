#pragma once
// Writes a folder of the open store into the "Bookmarks" file of a Chromium-family profile.

#include <QJsonObject>
#include <QString>
#include <QStringList>

class clsExportChromium {
public:
    enum class Mode {
        // The folder's entries are added to the profile or update the nodes they went to
        // before; every other bookmark of the browser stays where it is.
        Merge,
        // The folder becomes the profile's whole bookmark set.
        Replace,
        // Replace, after a question that says how many of the browser's bookmarks would go
        // (No is the default); nothing is written when the answer is No.
        ReplaceAfterAsking,
    };

    // Refused, with a message, while a browser runs on the profile (it would overwrite the file
    // with its own copy when it closes). Each export that changes the file first keeps the old
    // one as a dated backup beside it (the newest kKeptBackups stay); the file is written
    // beside and renamed over the old one, readable by its owner only. Nodes that were there
    // keep their ids and GUIDs. Top-level folders named like a root (any toolbar name for the
    // bookmark bar) fill that root; everything else goes to the other bookmarks.
    bool DoExport(long lngFolder, const QString& strProfile, Mode mode = Mode::Merge);

    // After a successful DoExport: one German sentence of what was done that names the backup.
    const QString& strReport() const { return m_report; }
    // The backup this export made; empty when the file was new or stayed unchanged.
    const QString& strBackup() const { return m_backup; }

    static constexpr int kKeptBackups = 5;
    // The dated backups of a Bookmarks file, oldest first.
    static QStringList BackupFiles(const QString& strBookmarksFile);
    // The newest of them; empty when there is none.
    static QString BackupFile(const QString& strBookmarksFile);
    // The checksum the browser stores with its file and compares on reading: MD5 over every
    // node, roots first, each with its id, its title as UTF-16 (little-endian), its type and,
    // for an address, the address.
    static QString Checksum(const QJsonObject& roots);

private:
    QString m_report;
    QString m_backup;
};
