/*
 * Wraps one Qt TCP or TLS socket, or a TCP listener, behind an object whose state, handle and
 * signals follow the classic socket control's events. Connect and Accept both pass the platform
 * socket to Attach, which routes its signals to the On… handlers. Release undoes that and
 * schedules the deletion. Disconnect, OnPeerClosed and OnSocketError all call Release before
 * raising Closed or Error. The handle, renewed by every Attach and Listen, is taken before a
 * signal is raised and checked after it, so a loop stops once a handler has replaced the socket.
 * The TLS configuration, the extra authorities and the kept session tickets belong to the process,
 * not to one object.
 */
#include "net/CSocket.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <optional>

namespace {
// Increments before each use, so the first handle is 1 and 0 can mean no socket. It is shared by
// every CSocket, so handles of different sockets differ.
qint64 g_nextHandle = 0;

// Holds the authorities added through AddExtraCaCertificates. As a function-local static it exists
// at first use, whatever order the statics are initialised in.
QList<QSslCertificate>& extraCa() {
    static QList<QSslCertificate> list;
    return list;
}

// Built once: reading the system's authorities for every connection would make each https
// request cost more than its round trip.
std::optional<QSslConfiguration>& cachedTlsConfiguration() {
    // Empty until tlsConfiguration builds it. The reset() in either authority function forces a
    // rebuild with the new list.
    static std::optional<QSslConfiguration> conf;
    return conf;
}

// Builds the shared configuration at the first use after a reset. Without extra authorities, the
// default configuration's own CA list stays. With them, the system's list plus the extra ones
// replaces it. Connect copies the result before it adds a ticket, so the shared configuration
// never carries one server's session.
const QSslConfiguration& tlsConfiguration() {
    auto& conf = cachedTlsConfiguration();
    if (!conf) {
        conf = QSslConfiguration::defaultConfiguration();
        if (!extraCa().isEmpty())
            conf->setCaCertificates(QSslConfiguration::systemCaCertificates() + extraCa());
        // With VerifyPeer, a certificate that does not verify raises sslErrors and fails the
        // handshake, because nothing here ignores those errors.
        conf->setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Sessions are kept so that the next connection to the same server resumes one.
        conf->setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    }
    return *conf;
}

// The last session of each server ("name:port"): a new connection that resumes it skips the
// expensive part of the handshake. Only sessions of verified connections are kept, and all of
// them go when the trusted authorities change.
QHash<QString, QByteArray>& sessionTickets() {
    static QHash<QString, QByteArray> tickets;
    return tickets;
}

// The largest piece OnReadyRead reads at once. Between pieces it checks the handle and state
// again, so a handler's Disconnect takes effect within 2000 bytes.
constexpr int kChunkSize = 2000;
// How long a closed socket may still take to hand its last bytes to a slow peer.
constexpr int kLingerMs = 30000;

// The platform's socket errors as the classic socket error numbers, so that every caller sees
// the same descriptions whatever the platform reports.
int ErrorNumberOf(QAbstractSocket::SocketError error) {
    // An error not listed, SslHandshakeFailedError for one, gives 0, and ErrorText(0) is "".
    // Example: ConnectionRefusedError gives 10061, which ErrorText describes as "Connection
    // refused.".
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::DatagramTooLargeError:
        return 10040;
    case QAbstractSocket::NetworkError:
        return 10051;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10036;
    case QAbstractSocket::TemporaryError:
        return 10035;
    case QAbstractSocket::OperationError:
        return 10022;
    default:
        return 0;
    }
}
} // namespace

// Looks the number up in a fixed table built on the first call. A number without an entry gives an
// empty string, QHash::value's default.
QString CSocket::ErrorText(int number) {
    static const QHash<int, QString> table = {
        {10004, QStringLiteral("Interrupted system call.")},
        {10009, QStringLiteral("Bad file number.")},
        {10013, QStringLiteral("Permission Denied.")},
        {10014, QStringLiteral("Bad Address.")},
        {10022, QStringLiteral("Invalid Argument.")},
        {10024, QStringLiteral("Too many open files.")},
        {10035, QStringLiteral("Operation would block.")},
        {10036, QStringLiteral("Operation now in progress.")},
        {10037, QStringLiteral("Operation already in progress.")},
        {10038, QStringLiteral("Socket operation on nonsocket.")},
        {10039, QStringLiteral("Destination address required.")},
        {10040, QStringLiteral("Message too long.")},
        {10041, QStringLiteral("Protocol wrong type for socket.")},
        {10042, QStringLiteral("Protocol not available.")},
        {10043, QStringLiteral("Protocol not supported.")},
        {10044, QStringLiteral("Socket type not supported.")},
        {10045, QStringLiteral("Operation not supported on socket.")},
        {10046, QStringLiteral("Protocol family not supported.")},
        {10047, QStringLiteral("Address family not supported by protocol family.")},
        {10048, QStringLiteral("Address already in use.")},
        {10049, QStringLiteral("Can't assign requested address.")},
        {10050, QStringLiteral("Network is down.")},
        {10051, QStringLiteral("Network is unreachable.")},
        {10052, QStringLiteral("Network dropped connection.")},
        {10053, QStringLiteral("Software caused connection abort.")},
        {10054, QStringLiteral("Connection reset by peer.")},
        {10055, QStringLiteral("No buffer space available.")},
        {10056, QStringLiteral("Socket is already connected.")},
        {10057, QStringLiteral("Socket is not connected.")},
        {10058, QStringLiteral("Can't send after socket shutdown.")},
        {10059, QStringLiteral("Too many references: can't splice.")},
        {10060, QStringLiteral("Connection timed out.")},
        {10061, QStringLiteral("Connection refused.")},
        {10062, QStringLiteral("Too many levels of symbolic links.")},
        {10063, QStringLiteral("File name too long.")},
        {10064, QStringLiteral("Host is down.")},
        {10065, QStringLiteral("No route to host.")},
        {10066, QStringLiteral("Directory not empty.")},
        {10067, QStringLiteral("Too many processes.")},
        {10068, QStringLiteral("Too many users.")},
        {10069, QStringLiteral("Disk quota exceeded.")},
        {10070, QStringLiteral("Stale NFS file handle.")},
        {10071, QStringLiteral("Too many levels of remote in path.")},
        {10091, QStringLiteral("Network subsystem is unusable.")},
        {10092, QStringLiteral("Winsock DLL cannot support this application.")},
        {10093, QStringLiteral("Winsock not initialized.")},
        {10101, QStringLiteral("Disconnect.")},
        {11001, QStringLiteral("Host not found.")},
        {11002, QStringLiteral("Nonauthoritative host not found.")},
        {11003, QStringLiteral("Nonrecoverable error.")},
        {11004, QStringLiteral("Valid name, no data record of requested type.")},
    };
    return table.value(number);
}

CSocket::CSocket(QObject* parent) : QObject(parent) {}

// The listener is closed and deleted at once here, where Disconnect would defer it. Disconnect
// then still finds the handle set, whether from a connection or from that listener, so it releases
// any socket, sets sckClosed and raises Closed from within the destructor.
CSocket::~CSocket() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    Disconnect();
}

void CSocket::AddExtraCaCertificates(const QList<QSslCertificate>& certificates) {
    // Callers add the file of a setting at every start: only what is new costs the kept sessions.
    bool added = false;
    for (const QSslCertificate& certificate : certificates) {
        // Null certificates are skipped. So is any certificate that QSslCertificate's equality
        // finds already in the list.
        if (!certificate.isNull() && !extraCa().contains(certificate)) {
            extraCa() += certificate;
            added = true;
        }
    }
    // When nothing was new, the cached configuration and the tickets stay as they are.
    if (!added)
        return;
    cachedTlsConfiguration().reset();
    sessionTickets().clear();
}

// Unlike AddExtraCaCertificates, this resets the cache and drops the sessions even when the list
// was already empty.
void CSocket::ClearExtraCaCertificates() {
    extraCa().clear();
    cachedTlsConfiguration().reset();
    sessionTickets().clear();
}

// The seven characters of "::ffff:" are dropped only when a dotted address with exactly three dots
// follows. Any other IPv6 address is returned unchanged.
QString CSocket::PlainAddress(const QString& address) {
    // A dual-stack socket reports IPv4 peers as mapped IPv6 addresses.
    if (address.startsWith(QLatin1String("::ffff:")) && address.count(QLatin1Char('.')) == 3)
        return address.mid(7);
    return address;
}

// Each attached socket gets a fresh handle, which the handlers compare against to find out whether
// they were overtaken. m_sendPending starts false for the new socket. The error signal reaches
// OnSocketError as an int.
void CSocket::Attach(QTcpSocket* socket) {
    m_sock = socket;
    m_handle = ++g_nextHandle;
    m_sendPending = false;
    connect(socket, &QTcpSocket::readyRead, this, &CSocket::OnReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &CSocket::OnBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &CSocket::OnPeerClosed);
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { OnSocketError(int(e)); });
}

// The handle and the local port are cleared first, so any code running afterwards sees the object
// as closed while the old socket lives on. Every connection from old to this object is cut, so its
// later signals reach no handler here.
void CSocket::Release() {
    if (!m_sock)
        return;
    QTcpSocket* old = m_sock;
    m_sock = nullptr;
    m_handle = 0;
    m_localPort = 0;
    disconnect(old, nullptr, this, nullptr);
    // Bytes handed over before the close still go out, as the platform's own close does.
    if (old->state() == QAbstractSocket::ConnectedState && old->bytesToWrite() > 0) {
        connect(old, &QAbstractSocket::disconnected, old, &QObject::deleteLater);
        QTimer::singleShot(kLingerMs, old, [old] {
            old->abort();
            old->deleteLater();
        });
        old->disconnectFromHost();
        return;
    }
    old->abort();
    // The socket may be the sender of the signal that is being handled right now.
    old->deleteLater();
}

// A previous socket or listener is closed first, which raises Closed before the new attempt. State
// is sckConnecting at once. Connected or Error follows from the event loop.
void CSocket::Connect(const QString& Host, int Port) {
    if (m_handle != 0 || m_server)
        Disconnect();
    m_state = sckConnecting;
    m_lastErrorTLS = false;
    m_sslErrors.clear();

    auto* socket = new QSslSocket(this);
    Attach(socket);
    // The bind to a chosen local port comes before the connect. If it fails, the attempt ends with
    // Closed rather than Error, and Release also resets LocalPort to 0.
    if (m_localPort > 0 && !socket->bind(QHostAddress::Any, quint16(m_localPort))) {
        Release();
        m_state = sckClosed;
        Q_EMIT Closed();
        return;
    }
    if (m_blnTLS) {
        // The key is the name the certificate is checked for, lower-cased, plus the port. Example:
        // peer "Host" and port 465 give "host:465".
        const QString peer = m_strPeerName.isEmpty() ? Host : m_strPeerName;
        const QString sessionKey = peer.toLower() + QLatin1Char(':') + QString::number(Port);
        const QByteArray ticket = sessionTickets().value(sessionKey);
        // Without a kept ticket, the shared configuration is used as it is. With one, only a copy
        // receives the ticket.
        if (ticket.isEmpty()) {
            socket->setSslConfiguration(tlsConfiguration());
        } else {
            QSslConfiguration conf = tlsConfiguration();
            conf.setSessionTicket(ticket);
            socket->setSslConfiguration(conf);
        }
        // Captures the socket and the key by value, so it still works after Connect returns. It
        // stores a ticket only when the socket reports a non-empty one. With the socket as
        // context, these connections end when the socket is deleted.
        const auto keepSession = [socket, sessionKey] {
            const QByteArray session = socket->sslConfiguration().sessionTicket();
            if (!session.isEmpty())
                sessionTickets().insert(sessionKey, session);
        };
        // TLS 1.3 sends its tickets after the handshake, older versions with it.
        connect(socket, &QSslSocket::encrypted, socket, keepSession);
        connect(socket, &QSslSocket::newSessionTicketReceived, socket, keepSession);
        // OnEstablished follows the encrypted signal, not connected, so for TLS the Connected
        // signal waits for a verified handshake.
        connect(socket, &QSslSocket::encrypted, this, &CSocket::OnEstablished);
        // The collected descriptions let OnSocketError tell a TLS failure from a network one and
        // build the "TLS: " description.
        connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& e : errors)
                m_sslErrors << e.errorString();
        });
        // The third argument is the name the certificate must match. It may differ from the host
        // actually connected to.
        socket->connectToHostEncrypted(Host, quint16(Port), m_strPeerName.isEmpty() ? Host : m_strPeerName);
    } else {
        connect(socket, &QTcpSocket::connected, this, &CSocket::OnEstablished);
        socket->connectToHost(Host, quint16(Port));
    }
}

// A late encrypted or connected signal is ignored once the object has left sckConnecting. Every
// step after Connected runs only while the handle taken before it is still current.
void CSocket::OnEstablished() {
    if (!m_sock || m_state != sckConnecting)
        return;
    const qint64 handle = m_handle;
    m_state = sckConnected;
    m_remoteHost = PlainAddress(m_sock->peerAddress().toString());
    m_remotePort = m_sock->peerPort();
    m_localPort = m_sock->localPort();
    Q_EMIT Connected();
    // The socket is writable at once; a handler may already have closed or replaced it.
    if (m_handle == handle && m_state == sckConnected)
        Q_EMIT SendComplete();
    // Data that came with the handshake is not announced again by the platform.
    if (m_handle == handle && m_sock && m_sock->bytesAvailable() > 0)
        OnReadyRead();
}

// Port 0 lets the system pick a port, which serverPort then reports. A failed listen leaves State
// at sckClosed and raises no signal.
void CSocket::Listen() {
    if (m_handle != 0 || m_server)
        Disconnect();
    m_remoteHost.clear();
    m_remotePort = 0;
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::Any, quint16(m_localPort > 0 ? m_localPort : 0))) {
        delete m_server;
        m_server = nullptr;
        m_localPort = 0;
        m_state = sckClosed;
        return;
    }
    // The listener takes a handle too, so SocketHandle is non-zero while listening and Disconnect
    // recognises the listener.
    m_handle = ++g_nextHandle;
    m_state = sckListening;
    m_localPort = m_server->serverPort();
    m_localIP = QStringLiteral("127.0.0.1");
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            m_localIP = a.toString();
            break;
        }
    }
    // Pending connections wait in the server until some object is passed to Accept.
    // ConnectionRequest only announces them.
    connect(m_server, &QTcpServer::newConnection, this, [this] { Q_EMIT ConnectionRequest(); });
}

// Takes the next pending connection from another object's listener. It does nothing when that
// object has no listener or nothing is pending, and only after that check is this object's own
// connection closed. The accepted socket is a plain QTcpSocket, so StartTLS does nothing on it.
void CSocket::Accept(CSocket* server) {
    if (!server || !server->m_server)
        return;
    QTcpSocket* incoming = server->m_server->nextPendingConnection();
    if (!incoming)
        return;
    if (m_handle != 0 || m_server)
        Disconnect();
    // Reparenting ties the socket's lifetime to this object instead of the listener.
    incoming->setParent(this);
    Attach(incoming);
    m_remoteHost = PlainAddress(incoming->peerAddress().toString());
    m_remotePort = incoming->peerPort();
    m_localPort = incoming->localPort();
    m_state = sckConnected;
    // Bytes the peer sent before the object took the connection are waiting already.
    if (incoming->bytesAvailable() > 0) {
        const qint64 handle = m_handle;
        QMetaObject::invokeMethod(
            this,
            [this, handle] {
                if (m_handle == handle)
                    OnReadyRead();
            },
            Qt::QueuedConnection);
    }
}

// An empty LineSeparator sends the text alone. An empty string with a separator still sends the
// separator.
void CSocket::SendData(const QString& data) {
    SendData((data + m_lineSeparator).toUtf8());
}

// Nothing is sent without an open socket or for empty data. A write that queued bytes means a
// SendComplete is owed, which OnBytesWritten raises once the buffer is empty.
void CSocket::SendData(const QByteArray& data) {
    if (!m_sock || data.isEmpty())
        return;
    // The platform buffers what cannot go out at once; a failure shows as Closed or as the
    // caller's time limit, never as a spinning loop.
    if (m_sock->write(data) > 0)
        m_sendPending = true;
}

void CSocket::SendByte(quint8 data) {
    SendData(QByteArray(1, char(data)));
}

// Raised once per drained buffer, not once per write. Several SendData calls made before the bytes
// leave give a single SendComplete.
void CSocket::OnBytesWritten() {
    if (m_sock && m_sendPending && m_sock->bytesToWrite() == 0) {
        m_sendPending = false;
        Q_EMIT SendComplete();
    }
}

void CSocket::OnReadyRead() {
    const qint64 handle = m_handle;
    // Stops as soon as a handler disconnected or reconnected this object: bytes of the old
    // socket never reach a new connection.
    while (m_sock && m_handle == handle && m_state == sckConnected && m_sock->bytesAvailable() > 0) {
        const QByteArray chunk = m_sock->read(kChunkSize);
        // A read that returns nothing although bytes are reported ends the loop instead of
        // repeating it.
        if (chunk.isEmpty())
            break;
        ReadChunk(chunk);
    }
}

// Without a LineSeparator, each chunk goes out unchanged as DataArrival.
void CSocket::ReadChunk(const QByteArray& chunk) {
    if (m_lineSeparator.isEmpty()) {
        Q_EMIT DataArrival(chunk, m_remoteHost);
        return;
    }
    // The decoder keeps its state between chunks, so a UTF-8 character split across two reads is
    // joined. Text from a NUL character onwards is dropped for this chunk only.
    QString text = m_decoder.decode(chunk);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    m_lineBuffer += text;
    const qint64 handle = m_handle;
    qsizetype pos;
    // Each complete line is raised without its separator, and the rest waits in m_lineBuffer.
    // Example: with separator "\r\n", buffer "a\r\nb" raises "a" and keeps "b". After each line
    // the handle and separator are checked again, so a handler that disconnects or clears the
    // separator stops the splitting.
    while (m_handle == handle && !m_lineSeparator.isEmpty() && (pos = m_lineBuffer.indexOf(m_lineSeparator)) >= 0) {
        const QString line = m_lineBuffer.left(pos);
        m_lineBuffer.remove(0, pos + m_lineSeparator.size());
        Q_EMIT LineDataArrival(line, m_remoteHost);
    }
}

// Reads what is still buffered before raising Closed, so the last lines arrive first. If a handler
// of those lines closed or replaced the socket, that handler's own path has already dealt with the
// end.
void CSocket::OnPeerClosed() {
    if (!m_sock)
        return;
    const qint64 handle = m_handle;
    if (m_state == sckConnected)
        OnReadyRead();
    if (m_handle != handle || !m_sock)
        return;
    Release();
    m_state = sckClosed;
    Q_EMIT Closed();
}

// While connecting, any error ends the attempt. Error carries 0 and a "TLS: " description for TLS
// failures, otherwise the mapped number and ErrorText. Closed is not raised on this path. Release
// comes before Error, so a handler may call Connect again.
void CSocket::OnSocketError(int error) {
    if (!m_sock)
        return;
    const auto e = QAbstractSocket::SocketError(error);
    if (m_state == sckConnecting) {
        QString description;
        m_lastErrorTLS = e == QAbstractSocket::SslHandshakeFailedError || !m_sslErrors.isEmpty();
        if (m_lastErrorTLS) {
            const QString detail =
                m_sslErrors.isEmpty() ? m_sock->errorString() : m_sslErrors.join(QStringLiteral("; "));
            description = QStringLiteral("TLS: ") + detail;
        } else {
            description = ErrorText(ErrorNumberOf(e));
        }
        Release();
        m_state = sckClosed;
        Q_EMIT Error(m_lastErrorTLS ? 0 : ErrorNumberOf(e), description);
        return;
    }
    // On an open connection, only a TLS failure, as after StartTLS, raises Error and then Closed
    // here.
    if (m_state == sckConnected && (e == QAbstractSocket::SslHandshakeFailedError || !m_sslErrors.isEmpty())) {
        m_lastErrorTLS = true;
        const QString detail = m_sslErrors.isEmpty() ? m_sock->errorString() : m_sslErrors.join(QStringLiteral("; "));
        Release();
        m_state = sckClosed;
        Q_EMIT Error(0, QStringLiteral("TLS: ") + detail);
        Q_EMIT Closed();
        return;
    }
    // On an open connection the end shows as disconnected(); when the platform has already
    // dropped the socket without it, the close is handled here.
    if (m_state == sckConnected && m_sock->state() == QAbstractSocket::UnconnectedState)
        OnPeerClosed();
}

// A listener is closed, deleted later and Closed raised. Any connections still pending in it go
// with it. Without a handle nothing happens, so a second Disconnect raises no second Closed.
void CSocket::Disconnect() {
    if (m_server) {
        disconnect(m_server, nullptr, this, nullptr);
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
        m_handle = 0;
        m_localPort = 0;
        m_state = sckClosed;
        Q_EMIT Closed();
        return;
    }
    if (m_handle == 0)
        return;
    Release();
    m_state = sckClosed;
    Q_EMIT Closed();
}

QString CSocket::LocalAddress() const {
    return m_sock ? PlainAddress(m_sock->localAddress().toString()) : QString();
}

// Only a connection made by Connect holds a QSslSocket. The call does nothing on an accepted
// socket, on one not connected, or on one already encrypted.
void CSocket::StartTLS(const QString& PeerName) {
    auto* ssl = qobject_cast<QSslSocket*>(m_sock);
    if (!ssl || m_state != sckConnected || ssl->isEncrypted())
        return;
    m_sslErrors.clear();
    m_lastErrorTLS = false;
    ssl->setSslConfiguration(tlsConfiguration());
    // The name the certificate is checked against. Unlike Connect, this ignores strPeerName.
    ssl->setPeerVerifyName(PeerName);
    connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            m_sslErrors << e.errorString();
    });
    connect(ssl, &QSslSocket::encrypted, this, [this] { Q_EMIT Encrypted(); });
    ssl->startClientEncryption();
}
