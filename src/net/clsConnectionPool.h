#pragma once
// Connections left open by answers that allow it (HTTP/1.1 keep-alive), kept per host for the
// next request to the same host. A new connection costs a round trip, and over TLS a handshake;
// reusing one costs nothing. An idle connection that the server closes, or that receives
// anything unasked, is dropped.

#include <QObject>
#include <QString>
#include <deque>

class CSocket;
class QTimer;

class clsConnectionPool : public QObject {
    Q_OBJECT
public:
    explicit clsConnectionPool(QObject* parent = nullptr);
    ~clsConnectionPool() override;

    // Idle connections kept per host and in all; the oldest go first.
    int intMaxIdlePerHost = 4;
    int intMaxIdle = 256;
    // How long an idle connection is kept; servers close theirs after a few seconds anyway.
    int intIdleMs = 10000;

    // What makes two connections interchangeable: scheme, the host as connected to, port.
    static QString Key(bool blnTLS, const QString& strConnectHost, int intPort);

    // An idle connection to the host, handed over to newParent; nullptr when there is none.
    CSocket* Take(const QString& strKey, QObject* newParent);
    // Keeps an open connection for the next request to the same host; the pool owns it now.
    void Put(const QString& strKey, CSocket* socket);
    int intIdle() const { return int(m_idle.size()); }
    // Closes every idle connection.
    void Clear();

private:
    struct Idle {
        QString key;
        CSocket* socket;
        qint64 since;
    };
    void Drop(CSocket* socket);
    void Close(const Idle& idle);
    void Sweep();

    // Oldest first.
    std::deque<Idle> m_idle;
    QTimer* m_sweep;
};
