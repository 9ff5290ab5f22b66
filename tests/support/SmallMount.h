#pragma once
// A small file system of the test's own (tmpfs), for a full or a read-only medium, or a scratch
// tree that goes away whole. Mounting needs root (as CI runs); elsewhere ok() is false and the
// test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallMount {
public:
    SmallMount(const QString& where, const char* size) : m_where(where) {
        QDir().mkpath(where);
        const QByteArray opts = QByteArray("size=") + size;
        m_ok = ::geteuid() == 0 &&
               ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, opts.constData()) == 0;
    }
    ~SmallMount() {
        if (m_ok)
            ::umount2(QFile::encodeName(m_where).constData(), MNT_DETACH);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool ok() const { return m_ok; }
    const QString& path() const { return m_where; }
    bool makeReadOnly() {
        return ::mount("tmpfs", QFile::encodeName(m_where).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    qint64 freeBytes() const {
        struct statvfs st {};
        return ::statvfs(QFile::encodeName(m_where).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize)
                                                                           : -1;
    }
    // Takes all room but the given bytes (whole pages) with a file in the folder "fill".
    bool leaveFree(qint64 bytes) {
        QDir().mkpath(m_where + QStringLiteral("/fill"));
        const int fd = ::open(QFile::encodeName(m_where + QStringLiteral("/fill/filler")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const qint64 take = freeBytes() - bytes;
        const bool ok = take <= 0 || ::fallocate(fd, 0, 0, take) == 0;
        ::close(fd);
        return ok && freeBytes() == bytes;
    }
    void release() { QFile::remove(m_where + QStringLiteral("/fill/filler")); }

private:
    QString m_where;
    bool m_ok = false;
};
