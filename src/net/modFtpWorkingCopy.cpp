#include "net/modFtpWorkingCopy.h"

#include "net/FtpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QByteArray kAddressKey = QByteArrayLiteral("address=");
const QByteArray kSentKey = QByteArrayLiteral("sent=");

struct State {
    bool blnFound = false;
    QString strAddress;
    QByteArray fingerprint; // hex
};

State readState() {
    State state;
    QFile in(FtpWorkingCopyStatePath());
    if (!in.open(QIODevice::ReadOnly))
        return state;
    state.blnFound = true;
    const QList<QByteArray> lines = in.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(kAddressKey))
            state.strAddress = QString::fromUtf8(line.mid(kAddressKey.size()));
        else if (line.startsWith(kSentKey))
            state.fingerprint = line.mid(kSentKey.size()).trimmed();
    }
    return state;
}
} // namespace

QString FtpWorkingCopyStatePath() {
    return FtpLocalCopyPath() + QStringLiteral(".state");
}

QString FtpUploadSnapshotPath() {
    return FtpLocalCopyPath() + QStringLiteral(".upload");
}

QByteArray FtpFileFingerprint(const QString& strPath) {
    QFile in(strPath);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in) || in.error() != QFileDevice::NoError)
        return {};
    return hash.result().toHex();
}

bool FtpWorkingCopySettled(const QString& strAddress, const QByteArray& fingerprint) {
    if (fingerprint.isEmpty())
        return false;
    QSaveFile out(FtpWorkingCopyStatePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // An address is one line; a line break in it would end up as a key of its own.
    QString address = strAddress;
    address.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    out.write(kAddressKey + address.toUtf8() + '\n');
    out.write(kSentKey + fingerprint + '\n');
    return out.commit();
}

bool FtpWorkingCopySettled(const QString& strAddress) {
    return FtpWorkingCopySettled(strAddress, FtpFileFingerprint(FtpLocalCopyPath()));
}

QString FtpWorkingCopyAddress() {
    return readState().strAddress;
}

bool FtpWorkingCopyHasUnsentChanges() {
    if (!QFileInfo::exists(FtpLocalCopyPath()))
        return false;
    const State state = readState();
    // Without a state (a copy left by an older version, a state file lost) nobody can tell what
    // the server has: the copy is kept rather than guessed about.
    if (!state.blnFound || state.fingerprint.isEmpty())
        return true;
    return FtpFileFingerprint(FtpLocalCopyPath()) != state.fingerprint;
}

QString FtpKeptCopyPath(const QDateTime& when) {
    const QDir folder = QFileInfo(FtpLocalCopyPath()).absoluteDir();
    const QString stem = QStringLiteral("ftpfile-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.absoluteFilePath(stem + QStringLiteral(".lkh"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.absoluteFilePath(stem + QStringLiteral("-%1.lkh").arg(n));
    return path;
}

bool FtpCopyFileWhole(const QString& strSource, const QString& strTarget) {
    QFile in(strSource);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Unbuffered, so that every write is checked: QSaveFile renames the file even when the
    // flush of its own buffer fails on a full disk.
    QSaveFile out(strTarget);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

FtpKeptCopy FtpKeepUnsentWorkingCopy(const QDateTime& when) {
    FtpKeptCopy kept;
    if (!FtpWorkingCopyHasUnsentChanges())
        return kept;
    kept.strAddress = FtpWorkingCopyAddress();
    kept.strPath = FtpKeptCopyPath(when);
    // A file that appears under the chosen name meanwhile is not replaced: the copy is written
    // beside it and renamed into place only while the name is free (QFile::rename never
    // replaces a file).
    const QString part = kept.strPath + QStringLiteral(".part");
    QFile::remove(part);
    if (!FtpCopyFileWhole(FtpLocalCopyPath(), part) || !QFile::rename(part, kept.strPath)) {
        QFile::remove(part);
        kept.blnFailed = true;
        return kept;
    }
    kept.blnKept = true;
    return kept;
}
