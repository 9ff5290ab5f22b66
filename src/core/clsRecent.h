#pragma once
// The stores opened most recently, local files and stores on FTP servers alike, kept in
// section "Recent" of the settings store: ten slots, slot 1 the most recent, each with the
// keys "Datei" & n (shown text), "Position" & n (what is opened) and "FTPUser" & n.
// A slot whose "Position" is empty is free. The list itself never opens anything: choosing an
// entry raises OpenStore or OpenFtpStore for the owning window.

#include <QList>
#include <QObject>
#include <QString>

class clsRecent : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 10;

    // Starts with the entry count of the settings (4 when there are none).
    explicit clsRecent(QObject* parent = nullptr);

    // How many slots a menu shows, clamped to 1..9.
    int intRecentEntries() const { return m_intRecentEntries; }
    void setIntRecentEntries(int v);

    // Records an opened store as slot 1: a known store moves up, a new one pushes the oldest
    // out. strFilename is a local path or "ftp://" & server & remote path.
    void RecentSet(const QString& strFilename, const QString& strFTPUsername = QString());
    // Removes slot Nummer; the later slots move up and the last slot becomes free.
    void RecentDelete(int Nummer);
    QString RecentFilename(int Nummer) const;
    QString RecentUsername(int Nummer) const;
    QString RecentDisplayText(int Nummer) const;

    // One menu entry: the slot number, the caption with its access key ("&1 Links.lkh") and
    // the target.
    struct Entry {
        int Nummer = 0;
        QString strCaption;
        QString strPosition;
    };
    // The used slots among the first intRecentEntries, in slot order.
    QList<Entry> RecentGet() const;

    // The user chose slot Nummer: an existing file raises OpenStore; an FTP entry with a user
    // raises OpenFtpStore; an FTP entry without one is reported as invalid; a missing file is
    // reported with "FileNotFound" and leaves the list.
    void RecentChoose(int Nummer);

    // The text shown for a target: the file name of a local path, a shortened address for FTP.
    static QString DisplayText(const QString& strFilename);

Q_SIGNALS:
    // The list or the number of shown entries changed; menus rebuild.
    void Changed();
    void OpenStore(const QString& strFilename);
    void OpenFtpStore(const QString& strAddress, const QString& strFTPUsername);

private:
    struct Slot {
        QString strDatei;
        QString strPosition;
        QString strFTPUser;
    };
    static Slot ReadSlot(int n);
    static void WriteSlot(int n, const Slot& slot);

    int m_intRecentEntries = 4;
};
