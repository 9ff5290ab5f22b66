/*
 * Starts the Python SMTP test server as a child process, learns its port from what it prints at
 * start, and reads back each accepted message from the msgN.json files it writes into the output
 * folder. ReceivedMail wraps one such JSON object and reads headers, body, recipients and the raw
 * wire text by the keys the server writes. Start must succeed before port is used. Messages
 * rereads the folder on every call, and the destructor stops the process.
 */
#pragma once
// The loopback SMTP server of tests/servers as a child process; the messages it accepted are
// read back as parsed by Python's email package in its strict policy.

#include "../net/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// One accepted message.
struct ReceivedMail {
    QJsonObject json;
    // Returns the value of the first header whose name matches without regard to case, or an empty
    // string; headers is a list of [name, value] pairs.
    QString header(const QString& name) const {
        for (const auto& h : json.value(QStringLiteral("headers")).toArray())
            if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
                return h.toArray().at(1).toString();
        return {};
    }
    // Each match adds one, so a header that appears twice counts 2.
    int headerCount(const QString& name) const {
        int n = 0;
        for (const auto& h : json.value(QStringLiteral("headers")).toArray())
            n += h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0;
        return n;
    }
    // Looks among the headers of the part first and falls back to the message headers when the
    // part has none of that name.
    QString partHeader(const QString& name) const {
        for (const auto& h : json.value(QStringLiteral("part_headers")).toArray())
            if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
                return h.toArray().at(1).toString();
        return header(name);
    }
    // The DATA as it came over the wire (stuffed dots, encoded text), each byte one character.
    QString wire() const { return json.value(QStringLiteral("wire")).toString(); }
    QString ehlo() const { return json.value(QStringLiteral("ehlo")).toString(); }
    QString body() const { return json.value(QStringLiteral("body")).toString(); }
    QString error() const { return json.value(QStringLiteral("error")).toString(); }
    QStringList rawLines() const {
        QStringList lines;
        for (const auto& l : json.value(QStringLiteral("raw_lines")).toArray())
            lines << l.toString();
        return lines;
    }
    QStringList recipients() const {
        QStringList r;
        for (const auto& a : json.value(QStringLiteral("rcpt_tos")).toArray())
            r << a.toString();
        return r;
    }
};

class SmtpTestServer {
public:
    // Stops the child process when the server object goes out of scope, also after a failed
    // assertion.
    ~SmtpTestServer() { Stop(); }

    // strOut receives msgN.json for every accepted message.
    bool Start(const QString& strOut, const QStringList& extraArgs = {}) {
        m_out = strOut;
        // The folder must exist before the server writes its files there.
        QDir().mkpath(strOut);
        const QString python = SystemPython();
        m_process.setProgram(python);
        m_process.setArguments(
            QStringList{QStringLiteral(LKH_SERVERS_DIR "/smtp_server.py"), QStringLiteral("--out"), strOut} +
            extraArgs);
        // With SMTP_DEBUG set, the server's standard error goes to the test's own, to follow the
        // dialogue.
        m_process.setProcessChannelMode(qEnvironmentVariableIsSet("SMTP_DEBUG") ? QProcess::ForwardedErrorChannel
                                                                                : QProcess::SeparateChannels);
        const QByteArray out = StartServerProcess(m_process, m_error);
        // An empty start output counts as failure; m_error is handed to StartServerProcess for the
        // reason.
        if (out.isEmpty())
            return false;
        port = ServerPort(out);
        // A port of 0 or less means the output did not name a usable port.
        return port > 0;
    }

    void Stop() { StopServerProcess(m_process); }

    QList<ReceivedMail> Messages() const {
        QList<ReceivedMail> mails;
        // Reads msg0.json upward and stops at the first index that cannot be opened, so a gap
        // hides every later file; a file that is not a JSON object gives an empty json.
        for (int i = 0;; ++i) {
            QFile f(m_out + QStringLiteral("/msg%1.json").arg(i));
            if (!f.open(QIODevice::ReadOnly))
                break;
            mails << ReceivedMail{QJsonDocument::fromJson(f.readAll()).object()};
        }
        return mails;
    }

    QString Error() const { return m_error; }
    int port = 0;

private:
    QProcess m_process;
    QString m_error;
    QString m_out;
};
