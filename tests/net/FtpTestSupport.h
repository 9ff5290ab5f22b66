/*
 * Runs the FTP server script as a child process that serves a given test folder, and takes its
 * port from the script's start-up output. The destructor stops the process; the two free functions
 * read and write whole files.
 */
#pragma once
// The loopback FTP server of tests/servers as a child process serving a folder of the test.

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class FtpTestServer {
public:
    ~FtpTestServer() { Stop(); }

    // Returns false with m_error set when no python3 is found or the server never reports READY.
    // It also returns false when the output has no PORT line, in which case port stays 0.
    bool Start(const QString& strRoot, const QStringList& extraArgs = {}) {
        const QString python = SystemPython();
        if (python.isEmpty()) {
            m_error = QStringLiteral("python3 not found");
            return false;
        }
        m_process.setProgram(python);
        m_process.setArguments(QStringList{QStringLiteral(LKH_SERVERS_DIR "/ftp_server.py"), QStringLiteral("--root"), strRoot} +
                               extraArgs);
        // With FTP_DEBUG set, the server's stderr goes straight to the test's own, so a failed
        // start then leaves that text out of m_error.
        m_process.setProcessChannelMode(qEnvironmentVariableIsSet("FTP_DEBUG") ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
        const QByteArray out = StartServerProcess(m_process, m_error);
        if (out.isEmpty())
            return false;
        port = ServerPort(out);
        return port > 0;
    }

    void Stop() { StopServerProcess(m_process); }

    QString Error() const { return m_error; }
    int port = 0;

private:
    QProcess m_process;
    QString m_error;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    // True only when the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
