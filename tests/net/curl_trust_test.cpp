// Which certificates an encrypted libcurl connection trusts: the loopback HTTPS server of the
// scenario tests with certificates made here by openssl (a test authority, a second one standing
// in for the system's, one made out for another name, an expired one, a self-signed one), fetched
// with a clsCurlTransfer GET under the trust rules.

#include "NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/clsCurlMulti.h"
#include "net/modCurlTrust.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

namespace {

// Runs openssl with the arguments in the folder; "" when it worked, else its error output.
QString OpenSsl(const QString& folder, const QStringList& args) {
    // The empty string means success; any failure is turned into a message carrying the command
    // line and openssl's stderr.
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    // A run counts as failed when it does not end within 30 seconds, crashes, or exits non-zero.
    // openssl is found on PATH, and relative file names resolve in the folder.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromUtf8(p.readAllStandardError()));
    return QString();
}

// The folder holds authorities (name.pem/.key) and server certificates (name/server.pem,
// name/server.key: a folder the scenario server takes as its --tls-dir).
class Certificates {
public:
    explicit Certificates(QString folder) : m_folder(std::move(folder)) {}

    // Makes a self-signed authority with an unencrypted P-256 key, valid for 3 days. The critical
    // CA:TRUE and keyCertSign extensions let it sign the server certificates made by MakeServer.
    QString MakeAuthority(const QString& name) {
        return OpenSsl(m_folder, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-keyout", name + ".key", "-out", name + ".pem", "-days", "3", "-subj",
                                  "/CN=Linkhort " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                  "keyUsage=critical,keyCertSign,cRLSign"});
    }
    // A server certificate for the names (subjectAltName entries), signed by the authority or,
    // with an empty one, by itself; days below zero give one that has run out.
    QString MakeServer(const QString& name, const QString& authority, const QString& altNames, int days = 3) {
        // The server files go into a subfolder named after the certificate. The .ext and .csr
        // files stay at the top of the folder.
        QDir(m_folder).mkpath(name);
        const QString key = name + "/server.key";
        const QString ext = m_folder + "/" + name + ".ext";
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return "cannot write " + ext;
        // The extension file is only read by the signing branch through -extfile. The self-signed
        // branch passes just the subjectAltName with -addext.
        f.write(("subjectAltName=" + altNames +
                 "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                 "extendedKeyUsage=serverAuth\n")
                    .toUtf8());
        f.close();
        const QStringList newKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key};
        // With no authority, a single req -x509 call makes the key and the self-signed certificate
        // at once.
        if (authority.isEmpty())
            return OpenSsl(m_folder, QStringList{"req", "-x509"} + newKey +
                                         QStringList{"-out", name + "/server.pem", "-days", QString::number(days),
                                                     "-subj", "/CN=" + name, "-addext", "subjectAltName=" + altNames});
        // The signed path takes two steps: a CSR with a fresh key, then x509 -req signing it. The
        // second step runs only if the first worked, so the first error is returned.
        // -CAcreateserial makes the serial file beside the authority on first use.
        QString error =
            OpenSsl(m_folder, QStringList{"req"} + newKey + QStringList{"-out", name + ".csr", "-subj", "/CN=" + name});
        if (error.isEmpty())
            error = OpenSsl(m_folder, {"x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
                                       authority + ".key", "-CAcreateserial", "-out", name + "/server.pem", "-days",
                                       QString::number(days), "-extfile", ext});
        return error;
    }
    QString TlsDir(const QString& name) const { return m_folder + "/" + name; }
    QString Authority(const QString& name) const { return m_folder + "/" + name + ".pem"; }
    QString ServerPem(const QString& name) const { return m_folder + "/" + name + "/server.pem"; }
    // The fingerprint as openssl shows it ("sha256 Fingerprint=AB:CD:...").
    QString Fingerprint(const QString& name) const {
        // The exit status is not checked here. The text after the first '=' is returned, so output
        // without '=' comes back whole and no output gives an empty string.
        QProcess p;
        p.start(QStringLiteral("openssl"), {"x509", "-noout", "-fingerprint", "-sha256", "-in", ServerPem(name)});
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return out.mid(out.indexOf('=') + 1);
    }

private:
    QString m_folder;
};

// One HTTPS server per certificate, each with a work folder of its own.
class TlsServer {
public:
    // The work folder is where the scenario server looks for its tls subfolder; Server() in the
    // fixture fills it before Start.
    bool Start(const QString& workDir) {
        m_work = workDir;
        return m_server.Start(workDir);
    }
    int Port() const { return m_server.tlsPort; }
    // How many requests reached the server over TLS.
    int TlsRequests() const { return int(m_server.Requests().filter(QStringLiteral(" tls ")).size()); }
    QString Error() const { return m_server.Error(); }

private:
    QString m_work;
    ScenarioServer m_server;
};

// code stays CURLE_OK unless set; Fetch sets CURLE_FAILED_INIT when the transfer could not start
// or did not finish in time.
struct Outcome {
    CURLcode code = CURLE_OK;
    QByteArray body;
    CurlTrustProblem problem;
    QString error;
};

// GET https://host:port/ok under the trust rules; names resolve to 127.0.0.1. With a system
// bundle it stands for the system's authorities (what libcurl loads before the rules add theirs);
// without a CA folder libcurl may keep what it loaded for the next connections of the multi.
Outcome Fetch(clsCurlMulti& multi, const QString& host, int port, const CurlTrust& trust,
              const QString& systemBundle = QString(), bool blnNoCaPath = false) {
    clsCurlTransfer transfer(&multi);
    CURL* easy = transfer.Handle();
    const QByteArray url = QStringLiteral("https://%1:%2/ok").arg(host).arg(port).toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // "*" bypasses any proxy taken from the environment, so the handshake is made directly with
    // the loopback server.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    // Every fetch makes a handshake of its own: a kept connection was verified under the rules
    // of the transfer that opened it.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    const QByteArray resolve = QStringLiteral("%1:%2:127.0.0.1").arg(host).arg(port).toUtf8();
    curl_slist* resolveList = QHostAddress(host).isNull() ? curl_slist_append(nullptr, resolve.constData()) : nullptr;
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolveList);
    // The returned state collects what the rules need to judge the result. It must stay alive
    // until NoteCurlTrustResult has seen the code.
    auto state = ApplyCurlTrust(easy, host, port, trust);
    const QByteArray bundle = QFile::encodeName(systemBundle);
    // CAINFO is set after the rules, so it replaces only the bundle libcurl would load on its own.
    // The tests expect the rules' authorities to stay trusted on top of it.
    if (!systemBundle.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle.constData());
    // Clearing CAPATH leaves libcurl with no CA folder, the case in which it may reuse its loaded
    // store across the multi's connections.
    if (blnNoCaPath)
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    Outcome outcome;
    // outcome is captured by reference and filled while the transfer runs; the transfer is
    // destroyed when Fetch returns.
    transfer.onData = [&](const char* data, size_t size) {
        outcome.body.append(data, qsizetype(size));
        return true;
    };
    SignalLog finished(&transfer, &clsCurlTransfer::Finished);
    // Start failing and a 20-second timeout are reported the same way. The resolve list is freed
    // on this path too, since libcurl does not free it.
    if (!transfer.Start() || !WaitFor([&] { return finished.count() > 0; }, 20000)) {
        outcome.code = CURLE_FAILED_INIT;
        curl_slist_free_all(resolveList);
        return outcome;
    }
    outcome.code = transfer.Result();
    outcome.error = transfer.ErrorText();
    // NoteCurlTrustResult turns the result code into the state's problem, so the problem is only
    // read after this call.
    NoteCurlTrustResult(*state, outcome.code);
    outcome.problem = state->problem;
    curl_slist_free_all(resolveList);
    return outcome;
}

class CurlTrustTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // Clearing SSL_CERT_FILE here and in TearDown keeps an outside or earlier setting from
        // adding an authority.
        qunsetenv("SSL_CERT_FILE");
        m_certs = std::make_unique<Certificates>(tempPath(QStringLiteral("certs")));
        QDir().mkpath(tempPath(QStringLiteral("certs")));
        for (const QString& error :
             {m_certs->MakeAuthority("ca"), m_certs->MakeAuthority("ca2"),
              m_certs->MakeServer("good", "ca", "IP:127.0.0.1"), m_certs->MakeServer("named", "ca", "DNS:localhost"),
              m_certs->MakeServer("expired", "ca", "IP:127.0.0.1", -1),
              m_certs->MakeServer("selfsigned", "", "IP:127.0.0.1"),
              m_certs->MakeServer("second", "ca2", "IP:127.0.0.1")})
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void TearDown() override {
        qunsetenv("SSL_CERT_FILE");
        LkhTest::TearDown();
    }
    // A server presenting the certificate of that name.
    TlsServer& Server(const QString& name) {
        // Servers are started lazily, one per certificate, and kept for the rest of the test.
        // EXPECT is used because ASSERT cannot return from a function returning a reference;
        // callers check Port() > 0 instead.
        auto& server = m_servers[name];
        if (!server) {
            server = std::make_unique<TlsServer>();
            const QString work = tempPath("server-" + name);
            QDir().mkpath(work + "/tls");
            for (const char* file : {"/server.pem", "/server.key"})
                QFile::copy(m_certs->TlsDir(name) + QLatin1String(file), work + "/tls" + QLatin1String(file));
            EXPECT_TRUE(server->Start(work)) << server->Error().toStdString();
        }
        return *server;
    }
    Certificates& certs() { return *m_certs; }

    std::unique_ptr<Certificates> m_certs;
    std::map<QString, std::unique_ptr<TlsServer>> m_servers;
};

TEST_F(CurlTrustTest, TrustsWhatTheRulesNameAndRefusesTheRest) {
    enum class Ca { None, Setting, Env };
    enum class Pin { None, ThisPort, OtherPort, OtherCertificate };
    struct Row {
        const char* name;
        const char* certificate;
        const char* host;
        Ca ca;
        Pin pin;
        // The reason is matched as a substring of the problem's strReason.
        const char* reason; // "" for trusted
    };
    const Row rows[] = {
        {"certificate file from the settings", "good", "127.0.0.1", Ca::Setting, Pin::None, ""},
        {"SSL_CERT_FILE", "good", "127.0.0.1", Ca::Env, Pin::None, ""},
        {"authority known nowhere", "good", "127.0.0.1", Ca::None, Pin::None, "nicht vertrauenswürdig"},
        {"self-signed", "selfsigned", "127.0.0.1", Ca::None, Pin::None, "selbst ausgestellt"},
        {"accepted certificate", "selfsigned", "127.0.0.1", Ca::None, Pin::ThisPort, ""},
        {"accepted for another port", "selfsigned", "127.0.0.1", Ca::None, Pin::OtherPort, "selbst ausgestellt"},
        {"another certificate accepted for this port", "selfsigned", "127.0.0.1", Ca::None, Pin::OtherCertificate,
         "selbst ausgestellt"},
        {"made out for another name", "good", "localhost", Ca::Setting, Pin::None, "gilt nicht für diesen Servernamen"},
        {"made out for another name, by name", "named", "127.0.0.1", Ca::Setting, Pin::None,
         "gilt nicht für diesen Servernamen"},
        {"another name, accepted", "good", "localhost", Ca::Setting, Pin::ThisPort, ""},
        {"another name, another certificate accepted", "good", "localhost", Ca::Setting, Pin::OtherCertificate,
         "gilt nicht für diesen Servernamen"},
        {"expired", "expired", "127.0.0.1", Ca::Setting, Pin::None, "abgelaufen"},
        {"expired, by the environment's authority", "expired", "127.0.0.1", Ca::Env, Pin::None, "abgelaufen"},
    };
    // One multi serves every row; Fetch forbids connection reuse, so each row still makes its own
    // handshake.
    clsCurlMulti multi;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TlsServer& server = Server(row.certificate);
        ASSERT_GT(server.Port(), 0);
        const int requestsBefore = server.TlsRequests();
        CurlTrust trust;
        // The variable is cleared for every row first, so only Env rows see it.
        qunsetenv("SSL_CERT_FILE");
        if (row.ca == Ca::Setting)
            trust.strCaFile = certs().Authority("ca");
        if (row.ca == Ca::Env)
            qputenv("SSL_CERT_FILE", QFile::encodeName(certs().Authority("ca")));
        const QString fingerprint = certs().Fingerprint(row.certificate);
        // A SHA-256 fingerprint is 32 bytes. Written as 64 hex digits with 31 colons between the
        // pairs, that makes 95 characters.
        ASSERT_EQ(fingerprint.size(), 95) << fingerprint.toStdString();
        const QString key = QStringLiteral("%1:%2").arg(row.host).arg(server.Port());
        // The pin key is "host:port", so a pin for port+1 does not apply. The lowercase pin still
        // matching shows the fingerprint comparison ignores case.
        if (row.pin == Pin::ThisPort)
            trust.pins.insert(key, fingerprint.toLower());
        if (row.pin == Pin::OtherPort)
            trust.pins.insert(QStringLiteral("%1:%2").arg(row.host).arg(server.Port() + 1), fingerprint);
        // The OtherCertificate rows pin the fingerprint of "second" under the right key. A pin for
        // a different certificate must not let this one through.
        if (row.pin == Pin::OtherCertificate)
            trust.pins.insert(key, certs().Fingerprint(QStringLiteral("second")));

        const Outcome outcome = Fetch(multi, QLatin1String(row.host), server.Port(), trust);
        // Trusted rows must finish with CURLE_OK, record no problem, and return a body.
        if (QLatin1String(row.reason).isEmpty()) {
            EXPECT_EQ(outcome.code, CURLE_OK) << outcome.error.toStdString();
            EXPECT_FALSE(outcome.problem.blnPresent) << outcome.problem.strReason.toStdString();
            EXPECT_FALSE(outcome.body.isEmpty());
            continue;
        }
        EXPECT_EQ(outcome.code, CURLE_PEER_FAILED_VERIFICATION) << outcome.error.toStdString();
        ASSERT_TRUE(outcome.problem.blnPresent);
        EXPECT_TRUE(outcome.problem.strReason.contains(QString::fromUtf8(row.reason)))
            << outcome.problem.strReason.toStdString();
        EXPECT_EQ(outcome.problem.strHost, QLatin1String(row.host));
        EXPECT_EQ(outcome.problem.intPort, server.Port());
        // The problem keeps openssl's form of the fingerprint. CertificateFingerprint of the
        // stored PEM reproduces it, and that PEM is the server's certificate file.
        EXPECT_EQ(outcome.problem.strFingerprint, fingerprint);
        QFile pem(certs().ServerPem(row.certificate));
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
        EXPECT_EQ(CertificateFingerprint(outcome.problem.certificatePem), fingerprint);
        EXPECT_EQ(QSslCertificate(outcome.problem.certificatePem), QSslCertificate(pem.readAll()));
        // A refused certificate ends the connection before a byte of the request is sent.
        EXPECT_TRUE(outcome.body.isEmpty());
        // The TLS request count is unchanged from before the fetch, showing nothing reached the
        // server.
        EXPECT_EQ(server.TlsRequests(), requestsBefore);
        // The message names the server as the same "host:port" key used for pins.
        EXPECT_TRUE(CurlTrustMessage(outcome.problem)
                        .startsWith(QStringLiteral("Dem Zertifikat des Servers %1 wird nicht vertraut: ").arg(key)));
    }
}

TEST_F(CurlTrustTest, FurtherAuthoritiesComeOnTopOfTheSystemOnes) {
    // ca2 stands in for the system's authorities: what libcurl has loaded before the rules add the
    // certificate file and SSL_CERT_FILE must stay trusted.
    TlsServer& first = Server("good");
    TlsServer& second = Server("second");
    clsCurlMulti multi;
    const QString system = certs().Authority("ca2");
    CurlTrust trust;
    trust.strCaFile = certs().Authority("ca");
    // ca2 as the system bundle trusts "second"; the rules' file adds ca for "good". Both must
    // succeed together.
    EXPECT_EQ(Fetch(multi, "127.0.0.1", second.Port(), trust, system).code, CURLE_OK) << "certificate file";
    EXPECT_EQ(Fetch(multi, "127.0.0.1", first.Port(), trust, system).code, CURLE_OK) << "certificate file";
    qputenv("SSL_CERT_FILE", QFile::encodeName(certs().Authority("ca")));
    EXPECT_EQ(Fetch(multi, "127.0.0.1", second.Port(), CurlTrust(), system).code, CURLE_OK) << "SSL_CERT_FILE";
    EXPECT_EQ(Fetch(multi, "127.0.0.1", first.Port(), CurlTrust(), system).code, CURLE_OK) << "SSL_CERT_FILE";
    qunsetenv("SSL_CERT_FILE");
    // With neither the file nor the environment variable set, "good" is refused. This shows the
    // earlier successes came from the rules and not from anything the multi kept.
    EXPECT_EQ(Fetch(multi, "127.0.0.1", first.Port(), CurlTrust(), system).code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(CurlTrustTest, ATransferTrustsOnlyItsOwnRules) {
    // Connections of one multi may share the authorities libcurl loaded (its store cache, used when
    // no CA folder is set): what one transfer added must not carry over to the next.
    TlsServer& server = Server("good");
    clsCurlMulti multi;
    const QString system = certs().Authority("ca2");
    CurlTrust withFile;
    withFile.strCaFile = certs().Authority("ca");
    // Both fetches run without a CA folder on the same multi, the case in which libcurl's loaded
    // store could be shared between connections.
    EXPECT_EQ(Fetch(multi, "127.0.0.1", server.Port(), withFile, system, true).code, CURLE_OK);
    // An empty CurlTrust has only the ca2 bundle, so "good", signed by ca, must be refused.
    const Outcome after = Fetch(multi, "127.0.0.1", server.Port(), CurlTrust(), system, true);
    EXPECT_EQ(after.code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(after.body.isEmpty());
}

TEST_F(CurlTrustTest, OfferingTheCertificatePinsItOnYesOnly) {
    struct Row {
        const char* name;
        const char* certificate;
        const char* host;
        bool blnCaFile;
        PromptAnswer answer;
        const char* reason;
    };
    const Row rows[] = {
        {"self-signed, no", "selfsigned", "127.0.0.1", false, PromptAnswer::No, "selbst ausgestellt"},
        {"self-signed, yes", "selfsigned", "127.0.0.1", false, PromptAnswer::Yes, "selbst ausgestellt"},
        {"another name, yes", "good", "localhost", true, PromptAnswer::Yes, "gilt nicht für diesen Servernamen"},
        {"expired, yes", "expired", "127.0.0.1", true, PromptAnswer::Yes, "abgelaufen"},
    };
    clsCurlMulti multi;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the prompts means requests() holds only this row's question, which is why its
        // size must be exactly one.
        prompts().clear();
        // The selfsigned rows clear CAFile. The others set it to ca so that the only failure left
        // is the name or the expiry.
        SaveSetting(QStringLiteral("settings"), QStringLiteral("CAFile"),
                    row.blnCaFile ? certs().Authority("ca") : QString());
        TlsServer& server = Server(row.certificate);
        // CurrentCurlTrust builds the rules from the stored settings and pins, so a Yes answer in
        // an earlier row carries into later rows.
        const Outcome refused = Fetch(multi, QLatin1String(row.host), server.Port(), CurrentCurlTrust());
        ASSERT_TRUE(refused.problem.blnPresent) << refused.error.toStdString();

        prompts().setNextAnswer(row.answer);
        // The return value tells whether to retry; it must be true exactly for Yes.
        const bool retry = OfferToTrustCertificate(refused.problem);
        ASSERT_EQ(prompts().requests().size(), 1);
        const PromptRequest& asked = prompts().requests().first();
        const QString server_ = QStringLiteral("%1:%2").arg(row.host).arg(server.Port());
        EXPECT_TRUE(asked.strText.contains(server_)) << asked.strText.toStdString();
        EXPECT_TRUE(asked.strText.contains(QString::fromUtf8(row.reason))) << asked.strText.toStdString();
        EXPECT_TRUE(asked.strText.contains(certs().Fingerprint(row.certificate))) << asked.strText.toStdString();
        EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
        // The question offers Yes and No, with No as the default.
        EXPECT_EQ(asked.defaultAnswer, PromptAnswer::No);

        const CurlTrust now = CurrentCurlTrust();
        EXPECT_EQ(retry, row.answer == PromptAnswer::Yes);
        // A pin is stored under "host:port" only on Yes, and the retry with the updated rules
        // succeeds only then.
        EXPECT_EQ(now.pins.contains(server_), row.answer == PromptAnswer::Yes);
        const Outcome again = Fetch(multi, QLatin1String(row.host), server.Port(), now);
        if (row.answer == PromptAnswer::Yes) {
            EXPECT_EQ(again.code, CURLE_OK) << again.error.toStdString();
            EXPECT_FALSE(again.body.isEmpty());
        } else {
            EXPECT_EQ(again.code, CURLE_PEER_FAILED_VERIFICATION);
        }
    }
    // Each decision is kept beside the earlier ones.
    EXPECT_EQ(CurrentCurlTrust().pins.size(), 3);
}

} // namespace
