// The HTTP client: how addresses are taken apart, the exact request, and real answers of the
// loopback scenario server, each ending with exactly one Finished.

#include "NetTestSupport.h"
#include "net/CSocket.h"
#include "net/clsHTTP.h"
#include "net/clsTimer.h"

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
    EXPECT_EQ(received, QByteArray("HEAD /a/b?c=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: Close\r\n"
                                   "User-Agent: Linkhort\r\n\r\n"));
    EXPECT_EQ(http.intHTTPResponse, 204);

    received.clear();
    clsHTTP get;
    ASSERT_EQ(Run(get, base + QStringLiteral("/x y\r\nInjected: 1"), false), 1);
    EXPECT_EQ(received, QByteArray("GET /x%20y%0D%0AInjected:%201 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
                                   "Connection: Close\r\nUser-Agent: Linkhort\r\n\r\n"))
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
        {"HEAD whose first chunk ends in the headers", "/hdrsplit?delay=0.3", true, 200,
         "HTTP/1.1 200 OK\r\nX-First: 1\r\n", ""},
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

TEST_F(HttpTest, TimeLimitEndsSilenceAndRefusalWithOne999) {
    const QString targets[] = {server.Url(QStringLiteral("/silent")),
                               QStringLiteral("http://127.0.0.1:%1/").arg(RefusingPort()),
                               QStringLiteral("http://no-such-host.invalid/")};
    for (const QString& url : targets) {
        clsHTTP http;
        EXPECT_EQ(Run(http, url, true, 1), 1) << url.toStdString();
        EXPECT_EQ(http.intHTTPResponse, 999) << url.toStdString();
        EXPECT_EQ(http.strHeader, QStringLiteral("HTTP/1.1 999 Timeout"));
        EXPECT_EQ(http.strBody, QString());
        EXPECT_FALSE(http.blnBusy());
    }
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
