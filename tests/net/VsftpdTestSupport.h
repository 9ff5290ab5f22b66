#pragma once
// vsftpd as a child process with a configuration of its own (tests/servers/vsftpd_server.py),
// logging in the local test account that tests/servers/setup-ftp-account makes.

#include "ServerProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <pwd.h>
#include <unistd.h>

class VsftpdServer {
public:
    static constexpr const char* strUser = "lkhftp";
    static constexpr const char* strPassword = "lkh-ftp-test";

    ~VsftpdServer() { Stop(); }

    // Empty when vsftpd can run here; otherwise why not (the tests skip then).
    static QString Unavailable() {
        if (geteuid() != 0)
            return QStringLiteral("vsftpd needs root for local logins");
        if (getpwnam(strUser) == nullptr || !QFile::exists(QStringLiteral("/etc/pam.d/lkh-vsftpd")))
            return QStringLiteral("no test account; run tests/servers/setup-ftp-account as root");
        return {};
    }

    // Starts vsftpd with its files in strWork; blnTls: FTPS with a test authority (CaFile()),
    // blnChroot: the session is locked into its login folder.
    bool Start(const QString& strWork, bool blnTls = false, bool blnChroot = false) {
        QStringList args{QStringLiteral(LKH_SERVERS_DIR "/vsftpd_server.py"), QStringLiteral("--work"), strWork};
        if (blnTls)
            args << QStringLiteral("--tls");
        if (blnChroot)
            args << QStringLiteral("--chroot");
        m_process.setProgram(SystemPython());
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QByteArray out = StartServerProcess(m_process, m_error);
        for (const QByteArray& line : out.split('\n')) {
            const QString value = QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
            if (line.startsWith("PORT "))
                port = value.toInt();
            else if (line.startsWith("ROOT "))
                strRoot = value;
            else if (line.startsWith("LOG "))
                m_log = value;
            else if (line.startsWith("CA "))
                strCaFile = value;
        }
        return port > 0;
    }

    void Stop() { StopServerProcess(m_process); }

    // Hands a folder the test made, and what it holds, to the account, as if the account had
    // made them (the tests run as root).
    static bool GiveToAccount(const QString& strFolder) {
        const passwd* account = getpwnam(strUser);
        if (account == nullptr)
            return false;
        bool blnOk = chown(QFile::encodeName(strFolder).constData(), account->pw_uid, account->pw_gid) == 0;
        QDirIterator it(strFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            blnOk = chown(QFile::encodeName(it.next()).constData(), account->pw_uid, account->pw_gid) == 0 && blnOk;
        return blnOk;
    }

    // The commands the server received, as its protocol log has them ("USER lkhftp", "DELE x").
    QStringList Commands() const {
        QFile f(m_log);
        QStringList commands;
        if (!f.open(QIODevice::ReadOnly))
            return commands;
        const QString marker = QStringLiteral("FTP command: Client \"127.0.0.1\", \"");
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0)
                commands << line.mid(at + marker.size()).chopped(1);
        }
        return commands;
    }

    QString Error() const { return m_error; }

    int port = 0;
    QString strRoot;   // the login folder on disk
    QString strCaFile; // with TLS: the authority that signed the server's certificate

private:
    QProcess m_process;
    QString m_log;
    QString m_error;
};
