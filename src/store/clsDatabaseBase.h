#pragma once
// A store session: one open store file, the password it was opened with, where it came from
// when it was fetched from an FTP server, and the two per-store target folders.

#include <QString>
#include <memory>

class clsDbDatabase;
class clsStore;

class clsDatabaseBase {
public:
    explicit clsDatabaseBase(clsStore* parent = nullptr);
    ~clsDatabaseBase();

    clsStore* Parent() const { return m_parent; }
    void setParent(clsStore* parent) { m_parent = parent; }
    clsDbDatabase* db() const { return m_db.get(); }

    bool blnFTP() const { return m_blnFTP; }
    void setBlnFTP(bool v) { m_blnFTP = v; }
    QString strFTPServer() const { return m_strFTPServer; }
    void setStrFTPServer(const QString& v) { m_strFTPServer = v; }
    long lngFTPPort() const { return m_lngFTPPort; }
    void setLngFTPPort(long v) { m_lngFTPPort = v; }
    QString strFTPUsername() const { return m_strFTPUsername; }
    void setStrFTPUsername(const QString& v) { m_strFTPUsername = v; }
    QString strFTPPassword() const { return m_strFTPPassword; }
    void setStrFTPPassword(const QString& v) { m_strFTPPassword = v; }
    QString strFTPRemoteFile() const { return m_strFTPRemoteFile; }
    void setStrFTPRemoteFile(const QString& v) { m_strFTPRemoteFile = v; }

    // Folders that receive captured addresses; negative values become 0; stored per store at once.
    long lngSaveToClipboard() const { return m_lngSaveToClipboard; }
    void setLngSaveToClipboard(long v);
    long lngSaveToShortcuts() const { return m_lngSaveToShortcuts; }
    void setLngSaveToShortcuts(long v);

    // Opens a store file; asks for the password when needed; reports failures itself.
    bool OpenDB(const QString& strFilename, const QString& strKennwort, bool blnOpenExclusive);
    void CloseDB();
    QString strFilename() const { return m_strFilename; }
    QString strPassword() const { return m_strPassword; }

    // Compacts a store file that no session has open, keeping its password. Engine errors
    // reach the caller as DbError.
    static bool DateiPacken(const QString& strFilename, const QString& strPassword);

    // The name of the open store in per-store settings.
    QString StoreIdentity() const;

private:
    void SaveFileDependent(const QString& strName, long value);
    long GetFileDependent(const QString& strName, long def) const;
    // The store password lives in memory only, and not a moment longer than the session needs it.
    void HoldPassword(const QString& strPassword);
    void ForgetPassword();

    clsStore* m_parent = nullptr;
    std::unique_ptr<clsDbDatabase> m_db;
    QString m_strFilename;
    QString m_strPassword;
    bool m_blnFTP = false;
    QString m_strFTPServer;
    long m_lngFTPPort = 0;
    QString m_strFTPUsername;
    QString m_strFTPPassword;
    QString m_strFTPRemoteFile;
    long m_lngSaveToShortcuts = 0;
    long m_lngSaveToClipboard = 0;
};
