#pragma once
// The working copy of a store opened from an FTP server (FtpLocalCopyPath()) and whether it holds
// changes the server has not received. A small state file beside the copy names the server
// address and the fingerprint of the content the server is known to hold (after the download,
// after a successful upload, or after the user let the changes go). A copy whose content differs
// from that fingerprint, or one without a state file, counts as changed and not uploaded: the
// state is read from disk each time, so it holds across a crash or a restart.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The state file beside the working copy.
QString FtpWorkingCopyStatePath();
// Where the upload takes its consistent snapshot of the working copy from.
QString FtpUploadSnapshotPath();

// SHA-256 of a file's content; empty when it cannot be read.
QByteArray FtpFileFingerprint(const QString& strPath);

// The working copy's content with this fingerprint is what the server at strAddress holds.
// False when the state file cannot be written.
bool FtpWorkingCopySettled(const QString& strAddress, const QByteArray& fingerprint);
// As above, with the fingerprint of the working copy as it is now.
bool FtpWorkingCopySettled(const QString& strAddress);
// The address the state file names, "" without one.
QString FtpWorkingCopyAddress();
// True when a working copy exists whose content the server has not received.
bool FtpWorkingCopyHasUnsentChanges();

// "ftpfile-YYYYMMDD-HHMMSS.lkh" beside the working copy for the given time, with "-2", "-3" …
// before the extension while a file of that name exists.
QString FtpKeptCopyPath(const QDateTime& when);

// Copies a file in full before the target appears under its name; the target is never left
// half written. False when reading or writing fails.
bool FtpCopyFileWhole(const QString& strSource, const QString& strTarget);

struct FtpKeptCopy {
    bool blnKept = false;   // a changed copy was found and copied away
    bool blnFailed = false; // a changed copy was found and could not be copied away
    QString strPath;        // where it was kept
    QString strAddress;     // the server address its changes belong to ("" when unknown)
};
// Before a new download may replace the working copy: a changed copy that was not uploaded is
// copied to FtpKeptCopyPath(when). Nothing happens to an unchanged copy.
FtpKeptCopy FtpKeepUnsentWorkingCopy(const QDateTime& when = QDateTime::currentDateTime());
