#pragma once
// Starting a test server script: it prints its ports and then "READY" once it listens.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Starts the prepared process and reads its output up to "READY"; the output (the lines that
// name the ports), or an empty array with the reason in strError.
inline QByteArray StartServerProcess(QProcess& process, QString& strError) {
    process.start();
    if (!process.waitForStarted(10000)) {
        strError = QStringLiteral("server did not start");
        return {};
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!out.contains("READY\n")) {
        if (deadline.hasExpired() || process.state() != QProcess::Running) {
            strError = QString::fromUtf8(out + process.readAllStandardError());
            return {};
        }
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    return out;
}

// The system's interpreter, the one Debian's server packages (pyftpdlib, aiosmtpd) belong to,
// whatever python3 comes first on the PATH; else the first one on the PATH.
inline QString SystemPython() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return python.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : python;
}

// The number of the "PORT n" line of a server's start-up output, 0 when there is none.
inline int ServerPort(const QByteArray& out) {
    int port = 0;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    return port;
}

// A server script ends when its input closes; one that does not is killed.
inline void StopServerProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
