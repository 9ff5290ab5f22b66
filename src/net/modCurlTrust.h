#pragma once
// Which servers an encrypted FTP or mail connection trusts: the system's authorities, the file
// named by SSL_CERT_FILE, a certificate file the user names (setting or --ca-file), and single
// server certificates the user accepted after seeing them (their SHA-256 fingerprint, per host
// and port). Peer and host name are always verified; a certificate that is not trusted ends the
// connection and leaves a CurlTrustProblem that names the server, the reason and the
// certificate, so that a window can offer to trust it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <curl/curl.h>
#include <memory>

struct CurlTrust {
    // A PEM file of further authorities (or server certificates); "" for none.
    QString strCaFile;
    // "host:port" -> SHA-256 fingerprint of the certificate the user accepted for it, as
    // CertificateFingerprint gives it.
    QHash<QString, QString> pins;
};

struct CurlTrustProblem {
    bool blnPresent = false;    // the handshake failed because the certificate is not trusted
    QString strHost;
    int intPort = 0;
    QString strReason;          // German, one sentence ("Das Zertifikat des Servers ist abgelaufen.")
    QString strDetail;          // OpenSSL's own text, for the log
    QByteArray certificatePem;  // the server's certificate as it was shown
    QString strFingerprint;     // its SHA-256 fingerprint
};

// What one transfer learned about its peer's certificate; kept by the caller as long as the
// transfer runs (the OpenSSL hook writes into it).
struct CurlTrustState {
    QString strHost;
    int intPort = 0;
    CurlTrust trust;
    CurlTrustProblem problem;
};

// The rules as the settings hold them now (the certificate file setting and the accepted
// certificates).
CurlTrust CurrentCurlTrust();
// Keeps the user's decision to trust this certificate for host and port (in the settings).
void PinServerCertificate(const QString& strHost, int intPort, const QString& strFingerprint);

// Sets verification and the OpenSSL hook on the handle; the returned state must outlive the
// transfer. Call it for every transfer that may use TLS. The rules are applied at the handshake:
// a connection a clsCurlMulti keeps (and libcurl's TLS sessions of the handle) stays trusted
// under the rules it was made with, so after the rules narrow (the certificate file removed) the
// caller starts with a new clsCurlMulti.
std::shared_ptr<CurlTrustState> ApplyCurlTrust(CURL* easy, const QString& strHost, int intPort, const CurlTrust& trust);

// After the transfer ended with code: fills in the problem for a certificate that was valid but
// made out for another name where libcurl compared the name itself, after the handshake. Call it
// after every transfer.
void NoteCurlTrustResult(CurlTrustState& state, CURLcode code);

// "AB:CD:…" (upper case, colon separated) of the DER form of a PEM certificate; "" if none.
QString CertificateFingerprint(const QByteArray& pem);

// The German message for a refused certificate: "Dem Zertifikat des Servers host:port wird
// nicht vertraut: <reason>".
QString CurlTrustMessage(const CurlTrustProblem& problem);

// Shows the refused certificate (server, reason, fingerprint) and asks whether to trust it for
// this server from now on (No is the default). Yes keeps the decision and returns true; the
// caller then tries again.
bool OfferToTrustCertificate(const CurlTrustProblem& problem);
