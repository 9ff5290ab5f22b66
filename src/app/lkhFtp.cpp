// lkh ftp-get / ftp-put: fetch a store from an FTP server and send it back, on the client the
// program itself uses.

#include "app/lkhCli.h"
#include "net/FtpClient.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

struct Session {
    FtpAddress address;
    QString password;
};

std::optional<Session> sessionFor(const QString& text, int* rc) {
    const auto address = ParseFtpAddress(text);
    if (!address) {
        *rc = LkhUsageError(QStringLiteral("not an address of the form ftp://[user@]host[:port]/path/file.lkh: ") + text);
        return std::nullopt;
    }
    if (address->blnHasPassword) {
        // A password on the command line is visible to every user of the machine.
        *rc = LkhUsageError(QStringLiteral("no password in the address; set LKH_FTP_PASSWORD or type it when asked"));
        return std::nullopt;
    }
    Session s{*address, QString()};
    if (s.address.strUser.isEmpty())
        s.address.strUser = QStringLiteral("anonymous");
    if (qEnvironmentVariableIsSet("LKH_FTP_PASSWORD")) {
        s.password = qEnvironmentVariable("LKH_FTP_PASSWORD");
    } else if (s.address.strUser.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) != 0) {
        const auto typed = LkhReadPassword(
            QStringLiteral("Bitte geben Sie das Kennwort für \"%1\" an: ").arg(s.address.strUser));
        if (!typed) {
            LkhErr(QStringLiteral("Kein Kennwort: LKH_FTP_PASSWORD ist nicht gesetzt und es gibt kein Terminal."));
            *rc = LkhFailed;
            return std::nullopt;
        }
        s.password = *typed;
    }
    return s;
}

void setUp(FtpClient& ftp, const Session& s, bool verbose) {
    ftp.strServer = s.address.strServer;
    ftp.intPort = s.address.intPort;
    ftp.strUser = s.address.strUser;
    ftp.strPassword = s.password;
    if (verbose)
        QObject::connect(&ftp, &FtpClient::LogLine, [](const QString& line) { LkhErr(line); });
}

// Called before the session is closed: the last line of the log says what went wrong.
int fail(FtpClient& ftp, bool verbose) {
    const QString why = ftp.Log().isEmpty() ? QString() : ftp.Log().last();
    ftp.Disconnect();
    LkhErr(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten."));
    if (!verbose && !why.isEmpty())
        LkhErr(why);
    return LkhFailed;
}

int cmdFtpGet(const LkhArgs& args) {
    int rc = LkhOk;
    const auto s = sessionFor(args.positional.at(0), &rc);
    if (!s)
        return rc;
    const QString local = QFileInfo(args.positional.at(1)).absoluteFilePath();
    // The download goes beside the target first: a broken transfer never replaces the file.
    const QString part = local + QStringLiteral(".part");
    const bool verbose = args.has(QStringLiteral("verbose"));
    FtpClient ftp;
    setUp(ftp, *s, verbose);
    if (!ftp.Connect())
        return fail(ftp, verbose);
    ftp.Transfer = 0;
    if (!ftp.GetFile(s->address.strRemoteFile, part)) {
        QFile::remove(part);
        return fail(ftp, verbose);
    }
    ftp.Disconnect();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(local).constData()) != 0) {
        QFile::remove(part);
        LkhErr(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(local));
        return LkhFailed;
    }
    return LkhOk;
}

int cmdFtpPut(const LkhArgs& args) {
    const QString local = args.positional.at(0);
    if (!QFileInfo(local).isFile()) {
        LkhErr(QStringLiteral("Die Datei %1 existiert nicht.").arg(local));
        return LkhFailed;
    }
    int rc = LkhOk;
    const auto s = sessionFor(args.positional.at(1), &rc);
    if (!s)
        return rc;
    const bool verbose = args.has(QStringLiteral("verbose"));
    FtpClient ftp;
    setUp(ftp, *s, verbose);
    if (!ftp.Connect())
        return fail(ftp, verbose);
    ftp.Transfer = 0;
    if (!ftp.PutFileSafe(local, s->address.strRemoteFile))
        return fail(ftp, verbose);
    ftp.Disconnect();
    return LkhOk;
}

const LkhRegistration regFtpGet({QStringLiteral("ftp-get"),
                                 QStringLiteral("ftp://[user@]host[:port]/path/file.lkh LOCAL [--verbose]"),
                                 QStringLiteral("fetch a store from an FTP server (password from LKH_FTP_PASSWORD, "
                                                "else asked; --verbose logs the session on stderr)"),
                                 {},
                                 {QStringLiteral("verbose")},
                                 2,
                                 2,
                                 cmdFtpGet});
const LkhRegistration regFtpPut({QStringLiteral("ftp-put"),
                                 QStringLiteral("LOCAL ftp://[user@]host[:port]/path/file.lkh [--verbose]"),
                                 QStringLiteral("send a store to an FTP server under a temporary name and rename it "
                                                "over the target"),
                                 {},
                                 {QStringLiteral("verbose")},
                                 2,
                                 2,
                                 cmdFtpPut});

} // namespace
