// The FTP client and lkh ftp-get/ftp-put against servers that misbehave (tests/servers/
// ftp_hostile.py): every call ends in time with the right kind of failure and its German
// message, leaves no partial local file, and keeps its memory whatever the server sends.

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <optional>
#include <unistd.h>

namespace {

// Runs the Python server ftp_hostile.py with one scenario and a command log. Start must succeed
// before port and Commands mean anything. The destructor stops the process, so each row's server
// goes away with the object.
class HostileFtpServer {
public:
    ~HostileFtpServer() { StopServerProcess(m_process); }

    // ForwardedErrorChannel lets the script's stderr show up in the test output. A port of 0 or
    // less from ServerPort counts as a failed start, with the reason kept in m_error.
    bool Start(const QString& strScenario, const QString& strLog) {
        m_log = strLog;
        m_process.setProgram(SystemPython());
        m_process.setArguments({QStringLiteral(LKH_SERVERS_DIR "/ftp_hostile.py"), QStringLiteral("--scenario"),
                                strScenario, QStringLiteral("--log"), strLog});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        port = ServerPort(StartServerProcess(m_process, m_error));
        return port > 0;
    }
    // The commands the server received, in order ("PASS ***" for the password).
    QStringList Commands() const {
        // The log is read afresh on each call, so it holds whatever the server wrote up to that
        // moment. SkipEmptyParts drops the empty piece after the last newline.
        return QString::fromUtf8(ReadAll(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString Error() const { return m_error; }
    // Set by Start; it stays 0 when the server did not come up.
    int port = 0;

private:
    QProcess m_process;
    QString m_log;
    QString m_error;
};

// The resident memory of this process in bytes.
qint64 ResidentBytes() {
    // The second field of /proc/self/statm is the resident size in pages. For example, 5000 pages
    // at a page size of 4096 give 20,480,000 bytes. Where the file cannot be read the result is 0.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // A reply with fewer than two fields also gives 0, which the caller then measures growth
    // against.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// lkh with a deadline: a tool that hangs is killed, and the result says so (exit code -1).
CliResult RunLkhWithin(const QStringList& args, const QStringList& env, int intMilliseconds) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // These XDG folders point the tool at the same settings the fixture saved, such as
    // FTPMaxDownloadMB=1.
    e.insert(QStringLiteral("XDG_CONFIG_HOME"),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    e.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Each "KEY=VALUE" is split at its first '='. section(1) returns everything after it, so a
    // value may itself contain '='.
    for (const QString& kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(LKH_CLI_PATH), args);
    p.waitForStarted();
    p.closeWriteChannel();
    // exitCode is set only on a normal exit in time. A killed or crashed tool keeps the default,
    // which the caller reads as -1.
    CliResult r;
    if (!p.waitForFinished(intMilliseconds)) {
        p.kill();
        // After kill the process is reaped for up to 3 s. Output written before the kill can still
        // be read below.
        p.waitForFinished(3000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Maps each error kind to its name, so a failed comparison prints readable names. "?" covers any
// value outside the listed kinds.
const char* KindName(FtpErrorKind kind) {
    switch (kind) {
    case FtpErrorKind::None:
        return "None";
    case FtpErrorKind::Login:
        return "Login";
    case FtpErrorKind::Connection:
        return "Connection";
    case FtpErrorKind::ConnectionLost:
        return "ConnectionLost";
    case FtpErrorKind::RemoteMissing:
        return "RemoteMissing";
    case FtpErrorKind::RemoteDiskFull:
        return "RemoteDiskFull";
    case FtpErrorKind::Limit:
        return "Limit";
    case FtpErrorKind::Certificate:
        return "Certificate";
    case FtpErrorKind::TlsRefused:
        return "TlsRefused";
    case FtpErrorKind::Cancelled:
        return "Cancelled";
    case FtpErrorKind::Other:
        return "Other";
    }
    return "?";
}

// Connect alone, Connect + Dir, Connect + GetFile, Connect + PutFile / PutFileSafe, or the tool.
enum class Op { Login, List, Get, Put, PutSafe, CliGet, CliPut };

// The shared start of every message about a transfer that was broken off. The four limit messages
// below each add their reason to it.
const QString kLimit = QStringLiteral("Die Übertragung wurde abgebrochen: ");
const QString kListingLimit =
    kLimit + QStringLiteral("die Liste des Ordners ist größer als 10 MB oder hat mehr als 100.000 Einträge.");
// "1 MB" follows from the fixture's FTPMaxDownloadMB=1.
const QString kDownloadLimit = kLimit + QStringLiteral("die Datei ist größer als 1 MB (Einstellung FTPMaxDownloadMB).");
const QString kAnnouncedLimit = kLimit + QStringLiteral("die Datei ist größer als vom Server angekündigt.");
// "2 Sekunden" matches the intLowSpeedSeconds = 2 set on the client in the loop.
const QString kStalled = kLimit + QStringLiteral("seit 2 Sekunden kommen keine Daten mehr an.");
const QString kLogin = QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt.");
const QString kLost = QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen.");
// The server's path and reply follow this prefix, so rows check only that the message starts with
// it.
const QString kMissing = QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht: ");
const QString kDiskFull = QStringLiteral("Auf dem Server ist kein Platz mehr frei.");
const QString kTlsRefused = QStringLiteral("Der Server lehnt die Verschlüsselung ab, und unverschlüsselte "
                                           "FTP-Verbindungen sind in den Optionen nicht erlaubt.");
const QString kCancelled = QStringLiteral("Die Übertragung wurde abgebrochen.");
// This is a log line, not an error: it is expected in the client log when plain connections are
// allowed.
const QString kPlainNote =
    QStringLiteral("* Der Server lehnt die Verschlüsselung ab; die Verbindung läuft unverschlüsselt weiter.");
// The end of a message that names an upload's temporary file it could not remove.
const QString kLeftOnServer = QStringLiteral(" liegt noch auf dem Server.");

// One misbehaving scenario, with the operation run against it and what the outcome must look like.
struct HostileRow {
    const char* name;
    const char* scenario;
    // Login, List, Get, Put and PutSafe run FtpClient in this process. CliGet and CliPut run the
    // lkh tool.
    Op op;
    // The remote file as written into the address or passed to the client; it is empty for
    // operations that name no file.
    QString remote;
    std::optional<FtpErrorKind> kind; // nullopt: any failure
    QString message;                  // strLastError (the tool: its error output) starts with it
    // The row's time bound. The watchdog or the tool deadline is set 5 s later, so a hang still
    // ends but fails the time check.
    int intLimitSeconds;
    QString mentions = {};    // the message also carries this (the server's text)
    QString serverSaw = {};   // a command the server must have received (its start)
    QString serverNever = {}; // a command the server must never have received
    QString logLine = {};     // a line the client's log must hold
    // Stored into FTPAllowUnencrypted before the row runs. The client then reads it back, which
    // the loop checks.
    bool blnAllowPlain = true;
    // 0 means no cancel. Otherwise Cancel is called this many milliseconds after the timers start.
    int intCancelAfterMs = 0;
    bool blnThenGet = false; // the same session afterwards fetches a file correctly
};

// Every client and tool run in these tests sees the 1 MB download limit.
class FtpHostileTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // Read by every client made afterwards and by the tool.
        SaveSetting(QStringLiteral("settings"), QStringLiteral("FTPMaxDownloadMB"), QStringLiteral("1"));
    }
};

// Each row gets its own work folder, server process, command log and client or tool run. Every row
// is then checked for time, memory, outcome, message, leftover local files, and the commands the
// server saw.
TEST_F(FtpHostileTest, EveryMisbehaviourEndsInTimeWithItsMessage) {
    // 300 KB: more than the server in stor-drop takes before it breaks off.
    QByteArray upload(300 * 1000, Qt::Uninitialized);
    // Random bytes fill the upload; only its size and that it is sent matter to the rows.
    for (qsizetype i = 0; i < upload.size(); ++i)
        upload[i] = char(QRandomGenerator::global()->bounded(256));
    const QString source = tempPath(QStringLiteral("upload.lkh"));
    ASSERT_TRUE(WriteAll(source, upload));
    // What the server's file.lkh holds.
    const QByteArray fileContent = QByteArray("0123456789").repeated(100);

    // clang-format off
    const QList<HostileRow> rows = {
        {"listing without end stops at 10 MB", "endless-list", Op::List, {}, FtpErrorKind::Limit, kListingLimit, 10},
        {"listing of short entries stops at 100,000", "many-entries", Op::List, {}, FtpErrorKind::Limit, kListingLimit, 10},
        {"download without size and end stops at FTPMaxDownloadMB", "endless-retr", Op::Get, "file.lkh",
         FtpErrorKind::Limit, kDownloadLimit, 10},
        {"download longer than its announced size", "oversize-retr", Op::Get, "file.lkh", FtpErrorKind::Limit,
         kAnnouncedLimit, 10},
        {"slow but steady download arrives", "trickle", Op::Get, "file.lkh", FtpErrorKind::None, {}, 10},
        {"stalled download ends after intLowSpeedSeconds", "stall", Op::Get, "file.lkh", FtpErrorKind::Limit, kStalled, 10},
        {"cancel during a slow download", "trickle", Op::Get, "file.lkh", FtpErrorKind::Cancelled, kCancelled, 5,
         {}, {}, {}, {}, true, 1000},
        {"reply line of 10 MB", "huge-reply", Op::Login, {}, std::nullopt, {}, 10, {}, {}, "PWD"},
        {"encryption refused, plain allowed", "tls-refused", Op::Get, "file.lkh", FtpErrorKind::None, {}, 10,
         {}, "AUTH", {}, kPlainNote},
        {"encryption refused, plain not allowed", "tls-refused", Op::Get, "file.lkh", FtpErrorKind::TlsRefused,
         kTlsRefused, 10, {}, "AUTH", "PASS", {}, false},
        {"upload aborted with 451, the temporary file is removed", "stor-451", Op::PutSafe, "file.lkh", FtpErrorKind::Other,
         {}, 10, "Local error in processing", "DELE", "RNTO", {}, true, 0, true},
        {"connection dropped during an upload", "stor-drop", Op::PutSafe, "file.lkh", FtpErrorKind::ConnectionLost, kLost,
         10, {}, "STOR", "RNTO"},
        {"password refused", "login-530", Op::Login, {}, FtpErrorKind::Login, kLogin, 10, "Login incorrect."},
        {"folder missing", "missing-550", Op::Get, "d/file.lkh", FtpErrorKind::RemoteMissing, kMissing, 10,
         "No such file or directory"},
        {"file missing", "missing-550", Op::Get, "file.lkh", FtpErrorKind::RemoteMissing, kMissing, 10, "file.lkh"},
        {"server disk full", "disk-full-452", Op::Put, "file.lkh", FtpErrorKind::RemoteDiskFull, kDiskFull, 10,
         "Insufficient storage space", {}, {}, {}, true, 0, true},
        {"server disk full, safe upload", "disk-full-452", Op::PutSafe, "file.lkh", FtpErrorKind::RemoteDiskFull,
         kDiskFull, 10, "Insufficient storage space", {}, "RNTO"},
        {"lkh ftp-get: download without end", "endless-retr", Op::CliGet, "file.lkh", FtpErrorKind::Limit,
         kDownloadLimit, 15},
        {"lkh ftp-get: encryption refused, plain not allowed", "tls-refused", Op::CliGet, "file.lkh",
         FtpErrorKind::TlsRefused, kTlsRefused, 15, {}, {}, "PASS", {}, false},
        {"lkh ftp-get: password refused", "login-530", Op::CliGet, "file.lkh", FtpErrorKind::Login, kLogin, 15},
        {"lkh ftp-put: server disk full", "disk-full-452", Op::CliPut, "file.lkh", FtpErrorKind::RemoteDiskFull,
         kDiskFull, 15},
    };
    // clang-format on

    int index = 0;
    // SCOPED_TRACE puts the row's name on every failure raised inside this iteration.
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The running index keeps the row folders apart, because several rows share one scenario.
        const QString work = tempPath(QStringLiteral("row%1").arg(index++));
        const QString downloads = work + QStringLiteral("/downloads");
        // The downloads folder holds nothing but the local target, so the emptiness check later
        // catches any leftover, including hidden partial files.
        ASSERT_TRUE(QDir().mkpath(downloads));
        HostileFtpServer server;
        ASSERT_TRUE(server.Start(QLatin1String(row.scenario), work + QStringLiteral("/commands.log")))
            << server.Error().toStdString();
        // Saved before the client is built or the tool starts, since both read the setting at that
        // point.
        SaveSettingBool(QStringLiteral("settings"), QStringLiteral("FTPAllowUnencrypted"), row.blnAllowPlain);
        const QString local = downloads + QStringLiteral("/local.lkh");

        bool blnOk = false;
        FtpErrorKind kind = FtpErrorKind::None;
        QString message;
        QStringList log;
        qint64 lngMemoryGrowth = 0;
        QElapsedTimer clock;

        if (row.op == Op::CliGet || row.op == Op::CliPut) {
            // Unlike the fixture in the CLI test, remote is appended after a slash. "file.lkh"
            // therefore gives "/file.lkh" in the address, which is relative to the login folder.
            const QString address = QStringLiteral("ftp://tester@127.0.0.1:%1/%2").arg(server.port).arg(row.remote);
            const QStringList args = row.op == Op::CliGet ? QStringList{QStringLiteral("ftp-get"), address, local}
                                                          : QStringList{QStringLiteral("ftp-put"), source, address};
            clock.start();
            const CliResult r =
                RunLkhWithin(args, {QStringLiteral("LKH_FTP_PASSWORD=geheim")}, (row.intLimitSeconds + 5) * 1000);
            EXPECT_NE(r.exitCode, -1) << "the tool was still running after " << row.intLimitSeconds + 5 << " s";
            // message defaults to the whole of stderr and is narrowed below when a line matches.
            blnOk = r.exitCode == 0;
            message = r.err;
            // The tool says its message on a line of its own.
            const QStringList lines = r.err.split(QLatin1Char('\n'));
            // The last line that starts with the expected message wins. With an empty row.message
            // the whole of stderr stays, and startsWith("") then passes.
            for (const QString& line : lines)
                if (!row.message.isEmpty() && line.startsWith(row.message))
                    message = line;
        } else {
            FtpClient ftp;
            ftp.strServer = QStringLiteral("127.0.0.1");
            ftp.intPort = server.port;
            ftp.strUser = QStringLiteral("tester");
            ftp.strPassword = QStringLiteral("geheim");
            // Low-speed limit of 2 s and connect timeout of 5 s. Both are small enough that the
            // stall and greeting rows end well inside their 10 s bound.
            ftp.intLowSpeedSeconds = 2;
            ftp.intTimeout = 5;
            // 1 << 20 = 1,048,576 bytes, which is 1 MB from the setting saved in SetUp.
            EXPECT_EQ(ftp.lngMaxDownloadBytes, qint64(1) << 20) << "from the setting FTPMaxDownloadMB";
            EXPECT_EQ(ftp.blnAllowPlain, row.blnAllowPlain) << "from the setting FTPAllowUnencrypted";

            // A client without limits would wait for ever: the watchdog ends the call well after
            // the row's limit, and the time check below then fails.
            QTimer watchdog;
            // Both timers call Cancel and differ only in when they fire: the watchdog at limit + 5
            // s, the canceller at intCancelAfterMs.
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&ftp] { ftp.Cancel(); });
            QTimer canceller;
            canceller.setSingleShot(true);
            QObject::connect(&canceller, &QTimer::timeout, [&ftp] { ftp.Cancel(); });
            // The baseline is taken before connecting. The sampler then keeps the largest growth
            // it sees every 20 ms for as long as the client's calls let timers fire.
            const qint64 lngBefore = ResidentBytes();
            QTimer sampler;
            QObject::connect(&sampler, &QTimer::timeout,
                             [&] { lngMemoryGrowth = std::max(lngMemoryGrowth, ResidentBytes() - lngBefore); });
            sampler.start(20);
            watchdog.start((row.intLimitSeconds + 5) * 1000);
            if (row.intCancelAfterMs > 0)
                canceller.start(row.intCancelAfterMs);
            clock.start();

            // For Op::Login the switch below reaches its default, so the row's result is the
            // Connect result alone.
            blnOk = ftp.Connect();
            // Binary, as the program's own transfers: in ASCII mode line ends may change the size.
            ftp.Transfer = 0;
            // Nothing is attempted after a failed Connect; the failure from Connect is what the
            // row checks.
            if (blnOk) {
                switch (row.op) {
                case Op::List:
                    // A listing counts as success only when its text is not empty. A limit hit
                    // returns an empty string, as ListingAndDownloadLimits shows.
                    blnOk = !ftp.Dir().isEmpty();
                    break;
                case Op::Get:
                    blnOk = ftp.GetFile(row.remote, local);
                    break;
                case Op::Put:
                    blnOk = ftp.PutFile(source, row.remote);
                    break;
                case Op::PutSafe:
                    blnOk = ftp.PutFileSafe(source, row.remote);
                    break;
                default:
                    break;
                }
            }
            // The error state is read before the optional follow-up GetFile, which would overwrite
            // it.
            kind = ftp.LastErrorKind();
            message = ftp.strLastError;
            log = ftp.Log();
            sampler.stop();
            // A last sample after the calls catches growth the 20 ms sampler may have missed.
            lngMemoryGrowth = std::max(lngMemoryGrowth, ResidentBytes() - lngBefore);

            // The follow-up fetch runs only while time remains. Its time and that of Disconnect
            // still count toward lngElapsed below.
            if (row.blnThenGet && clock.elapsed() < row.intLimitSeconds * 1000) {
                const QString again = work + QStringLiteral("/again.lkh");
                EXPECT_TRUE(ftp.GetFile(QStringLiteral("file.lkh"), again))
                    << "the session is out of step after the failure: " << ftp.strLastError.toStdString() << "\n"
                    << ftp.Log().join(QLatin1Char('\n')).toStdString();
                // fileContent is "0123456789" repeated 100 times, which is 1000 bytes.
                EXPECT_EQ(ReadAll(again), fileContent);
            }
            ftp.Disconnect();
        }
        const qint64 lngElapsed = clock.elapsed();

        EXPECT_LE(lngElapsed, row.intLimitSeconds * 1000) << "took " << lngElapsed << " ms";
        // 48 << 20 = 50,331,648 bytes. Whatever the server sends, the client's peak growth must
        // stay below that.
        EXPECT_LT(lngMemoryGrowth, 48 << 20) << "memory grew by " << (lngMemoryGrowth >> 20) << " MB";
        const bool blnCli = row.op == Op::CliGet || row.op == Op::CliPut;
        // row.kind is an optional. It equals None only when set to None, so a nullopt row ("any
        // failure") takes the else branch.
        if (row.kind == FtpErrorKind::None) {
            EXPECT_TRUE(blnOk) << message.toStdString();
            if (row.op == Op::Get) {
                // The trickle scenario sends 300 bytes. The other successful Get row serves
                // file.lkh with its 1000 bytes.
                EXPECT_EQ(ReadAll(local).size(), QByteArray(row.scenario) == "trickle" ? 300 : 1000);
            }
        } else {
            EXPECT_FALSE(blnOk);
            // The tool gives no error kind and may print more than one line, so kind and length
            // are checked only for the client.
            if (!blnCli) {
                if (row.kind) {
                    // Comparing names rather than values makes a mismatch print, for example,
                    // "Other" against "Limit".
                    EXPECT_STREQ(KindName(kind), KindName(*row.kind)) << message.toStdString();
                } else {
                    EXPECT_NE(kind, FtpErrorKind::None);
                }
                EXPECT_LE(message.size(), 500) << "the server's text is shortened";
            }
            EXPECT_TRUE(message.startsWith(row.message)) << message.toStdString() << "\n" << log.join(QLatin1Char(10)).toStdString();
            if (!row.mentions.isEmpty()) {
                EXPECT_TRUE(message.contains(row.mentions)) << message.toStdString();
            }
            // Nothing of a failed download stays behind, neither the target nor a partial file.
            EXPECT_EQ(QDir(downloads).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        }
        // The server logs one command per line. Each pattern is anchored with '^', so "PASS"
        // matches only a command that starts with it.
        const QStringList commands = server.Commands();
        const QString seen = commands.join(QLatin1Char('|'));
        if (!row.serverSaw.isEmpty()) {
            EXPECT_FALSE(commands.filter(QRegularExpression(QLatin1Char('^') + row.serverSaw)).isEmpty())
                << seen.toStdString();
        }
        if (!row.serverNever.isEmpty()) {
            EXPECT_EQ(commands.filter(QRegularExpression(QLatin1Char('^') + row.serverNever)), QStringList())
                << seen.toStdString();
        }
        if (!row.logLine.isEmpty()) {
            EXPECT_TRUE(log.contains(row.logLine)) << log.join(QLatin1Char('\n')).toStdString();
        }
        if (row.op == Op::PutSafe && !blnOk) {
            // The temporary file goes when the connection allows it; when it cannot, the message
            // names it.
            const QString temp = FtpClient::UploadTempName(row.remote);
            // UploadTempName gives the remote temporary path for the target; only its file name is
            // looked for in the log.
            const QString tempName = QFileInfo(temp).fileName();
            // A DELE command that names the temporary file counts as its removal. When there is
            // none, the message must name the file and end with kLeftOnServer.
            const bool blnDeleted = !commands.filter(QStringLiteral("DELE ")).filter(tempName).isEmpty();
            if (!blnDeleted) {
                EXPECT_TRUE(message.endsWith(kLeftOnServer) && message.contains(tempName))
                    << "neither removed nor named: " << message.toStdString();
            } else {
                EXPECT_FALSE(message.contains(kLeftOnServer)) << message.toStdString();
            }
        }
    }
}

} // namespace
