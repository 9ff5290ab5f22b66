#pragma once
// The loopback HTTP(S) server of tests/servers as a child process, a store to check, and a
// wait that lets events run.

#include "ServerProcess.h"

#include "LkhTest.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

// Records every emission of one signal with its arguments (the core tests link no QtTest).
class SignalLog {
public:
    template <typename Obj, typename... Args> SignalLog(Obj* sender, void (Obj::*signal)(Args...)) {
        QObject::connect(sender, signal, &m_context, [this](Args... args) {
            m_calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
    int count() const { return int(m_calls.size()); }
    QVariantList at(int index) const { return m_calls.at(index); }

private:
    QObject m_context;
    QList<QVariantList> m_calls;
};

// Lets events run until the condition holds or the time is up; true when it holds.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Lets events run for a while (to see that something does not happen).
inline void Spin(int milliseconds) {
    WaitFor([] { return false; }, milliseconds);
}

class ScenarioServer {
public:
    ~ScenarioServer() { Stop(); }

    // Starts the server; with a folder for certificates also the TLS listener.
    bool Start(const QString& strWorkDir, bool blnTLS = true, const QStringList& extraArgs = {}) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            m_error = QStringLiteral("python3 not found");
            return false;
        }
        m_log = strWorkDir + QStringLiteral("/requests.log");
        m_connLog = strWorkDir + QStringLiteral("/connections.log");
        m_tlsDir = strWorkDir + QStringLiteral("/tls");
        QStringList args{QStringLiteral(LKH_SERVERS_DIR "/http_scenarios.py"), QStringLiteral("--log"), m_log,
                         QStringLiteral("--conn-log"), m_connLog};
        if (blnTLS)
            args << QStringLiteral("--tls-dir") << m_tlsDir;
        args << extraArgs;
        m_process.setProgram(python);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        const QByteArray out = StartServerProcess(m_process, m_error);
        if (out.isEmpty())
            return false;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("PORT "))
                port = line.mid(5).toInt();
            else if (line.startsWith("TLSPORT "))
                tlsPort = line.mid(8).toInt();
            else if (line.startsWith("PORT6 "))
                port6 = line.mid(6).toInt();
            else if (line.startsWith("HOSTS ") || line.startsWith("TLSHOSTS ")) {
                QList<int>& list = line.startsWith("HOSTS ") ? hosts : tlsHosts;
                const QList<QByteArray> words = line.trimmed().split(' ');
                for (qsizetype i = 1; i < words.size(); ++i)
                    list << words.at(i).toInt();
            }
        }
        return port > 0;
    }

    void Stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }
    // The listener on ::1; port6 is 0 when the machine has no IPv6 loopback.
    QString Url6(const QString& path) const { return QStringLiteral("http://[::1]:%1%2").arg(port6).arg(path); }
    QString TlsUrl(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(tlsPort).arg(path);
    }
    // The listeners of --hosts N, each standing for a host of its own.
    QString HostUrl(int index, const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(hosts.value(index)).arg(path);
    }
    // Connection events of one port ("open", "close", "begin", "end", "tls-new", "tls-resumed")
    // in the order the server saw them.
    QStringList ConnectionEvents(int intPort) const {
        QFile f(m_connLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList events;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words.at(2).toInt() == intPort)
                events << words.at(1);
        }
        return events;
    }
    // The most connections that were open to one port at the same time.
    int MaxOpenConnections(int intPort) const {
        int open = 0;
        int most = 0;
        for (const QString& e : ConnectionEvents(intPort)) {
            if (e == QLatin1String("open"))
                most = std::max(most, ++open);
            else if (e == QLatin1String("close"))
                --open;
        }
        return most;
    }
    QList<QSslCertificate> CaCertificates() const {
        return QSslCertificate::fromPath(m_tlsDir + QStringLiteral("/ca.pem"));
    }
    QString CaFile() const { return m_tlsDir + QStringLiteral("/ca.pem"); }
    // Request lines "METHOD [tls ]TARGET" in arrival order.
    QStringList Requests() const {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void ClearRequests() const { QFile::remove(m_log); }
    QString Error() const { return m_error; }

    int port = 0;
    int tlsPort = 0;
    int port6 = 0;
    QList<int> hosts;
    QList<int> tlsHosts;

private:
    QProcess m_process;
    QString m_log;
    QString m_connLog;
    QString m_tlsDir;
    QString m_error;
};

// A free local port on which nothing listens (connections to it are refused).
inline int RefusingPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A new store file in the test folder, opened as the main store.
inline std::unique_ptr<clsStore> MakeMainStore(const QString& path) {
    auto store = std::make_unique<clsStore>();
    store->cDatabaseDefinition().CreateDB(path);
    if (!store->cDatabaseBase().OpenDB(path, QString(), false))
        return nullptr;
    SetMainStore(store.get());
    return store;
}
