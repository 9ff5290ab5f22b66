/*
 * Keeps idle keep-alive sockets in a deque, oldest first, each tagged with its Key and the time it
 * was put. Put stores a connected socket and makes room by closing the oldest of the same key or
 * the oldest overall. Take hands back the newest live match. While a socket is idle, any Closed,
 * Error or DataArrival drops it, and a once-a-second sweep closes those idle longer than
 * intIdleMs. Every removal ends in Close, which cuts the pool's connections before disconnecting
 * and deleting the socket later.
 */
#include "net/clsConnectionPool.h"

#include "net/CSocket.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

clsConnectionPool::clsConnectionPool(QObject* parent) : QObject(parent), m_sweep(new QTimer(this)) {
    // The sweep runs only while something is idle: Put starts it, and Take, Sweep and Clear stop
    // it when the deque empties.
    m_sweep->setInterval(1000);
    connect(m_sweep, &QTimer::timeout, this, &clsConnectionPool::Sweep);
}

clsConnectionPool::~clsConnectionPool() {
    Clear();
}

QString clsConnectionPool::Key(bool blnTLS, const QString& strConnectHost, int intPort) {
    return (blnTLS ? QStringLiteral("https://") : QStringLiteral("http://")) + strConnectHost.toLower() +
           QLatin1Char(':') + QString::number(intPort);
}

CSocket* clsConnectionPool::Take(const QString& strKey, QObject* newParent) {
    // The newest first: it is the least likely to have been closed by the server meanwhile.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->key != strKey)
            continue;
        CSocket* socket = it->socket;
        // std::next(it).base() is the forward iterator of the element the reverse iterator points
        // at.
        m_idle.erase(std::next(it).base());
        // Removes the Drop handlers, so the new owner's traffic is not taken for unasked data.
        disconnect(socket, nullptr, this, nullptr);
        if (socket->State() != CSocket::sckConnected) {
            socket->deleteLater();
            // A socket that stopped being connected without a signal is discarded and the search
            // starts again; each round removes one entry, so it ends.
            return Take(strKey, newParent);
        }
        socket->setParent(newParent);
        if (m_idle.empty())
            m_sweep->stop();
        return socket;
    }
    return nullptr;
}

void clsConnectionPool::Put(const QString& strKey, CSocket* socket) {
    if (!socket)
        return;
    // Reparenting first makes the pool the owner even of a socket it deletes at once.
    socket->setParent(this);
    if (socket->State() != CSocket::sckConnected) {
        socket->deleteLater();
        return;
    }
    const int sameHost =
        int(std::count_if(m_idle.begin(), m_idle.end(), [&](const Idle& i) { return i.key == strKey; }));
    // With the per-host limit of 4 reached, the first match from the front, the oldest of that
    // key, is closed before the new one goes in.
    if (sameHost >= intMaxIdlePerHost) {
        const auto oldest = std::find_if(m_idle.begin(), m_idle.end(), [&](const Idle& i) { return i.key == strKey; });
        const Idle gone = *oldest;
        m_idle.erase(oldest);
        Close(gone);
    }
    if (int(m_idle.size()) >= intMaxIdle) {
        const Idle gone = m_idle.front();
        m_idle.pop_front();
        Close(gone);
    }
    // Whatever an idle connection hears means it cannot carry a request any more.
    connect(socket, &CSocket::Closed, this, [this, socket] { Drop(socket); });
    connect(socket, &CSocket::Error, this, [this, socket] { Drop(socket); });
    connect(socket, &CSocket::DataArrival, this, [this, socket] { Drop(socket); });
    // Appending with the current time keeps the deque in the order that Sweep relies on.
    m_idle.push_back({strKey, socket, QDateTime::currentMSecsSinceEpoch()});
    if (!m_sweep->isActive())
        m_sweep->start();
}

void clsConnectionPool::Drop(CSocket* socket) {
    const auto it = std::find_if(m_idle.begin(), m_idle.end(), [&](const Idle& i) { return i.socket == socket; });
    if (it == m_idle.end())
        return;
    const Idle gone = *it;
    m_idle.erase(it);
    Close(gone);
}

void clsConnectionPool::Close(const Idle& idle) {
    disconnect(idle.socket, nullptr, this, nullptr);
    // The socket may be the sender of the signal that is being handled.
    const QSignalBlocker quiet(idle.socket);
    idle.socket->Disconnect();
    idle.socket->deleteLater();
}

void clsConnectionPool::Sweep() {
    const qint64 limit = QDateTime::currentMSecsSinceEpoch() - intIdleMs;
    // The front is the oldest, so the loop stops at the first entry still young enough: with
    // intIdleMs 10000 at time 50000, entries put at 40000 or earlier are closed.
    while (!m_idle.empty() && m_idle.front().since <= limit) {
        const Idle gone = m_idle.front();
        m_idle.pop_front();
        Close(gone);
    }
    if (m_idle.empty())
        m_sweep->stop();
}

void clsConnectionPool::Clear() {
    while (!m_idle.empty()) {
        const Idle gone = m_idle.back();
        m_idle.pop_back();
        Close(gone);
    }
    m_sweep->stop();
}
