// The update check against an update file on the loopback server, and lkh check on a store.

#include "NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/clsCheckUpdate.h"
#include "store/clsDbEngine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QSaveFile>

namespace {

TEST(VersionKeyTest, ThreeDigitKeysCompareLikeVersions) {
    EXPECT_EQ(clsCheckUpdate::VersionKey(3, 0, 1), QStringLiteral("003.000.001"));
    EXPECT_GT(clsCheckUpdate::VersionKey(3, 0, 2), clsCheckUpdate::VersionKey(3, 0, 1));
    EXPECT_GT(clsCheckUpdate::VersionKey(3, 10, 0), clsCheckUpdate::VersionKey(3, 9, 0)) << "10 sorts after 9";
    EXPECT_EQ(clsCheckUpdate::RunningVersionKey(), QStringLiteral("003.000.000"));
}

TEST(UpdateAddressTest, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("https://example.org/new")));
    EXPECT_TRUE(clsCheckUpdate::IsOpenableAddress(QStringLiteral(" HTTP://example.org/")));
    EXPECT_FALSE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("-–help")));
    EXPECT_FALSE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("http://")));
    EXPECT_FALSE(clsCheckUpdate::IsOpenableAddress(QStringLiteral("http://example.org/\n--help")));
}

class UpdateTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        updateFile = tempPath(QStringLiteral("update.txt"));
        ASSERT_TRUE(server.Start(dir().path(), false, {QStringLiteral("--update-file"), updateFile}))
            << server.Error().toStdString();
        SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"), server.Url(QString()));
        cSettings->setBlnAutoUpdate(true);
        cSettings->setIntAutoUpdate(7);
    }
    void WriteUpdateFile(const QByteArray& content) {
        QSaveFile f(updateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        ASSERT_TRUE(f.commit());
    }
    int UpdateRequests() const { return int(server.Requests().filter(QStringLiteral("/update/update.txt")).size()); }
    // The automatic check runs on without waiting; this lets it finish.
    void RunAutoCheck() {
        QObject owner;
        const QPointer<clsCheckUpdate> check = AutoUpdateCheck(opener, &owner);
        if (check) {
            EXPECT_TRUE(WaitFor([&] { return check.isNull(); }, 15000));
        }
    }

    ScenarioServer server;
    QString updateFile;
    QStringList opened;
    UpdateUrlOpener opener = [this](const QString& url) { opened << url; };
};

TEST_F(UpdateTest, ReadsTheUpdateFile) {
    WriteUpdateFile("https://example.org/download\r\n3\r\n0\r\n2\r\n3.0.2 (Beta)\r\nignored\r\n");
    clsCheckUpdate check;
    EXPECT_TRUE(check.UpdateIsThere());
    EXPECT_FALSE(check.blnNotConnected());
    EXPECT_EQ(check.strVersion(), QStringLiteral("3.0.2 (Beta)"));
    EXPECT_EQ(check.strUpdateURL(), QStringLiteral("https://example.org/download"));

    WriteUpdateFile("https://example.org/\r\n3\r\n0\r\n0\r\n3.0.0\r\n");
    EXPECT_FALSE(check.UpdateIsThere());
    EXPECT_FALSE(check.blnNotConnected()) << "same version: connected, no update";

    WriteUpdateFile("https://example.org/\r\n3\r\n1\r\n");
    EXPECT_FALSE(check.UpdateIsThere());
    EXPECT_TRUE(check.blnNotConnected()) << "fewer than five lines count as no answer";

    QFile::remove(updateFile);
    EXPECT_FALSE(check.UpdateIsThere());
    EXPECT_TRUE(check.blnNotConnected()) << "an error page is no update file";

    DeleteSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"));
    EXPECT_FALSE(check.UpdateIsThere());
    EXPECT_TRUE(check.blnNotConnected());
}

TEST_F(UpdateTest, AutomaticCheckAnnouncesAVersionOnceAndKeepsItsInterval) {
    WriteUpdateFile("https://example.org/new\r\n3\r\n1\r\n0\r\n3.1\r\n");
    prompts().setFallbackAnswer(PromptAnswer::Yes);

    RunAutoCheck();
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_EQ(prompts().requests().at(0).strText,
              QStringLiteral("Die Version 3.1 wurde gefunden. Wollen Sie zur LKH-Seite wechseln?"));
    EXPECT_EQ(prompts().requests().at(0).strCaption, QStringLiteral("Update vorhanden"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/new")});
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheckVersion")), QStringLiteral("3.1"));

    // Three days ago with an interval of seven: no request at all.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck"),
                QDateTime::currentDateTime().addDays(-3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const int before = UpdateRequests();
    RunAutoCheck();
    EXPECT_EQ(UpdateRequests(), before);

    // Due again, same version: asked for, not announced again.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"), server.Url(QString()));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck"), QStringLiteral("01.01.1900"));
    RunAutoCheck();
    // The server's log is written by another process: give it a moment.
    EXPECT_TRUE(WaitFor([&] { return UpdateRequests() == before + 1; }, 3000))
        << server.Requests().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts().texts().size(), 1);

    // The check on request announces it every time.
    CheckUpdateNow(opener);
    EXPECT_EQ(prompts().texts().size(), 2);
}

TEST_F(UpdateTest, TheAutomaticCheckDoesNotWaitAndEndsWithItsOwner) {
    // A host that accepts the connection and never answers, like a machine behind a dead link.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"),
                QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    auto owner = std::make_unique<QObject>();
    QElapsedTimer clock;
    clock.start();
    const QPointer<clsCheckUpdate> check = AutoUpdateCheck(opener, owner.get());
    ASSERT_TRUE(check);
    EXPECT_LT(clock.elapsed(), 5000) << "the caller is not held until the answer comes";
    Spin(200);
    owner.reset();
    EXPECT_TRUE(check.isNull());
    Spin(200);
    EXPECT_TRUE(prompts().requests().isEmpty());
    EXPECT_TRUE(GetSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck")).isEmpty());
}

TEST_F(UpdateTest, UpdateFileIsCappedAndTimed) {
    // A file far larger than any update file is no update file, even with the lines at its start.
    QByteArray big = "https://example.org/\r\n9\r\n0\r\n0\r\n9.0\r\n";
    big += QByteArray(2 * 1024 * 1024, 'x');
    WriteUpdateFile(big);
    clsCheckUpdate check;
    EXPECT_FALSE(check.UpdateIsThere());
    EXPECT_TRUE(check.blnNotConnected());

    // A server that trickles a byte now and then never runs out the time limit, but the whole
    // request gets twice that limit.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"),
                server.Url(QStringLiteral("/slow?n=100&delay=0.3&x=")));
    clsCheckUpdate slow;
    slow.lngTimeout = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(slow.UpdateIsThere());
    EXPECT_TRUE(slow.blnNotConnected());
    EXPECT_LT(clock.elapsed(), 15000);
}

TEST_F(UpdateTest, AddressesFromTheFileOpenOnlyWhenTheyAreWebAddresses) {
    WriteUpdateFile("file:///etc/passwd\r\n9\r\n0\r\n0\r\n9.0\r\n");
    prompts().setFallbackAnswer(PromptAnswer::Yes);
    CheckUpdateNow(opener);
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateTest, CheckOnRequestReportsNoUpdateAndNoConnection) {
    WriteUpdateFile("https://example.org/\r\n2\r\n9\r\n9\r\n2.9.9\r\n");
    CheckUpdateNow(opener);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().at(0).strText, QStringLiteral("Es existiert keine neue Version des LKH."));
    EXPECT_EQ(prompts().requests().at(0).strCaption, QStringLiteral("Kein Update vorhanden"));
    EXPECT_FALSE(GetSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck")).isEmpty());

    prompts().clear();
    DeleteSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck"));
    QFile::remove(updateFile);
    CheckUpdateNow(opener);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_TRUE(prompts().requests().at(0).strText.startsWith(QStringLiteral("Es konnte keine Verbindung")));
    EXPECT_TRUE(GetSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck")).isEmpty())
        << "a failed connection leaves the date untouched";
    RunAutoCheck();
    EXPECT_EQ(prompts().requests().size(), 1) << "the automatic check stays silent";
}

class LkhCheckTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        ASSERT_TRUE(server.Start(dir().path())) << server.Error().toStdString();
        path = tempPath(QStringLiteral("cli.lkh"));
        auto store = MakeMainStore(path);
        ASSERT_TRUE(store);
        auto& data = store->cDatabaseData();
        folder = data.AddFolderToDb(1, QStringLiteral("Links"), QString(), QString(), 0, true, false);
        sub = data.AddFolderToDb(folder, QStringLiteral("Sub"), QString(), QString(), 0, true, false);
        invalid = data.AddFolderToDb(1, QStringLiteral("Invalid"), QString(), QString(), 0, true, false);
        const auto add = [&](long parent, const char* title, const QString& url) {
            return data.AddFileToDb(parent, QString::fromUtf8(title), url, QString(), QString(), 0, true, false);
        };
        add(folder, "ok", server.Url(QStringLiteral("/ok")));
        notFound = add(folder, "404", server.Url(QStringLiteral("/status/404")));
        add(folder, "500", server.Url(QStringLiteral("/status/500")));
        add(folder, "silent", server.Url(QStringLiteral("/silent")));
        add(folder, "empty", server.Url(QStringLiteral("/close-empty")));
        add(sub, "deeper", server.Url(QStringLiteral("/redirect/1")));
        add(folder, "tls", server.TlsUrl(QStringLiteral("/ok")));
        add(folder, "gone", server.Url(QStringLiteral("/status/410")));
        SetMainStore(nullptr);
    }

    ScenarioServer server;
    QString path;
    long folder = 0, sub = 0, invalid = 0, notFound = 0;
};

TEST_F(LkhCheckTest, TrustsTheCertificateFileOfTheSettingsUnlessGivenOne) {
    const QString other = QStringLiteral(LKH_FIXTURES_DIR "/tls/authority.pem");
    const struct {
        const char* name;
        QString setting;
        QStringList args;
        const char* status;
    } rows[] = {
        {"setting", server.CaFile(), {}, "200 "},
        {"--ca-file", QString(), {QStringLiteral("--ca-file"), server.CaFile()}, "200 "},
        {"--ca-file wins over the setting", server.CaFile(), {QStringLiteral("--ca-file"), other}, "998 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SaveSetting(QStringLiteral("settings"), QStringLiteral("CAFile"), row.setting);
        const CliResult r =
            RunLkh(QStringList{QStringLiteral("check"), path, QStringLiteral("--folder"), QString::number(folder),
                               QStringLiteral("--timeout"), QStringLiteral("1")} +
                   row.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(
            r.out.split(QLatin1Char('\n')).contains(QLatin1String(row.status) + server.TlsUrl(QStringLiteral("/ok"))))
            << r.out.toStdString();
    }
}

TEST_F(LkhCheckTest, ChecksAFolderAndPrintsWhatTheStatusesMean) {
    const CliResult r = RunLkh({QStringLiteral("check"), path, QStringLiteral("--folder"), QString::number(folder),
                                QStringLiteral("--subfolders"), QStringLiteral("--timeout"), QStringLiteral("1"),
                                QStringLiteral("--move-invalid-to"), QString::number(invalid)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("200 ") + server.Url(QStringLiteral("/ok"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("404 ") + server.Url(QStringLiteral("/status/404"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("999 ") + server.Url(QStringLiteral("/silent"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("200 ") + server.Url(QStringLiteral("/redirect/1"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("998 ") + server.TlsUrl(QStringLiteral("/ok"))))
        << "the test authority is not trusted by the tool";
    const QStringList counters{
        QStringLiteral("Geprüfte Links: 8"),
        QStringLiteral("In Ordnung: 2"),
        QStringLiteral("Client-Fehler (4xx): 2"),
        QStringLiteral("  Nicht gefunden (404): 1"),
        QStringLiteral("  Entfernt (410): 1"),
        QStringLiteral("  Zugriff verweigert (401, 403): 0"),
        QStringLiteral("  Andere Client-Fehler: 0"),
        QStringLiteral("Server-Fehler (5xx): 1"),
        QStringLiteral("Netzwerk: 2"),
        QStringLiteral("  Servername unbekannt: 0"),
        QStringLiteral("  Verbindung abgelehnt: 0"),
        QStringLiteral("  TLS-Zertifikat nicht vertrauenswürdig: 1"),
        QStringLiteral("  Zeitüberschreitung: 1"),
        QStringLiteral("Weiterleitung ohne Ende: 0"),
        QStringLiteral("Unbekannt: 1"),
        QStringLiteral("Nicht geprüft: 0"),
    };
    EXPECT_EQ(lines.mid(lines.size() - counters.size()), counters) << r.out.toStdString();

    // A failure is explained: a real answer by its status line, a network failure in words with
    // the reason, never as a status line the server did not send.
    const QStringList err = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto explained = [&](const QString& url) {
        for (const QString& line : err)
            if (line.startsWith(QStringLiteral("lkh: ") + url + QStringLiteral(": ")))
                return line.mid(7 + url.size());
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(explained(server.Url(QStringLiteral("/status/404"))), QStringLiteral("HTTP/1.1 404 Scripted"));
    EXPECT_EQ(explained(server.Url(QStringLiteral("/silent"))), QStringLiteral("Zeitüberschreitung"));
    EXPECT_EQ(explained(server.Url(QStringLiteral("/close-empty"))), QStringLiteral("unbekannt (0)"));
    EXPECT_TRUE(explained(server.TlsUrl(QStringLiteral("/ok")))
                    .startsWith(QStringLiteral("TLS-Zertifikat nicht vertrauenswürdig (")))
        << r.err.toStdString();
    EXPECT_EQ(explained(server.Url(QStringLiteral("/ok"))), QStringLiteral("(none)")) << "a working link is no failure";
    EXPECT_FALSE(r.err.contains(QStringLiteral("HTTP/1.1 99"))) << r.err.toStdString();

    clsStore store;
    ASSERT_TRUE(store.cDatabaseBase().OpenDB(path, QString(), false));
    EXPECT_EQ(store.db()
                  ->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(notFound)})
                  .toLongLong(),
              invalid);
    EXPECT_EQ(
        store.db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE datLastCheck IS NOT NULL")).toInt(), 8);
}

// Stored addresses reach the terminal: a password in them is masked, control characters (which
// could clear the screen or forge earlier lines) are escaped, links that are not fetched say so.
TEST_F(LkhCheckTest, AddressesArePrintedMaskedAndEscaped) {
    long shown = 0;
    {
        clsStore s;
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        auto& data = s.cDatabaseData();
        shown = data.AddFolderToDb(1, QStringLiteral("Shown"), QString(), QString(), 0, true, false);
        const auto add = [&](const QString& url) {
            data.AddFileToDb(shown, QStringLiteral("x"), url, QString(), QString(), 0, true, false);
        };
        add(QStringLiteral("http://anna:geheim@127.0.0.1:%1/ok").arg(server.port));
        add(server.Url(QStringLiteral("/ok?\x1b[2J\x1b[1;1Hforged")));
        add(QStringLiteral("mailto:anna@example.com"));
    }
    const CliResult r = RunLkh({QStringLiteral("check"), path, QStringLiteral("--folder"), QString::number(shown),
                                QStringLiteral("--timeout"), QStringLiteral("5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("geheim")));
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("200 http://anna:****@127.0.0.1:%1/ok").arg(server.port)))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("200 ") + server.Url(QStringLiteral("/ok?\\x1b[2J\\x1b[1;1Hforged"))))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("- mailto:anna@example.com")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Nicht geprüft: 1")));
}

TEST_F(LkhCheckTest, BadArgumentsAndFolders) {
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err;
    } rows[] = {
        {"too many slots", {QStringLiteral("--threads"), QStringLiteral("21")}, 2, "--threads"},
        {"no slot", {QStringLiteral("--threads"), QStringLiteral("0")}, 2, "--threads"},
        {"timeout not a number", {QStringLiteral("--timeout"), QStringLiteral("x")}, 2, "--timeout"},
        {"folder is a bookmark",
         {QStringLiteral("--folder"), QString::number(notFound)},
         1,
         "Der Ordner, dessen Links kontrolliert werden sollen, existiert nicht."},
        {"folder missing", {QStringLiteral("--folder"), QStringLiteral("9999")}, 1, "existiert nicht"},
        {"target missing",
         {QStringLiteral("--move-invalid-to"), QStringLiteral("9999")},
         1,
         "Der Ordner, in welchen die ungültigen Links verschoben werden sollen, existiert nicht."},
    };
    for (const auto& row : rows) {
        const CliResult r = RunLkh(QStringList{QStringLiteral("check"), path} + row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.err))) << row.name << ": " << r.err.toStdString();
    }
    const CliResult missing = RunLkh({QStringLiteral("check"), tempPath(QStringLiteral("nope.lkh"))});
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
