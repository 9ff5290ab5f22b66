// What the network reports reaches the user with a German sentence first and the original in
// parentheses: the reports are made by real requests to loopback peers (a closed port, a server
// with a certificate nobody trusts, one that never answers, a name that does not resolve).

#include "NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/clsCheckUpdate.h"
#include "net/clsHTTP.h"
#include "net/modNetworkErrors.h"

#include <QTcpServer>

namespace {

// A port on the loopback address that nothing listens on.
int ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class NetworkErrorsTest : public LkhTest {
protected:
    // The reason a request ended with, as the request reports it ("HTTP/1.1 99x reason").
    QString ReasonOf(const QString& url, qint64 timeout = 10) {
        clsHTTP http;
        http.lngTimeout = timeout;
        bool done = false;
        QObject::connect(&http, &clsHTTP::Finished, &http, [&] { done = true; });
        http.Download(url);
        EXPECT_TRUE(WaitFor([&] { return done; }, 20000)) << url.toStdString();
        EXPECT_GE(http.intHTTPResponse, clsHTTP::kStatusHostNotFound) << http.strHeader.toStdString();
        return http.strHeader.section(QLatin1Char(' '), 2);
    }
};

TEST_F(NetworkErrorsTest, ReportsReadGermanWithTheOriginalBehind) {
    ScenarioServer server;
    ASSERT_TRUE(server.Start(dir().path())) << server.Error().toStdString();
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    struct Row {
        const char* name;
        QString original;
        const char* german; // "" when the text stays as it is
    };
    const Row rows[] = {
        {"connection refused", ReasonOf(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort())),
         "Der Server hat die Verbindung abgelehnt."},
        {"host not found", ReasonOf(QStringLiteral("http://kein-solcher-rechner.invalid/")),
         "Der Server wurde nicht gefunden."},
        {"certificate nobody trusts", ReasonOf(server.TlsUrl(QStringLiteral("/ok"))),
         "Das Zertifikat des Servers ist nicht vertrauenswürdig."},
        {"no answer in time", ReasonOf(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()), 1),
         "Der Server hat nicht rechtzeitig geantwortet."},
        {"the mail sender's time-out", QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request"),
         "Der Mailserver hat nicht rechtzeitig geantwortet."},
        {"a server's own reply stays", QStringLiteral("5.1.1 Unbekannter Empfaenger"), ""},
        {"the program's German text stays", QStringLiteral("Der Server hat die Verbindung unerwartet getrennt."), ""},
        {"nothing stays nothing", QString(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString german = QString::fromUtf8(r.german);
        const QString want =
            german.isEmpty() ? r.original : german + QStringLiteral(" (") + r.original + QLatin1Char(')');
        EXPECT_EQ(ShownNetworkText(r.original), want);
    }
}

TEST(NetworkErrorKindsTest, EveryKindHasAGermanSentence) {
    EXPECT_EQ(GermanSocketError(QAbstractSocket::ConnectionRefusedError),
              QStringLiteral("Der Server hat die Verbindung abgelehnt."));
    EXPECT_EQ(GermanNetworkReplyError(QNetworkReply::HostNotFoundError),
              GermanSocketError(QAbstractSocket::HostNotFoundError));
    EXPECT_EQ(GermanSslError(QSslError::HostNameMismatch),
              QStringLiteral("Das Zertifikat des Servers gilt nicht für diesen Servernamen."));
    // Kinds without a sentence of their own still get a German one, never an empty text.
    for (int k = QSslError::NoError; k <= QSslError::OcspStatusUnknown; ++k)
        EXPECT_FALSE(GermanSslError(QSslError::SslError(k)).isEmpty()) << k;
    for (int k = QAbstractSocket::UnknownSocketError; k <= QAbstractSocket::OperationError; ++k)
        EXPECT_FALSE(GermanSocketError(QAbstractSocket::SocketError(k)).isEmpty()) << k;
}

// The update check on request says why it found no update file.
TEST_F(NetworkErrorsTest, UpdateCheckSaysWhyThereWasNoConnection) {
    SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"),
                QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
    CheckUpdateNow([](const QString&) {});
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(prompts().texts().first(),
              QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden. Entweder besteht keine "
                             "Internet-Verbindung, oder der Server ist nicht erreichbar.\r\n\r\n"
                             "Der Server hat die Verbindung abgelehnt. (Connection refused.)"));
}
} // namespace
