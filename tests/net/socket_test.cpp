// The socket layer between two real loopback endpoints: a listening CSocket accepts into a
// third object, so both ends are the class under test.

#include "NetTestSupport.h"
#include "net/CSocket.h"

namespace {

// A listener, a client connected to it and the accepted server side.
struct Pair {
    CSocket listener;
    CSocket client;
    CSocket server;
    QStringList lines;
    QByteArray serverBytes;
    QByteArray clientBytes;
    int clientClosed = 0;
    int clientData = 0;

    bool Open(const QString& serverSeparator = QString()) {
        listener.Listen();
        if (listener.State() != CSocket::sckListening)
            return false;
        QObject::connect(&listener, &CSocket::ConnectionRequest, &listener, [this] { server.Accept(&listener); });
        server.setLineSeparator(serverSeparator);
        QObject::connect(&server, &CSocket::LineDataArrival, &server,
                         [this](const QString& line, const QString&) { lines << line; });
        QObject::connect(&server, &CSocket::DataArrival, &server,
                         [this](const QByteArray& data, const QString&) { serverBytes += data; });
        QObject::connect(&client, &CSocket::DataArrival, &client, [this](const QByteArray& data, const QString&) {
            clientBytes += data;
            ++clientData;
        });
        QObject::connect(&client, &CSocket::Closed, &client, [this] { ++clientClosed; });
        client.Connect(QStringLiteral("127.0.0.1"), listener.LocalPort());
        return WaitFor(
            [this] { return client.State() == CSocket::sckConnected && server.State() == CSocket::sckConnected; });
    }
};

class SocketTest : public LkhTest {};

TEST_F(SocketTest, ListenAcceptAndConnectReportBothEnds) {
    CSocket listener;
    listener.Listen();
    ASSERT_EQ(listener.State(), CSocket::sckListening);
    EXPECT_GT(listener.LocalPort(), 0) << "port 0 asks the platform for a free one";

    CSocket client;
    CSocket server;
    SignalLog requests(&listener, &CSocket::ConnectionRequest);
    QStringList order;
    QObject::connect(&client, &CSocket::Connected, &client,
                     [&] { order << QStringLiteral("Connect:%1").arg(client.State()); });
    QObject::connect(&client, &CSocket::SendComplete, &client, [&] { order << QStringLiteral("SendComplete"); });
    QObject::connect(&listener, &CSocket::ConnectionRequest, &listener, [&] { server.Accept(&listener); });
    client.Connect(QStringLiteral("127.0.0.1"), listener.LocalPort());
    EXPECT_EQ(client.State(), CSocket::sckConnecting);
    ASSERT_TRUE(WaitFor([&] { return server.State() == CSocket::sckConnected && order.size() >= 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Connect:4"), QStringLiteral("SendComplete")}));
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(client.RemoteHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.RemotePort(), listener.LocalPort());
    EXPECT_EQ(server.RemotePort(), client.LocalPort());
    EXPECT_NE(client.SocketHandle(), 0);
}

TEST_F(SocketTest, LineModeJoinsSplitLinesAndSplitsJoinedOnes) {
    Pair p;
    ASSERT_TRUE(p.Open(QStringLiteral("\r\n")));
    // Each piece is sent only after the previous one has been taken, so every piece is its
    // own chunk at the receiving end.
    const QList<QByteArray> pieces{"220 Wel", "come\r\n331 pass", "word\r\n", "a\r\nb\r\n"};
    for (const QByteArray& piece : pieces) {
        p.client.SendData(piece);
        Spin(150);
    }
    ASSERT_TRUE(WaitFor([&] { return p.lines.size() >= 4; }));
    Spin(100);
    EXPECT_EQ(p.lines, (QStringList{QStringLiteral("220 Welcome"), QStringLiteral("331 password"), QStringLiteral("a"),
                                    QStringLiteral("b")}));
}

TEST_F(SocketTest, NulCutsTheRestOfItsChunkInLineMode) {
    Pair p;
    ASSERT_TRUE(p.Open(QStringLiteral("\r\n")));
    p.client.SendData(QByteArray("ab\0cd\r\nlost\r\n", 13));
    Spin(200);
    EXPECT_TRUE(p.lines.isEmpty());
    p.client.SendData(QByteArray("ef\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !p.lines.isEmpty(); }));
    EXPECT_EQ(p.lines, QStringList{QStringLiteral("abef")});
}

TEST_F(SocketTest, TextGetsTheLineSeparatorBytesAppended) {
    Pair p;
    ASSERT_TRUE(p.Open());
    p.client.setLineSeparator(QStringLiteral("\r\n"));
    p.client.SendData(QStringLiteral("QUIT"));
    p.client.setLineSeparator(QString());
    p.client.SendData(QStringLiteral("ä"));
    ASSERT_TRUE(WaitFor([&] { return p.serverBytes.size() >= 8; }));
    EXPECT_EQ(p.serverBytes, QByteArray("QUIT\r\n\xc3\xa4"));
}

TEST_F(SocketTest, DisconnectRaisesClosedOnlyWhenOpen) {
    CSocket idle;
    SignalLog idleClosed(&idle, &CSocket::Closed);
    idle.Disconnect();
    EXPECT_EQ(idleClosed.count(), 0);

    Pair p;
    ASSERT_TRUE(p.Open());
    p.client.Disconnect();
    EXPECT_EQ(p.clientClosed, 1);
    EXPECT_EQ(p.client.State(), CSocket::sckClosed);
    EXPECT_EQ(p.client.SocketHandle(), 0);
    EXPECT_EQ(p.client.LocalPort(), 0);
    p.client.Disconnect();
    Spin(100);
    EXPECT_EQ(p.clientClosed, 1);
}

TEST_F(SocketTest, PeerCloseWithoutDataGivesOneClosedAndNoData) {
    Pair p;
    ASSERT_TRUE(p.Open());
    p.server.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return p.clientClosed > 0; }));
    Spin(150);
    EXPECT_EQ(p.clientClosed, 1);
    EXPECT_EQ(p.clientData, 0);
    EXPECT_EQ(p.client.State(), CSocket::sckClosed);
}

TEST_F(SocketTest, DataSentBeforeThePeerClosesArrivesBeforeClosed) {
    // Declared before the sockets: destroying an open socket raises Closed.
    QStringList order;
    Pair p;
    ASSERT_TRUE(p.Open());
    QObject::connect(&p.client, &CSocket::DataArrival, &p.client, [&] { order << QStringLiteral("data"); });
    QObject::connect(&p.client, &CSocket::Closed, &p.client, [&] { order << QStringLiteral("closed"); });
    p.server.SendData(QByteArray(5000, 'x'));
    Spin(100);
    p.server.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return p.clientClosed > 0; }));
    EXPECT_EQ(p.clientBytes.size(), 5000);
    EXPECT_EQ(order.last(), QStringLiteral("closed"));
    EXPECT_GE(order.count(QStringLiteral("data")), 3) << "chunks hold at most 2000 bytes";
}

// A name that cannot be resolved ends the attempt at once, as a refusal does: callers need not
// sit out their time limit for an answer the resolver has already given.
TEST_F(SocketTest, UnresolvableHostRaisesErrorAtOnce) {
    CSocket s;
    SignalLog errors(&s, &CSocket::Error);
    int others = 0;
    for (auto signal : {&CSocket::Connected, &CSocket::Closed, &CSocket::SendComplete})
        QObject::connect(&s, signal, &s, [&] { ++others; });
    s.Connect(QStringLiteral("no-such-host.invalid"), 80);
    ASSERT_TRUE(WaitFor([&] { return errors.count() > 0; }, 10000));
    EXPECT_EQ(errors.at(0).at(0).toInt(), 11001);
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Host not found."));
    EXPECT_EQ(others, 0);
    EXPECT_EQ(s.State(), CSocket::sckClosed);
}

TEST_F(SocketTest, RefusedConnectionRaisesErrorWithItsText) {
    CSocket s;
    SignalLog errors(&s, &CSocket::Error);
    SignalLog closed(&s, &CSocket::Closed);
    s.Connect(QStringLiteral("127.0.0.1"), RefusingPort());
    ASSERT_TRUE(WaitFor([&] { return errors.count() > 0; }));
    EXPECT_EQ(errors.at(0).at(0).toInt(), 10061);
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Connection refused."));
    EXPECT_EQ(s.State(), CSocket::sckClosed);
    s.Disconnect();
    EXPECT_EQ(closed.count(), 0) << "after an error the object holds no socket";
}

TEST_F(SocketTest, ErrorTextTable) {
    EXPECT_EQ(CSocket::ErrorText(10061), QStringLiteral("Connection refused."));
    EXPECT_EQ(CSocket::ErrorText(10060), QStringLiteral("Connection timed out."));
    EXPECT_EQ(CSocket::ErrorText(11004), QStringLiteral("Valid name, no data record of requested type."));
    EXPECT_EQ(CSocket::ErrorText(12345), QString());
}

TEST_F(SocketTest, ConnectOnAnOpenObjectClosesTheOldConnectionFirst) {
    // Declared before the sockets: destroying an open socket raises Closed.
    QStringList order;
    Pair p;
    ASSERT_TRUE(p.Open());
    QObject::connect(&p.client, &CSocket::Closed, &p.client, [&] { order << QStringLiteral("closed"); });
    QObject::connect(&p.client, &CSocket::Connected, &p.client, [&] { order << QStringLiteral("connect"); });
    p.client.Connect(QStringLiteral("127.0.0.1"), p.listener.LocalPort());
    EXPECT_EQ(order, QStringList{QStringLiteral("closed")});
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order.last(), QStringLiteral("connect"));
}

TEST_F(SocketTest, HandlersMayDisconnectAndReconnectTheRaisingSocket) {
    int chunks = 0;
    int reconnects = 0;
    Pair p;
    ASSERT_TRUE(p.Open());
    // Disconnect from inside DataArrival: the rest of the read is not delivered.
    QObject::connect(&p.client, &CSocket::DataArrival, &p.client, [&] {
        ++chunks;
        p.client.Disconnect();
    });
    // Connect again from inside Closed, once.
    QObject::connect(&p.client, &CSocket::Closed, &p.client, [&] {
        if (reconnects++ == 0)
            p.client.Connect(QStringLiteral("127.0.0.1"), p.listener.LocalPort());
    });
    p.server.SendData(QByteArray(20000, 'y'));
    ASSERT_TRUE(WaitFor([&] { return reconnects == 1 && p.client.State() == CSocket::sckConnected; }));
    Spin(200);
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(p.client.State(), CSocket::sckConnected);
    // The new connection carries its own data.
    ASSERT_TRUE(WaitFor([&] { return p.server.State() == CSocket::sckConnected; }));
    p.client.SendData(QByteArray("fresh"));
    p.serverBytes.clear();
    ASSERT_TRUE(WaitFor([&] { return p.serverBytes == "fresh"; }));
}

} // namespace
