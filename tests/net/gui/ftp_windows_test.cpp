// The FTP login, browser and progress windows, offscreen, against the loopback FTP server.

#include "../../tree/gui/ModalDriver.h"
#include "../FtpTestSupport.h"
#include "../NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/FtpClient.h"
#include "net/frmFTPFlows.h"
#include "net/modCurlTrust.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

namespace {

// "text|key" of every row, sorted: the server decides the order of its listing.
QStringList Rows(const QTreeWidget* list) {
    // One text|key entry per row, so the expected lists do not depend on the order of the server's
    // listing.
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->data(0, Qt::UserRole).toString();
    rows.sort();
    return rows;
}

// Fixture: /pub/stores holds a folder, a .lkh store and a .txt file; /pub/leer holds only a
// subfolder. The FTP server serves this tree.
class FtpWindowsTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/pub/stores/alt"));
        QDir().mkpath(root + QStringLiteral("/pub/leer/unter ordner"));
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/pub/stores/Meine Links.lkh"), "store bytes"));
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/pub/stores/notes.txt"), "x"));
        ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    }
    FtpTestServer server;
    QString root;
};

// The anonymous box follows the user name in any letter case; OK saves server, port and user name,
// but never the password.
TEST_F(FtpWindowsTest, LoginRemembersEverythingButThePassword) {
    {
        frmFTPLogin login;
        login.txtServer->setText(QStringLiteral("ftp.example.org"));
        login.txtPort->setText(QStringLiteral("2121"));
        login.txtPfad->setText(QStringLiteral("/pub"));
        login.txtUsername->setText(QStringLiteral("ANONYMOUS"));
        EXPECT_TRUE(login.chkAnonymous->isChecked()) << "any letter case";
        login.txtUsername->setText(QStringLiteral("anna"));
        EXPECT_FALSE(login.chkAnonymous->isChecked());
        login.txtPassword->setText(QStringLiteral("geheim"));
        // OK ends the dialog as accepted, which is when the fields are saved.
        login.cmdOK->click();
        EXPECT_FALSE(login.blnCancel);
    }
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("server")), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("port")), QStringLiteral("2121"));
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("username")), QStringLiteral("anna"));
    EXPECT_TRUE(GetSetting(QStringLiteral("ftp"), QStringLiteral("password")).isEmpty());
    frmFTPLogin again;
    EXPECT_EQ(again.txtServer->text(), QStringLiteral("ftp.example.org"));
    // Port() reads the number back from the saved port field.
    EXPECT_EQ(again.Port(), 2121);
    EXPECT_TRUE(again.txtPassword->text().isEmpty());
}

// Connects, lists folders and .lkh stores, and downloads the selected store to the partial copy
// path.
TEST_F(FtpWindowsTest, BrowserListsFoldersAndStoresAndDownloads) {
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    QString downloaded;
    int port = 0;
    QObject::connect(&browser, &frmFTPBrowser::StoreDownloaded,
                     [&](const QString&, int p, const QString& remote, const QString&, const QString&) {
                         downloaded = remote;
                         port = p;
                     });
    // A server typed with scheme and path connects to the host and lists that path.
    ASSERT_TRUE(browser.Connect(QStringLiteral("FTP://127.0.0.1/pub/stores"), server.port, QStringLiteral("/"),
                                QStringLiteral("tester"), QStringLiteral("geheim")))
        << progress.lstProgress->count();
    // The path box shows the listed folder with a trailing slash.
    EXPECT_EQ(browser.txtPath->text(), QStringLiteral("/pub/stores/"));
    // The listing shows .., folders and .lkh files; notes.txt is left out.
    EXPECT_EQ(Rows(browser.lstFiles), (QStringList{QStringLiteral("..|/pub/stores/.."), QStringLiteral("Meine Links.lkh|/pub/stores/Meine Links.lkh"),
                                                  QStringLiteral("alt|/pub/stores/alt")}));
    // Every command exchanged with the server is logged, so a full login gives more than five
    // lines.
    EXPECT_GT(progress.lstProgress->count(), 5);

    browser.ListFolder(QStringLiteral("/pub/leer"));
    // A folder with no .lkh files gets a placeholder row with an empty key, which the open button
    // can tell apart from a real entry.
    EXPECT_EQ(Rows(browser.lstFiles), (QStringList{QStringLiteral("(Keine LKH-Files im aktuellen Ordner)|"), QStringLiteral("..|/pub/leer/.."),
                                                  QStringLiteral("unter ordner|/pub/leer/unter ordner")}));
    browser.ListFolder(QStringLiteral("/"));
    // At the top folder there is no parent, so no .. row.
    EXPECT_FALSE(Rows(browser.lstFiles).join(',').contains(QStringLiteral("..|"))) << "the top folder has no ..";

    browser.txtPath->setText(QStringLiteral("/pub/stores"));
    // Emitting returnPressed lists the typed path, just as pressing Enter would.
    QMetaObject::invokeMethod(browser.txtPath, "returnPressed");
    ASSERT_EQ(browser.lstFiles->topLevelItemCount(), 3);
    const auto found = browser.lstFiles->findItems(QStringLiteral("Meine Links.lkh"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    browser.lstFiles->setCurrentItem(found.first());
    // StoreDownloaded gets the path relative to the login folder /, with no leading slash, and the
    // port that was used.
    browser.cmdOpen->click();
    EXPECT_EQ(downloaded, QStringLiteral("pub/stores/Meine Links.lkh")) << "relative to the login folder /";
    EXPECT_EQ(port, server.port);
    // The download lands at the partial copy path; it is removed so later tests do not find it.
    EXPECT_EQ(ReadAll(FtpPartialCopyPath()), QByteArray("store bytes"));
    QFile::remove(FtpPartialCopyPath());
}

// A refused login goes straight back to the caller, who asks again: no log in the way, the
// client's German reason kept for the login window, and the password masked in the log.
TEST_F(FtpWindowsTest, RefusedLoginSaysWhyWithoutTheLog) {
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    EXPECT_FALSE(browser.Connect(QStringLiteral("127.0.0.1"), server.port, QStringLiteral("/"), QStringLiteral("tester"),
                                 QStringLiteral("falsch")));
    // A refused login shows no progress window, and blnCancel stays false because the user
    // cancelled nothing.
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.blnCancel);
    EXPECT_EQ(browser.LastErrorKind(), FtpErrorKind::Login);
    EXPECT_TRUE(browser.LastError().startsWith(
        QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt.")))
        << browser.LastError().toStdString();
    bool masked = false;
    for (int i = 0; i < progress.lstProgress->count(); ++i) {
        EXPECT_FALSE(progress.lstProgress->item(i)->text().contains(QStringLiteral("falsch")));
        // The PASS command is logged with stars in place of the password.
        masked = masked || progress.lstProgress->item(i)->text() == QStringLiteral("< PASS ******");
    }
    EXPECT_TRUE(masked);
}

// Worked cases: 3 MiB of 8 MiB after 2000 ms is 1.5 MiB/s, so 5 MiB left take about 3.3 s, shown
// as 4 s; 3/8 is 37.5 %, shown as 37. At 1 MiB/s, 99 MiB left take 99 s, i.e. 1 min 39 s. At 900
// ms and 500 ms no time is guessed yet, and gigabytes get two decimals.
TEST_F(FtpWindowsTest, ProgressTexts) {
    const qint64 MiB = 1024 * 1024;
    struct Case {
        const char* name;
        qint64 done, total, msElapsed;
        QString text;
    };
    const Case cases[] = {
        {"size unknown", 1536, 0, 5000, QStringLiteral("1,5 KB übertragen")},
        {"bytes only", 500, 1000, 200, QStringLiteral("500 Byte von 1000 Byte (50 %)")},
        {"too early to guess the time", 3 * MiB, 8 * MiB, 900, QStringLiteral("3,0 MB von 8,0 MB (37 %)")},
        {"seconds left, rounded up", 3 * MiB, 8 * MiB, 2000, QStringLiteral("3,0 MB von 8,0 MB (37 %) – noch etwa 4 s")},
        {"minutes left", MiB, 100 * MiB, 1000, QStringLiteral("1,0 MB von 100,0 MB (1 %) – noch etwa 1 min 39 s")},
        {"done", 8 * MiB, 8 * MiB, 5000, QStringLiteral("8,0 MB von 8,0 MB (100 %)")},
        {"last byte missing is not 100 %", 8 * MiB - 1, 8 * MiB, 5000, QStringLiteral("8,0 MB von 8,0 MB (99 %) – noch etwa 1 s")},
        {"gigabytes", 2048 * MiB, 4096 * MiB, 500, QStringLiteral("2,00 GB von 4,00 GB (50 %)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FtpProgressText(c.done, c.total, c.msElapsed), c.text);
    }

    // Without a total the bar is busy; after a failure it stands still.
    frmFTPProgress progress;
    progress.show();
    EXPECT_FALSE(progress.prgTransfer->isVisible()) << "no bar before anything moves";
    // A total of 0 means the size is unknown: maximum 0 makes the bar a busy indicator, and 5000
    // bytes divided by 1024 is about 4.88, shown as 4,9 KB.
    progress.ShowProgress(5000, 0);
    EXPECT_TRUE(progress.prgTransfer->isVisible());
    EXPECT_EQ(progress.prgTransfer->maximum(), 0);
    EXPECT_EQ(progress.lblTransfer->text(), QStringLiteral("4,9 KB übertragen"));
    progress.ShowFailure(QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen."));
    // After a failure the bar gets a real range, so it stops moving as a busy bar.
    EXPECT_GT(progress.prgTransfer->maximum(), 0);
    EXPECT_EQ(progress.lblError->text(), QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen."));
    progress.cmdCancel->click();
}

// A download of several megabytes: the bar and its text follow the bytes and end at 100 %, also
// when the last bytes come right after the ones before.
TEST_F(FtpWindowsTest, ProgressBarFollowsADownloadToTheEnd) {
    // 6 MiB of seeded random words, the same in every run, served as gross.lkh.
    const qint64 size = 6 * 1024 * 1024;
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    // fillRange counts 32-bit words, hence a quarter of the byte count.
    gen.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/pub/stores/gross.lkh"), data));
    const struct {
        const char* name;
        const char* bytesPerSecond; // "0": as fast as it goes
    } cases[] = {{"at a slow server's pace", "1500000"}, {"as fast as it goes", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 1,500,000 bytes/s the 6 MiB take about four seconds, long enough for the watch to see
        // the states on the way.
        const bool slow = QByteArray(c.bytesPerSecond) != "0";
        FtpTestServer peer;
        ASSERT_TRUE(peer.Start(root, {QStringLiteral("--throttle"), QString::fromLatin1(c.bytesPerSecond)}))
            << peer.Error().toStdString();
        frmFTPProgress progress;
        frmFTPBrowser browser(&progress);
        ASSERT_TRUE(browser.Connect(QStringLiteral("127.0.0.1"), peer.port, QStringLiteral("/pub/stores"),
                                    QStringLiteral("tester"), QStringLiteral("geheim")));
        // What the window shows, looked at while the file comes.
        QStringList seen;
        // Records the bar's value and text whenever they change while the bar is shown.
        const auto look = [&] {
            const QString now =
                QStringLiteral("%1|%2").arg(progress.prgTransfer->value()).arg(progress.lblTransfer->text());
            if (!progress.prgTransfer->isHidden() && (seen.isEmpty() || seen.last() != now))
                seen << now;
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, look);
        // Polls every 10 ms; the timer also fires inside the event loop that runs during the
        // download.
        watch.start(10);
        const auto found = browser.lstFiles->findItems(QStringLiteral("gross.lkh"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        browser.lstFiles->setCurrentItem(found.first());
        browser.cmdOpen->click();
        // One more look after the download returns, because the last update can come after the
        // timer's last tick.
        look();
        EXPECT_EQ(ReadAll(FtpPartialCopyPath()).size(), size);
        QFile::remove(FtpPartialCopyPath());
        ASSERT_FALSE(seen.isEmpty());
        // The final state is full: value 1000 with 100 %, even when the last bytes come right
        // after the ones before.
        EXPECT_EQ(seen.last(), QStringLiteral("1000|6,0 MB von 6,0 MB (100 %)")) << seen.join('\n').toStdString();
        EXPECT_EQ(progress.prgTransfer->value(), progress.prgTransfer->maximum());
        if (slow) {
            // On the way: a share below 100 % with the bytes so far, and a guess of the time left.
            const QStringList between = seen.filter(QStringLiteral(" von 6,0 MB (")).filter(
                QRegularExpression(QStringLiteral("\\(\\d\\d? %\\)")));
            EXPECT_FALSE(between.isEmpty()) << seen.join('\n').toStdString();
            EXPECT_FALSE(seen.filter(QStringLiteral("noch etwa")).isEmpty()) << seen.join('\n').toStdString();
        }
    }
}

// An encrypted server whose certificate no authority here vouches for: the certificate is
// offered; Yes keeps it for this server and the login goes on encrypted, No ends with the
// reason and no connection without encryption.
TEST_F(FtpWindowsTest, UntrustedCertificateIsOfferedAndKeptOnYes) {
    // The No round runs first, so no pin from a Yes round exists when it is checked that No added
    // none.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        FtpTestServer tls;
        ASSERT_TRUE(tls.Start(root, {QStringLiteral("--tls-dir"), tempPath(QStringLiteral("tls"))}))
            << tls.Error().toStdString();
        prompts().clear();
        prompts().setNextAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
        frmFTPProgress progress;
        frmFTPBrowser browser(&progress);
        const bool connected = browser.Connect(QStringLiteral("127.0.0.1"), tls.port, QStringLiteral("/pub"),
                                               QStringLiteral("tester"), QStringLiteral("geheim"));
        // Exactly one prompt: the certificate offer, with nothing asked before or after it.
        ASSERT_EQ(prompts().requests().size(), 1) << prompts().texts().join('|').toStdString();
        const QString offer = prompts().requests().first().strText;
        EXPECT_TRUE(offer.startsWith(QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut").arg(tls.port)))
            << offer.toStdString();
        EXPECT_TRUE(offer.contains(QStringLiteral("SHA-256-Fingerabdruck")));
        const QString key = QStringLiteral("127.0.0.1:%1").arg(tls.port);
        if (yes) {
            ASSERT_TRUE(connected);
            EXPECT_TRUE(browser.ftp()->blnEncrypted());
            // The accepted certificate is pinned under host:port.
            EXPECT_TRUE(CurrentCurlTrust().pins.contains(key));
            EXPECT_EQ(browser.txtPath->text(), QStringLiteral("/pub/"));
            EXPECT_EQ(browser.lstFiles->findItems(QStringLiteral("stores"), Qt::MatchExactly).size(), 1);
        } else {
            EXPECT_FALSE(connected);
            EXPECT_FALSE(CurrentCurlTrust().pins.contains(key));
            EXPECT_EQ(browser.LastErrorKind(), FtpErrorKind::Certificate);
            // Unlike a refused login, a refused certificate leaves the progress window open,
            // showing the reason.
            EXPECT_TRUE(progress.isVisible()) << "the log with the reason";
            EXPECT_TRUE(progress.lblError->text().startsWith(
                QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut").arg(tls.port)))
                << progress.lblError->text().toStdString();
            // No USER line is logged, so the login was not carried on without encryption.
            for (int i = 0; i < progress.lstProgress->count(); ++i)
                EXPECT_NE(progress.lstProgress->item(i)->text(), QStringLiteral("< USER tester")) << "no login without encryption";
            progress.cmdCancel->click();
        }
    }
}

// The same when a store is opened from its address: Yes fetches it, No says why.
TEST_F(FtpWindowsTest, UntrustedCertificateWhenOpeningFromAnAddress) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        FtpTestServer tls;
        ASSERT_TRUE(tls.Start(root, {QStringLiteral("--tls-dir"), tempPath(QStringLiteral("tls"))}))
            << tls.Error().toStdString();
        prompts().clear();
        prompts().setNextPassword(QStringLiteral("geheim"));
        prompts().setNextAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
        QString shown;
        // On No a progress window is shown modally; the handler reads its error and cancels it, so
        // the fetch can return.
        if (!yes)
            OnModal<frmFTPProgress>([&](frmFTPProgress* progress) {
                shown = progress->lblError->text();
                progress->cmdCancel->click();
            });
        const auto fetched = FtpFetchFromAddress(
            nullptr, QStringLiteral("ftp://127.0.0.1:%1/pub/stores/notes.txt").arg(tls.port), QStringLiteral("tester"));
        const QString refused = QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut").arg(tls.port);
        const QStringList texts = prompts().texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.first().startsWith(refused)) << texts.first().toStdString();
        if (yes) {
            ASSERT_TRUE(fetched.has_value()) << texts.join('|').toStdString();
            // On Yes the certificate offer is the only prompt.
            EXPECT_EQ(texts.size(), 1);
            EXPECT_EQ(ReadAll(FtpPartialCopyPath()), QByteArray("x"));
        } else {
            EXPECT_FALSE(fetched.has_value());
            // On No a second prompt follows: the transfer error with the certificate reason added
            // after a blank line.
            ASSERT_EQ(texts.size(), 2);
            EXPECT_TRUE(texts.at(1).startsWith(
                QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten.\r\n\r\n") + refused))
                << texts.at(1).toStdString();
            EXPECT_TRUE(shown.startsWith(refused)) << shown.toStdString();
            // A refused fetch leaves no partial copy behind.
            EXPECT_FALSE(QFileInfo::exists(FtpPartialCopyPath()));
        }
        // Removed after either answer so the next round starts without a file.
        QFile::remove(FtpPartialCopyPath());
    }
}

// The server never answers; a cancel after 300 ms must end Connect well within 5 s.
TEST_F(FtpWindowsTest, CancelInTheProgressWindowEndsTheWait) {
    FtpTestServer silent;
    ASSERT_TRUE(silent.Start(root, {QStringLiteral("--silent")})) << silent.Error().toStdString();
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    QTimer::singleShot(300, &progress, [&] { progress.cmdCancel->click(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(browser.Connect(QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("/"), QStringLiteral("tester"),
                                 QStringLiteral("geheim")));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(progress.blnCancel);
    // A cancel hides the progress window instead of leaving its log open.
    EXPECT_FALSE(progress.isVisible()) << "a cancel shows no log";
}

} // namespace
