// The HTTP client: how addresses are taken apart, the exact request, and real answers of the
// loopback scenario server, each ending with exactly one Finished.

#include "NetTestSupport.h"
#include "net/CSocket.h"
#include "net/clsHTTP.h"
#include "net/clsTimer.h"

#include <QElapsedTimer>

namespace {

struct SplitRow {
    const char* name;
    const char* url;
    const char* host;
    int port;
    const char* file;
};

const SplitRow kSplitRows[] = {
    {"user info, port and fragment", "http://user:pw@www.example.com:8080/a/b.html#top", "www.example.com", 8080,
     "/a/b.html"},
    {"ends after the host", "http://www.example.com", "www.example.com", 80, "/"},
    {"no scheme", "www.example.com/dir/page.html", "www.example.com", 80, "/dir/page.html"},
    {"colon without a port", "http://host.example:/x", "host.example", 80, "/x"},
    {"one-digit port", "http://host.example:8/x", "host.example", 8, "/x"},
    {"port 0", "http://host.example:0/x", "host.example", 80, "/x"},
    {"query kept", "http://h.example/p?q=1&r=2#frag", "h.example", 80, "/p?q=1&r=2"},
    {"spaces around the path", "http://h.example/p  ", "h.example", 80, "/p"},
    {"https default port", "https://secure.example/x", "secure.example", 443, "/x"},
    {"https explicit port", "HTTPS://secure.example:8443/", "secure.example", 8443, "/"},
    {"mailto", "mailto:someone@example.com", "example.com", 80, "/"},
    {"user info without port", "ftp://anon:secret@files.example/pub", "files.example", 80, "/pub"},
    {"user info with digits is no port", "http://u:123@h.example/x", "h.example", 80, "/x"},
    {"IPv6 literal with port", "http://[::1]:8080/x", "::1", 8080, "/x"},
    {"IPv6 literal without port", "http://[2001:db8::7]/x?y", "2001:db8::7", 80, "/x?y"},
    {"IPv6 literal on https", "https://user@[::1]/", "::1", 443, "/"},
};

class HttpSplitTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(HttpSplitTest, SplitsHostPortAndPath) {
    const SplitRow& row = GetParam();
    const QString url = QString::fromUtf8(row.url);
    EXPECT_EQ(clsHTTP::SplitHost(url), QString::fromUtf8(row.host)) << row.name;
    EXPECT_EQ(clsHTTP::SplitPort(url), row.port) << row.name;
    EXPECT_EQ(clsHTTP::SplitFile(url), QString::fromUtf8(row.file)) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HttpSplitTest, ::testing::ValuesIn(kSplitRows));

TEST(HttpHostTest, HostLineAndResolverName) {
    const struct {
        const char* name;
        const char* host;
        int port;
        bool tls;
        const char* header;
        const char* connect;
    } rows[] = {
        {"default http port is left out", "www.example.com", 80, false, "www.example.com", "www.example.com"},
        {"other port is named", "www.example.com", 8080, false, "www.example.com:8080", "www.example.com"},
        {"443 is https's own", "secure.example", 443, true, "secure.example", "secure.example"},
        {"80 on https is named", "secure.example", 80, true, "secure.example:80", "secure.example"},
        {"international name as punycode", "bücher.example", 80, false, "xn--bcher-kva.example",
         "xn--bcher-kva.example"},
        {"IPv6 literal in brackets", "::1", 8080, false, "[::1]:8080", "::1"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(clsHTTP::HostHeader(QString::fromUtf8(row.host), row.port, row.tls), QString::fromUtf8(row.header))
            << row.name;
        EXPECT_EQ(clsHTTP::ConnectHost(QString::fromUtf8(row.host)), QString::fromUtf8(row.connect)) << row.name;
    }
}

TEST(HttpChunkedTest, Decoding) {
    QByteArray out;
    EXPECT_TRUE(clsHTTP::DecodeChunked("5\r\nhello\r\nA;x=y\r\n, world!!!\r\n0\r\n\r\n", &out));
    EXPECT_EQ(out, QByteArray("hello, world!!!"));
    EXPECT_TRUE(clsHTTP::DecodeChunked("0\r\nTrailer: 1\r\n\r\n", &out));
    EXPECT_EQ(out, QByteArray());
    EXPECT_FALSE(clsHTTP::DecodeChunked("5\r\nhel", &out)) << "cut inside a chunk";
    EXPECT_FALSE(clsHTTP::DecodeChunked("5\r\nhello\r\n", &out)) << "no last chunk yet";
    EXPECT_FALSE(clsHTTP::DecodeChunked("zz\r\nhello\r\n0\r\n\r\n", &out)) << "no size";
}

TEST(HttpStatusTest, NumberAfterTheFirstSpace) {
    EXPECT_EQ(clsHTTP::StatusFromHeader(QStringLiteral("HTTP/1.1 404 Not Found\r\nX: y")), 404);
    EXPECT_EQ(clsHTTP::StatusFromHeader(QStringLiteral("HTTP/1.0 200")), 200);
    EXPECT_EQ(clsHTTP::StatusFromHeader(QStringLiteral("HTTP/1.1 abc OK")), 0);
    EXPECT_EQ(clsHTTP::StatusFromHeader(QStringLiteral("garbage")), 0);
    EXPECT_EQ(clsHTTP::StatusFromHeader(QString()), 0);
}

class HttpTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        ASSERT_TRUE(server.Start(dir().path())) << server.Error().toStdString();
    }
    void TearDown() override {
        clsHTTP::ClearExtraCaCertificates();
        server.Stop();
        LkhTest::TearDown();
    }

    // Runs one request and waits for its Finished, then a little longer for a second one.
    int Run(clsHTTP& http, const QString& url, bool blnHead, int timeoutSeconds = 5) {
        SignalLog finished(&http, &clsHTTP::Finished);
        http.lngTimeout = timeoutSeconds;
        if (blnHead)
            http.Head(url);
        else
            http.Download(url);
        WaitFor([&] { return finished.count() > 0; }, (timeoutSeconds + 10) * 1000);
        Spin(200);
        return int(finished.count());
    }

    ScenarioServer server;
};

TEST_F(HttpTest, SendsTheExactRequestLines) {
    // A listening CSocket plays the server so that the request bytes can be compared.
    CSocket listener;
    CSocket peer;
    listener.Listen();
    QByteArray received;
    QObject::connect(&listener, &CSocket::ConnectionRequest, &listener, [&] { peer.Accept(&listener); });
    QObject::connect(&peer, &CSocket::DataArrival, &peer, [&](const QByteArray& data, const QString&) {
        received += data;
        if (received.endsWith("\r\n\r\n")) {
            peer.SendData(QByteArray("HTTP/1.1 204 No Content\r\n\r\n"));
            peer.Disconnect();
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(listener.LocalPort());

    clsHTTP http;
    ASSERT_EQ(Run(http, base + QStringLiteral("/a/b?c=1#frag"), true), 1);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(listener.LocalPort()) + "\r\n";
    EXPECT_EQ(received, QByteArray("HEAD /a/b?c=1 HTTP/1.1\r\n") + host +
                            QByteArray("Accept: */*\r\nConnection: Close\r\nUser-Agent: Linkhort\r\n\r\n"));
    EXPECT_EQ(http.intHTTPResponse, 204);

    received.clear();
    clsHTTP get;
    ASSERT_EQ(Run(get, base + QStringLiteral("/x y\r\nInjected: 1"), false), 1);
    EXPECT_EQ(received, QByteArray("GET /x%20y%0D%0AInjected:%201 HTTP/1.1\r\n") + host +
                            QByteArray("Accept: */*\r\nConnection: Close\r\nUser-Agent: Linkhort\r\n\r\n"))
        << "a stored address cannot add lines to the request";
}

struct AnswerRow {
    const char* name;
    const char* path;
    bool head;
    int status;
    const char* header; // exact header when not null
    const char* body;   // exact body when not null
};

TEST_F(HttpTest, AnswersOfTheScenarioServer) {
    const AnswerRow rows[] = {
        {"HEAD 200", "/ok", true, 200, nullptr, ""},
        {"GET 200 reads the body", "/ok", false, 200, nullptr, "ok\n"},
        {"HEAD 404", "/status/404", true, 404, nullptr, nullptr},
        {"405 on HEAD", "/head405", true, 405, nullptr, nullptr},
        {"GET where HEAD is refused", "/head405", false, 200, nullptr, "got\n"},
        {"half a header, then closed", "/early-close", false, 200, "HTTP/1.1 200 OK\r\nContent-Ty", ""},
        {"closed without a byte", "/close-empty", false, 0, "", ""},
        {"malformed status", "/malformed", false, 0, nullptr, ""},
        {"no status at all", "/garbage", true, 0, "garbage-without-a-status", ""},
        {"HEAD whose header comes in two pieces waits for all of it", "/hdrsplit?delay=0.3", true, 200,
         "HTTP/1.1 200 OK\r\nX-First: 1\r\nX-Second: 2\r\nContent-Length: 0", ""},
        {"status line split across packets", "/statsplit", true, 404, nullptr, ""},
        {"header longer than one chunk", "/bighead?d=Sun,%2006%20Nov%201994%2008:49:37%20GMT", true, 200, nullptr,
         ""},
        {"chunked body is decoded", "/chunked", false, 200, nullptr, "hello, chunked world"},
        {"complete answer on a connection kept open", "/keepalive", false, 200, nullptr, "kept open\n"},
        {"Host names the port", "/needhost", true, 200, nullptr, ""},
    };
    for (const AnswerRow& row : rows) {
        clsHTTP http;
        EXPECT_EQ(Run(http, server.Url(QString::fromUtf8(row.path)), row.head), 1) << row.name;
        EXPECT_EQ(http.intHTTPResponse, row.status) << row.name;
        if (row.header) {
            EXPECT_EQ(http.strHeader, QString::fromUtf8(row.header)) << row.name;
        }
        if (row.body) {
            EXPECT_EQ(http.strBody, QString::fromUtf8(row.body)) << row.name;
        }
    }
}

TEST_F(HttpTest, TimeLimitIsForSilenceRefusalAndUnknownHostsEndAtOnce) {
    const struct {
        const char* name;
        QString url;
        int status;
        const char* header;
        int timeout;
    } rows[] = {
        {"silence", server.Url(QStringLiteral("/silent")), 999, "HTTP/1.1 999 Timeout", 1},
        {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(RefusingPort()), clsHTTP::kStatusRefused,
         "HTTP/1.1 997 Connection refused.", 30},
        {"unknown host", QStringLiteral("http://no-such-host.invalid/"), clsHTTP::kStatusHostNotFound,
         "HTTP/1.1 996 Host not found.", 30},
        {"unknown international host", QStringLiteral("http://bücher.invalid/"), clsHTTP::kStatusHostNotFound,
         "HTTP/1.1 996 Host not found.", 30},
    };
    for (const auto& row : rows) {
        clsHTTP http;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Run(http, row.url, true, row.timeout), 1) << row.name;
        EXPECT_EQ(http.intHTTPResponse, row.status) << row.name;
        EXPECT_EQ(http.strHeader, QString::fromUtf8(row.header)) << row.name;
        EXPECT_EQ(http.strBody, QString());
        EXPECT_FALSE(http.blnBusy());
        // Not a speed assertion: a 30 s limit that ran out would mean the failure was not seen.
        EXPECT_LT(clock.elapsed(), 20000) << row.name;
    }
}

TEST_F(HttpTest, BodyCapAndOverallLimit) {
    clsHTTP capped;
    capped.lngMaxBody = 1024 * 1024;
    ASSERT_EQ(Run(capped, server.Url(QStringLiteral("/big?mb=3")), false, 10), 1);
    EXPECT_TRUE(capped.blnTruncated);
    EXPECT_EQ(capped.baBody().size(), 1024 * 1024);

    // Bytes every 0.3 s keep the 1 s time limit alive; the 2 s overall limit ends it anyway.
    clsHTTP trickle;
    trickle.lngOverallLimit = 2;
    ASSERT_EQ(Run(trickle, server.Url(QStringLiteral("/slow?n=30&delay=0.3")), false, 1), 1);
    EXPECT_EQ(trickle.intHTTPResponse, 999);
    EXPECT_FALSE(trickle.blnTruncated);
}

TEST_F(HttpTest, IPv6LiteralIsConnectedWithItsPort) {
    if (server.port6 == 0)
        GTEST_SKIP() << "no IPv6 loopback";
    clsHTTP http;
    ASSERT_EQ(Run(http, server.Url6(QStringLiteral("/needhost")), false), 1);
    EXPECT_EQ(http.intHTTPResponse, 200) << http.strHeader.toStdString();
}

TEST_F(HttpTest, EveryChunkRestartsTheTimeLimit) {
    // Five bytes 0.4 s apart take longer than the 1 s limit, but no gap reaches it.
    clsHTTP http;
    ASSERT_EQ(Run(http, server.Url(QStringLiteral("/slow?n=5&delay=0.4")), false, 1), 1);
    EXPECT_EQ(http.intHTTPResponse, 200);
    EXPECT_EQ(http.strBody, QStringLiteral("xxxxx"));
}

TEST(TimerTest, RestartGivesAFullIntervalAndZeroNeverFires) {
    clsTimer timer;
    int fired = 0;
    QObject::connect(&timer, &clsTimer::Timer, &timer, [&] { ++fired; });
    timer.setInterval(300);
    timer.setEnabled(true);
    for (int i = 0; i < 5; ++i) {
        Spin(150);
        timer.Restart();
    }
    EXPECT_EQ(fired, 0) << "restarted every 150 ms, a 300 ms timer never runs out";
    EXPECT_TRUE(WaitFor([&] { return fired > 0; }, 5000));

    clsTimer never;
    int neverFired = 0;
    QObject::connect(&never, &clsTimer::Timer, &never, [&] { ++neverFired; });
    never.setInterval(0);
    never.setEnabled(true);
    Spin(300);
    EXPECT_EQ(neverFired, 0);
}

TEST_F(HttpTest, FirstDataEndsTheRequestEvenFor50MegabyteBodies) {
    clsHTTP http;
    http.blnFinishAfterFirstData = true;
    ASSERT_EQ(Run(http, server.Url(QStringLiteral("/big")), false), 1);
    EXPECT_EQ(http.intHTTPResponse, 200);
    EXPECT_LE(http.baResponse().size(), 2000);

    clsHTTP whole;
    ASSERT_EQ(Run(whole, server.Url(QStringLiteral("/big?mb=3")), false, 10), 1);
    EXPECT_EQ(whole.intHTTPResponse, 200);
    EXPECT_EQ(whole.baBody().size(), 3 * 1024 * 1024);
}

TEST_F(HttpTest, HeadKeepsFinishAfterFirstDataForALaterGet) {
    clsHTTP http;
    ASSERT_EQ(Run(http, server.Url(QStringLiteral("/head405")), true), 1);
    EXPECT_TRUE(http.blnFinishAfterFirstData);
    ASSERT_EQ(Run(http, server.Url(QStringLiteral("/big?mb=1")), false), 1);
    EXPECT_LE(http.baResponse().size(), 2000);
}

TEST_F(HttpTest, NextRequestMayStartFromInsideFinished) {
    clsHTTP http;
    QStringList statuses;
    QObject::connect(&http, &clsHTTP::Finished, &http, [&] {
        statuses << QString::number(http.intHTTPResponse);
        if (statuses.size() == 1)
            http.Download(server.Url(QStringLiteral("/status/404")));
    });
    http.Head(server.Url(QStringLiteral("/ok")));
    ASSERT_TRUE(WaitFor([&] { return statuses.size() == 2; }));
    Spin(200);
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("200"), QStringLiteral("404")}));
}

TEST_F(HttpTest, HttpsIsVerifiedAgainstTrustedAuthorities) {
    ASSERT_GT(server.tlsPort, 0);
    clsHTTP untrusted;
    ASSERT_EQ(Run(untrusted, server.TlsUrl(QStringLiteral("/ok")), true, 5), 1);
    EXPECT_EQ(untrusted.intHTTPResponse, clsHTTP::kStatusTlsError) << untrusted.strHeader.toStdString();
    EXPECT_TRUE(untrusted.strHeader.startsWith(QStringLiteral("HTTP/1.1 998 TLS: ")));

    const auto ca = server.CaCertificates();
    ASSERT_FALSE(ca.isEmpty());
    clsHTTP::AddExtraCaCertificates(ca);
    clsHTTP trusted;
    ASSERT_EQ(Run(trusted, server.TlsUrl(QStringLiteral("/ok")), false, 5), 1);
    EXPECT_EQ(trusted.intHTTPResponse, 200) << trusted.strHeader.toStdString();
    EXPECT_EQ(trusted.strBody, QStringLiteral("ok\n"));
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("GET tls /ok")));

    // A server that answers in plain text on an https address fails the handshake instead of
    // passing for a 200.
    CSocket listener;
    CSocket peer;
    listener.Listen();
    QObject::connect(&listener, &CSocket::ConnectionRequest, &listener, [&] {
        peer.Accept(&listener);
        peer.SendData(QByteArray("HTTP/1.1 200 OK\r\n\r\n"));
    });
    clsHTTP plain;
    ASSERT_EQ(Run(plain, QStringLiteral("https://127.0.0.1:%1/ok").arg(listener.LocalPort()), true, 5), 1);
    EXPECT_EQ(plain.intHTTPResponse, clsHTTP::kStatusTlsError) << plain.strHeader.toStdString();
}

} // namespace
