#include "net/modCurlTrust.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modSettingsStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

const QString kSection = QStringLiteral("settings");
const QString kCaFileKey = QStringLiteral("CAFile");
const QString kPinSection = QStringLiteral("ServerCertificates");

QString PinKey(const QString& strHost, int intPort) {
    return strHost.toLower() + QLatin1Char(':') + QString::number(intPort);
}

int StateIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QByteArray PemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    QByteArray pem;
    if (PEM_write_bio_X509(bio, certificate) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, static_cast<qsizetype>(size));
    }
    BIO_free(bio);
    return pem;
}

QString ReasonOf(int error) {
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("Das Zertifikat des Servers ist abgelaufen.");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("Das Zertifikat des Servers ist noch nicht gültig.");
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("Das Zertifikat des Servers wurde widerrufen.");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("Das Zertifikat des Servers gilt nicht für diesen Servernamen.");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("Das Zertifikat des Servers ist selbst ausgestellt und nicht vertrauenswürdig.");
    default:
        return QStringLiteral("Das Zertifikat des Servers ist nicht vertrauenswürdig.");
    }
}

int VerifyCallback(int preverifyOk, X509_STORE_CTX* context) {
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* state = ssl ? static_cast<CurlTrustState*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), StateIndex())) : nullptr;
    if (!state)
        return preverifyOk;
    X509* leaf = X509_STORE_CTX_get0_cert(context);
    if (leaf && state->problem.certificatePem.isEmpty()) {
        state->problem.certificatePem = PemOf(leaf);
        state->problem.strFingerprint = CertificateFingerprint(state->problem.certificatePem);
    }
    if (preverifyOk)
        return 1;
    const QString pin = state->trust.pins.value(PinKey(state->strHost, state->intPort));
    if (!pin.isEmpty() && pin.compare(state->problem.strFingerprint, Qt::CaseInsensitive) == 0) {
        // The user has seen this very certificate and trusts it for this server.
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    const int error = X509_STORE_CTX_get_error(context);
    if (!state->problem.blnPresent) {
        state->problem.blnPresent = true;
        state->problem.strReason = ReasonOf(error);
        state->problem.strDetail = QString::fromUtf8(X509_verify_cert_error_string(error));
    }
    return 0;
}

bool HasPin(const CurlTrustState& state) {
    return !state.trust.pins.value(PinKey(state.strHost, state.intPort)).isEmpty();
}

// The name the certificate must be made out for, compared during the handshake so that a
// certificate for another name reaches the verify callback (where an accepted one passes).
bool ExpectName(SSL_CTX* context, const QString& strHost) {
    QString host = strHost;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
    const QByteArray name = host.toUtf8();
    if (!QHostAddress(host).isNull())
        return X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1;
}

CURLcode ContextCallback(CURL*, void* sslContext, void* userp) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    auto* state = static_cast<CurlTrustState*>(userp);
    SSL_CTX_set_ex_data(context, StateIndex(), state);
    // Where a certificate is accepted for this server libcurl does not compare the name itself
    // (it would refuse the accepted one after the handshake); without the name here nothing
    // else would, so the connection does not start.
    if (!ExpectName(context, state->strHost) && HasPin(*state))
        return CURLE_SSL_CERTPROBLEM;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    // The system's authorities are loaded already; these come on top of them.
    for (const QString& file : {qEnvironmentVariable("SSL_CERT_FILE"), state->trust.strCaFile}) {
        if (!file.isEmpty() && QFile::exists(file))
            X509_STORE_load_file(store, QFile::encodeName(file).constData());
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &VerifyCallback);
    return CURLE_OK;
}

} // namespace

CurlTrust CurrentCurlTrust() {
    CurlTrust trust;
    trust.strCaFile = GetSetting(kSection, kCaFileKey);
    const QString pins = GetSetting(kPinSection, QStringLiteral("Pins"));
    for (const QString& entry : pins.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype at = entry.lastIndexOf(QLatin1Char('='));
        if (at > 0)
            trust.pins.insert(entry.left(at), entry.mid(at + 1));
    }
    return trust;
}

void PinServerCertificate(const QString& strHost, int intPort, const QString& strFingerprint) {
    CurlTrust trust = CurrentCurlTrust();
    trust.pins.insert(PinKey(strHost, intPort), strFingerprint);
    QStringList entries;
    for (auto it = trust.pins.cbegin(); it != trust.pins.cend(); ++it)
        entries << it.key() + QLatin1Char('=') + it.value();
    entries.sort();
    SaveSetting(kPinSection, QStringLiteral("Pins"), entries.join(QLatin1Char(' ')));
}

std::shared_ptr<CurlTrustState> ApplyCurlTrust(CURL* easy, const QString& strHost, int intPort, const CurlTrust& trust) {
    auto state = std::make_shared<CurlTrustState>();
    state->strHost = strHost;
    state->intPort = intPort;
    state->trust = trust;
    state->problem.strHost = strHost;
    state->problem.intPort = intPort;
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The handshake compares the name (see ExpectName); libcurl's own comparison afterwards
    // knows nothing of accepted certificates and stays on only where none is.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, HasPin(*state) ? 0L : 2L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // libcurl may share the authorities it loaded among the connections of one multi handle;
    // the hook below adds to them, and what one transfer trusts must not carry over to the next.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ContextCallback);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, state.get());
    return state;
}

void NoteCurlTrustResult(CurlTrustState& state, CURLcode code) {
    // A name the handshake could not be told (see ExpectName) is compared by libcurl after it,
    // outside the verification above.
    if (code != CURLE_PEER_FAILED_VERIFICATION || state.problem.blnPresent)
        return;
    state.problem.blnPresent = true;
    state.problem.strReason = ReasonOf(X509_V_ERR_HOSTNAME_MISMATCH);
    state.problem.strDetail = QStringLiteral("host name mismatch");
}

QString CertificateFingerprint(const QByteArray& pem) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty())
        return QString();
    const QByteArray digest = QCryptographicHash::hash(certificates.first().toDer(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

QString CurlTrustMessage(const CurlTrustProblem& problem) {
    QString server = problem.strHost;
    if (problem.intPort > 0)
        server += QLatin1Char(':') + QString::number(problem.intPort);
    return QStringLiteral("Dem Zertifikat des Servers %1 wird nicht vertraut: %2").arg(server, problem.strReason);
}

bool OfferToTrustCertificate(const CurlTrustProblem& problem) {
    if (!problem.blnPresent || problem.strFingerprint.isEmpty() || !cErrors)
        return false;
    PromptRequest request;
    request.strCaption = QStringLiteral("Zertifikat");
    request.icon = PromptIcon::Warning;
    request.buttons = PromptButtons::YesNo;
    request.defaultAnswer = PromptAnswer::No;
    request.strText = CurlTrustMessage(problem) + QStringLiteral("\r\n\r\nSHA-256-Fingerabdruck:\r\n") +
                      problem.strFingerprint +
                      QStringLiteral("\r\n\r\nMöchten Sie diesem Zertifikat für diesen Server künftig vertrauen?");
    if (cErrors->Message(request) != PromptAnswer::Yes)
        return false;
    PinServerCertificate(problem.strHost, problem.intPort, problem.strFingerprint);
    return true;
}
