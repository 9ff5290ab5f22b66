#pragma once
// Starting a test server script: it prints its ports and then "READY" once it listens.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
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
