#include "net/FtpClient.h"

#include "net/CSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {
// A server may send anything; the log keeps the start of an overlong line.
constexpr int kMaxLogLine = 1000;
constexpr qint64 kChunk = 1000;

std::optional<int> replyCode(const QString& line) {
    if (line.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!line.at(i).isDigit() || line.at(i).unicode() > '9')
            return std::nullopt;
    const int code = line.left(3).toInt();
    if (code < 100)
        return std::nullopt;
    return code;
}

int classOf(int code) { return code / 100; }
} // namespace

std::optional<FtpReply> FtpReplyReader::Feed(const QString& line) {
    const auto code = replyCode(line);
    if (m_multi != 0) {
        if (!code || *code != m_multi || line.size() < 4 || line.at(3) != QLatin1Char(' '))
            return std::nullopt;
        m_multi = 0;
        return FtpReply{*code, line.mid(4)};
    }
    if (!code)
        return std::nullopt;
    if (line.size() >= 4 && line.at(3) == QLatin1Char('-')) {
        m_multi = *code;
        return std::nullopt;
    }
    if (line.size() != 3 && line.at(3) != QLatin1Char(' '))
        return std::nullopt;
    return FtpReply{*code, line.mid(4)};
}

FtpClient::FtpClient(QObject* parent) : QObject(parent) {
    CtrlSocket = new CSocket(this);
    DataSocket = new CSocket(this);
    DataSocketServer = new CSocket(this);
    CtrlSocket->setLineSeparator(QStringLiteral("\r\n"));
    connect(CtrlSocket, &CSocket::Connected, this, [this] { blnConnected = true; });
    connect(CtrlSocket, &CSocket::Error, this, [this](int, const QString& description) {
        strLastError = description;
        AddLog(description);
    });
    connect(CtrlSocket, &CSocket::LineDataArrival, this, [this](const QString& line, const QString&) { OnCtrlLine(line); });
    connect(CtrlSocket, &CSocket::Closed, this, &FtpClient::OnCtrlClosed);
    connect(DataSocket, &CSocket::Error, this, [this](int, const QString& description) {
        strLastError = description;
        AddLog(description);
    });
    connect(DataSocket, &CSocket::DataArrival, this, [this](const QByteArray& data, const QString&) { OnDataArrival(data); });
    connect(DataSocket, &CSocket::SendComplete, this, [this] {
        m_sendDone = true;
        m_activity.restart();
    });
    connect(DataSocket, &CSocket::Closed, this, &FtpClient::OnDataClosed);
    connect(DataSocketServer, &CSocket::ConnectionRequest, this, &FtpClient::OnConnectionRequest);
}

FtpClient::~FtpClient() {
    CloseLocalFile();
    // No signal of the dying sockets may reach a half-destroyed client.
    for (CSocket* s : {CtrlSocket, DataSocket, DataSocketServer})
        disconnect(s, nullptr, this, nullptr);
}

QString FtpClient::MaskLogLine(const QString& line) {
    static const QString prefix = QStringLiteral("< PASS ");
    if (!line.startsWith(prefix))
        return line;
    return prefix + QString(line.size() - prefix.size(), QLatin1Char('*'));
}

void FtpClient::AddLog(const QString& line) {
    QString text = MaskLogLine(line);
    if (text.size() > kMaxLogLine)
        text = text.left(kMaxLogLine) + QStringLiteral(" …");
    m_log << text;
    Q_EMIT LogLine(text);
}

bool FtpClient::WaitUntil(const std::function<bool()>& done, bool blnRestartOnActivity) {
    if (!blnRestartOnActivity)
        m_activity.restart();
    else if (!m_activity.isValid())
        m_activity.start();
    // The timer wakes the loop even when no socket has anything to say.
    QTimer tick;
    tick.start(50);
    const qint64 limit = qint64(intTimeout) * 1000;
    QElapsedTimer total;
    total.start();
    while (!done()) {
        if (m_cancel)
            return false;
        const qint64 elapsed = blnRestartOnActivity ? m_activity.elapsed() : total.elapsed();
        if (elapsed >= limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int FtpClient::WaitReply() {
    const bool ok = WaitUntil([this] { return !m_replies.isEmpty() || !blnConnected; }, false);
    if (!m_replies.isEmpty())
        return classOf(m_replies.dequeue());
    if (m_cancel)
        return 9;
    if (!blnConnected)
        AddLog(QStringLiteral("Der Server hat die Verbindung getrennt."));
    else if (!ok)
        AddLog(QStringLiteral("Keine Antwort vom Server innerhalb von %1 Sekunden.").arg(intTimeout));
    return 9;
}

int FtpClient::SendCommand(const QString& command) {
    AddLog(QStringLiteral("< ") + command);
    if (!blnConnected || m_cancel)
        return 9;
    CtrlSocket->SendData(command);
    return WaitReply();
}

void FtpClient::OnCtrlLine(const QString& line) {
    AddLog(QStringLiteral("> ") + line);
    // The lines of a reply are kept (bounded) for FEAT, whose answer is all in the middle lines.
    if (m_pendingLines.size() < 1000)
        m_pendingLines << line.left(200);
    if (const auto reply = m_reader.Feed(line)) {
        m_replies.enqueue(reply->code);
        strLastError = reply->text;
        m_lastReplyLines = m_pendingLines;
        m_pendingLines.clear();
    }
}

void FtpClient::OnCtrlClosed() {
    const bool was = blnConnected;
    blnConnected = false;
    DataSocket->Disconnect();
    DataSocketServer->Disconnect();
    if (was)
        Q_EMIT Closed();
}

void FtpClient::OnDataArrival(const QByteArray& data) {
    m_activity.restart();
    m_dataSeen = true;
    if (m_localFile) {
        if (m_localFile->write(data) != data.size())
            m_localWriteFailed = true;
    } else {
        m_buffer += data;
    }
}

void FtpClient::OnDataClosed() {
    m_dataDone = true;
    if (DataSocketServer->State() == CSocket::sckListening)
        DataSocketServer->Disconnect();
}

void FtpClient::OnConnectionRequest() {
    DataSocket->Accept(DataSocketServer);
    if (DataSocket->State() != CSocket::sckConnected)
        return;
    // Only the server we talk to may deliver the data.
    if (QHostAddress(DataSocket->RemoteHost()) != QHostAddress(CtrlSocket->RemoteHost())) {
        AddLog(QStringLiteral("Datenverbindung von fremder Adresse %1 abgewiesen.").arg(DataSocket->RemoteHost()));
        DataSocket->Disconnect();
        m_dataDone = false;
        return;
    }
    m_dataSeen = true;
    m_dataDone = false;
    m_activity.restart();
    DataSocketServer->Disconnect();
}

bool FtpClient::Connect() {
    m_cancel = false;
    CtrlSocket->Disconnect();
    DataSocket->Disconnect();
    DataSocketServer->Disconnect();
    blnConnected = false;
    m_reader.Reset();
    m_replies.clear();
    m_prepared = false;
    m_noEpsv = false;
    m_tls = false;
    m_pendingLines.clear();
    DataSocket->setBlnTLS(false);
    if (intPort == 0)
        intPort = 21;
    AddLog(QStringLiteral("Verbindung aufnehmen mit %1:%2").arg(strServer).arg(intPort));
    bool failed = false;
    QMetaObject::Connection onError = connect(CtrlSocket, &CSocket::Error, this, [&failed] { failed = true; });
    CtrlSocket->Connect(strServer, intPort);
    const bool connected = WaitUntil(
        [&] { return failed || CtrlSocket->State() != CSocket::sckConnecting; }, false);
    disconnect(onError);
    if (CtrlSocket->State() != CSocket::sckConnected) {
        if (!connected && !m_cancel) {
            AddLog(QStringLiteral("Verbindung konnte nicht hergestellt werden."));
            CtrlSocket->Disconnect();
        }
        return false;
    }
    AddLog(QStringLiteral("Verbindung geöffnet"));
    if (WaitReply() != 2)
        return false;
    if (!NegotiateTls())
        return false;
    int c = SendCommand(QStringLiteral("USER ") + strUser);
    if (c == 3)
        c = SendCommand(QStringLiteral("PASS ") + strPassword);
    if (c != 2)
        return false;
    if (m_tls) {
        // Data connections are protected as well.
        SendCommand(QStringLiteral("PBSZ 0"));
        if (SendCommand(QStringLiteral("PROT P")) != 2)
            return false;
    }
    Transfer = 1;
    m_serverType = 1;
    return true;
}

bool FtpClient::NegotiateTls() {
    bool offered = false;
    if (SendCommand(QStringLiteral("FEAT")) == 2) {
        for (const QString& line : std::as_const(m_lastReplyLines))
            if (line.trimmed().compare(QLatin1String("AUTH TLS"), Qt::CaseInsensitive) == 0 ||
                (line.trimmed().startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive) &&
                 line.contains(QLatin1String("TLS"), Qt::CaseInsensitive)))
                offered = true;
    }
    if (!blnConnected || m_cancel)
        return false;
    if (!offered) {
        AddLog(QStringLiteral("Der Server bietet keine Verschlüsselung an (kein AUTH TLS); die Verbindung bleibt unverschlüsselt."));
        return true;
    }
    if (SendCommand(QStringLiteral("AUTH TLS")) != 2)
        return false;
    bool encrypted = false;
    bool failed = false;
    QMetaObject::Connection onEncrypted = connect(CtrlSocket, &CSocket::Encrypted, this, [&encrypted] { encrypted = true; });
    QMetaObject::Connection onError = connect(CtrlSocket, &CSocket::Error, this, [&failed] { failed = true; });
    CtrlSocket->StartTLS(strServer);
    WaitUntil([&] { return encrypted || failed || !blnConnected; }, false);
    disconnect(onEncrypted);
    disconnect(onError);
    if (!encrypted) {
        if (!failed && !m_cancel)
            AddLog(QStringLiteral("Die verschlüsselte Verbindung konnte nicht hergestellt werden."));
        CtrlSocket->Disconnect();
        return false;
    }
    m_tls = true;
    AddLog(QStringLiteral("Verbindung verschlüsselt (TLS)"));
    return true;
}

void FtpClient::Disconnect() {
    if (CtrlSocket->State() == CSocket::sckConnected && blnConnected && !m_cancel)
        SendCommand(QStringLiteral("QUIT"));
    CtrlSocket->Disconnect();
    DataSocket->Disconnect();
    DataSocketServer->Disconnect();
    blnConnected = false;
}

void FtpClient::Cancel() {
    m_cancel = true;
    CtrlSocket->Disconnect();
    DataSocket->Disconnect();
    DataSocketServer->Disconnect();
    blnConnected = false;
}

QString FtpClient::ParsePwd(const QString& text) {
    const qsizetype start = text.indexOf(QLatin1Char('"'));
    if (start < 0)
        return QString();
    QString result;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('"')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                result += QLatin1Char('"');
                ++i;
                continue;
            }
            return result;
        }
        result += text.at(i);
    }
    return result;
}

QString FtpClient::CurDir() {
    if (SendCommand(QStringLiteral("PWD")) != 2)
        return QString();
    const QString dir = ParsePwd(strLastError);
    strLastError.clear();
    return dir;
}

void FtpClient::SetCurDir(const QString& D) { SendCommand(QStringLiteral("CWD ") + D); }

bool FtpClient::MkDir(const QString& D) { return SendCommand(QStringLiteral("MKD ") + D) < 4; }

bool FtpClient::RmDir(const QString& D) { return SendCommand(QStringLiteral("RMD ") + D) < 4; }

bool FtpClient::Rename(const QString& f1, const QString& f2) {
    if (SendCommand(QStringLiteral("RNFR ") + f1) >= 4)
        return false;
    return SendCommand(QStringLiteral("RNTO ") + f2) < 4;
}

bool FtpClient::Delete(const QString& file) { return SendCommand(QStringLiteral("DELE ") + file) < 4; }

bool FtpClient::ChMod(const QString& file, int rights) {
    return SendCommand(QStringLiteral("SITE CHMOD %1 %2").arg(rights).arg(file)) < 4;
}

void FtpClient::SetType(int type) {
    const int wanted = type == 1 ? 1 : 2;
    const int current = m_serverType == 1 ? 1 : (m_serverType == 0 ? 0 : 2);
    if (wanted == current)
        return;
    m_serverType = wanted;
    SendCommand(wanted == 1 ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"));
}

std::optional<int> FtpClient::ParsePasv(const QString& text, QString* strHost) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    static const QRegularExpression numbers(QStringLiteral(R"(^\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3}))"));
    // Some servers leave out the parentheses; then the numbers follow the last space.
    const QString rest = open >= 0 ? text.mid(open + 1) : text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1);
    const auto m = numbers.match(rest);
    if (!m.hasMatch())
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = m.captured(i + 1).toInt();
        if (v[i] > 255)
            return std::nullopt;
    }
    const int port = v[4] * 256 + v[5];
    if (port == 0)
        return std::nullopt;
    if (strHost)
        *strHost = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    return port;
}

std::optional<int> FtpClient::ParseEpsv(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0 || open + 1 >= text.size())
        return std::nullopt;
    const QChar d = text.at(open + 1);
    if (d.isDigit() || d.isSpace())
        return std::nullopt;
    const QString body = text.mid(open + 1);
    const QStringList parts = body.split(d);
    // "(|||6446|)" splits into "", "", "", "6446", ")".
    if (parts.size() < 5 || !parts.at(1).isEmpty() || !parts.at(2).isEmpty())
        return std::nullopt;
    bool ok = false;
    const int port = parts.at(3).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

bool FtpClient::WaitForDataConnection() {
    return WaitUntil([this] { return DataSocket->State() != CSocket::sckConnecting; }, false) &&
           DataSocket->State() == CSocket::sckConnected;
}

bool FtpClient::PreparePassive() {
    std::optional<int> port;
    if (!m_noEpsv) {
        if (SendCommand(QStringLiteral("EPSV")) == 2)
            port = ParseEpsv(strLastError);
        else
            m_noEpsv = true;
        if (!blnConnected || m_cancel)
            return false;
    }
    if (!port) {
        if (SendCommand(QStringLiteral("PASV")) != 2)
            return false;
        QString announced;
        port = ParsePasv(strLastError, &announced);
        if (!port) {
            AddLog(QStringLiteral("Die Antwort auf PASV enthält keine gültige Adresse."));
            return false;
        }
        // Servers behind address translation announce addresses nobody outside can reach.
        if (QHostAddress(announced) != QHostAddress(CtrlSocket->RemoteHost()))
            AddLog(QStringLiteral("Der Server nennt die Adresse %1; verwendet wird %2.").arg(announced, CtrlSocket->RemoteHost()));
    }
    m_dataDone = false;
    m_dataSeen = false;
    DataSocket->Connect(CtrlSocket->RemoteHost(), *port);
    if (WaitForDataConnection()) {
        m_dataSeen = true;
        m_dataDone = false;
        AddLog(QStringLiteral("Verbindung geöffnet (Passiver Modus)"));
        return true;
    }
    if (m_cancel)
        return false;
    AddLog(QStringLiteral("Verbindung konnte nicht hergestellt werden."));
    DataSocket->Disconnect();
    return false;
}

bool FtpClient::PrepareActive() {
    DataSocket->Disconnect();
    DataSocketServer->Disconnect();
    DataSocketServer->setLocalPort(0);
    DataSocketServer->Listen();
    if (DataSocketServer->State() != CSocket::sckListening)
        return false;
    const int port = DataSocketServer->LocalPort();
    // The server must connect to the address it already reaches us on.
    const QHostAddress local(CtrlSocket->LocalAddress());
    int c;
    if (local.protocol() == QAbstractSocket::IPv6Protocol) {
        c = SendCommand(QStringLiteral("EPRT |2|%1|%2|").arg(local.toString()).arg(port));
    } else {
        QString ip = local.toString();
        ip.replace(QLatin1Char('.'), QLatin1Char(','));
        c = SendCommand(QStringLiteral("PORT %1,%2,%3").arg(ip).arg(port / 256).arg(port % 256));
    }
    if (c != 2) {
        DataSocketServer->Disconnect();
        return false;
    }
    m_dataDone = false;
    m_dataSeen = false;
    AddLog(QStringLiteral("Verbindung geöffnet (Aktiver Modus)"));
    return true;
}

bool FtpClient::PrepareDataConnection() {
    if (m_prepared) {
        m_prepared = false;
        return true;
    }
    if (DataSocket->State() == CSocket::sckConnected)
        return true;
    if (PreparePassive())
        return true;
    if (m_cancel || !blnConnected)
        return false;
    if (m_tls) {
        // A connection the server opens to us cannot be the TLS client side it must be.
        AddLog(QStringLiteral("Der aktive Modus steht bei verschlüsselten Verbindungen nicht zur Verfügung."));
        return false;
    }
    return PrepareActive();
}

void FtpClient::ResetData() {
    m_buffer.clear();
    m_localWriteFailed = false;
}

void FtpClient::CloseLocalFile() {
    if (m_localFile) {
        m_localFile->close();
        m_localFile.reset();
    }
}

bool FtpClient::SecureData() {
    if (!m_tls)
        return true;
    // The handshake follows the transfer command: servers take a data connection for a
    // transfer only once they know which one it is.
    bool encrypted = false;
    bool failed = false;
    QMetaObject::Connection onEncrypted = connect(DataSocket, &CSocket::Encrypted, this, [&encrypted] { encrypted = true; });
    QMetaObject::Connection onError = connect(DataSocket, &CSocket::Error, this, [&failed] { failed = true; });
    DataSocket->StartTLS(strServer);
    WaitUntil([&] { return encrypted || failed || DataSocket->State() != CSocket::sckConnected || !blnConnected; }, false);
    disconnect(onEncrypted);
    disconnect(onError);
    if (encrypted)
        return true;
    if (!failed && !m_cancel)
        AddLog(QStringLiteral("Die verschlüsselte Datenverbindung konnte nicht hergestellt werden."));
    DataSocket->Disconnect();
    return false;
}

bool FtpClient::WaitDataDone() {
    if (!SecureData())
        return false;
    m_activity.restart();
    const bool ok = WaitUntil(
        [this] { return (m_dataSeen && DataSocket->State() != CSocket::sckConnected) || !blnConnected; }, true);
    if (!ok && !m_cancel) {
        AddLog(QStringLiteral("Seit %1 Sekunden wurden keine Daten übertragen; die Übertragung wird abgebrochen.").arg(intTimeout));
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
    }
    return ok && blnConnected;
}

QString FtpClient::Dir() {
    SetType(1);
    if (!PrepareDataConnection())
        return QString();
    ResetData();
    if (SendCommand(QStringLiteral("LIST")) != 1) {
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
        return QString();
    }
    const bool ok = WaitDataDone();
    const int c = ok ? WaitReply() : 9;
    if (!ok || c != 2)
        return QString();
    return QString::fromUtf8(m_buffer);
}

QString FtpClient::GetString(const QString& file) {
    if (!PrepareDataConnection())
        return QString();
    SetType(Transfer);
    ResetData();
    if (SendCommand(QStringLiteral("RETR ") + file) != 1) {
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
        return QString();
    }
    if (!WaitDataDone())
        return QString();
    WaitReply();
    return QString::fromUtf8(m_buffer);
}

bool FtpClient::GetFile(const QString& file, const QString& localfile) {
    SetType(Transfer);
    if (!PrepareDataConnection())
        return false;
    ResetData();
    if (!localfile.isEmpty()) {
        QFile::remove(localfile);
        m_localFile = std::make_unique<QFile>(localfile);
        if (!m_localFile->open(QIODevice::WriteOnly)) {
            AddLog(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localfile));
            m_localFile.reset();
            DataSocket->Disconnect();
            DataSocketServer->Disconnect();
            return false;
        }
    }
    bool ok = SendCommand(QStringLiteral("RETR ") + file) == 1;
    if (ok)
        ok = WaitDataDone() && WaitReply() == 2;
    else {
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
    }
    if (m_localFile && !m_localFile->flush())
        m_localWriteFailed = true;
    CloseLocalFile();
    if (m_localWriteFailed) {
        AddLog(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localfile));
        ok = false;
    }
    return ok;
}

bool FtpClient::ReGetFile(const QString& file, const QString& localfile) {
    SetType(Transfer);
    if (!PrepareDataConnection())
        return false;
    ResetData();
    m_localFile = std::make_unique<QFile>(localfile);
    if (!m_localFile->open(QIODevice::Append)) {
        m_localFile.reset();
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
        return false;
    }
    if (m_localFile->size() > 0 && SendCommand(QStringLiteral("REST %1").arg(m_localFile->size())) > 4) {
        m_localFile->close();
        QFile::remove(localfile);
        m_localFile->open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    bool ok = SendCommand(QStringLiteral("RETR ") + file) == 1;
    if (ok)
        ok = WaitDataDone() && WaitReply() == 2;
    else {
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
    }
    CloseLocalFile();
    return ok && !m_localWriteFailed;
}

bool FtpClient::PutFile(const QString& localfile, const QString& file) {
    if (file.isEmpty())
        return WaitReply() == 2;
    QFile in(localfile);
    if (!localfile.isEmpty() && !in.open(QIODevice::ReadOnly)) {
        AddLog(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localfile));
        return false;
    }
    SetType(Transfer);
    if (!PrepareDataConnection())
        return false;
    if (SendCommand(QStringLiteral("STOR ") + file) != 1) {
        DataSocket->Disconnect();
        DataSocketServer->Disconnect();
        return false;
    }
    if (localfile.isEmpty())
        return true;
    if (!SecureData())
        return false;
    // In active mode the server connects only after it accepted the command.
    if (DataSocket->State() != CSocket::sckConnected) {
        const bool accepted = WaitUntil(
            [this] { return DataSocket->State() == CSocket::sckConnected || !blnConnected; }, false);
        if (!accepted || !blnConnected) {
            if (!m_cancel)
                AddLog(QStringLiteral("Verbindung konnte nicht hergestellt werden."));
            DataSocketServer->Disconnect();
            return false;
        }
    }
    m_activity.restart();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            AddLog(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localfile));
            DataSocket->Disconnect();
            return false;
        }
        m_sendDone = false;
        DataSocket->SendData(chunk);
        const bool sent = WaitUntil(
            [this] { return m_sendDone || DataSocket->State() != CSocket::sckConnected || !blnConnected; }, true);
        if (!sent || !m_sendDone) {
            if (!m_cancel) {
                if (!sent)
                    AddLog(QStringLiteral("Seit %1 Sekunden wurden keine Daten übertragen; die Übertragung wird abgebrochen.").arg(intTimeout));
                else
                    AddLog(QStringLiteral("Die Datenverbindung wurde während der Übertragung getrennt."));
            }
            DataSocket->Disconnect();
            return false;
        }
    }
    DataSocket->Disconnect();
    return WaitReply() == 2;
}

QString FtpClient::UploadTempName(const QString& file) {
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return file.left(slash + 1) + file.mid(slash + 1) + QStringLiteral(".upload.tmp");
}

bool FtpClient::PutFileSafe(const QString& localfile, const QString& file) {
    const QString temp = UploadTempName(file);
    if (!PutFile(localfile, temp)) {
        if (blnConnected && !m_cancel)
            Delete(temp);
        return false;
    }
    // A server that answered 226 for a shortened file must not get it renamed into place.
    if (SendCommand(QStringLiteral("SIZE ") + temp) == 2) {
        bool ok = false;
        const qint64 size = strLastError.trimmed().toLongLong(&ok);
        if (ok && size != QFileInfo(localfile).size()) {
            AddLog(QStringLiteral("Die Datei ist nicht vollständig auf dem Server angekommen."));
            Delete(temp);
            return false;
        }
    }
    if (!blnConnected || m_cancel)
        return false;
    if (Rename(temp, file))
        return true;
    if (!blnConnected || m_cancel)
        return false;
    // Some servers refuse to rename over an existing file.
    if (Delete(file) && Rename(temp, file))
        return true;
    AddLog(QStringLiteral("Die Datei konnte nicht umbenannt werden; sie liegt auf dem Server als %1.").arg(temp));
    return false;
}

QString FtpClient::DataChannel() {
    if (SendCommand(QStringLiteral("PASV")) != 2)
        return QString();
    m_prepared = true;
    const qsizetype open = strLastError.indexOf(QLatin1Char('('));
    const qsizetype close = strLastError.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return QString();
    return strLastError.mid(open + 1, close - open - 1);
}

void FtpClient::SetDataChannel(const QString& address) {
    SendCommand(QStringLiteral("PORT ") + address);
    m_prepared = true;
}

namespace {
QString dataFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString FtpLocalCopyPath() { return QDir(dataFolder()).absoluteFilePath(QStringLiteral("ftpfile.tmp")); }

QString FtpBackupCopyPath() { return FtpLocalCopyPath() + QStringLiteral(".bak"); }

QString FtpPartialCopyPath() { return FtpLocalCopyPath() + QStringLiteral(".part"); }

bool FtpInstallLocalCopy() {
    const QString copy = FtpLocalCopyPath();
    const QString backup = FtpBackupCopyPath();
    const QString part = FtpPartialCopyPath();
    if (!QFile::exists(part))
        return false;
    if (QFile::exists(copy)) {
        QFile::remove(backup);
        if (!QFile::copy(copy, backup))
            return false;
    }
    // rename(2) replaces the old copy in one step.
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) == 0;
}

std::optional<FtpAddress> ParseFtpAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    FtpAddress a;
    a.strServer = url.host();
    a.intPort = url.port(21);
    a.strUser = url.userName(QUrl::FullyDecoded);
    a.blnHasPassword = !url.password().isEmpty();
    a.strRemoteFile = url.path(QUrl::FullyDecoded);
    if (a.strRemoteFile.isEmpty() || a.strRemoteFile.endsWith(QLatin1Char('/')) || a.intPort <= 0)
        return std::nullopt;
    return a;
}

QString FtpAddressText(const QString& strServer, int intPort, const QString& strRemoteFile) {
    QString text = QStringLiteral("ftp://") + strServer;
    if (intPort != 21 && intPort != 0)
        text += QStringLiteral(":%1").arg(intPort);
    if (!strRemoteFile.startsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text + strRemoteFile;
}
