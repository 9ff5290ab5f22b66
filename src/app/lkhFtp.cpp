// lkh ftp-get / ftp-put: fetch a store from an FTP server and send it back, on the client the
// program itself uses.

#include "app/lkhCli.h"
#include "net/FtpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSslCertificate>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Pairs the parsed address with the password for the login; the address itself is refused by
// sessionFor when it carries a password, so the password only ever comes from here.
struct Session {
    FtpAddress address;
    QString password;
};

// Returns no value and writes *rc only on failure; on success *rc is left as the caller set it.
// The password is chosen in this order: LKH_FTP_PASSWORD whenever it is set (even to an empty
// value), else a prompt for a named user, else an empty password for anonymous login.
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
        // No value here means no password could be read, which the message below puts down to the
        // missing terminal; the command then fails instead of logging in without a password.
        if (!typed) {
            LkhErr(QStringLiteral("Kein Kennwort: LKH_FTP_PASSWORD ist nicht gesetzt und es gibt kein Terminal."));
            *rc = LkhFailed;
            return std::nullopt;
        }
        s.password = *typed;
    }
    return s;
}

// The progress line on a terminal: bytes, percent and the time left, written over itself.
class ProgressLine {
public:
    // When stderr is not a terminal, nothing is connected, the clock never starts and End never
    // prints, so redirected output gets no progress text. The lambda captures this, so the object
    // must stay alive as long as ftp can emit Progress.
    explicit ProgressLine(FtpClient& ftp) {
        if (!isatty(STDERR_FILENO))
            return;
        m_clock.start();
        QObject::connect(&ftp, &FtpClient::Progress, [this](qint64 done, qint64 total) { Show(done, total); });
    }
    // Ending in the destructor leaves the cursor on a fresh line even when a command returns
    // without calling End.
    ~ProgressLine() { End(); }
    // A line of the log goes below the progress line.
    void End() {
        // End can be called any number of times; only the first call after a Show writes the
        // newline.
        if (!m_shown)
            return;
        std::fputs("\n", stderr);
        std::fflush(stderr);
        m_shown = false;
    }

private:
    // Numbers use German digit grouping. Example: done 1500000, total 3000000, 2000 ms elapsed
    // gives "1.500.000 von 3.000.000 Bytes, 50 %", and left = 1500000 * 2000 / 1500000 / 1000 = 2,
    // shown as ", noch 0:02".
    void Show(qint64 done, qint64 total) {
        const QLocale german(QLocale::German);
        QString text = german.toString(done) + QStringLiteral(" Bytes");
        // With an unknown total (zero or less) only the byte count is shown, with no percent and
        // no time estimate.
        if (total > 0) {
            text = german.toString(done) + QStringLiteral(" von ") + german.toString(total) + QStringLiteral(" Bytes, ") +
                   QString::number(qBound(qint64(0), done * 100 / total, qint64(100))) + QStringLiteral(" %");
            const qint64 ms = m_clock.elapsed();
            // The estimate waits for half a second of data so the first, unsteady rates are not
            // shown. done > 0 keeps the division below from dividing by zero, and done < total
            // leaves out a finished transfer.
            if (done > 0 && done < total && ms > 500) {
                const qint64 left = (total - done) * ms / done / 1000;
                // Seconds are padded to two digits: left = 125 gives "2:05".
                text += QStringLiteral(", noch %1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
            }
        }
        // Spaces wipe out the rest of a longer line before.
        const QByteArray line = text.leftJustified(m_width).toUtf8();
        // The width only grows, so every later line is padded at least as wide as the widest one
        // written so far.
        m_width = qMax(m_width, text.size());
        // The carriage return puts the cursor back at the line's start, so each call overwrites
        // the last one.
        std::fputs("\r", stderr);
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        m_shown = true;
    }

    // Started only on a terminal; Show runs only then, so elapsed() is never read on an unstarted
    // clock.
    QElapsedTimer m_clock;
    // True while a progress line is on screen without its closing newline.
    bool m_shown = false;
    // Widest text shown so far, in characters.
    qsizetype m_width = 0;
};

// --ca-file: a certificate file trusted for this run besides the system's authorities.
bool applyCaFile(FtpClient& ftp, const LkhArgs& args, int* rc) {
    // Without --ca-file the client keeps its default trust, and nothing is checked.
    if (!args.values.contains(QStringLiteral("ca-file")))
        return true;
    const QString file = args.value(QStringLiteral("ca-file"));
    // The file must hold at least one certificate that Qt can read as PEM; an unreadable or
    // missing file also yields an empty list and a usage error.
    if (QSslCertificate::fromPath(file).isEmpty()) {
        *rc = LkhUsageError(QStringLiteral("--ca-file holds no PEM certificate"));
        return false;
    }
    // The path is stored in absolute form, resolved against the current directory at this point.
    ftp.trust.strCaFile = QFileInfo(file).absoluteFilePath();
    return true;
}

// Copies the login data into the client. With --verbose, each log line first closes an open
// progress line so it does not print over it. The lambda holds progress by reference, so progress
// must outlive ftp's log signals.
void setUp(FtpClient& ftp, const Session& s, bool verbose, ProgressLine& progress) {
    ftp.strServer = s.address.strServer;
    ftp.intPort = s.address.intPort;
    ftp.strUser = s.address.strUser;
    ftp.strPassword = s.password;
    if (verbose)
        QObject::connect(&ftp, &FtpClient::LogLine, [&progress](const QString& line) {
            progress.End();
            LkhErr(line);
        });
}

// Called before the session is closed: strLastError says what went wrong.
int fail(FtpClient& ftp, ProgressLine& progress) {
    const QString why = ftp.strLastError;
    ftp.Disconnect();
    // Ending the progress line first makes the error messages start at the beginning of a line.
    progress.End();
    LkhErr(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten."));
    // With no reason recorded by the client, only the general message is shown.
    if (!why.isEmpty())
        LkhErr(why);
    return LkhFailed;
}

// Positional 0 is the remote address and 1 is the local target; the registration below admits
// exactly two. Address, password and --ca-file are all checked before any connection is made.
int cmdFtpGet(const LkhArgs& args) {
    int rc = LkhOk;
    const auto s = sessionFor(args.positional.at(0), &rc);
    if (!s)
        return rc;
    // Resolved once, so the .part file and the rename use the same absolute directory.
    const QString local = QFileInfo(args.positional.at(1)).absoluteFilePath();
    // The download goes beside the target first: a broken transfer never replaces the file.
    const QString part = local + QStringLiteral(".part");
    const bool verbose = args.has(QStringLiteral("verbose"));
    FtpClient ftp;
    if (!applyCaFile(ftp, args, &rc))
        return rc;
    // Made before setUp because the verbose log lambda there keeps a reference to it.
    ProgressLine progress(ftp);
    setUp(ftp, *s, verbose, progress);
    if (!ftp.Connect())
        return fail(ftp, progress);
    ftp.Transfer = 0;
    // A failed download removes its .part file, so the next attempt starts from nothing and the
    // target stays as it was.
    if (!ftp.GetFile(s->address.strRemoteFile, part)) {
        QFile::remove(part);
        return fail(ftp, progress);
    }
    progress.End();
    ftp.Disconnect();
    // std::rename swaps the finished download over the target in one step, replacing any old file.
    // The names are converted with QFile::encodeName for the C call. If the rename fails, the
    // downloaded data is removed as well.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(local).constData()) != 0) {
        QFile::remove(part);
        LkhErr(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(local));
        return LkhFailed;
    }
    return LkhOk;
}

// Positional 0 is the local file and 1 the remote address, the reverse of ftp-get. The local file
// is checked first, so a missing file is reported before any password is asked for.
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
    if (!applyCaFile(ftp, args, &rc))
        return rc;
    ProgressLine progress(ftp);
    setUp(ftp, *s, verbose, progress);
    if (!ftp.Connect())
        return fail(ftp, progress);
    ftp.Transfer = 0;
    // On failure nothing is removed locally; the local file is only read.
    if (!ftp.PutFileSafe(local, s->address.strRemoteFile))
        return fail(ftp, progress);
    progress.End();
    ftp.Disconnect();
    return LkhOk;
}

// Constructed before main runs. The fields give the command name, usage, help text, the options
// that take a value, the flags, and the least and most positional arguments (two and two),
// followed by the handler.
const LkhRegistration regFtpGet({QStringLiteral("ftp-get"),
                                 QStringLiteral("ftp://[user@]host[:port]/path/file.lkh LOCAL [--ca-file PEM] [--verbose]"),
                                 QStringLiteral("fetch a store from an FTP server (the path starts in the login folder, "
                                                "%2F at its start makes it absolute; password from LKH_FTP_PASSWORD, "
                                                "else asked; --verbose logs the session on stderr)"),
                                 {QStringLiteral("ca-file")},
                                 {QStringLiteral("verbose")},
                                 2,
                                 2,
                                 cmdFtpGet});
// Same layout as ftp-get, with the two positional arguments in the opposite order.
const LkhRegistration regFtpPut({QStringLiteral("ftp-put"),
                                 QStringLiteral("LOCAL ftp://[user@]host[:port]/path/file.lkh [--ca-file PEM] [--verbose]"),
                                 QStringLiteral("send a store to an FTP server under a temporary name and rename it "
                                                "over the target"),
                                 {QStringLiteral("ca-file")},
                                 {QStringLiteral("verbose")},
                                 2,
                                 2,
                                 cmdFtpPut});

} // namespace
