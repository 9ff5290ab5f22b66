// The main window's FTP flows against the loopback FTP server: open a store from an address,
// edit it, close it and send it back; a refused login in every flow; what happens to edits the
// server did not get; the port of a server on another port than 21.

#include "../../net/FtpTestSupport.h"
#include "ModalDriver.h"
#include "core/clsRecent.h"
#include "mainwindow_fixture.h"
#include "net/FtpClient.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"
#include "net/modFtpWorkingCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

// Answers like the scripted prompts, after letting the test look at the world at each question.
class HookedPrompts : public ScriptedPrompts {
public:
    PromptAnswer message(const PromptRequest& request) override {
        if (onMessage)
            onMessage(request);
        return ScriptedPrompts::message(request);
    }
    std::function<void(const PromptRequest&)> onMessage;
};

class MainWindowFtpTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/stores"));
        ASSERT_TRUE(QFile::copy(makeStore(QStringLiteral("server.lkh")), root + QStringLiteral("/stores/links.lkh")));
        ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
        // The working copy's folder is shared by every test of this program.
        for (const QString& name : QDir(copyFolder()).entryList({QStringLiteral("ftpfile*")}, QDir::Files))
            QFile::remove(copyFolder() + QLatin1Char('/') + name);
    }
    QString address() const { return QStringLiteral("ftp://127.0.0.1:%1/stores/links.lkh").arg(server.port); }
    static QString copyFolder() { return QFileInfo(FtpLocalCopyPath()).absolutePath(); }
    // The copies kept beside the working copy, by name.
    static QStringList keptCopies() {
        QStringList names = QDir(copyFolder()).entryList({QStringLiteral("ftpfile-*.lkh")}, QDir::Files);
        names.sort();
        return names;
    }
    static bool fileHas(const QString& path, const QString& title) {
        clsStore s;
        if (!s.cDatabaseBase().OpenDB(path, QString(), false))
            return false;
        return s.db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten WHERE Titel=?"), {title}).toInt() > 0;
    }
    bool serverHas(const QString& title) { return fileHas(root + QStringLiteral("/stores/links.lkh"), title); }
    void openFromServer() { openFromServer(prompts()); }
    void openFromServer(ScriptedPrompts& say) {
        say.setNextPassword(QStringLiteral("geheim"));
        win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
        ASSERT_NE(store()->db(), nullptr);
        ASSERT_TRUE(store()->cDatabaseBase().blnFTP());
    }
    void addEntry(const QString& title) {
        store()->cDatabaseData().AddFileToDb(1, title, QStringLiteral("https://example.org/"), QString(), QString(), 0,
                                             true, false);
    }
    // Picks the store in the browser and opens it.
    static void openLinksInBrowser(frmFTPBrowser* browser) {
        const auto found = browser->lstFiles->findItems(QStringLiteral("links.lkh"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        browser->lstFiles->setCurrentItem(found.first());
        browser->cmdOpen->click();
    }
    void fillLogin(frmFTPLogin* login, const QString& password) const {
        login->txtServer->setText(QStringLiteral("127.0.0.1"));
        login->txtPort->setText(QString::number(server.port));
        login->txtPfad->setText(QStringLiteral("/stores"));
        login->txtUsername->setText(QStringLiteral("tester"));
        login->txtPassword->setText(password);
    }
    FtpTestServer server;
    QString root;
};

int ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

const QString kLoginRefused = QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt.");

TEST_F(MainWindowFtpTest, OpenEditCloseYesSendsTheStoreBack) {
    create();
    prompts().setNextPassword(QStringLiteral("geheim"));
    win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(prompts().texts().isEmpty() || !prompts().texts().join('\n').contains(QStringLiteral("Fehler")));
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), FtpLocalCopyPath());
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" [%1]").arg(address())))
        << win->windowTitle().toStdString();

    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Vom Server"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);
    prompts().setNextAnswer(PromptAnswer::Yes);
    win->CloseDB(false);
    EXPECT_TRUE(prompts().texts().contains(QStringLiteral(
        "Diese Datenbank wurde von einem FTP-Server geöffnet. Soll die Datei wieder hochgeladen werden?")));
    EXPECT_TRUE(serverHas(QStringLiteral("Vom Server")));
}

TEST_F(MainWindowFtpTest, CloseNoLeavesTheServerCopy) {
    create();
    prompts().setNextPassword(QStringLiteral("geheim"));
    win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
    ASSERT_NE(store()->db(), nullptr);
    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Nur lokal"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);

    prompts().setNextAnswer(PromptAnswer::No);
    win->CloseDB(false);
    EXPECT_FALSE(serverHas(QStringLiteral("Nur lokal")));
}

// A download that fails shows the design's message with the client's reason, then the log
// modally with the reason under it; closing the log ends the wait, and the store that was open
// before stays open and untouched.
TEST_F(MainWindowFtpTest, FailedDownloadShowsTheLogAndKeepsTheOpenStore) {
    struct Case {
        const char* name;
        int port; // 0: the test server
        QString remote;
        QString logLine;
        QString reason;
    };
    const Case cases[] = {
        {"missing file", 0, QStringLiteral("/stores/fehlt.lkh"), QStringLiteral("> 550"),
         QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht")},
        {"nothing listens", ClosedPort(), QStringLiteral("/stores/links.lkh"), QString(),
         QStringLiteral("Der Server 127.0.0.1")},
    };
    create();
    const QString local = makeStore(QStringLiteral("local.lkh"));
    ASSERT_TRUE(win->LoadDatabase(local, QString()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        prompts().setNextPassword(QStringLiteral("geheim"));
        QStringList log;
        QString shown;
        bool closeButton = false;
        OnModal<frmFTPProgress>([&](frmFTPProgress* progress) {
            for (int i = 0; i < progress->lstProgress->count(); ++i)
                log << progress->lstProgress->item(i)->text();
            closeButton = progress->cmdCancel->text() == QStringLiteral("&Schliessen");
            if (auto* label = progress->findChild<QLabel*>(QStringLiteral("lblError")))
                shown = label->text();
            progress->cmdCancel->click();
        });
        win->OpenFromFtpAddress(QStringLiteral("ftp://127.0.0.1:%1%2").arg(c.port ? c.port : server.port).arg(c.remote),
                                QStringLiteral("tester"));
        ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join('|').toStdString();
        EXPECT_TRUE(prompts().texts().first().startsWith(
            QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten.\r\n\r\n") + c.reason))
            << prompts().texts().first().toStdString();
        EXPECT_TRUE(shown.startsWith(c.reason)) << shown.toStdString();
        EXPECT_TRUE(closeButton);
        EXPECT_TRUE(log.join('\n').contains(c.logLine)) << log.join('\n').toStdString();
        EXPECT_FALSE(log.join('\n').contains(QStringLiteral("geheim")));
        ASSERT_NE(store()->db(), nullptr);
        EXPECT_EQ(store()->cDatabaseBase().strFilename(), local);
        EXPECT_FALSE(store()->cDatabaseBase().blnFTP());
        EXPECT_GT(idOf(QStringLiteral("Alpha")), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Every flow that logs in: a refused password brings the login window back with server, port
// and user filled in, the password empty and the server's refusal above them; the second
// attempt goes through, and Cancel there ends the flow with nothing else asked.
TEST_F(MainWindowFtpTest, RefusedLoginBringsTheLoginWindowBackFilled) {
    enum class Flow { Address, Browser, Upload, SendBack };
    struct Case {
        const char* name;
        Flow flow;
        bool retry; // the right password in the second login window, else Cancel there
    };
    const Case cases[] = {
        {"open from an address, then the right password", Flow::Address, true},
        {"open from an address, then cancel", Flow::Address, false},
        {"open through the browser, then the right password", Flow::Browser, true},
        {"open through the browser, then cancel", Flow::Browser, false},
        {"upload command, then the right password", Flow::Upload, true},
        {"upload command, then cancel", Flow::Upload, false},
        {"sending back at close, then the right password", Flow::SendBack, true},
        {"sending back at close, then cancel", Flow::SendBack, false},
    };
    const QString local = makeStore(QStringLiteral("local.lkh"));
    const QString uploaded = root + QStringLiteral("/stores/local.lkh");
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        win.reset();
        create();
        prompts().clear();
        QFile::remove(uploaded);
        int logins = 0;
        QStringList wrong;
        QString refusal;
        const std::function<void(frmFTPLogin*)> again = [&, c](frmFTPLogin* login) {
            ++logins;
            if (login->txtServer->text() != QStringLiteral("127.0.0.1"))
                wrong << QStringLiteral("server ") + login->txtServer->text();
            if (login->Port() != server.port)
                wrong << QStringLiteral("port %1").arg(login->Port());
            if (login->txtUsername->text() != QStringLiteral("tester"))
                wrong << QStringLiteral("user ") + login->txtUsername->text();
            if (!login->txtPassword->text().isEmpty())
                wrong << QStringLiteral("password");
            if (auto* label = login->findChild<QLabel*>(QStringLiteral("lblMessage")); label && label->isVisible())
                refusal = label->text();
            if (!c.retry) {
                login->cmdCancel->click();
                return;
            }
            if (c.flow == Flow::Browser)
                OnModal<frmFTPBrowser>(openLinksInBrowser);
            login->txtPassword->setText(QStringLiteral("geheim"));
            login->cmdOK->click();
        };
        const auto firstLogin = [&](frmFTPLogin* login) {
            fillLogin(login, QStringLiteral("falsch"));
            OnModal<frmFTPLogin>(again);
            login->cmdOK->click();
        };
        const QString title = QStringLiteral("Geändert %1").arg(row);
        switch (c.flow) {
        case Flow::Address:
            prompts().setNextPassword(QStringLiteral("falsch"));
            OnModal<frmFTPLogin>(again);
            win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
            break;
        case Flow::Browser:
            OnModal<frmFTPLogin>(firstLogin);
            win->mnuDFDownload->trigger();
            break;
        case Flow::Upload:
            ASSERT_TRUE(win->LoadDatabase(local, QString()));
            OnModal<frmFTPLogin>(firstLogin);
            win->mnuDFUpload->trigger();
            EXPECT_EQ(QFileInfo::exists(uploaded), c.retry);
            EXPECT_EQ(prompts().texts().contains(QStringLiteral("Die Datei wurde erfolgreich auf den FTP-Server hochgeladen.")),
                      c.retry)
                << prompts().texts().join('|').toStdString();
            break;
        case Flow::SendBack:
            openFromServer();
            addEntry(title);
            // The server's password changed while the store was open.
            store()->cDatabaseBase().setStrFTPPassword(QStringLiteral("falsch"));
            prompts().clear();
            prompts().setNextAnswer(PromptAnswer::Yes);
            if (!c.retry) {
                prompts().setNextAnswer(PromptAnswer::Cancel); // "Verwerfen"
                prompts().setNextAnswer(PromptAnswer::Yes);    // really
            }
            OnModal<frmFTPLogin>(again);
            win->CloseDB(false);
            EXPECT_EQ(serverHas(title), c.retry);
            EXPECT_EQ(prompts().texts().filter(QStringLiteral("Das Hochladen wurde abgebrochen.")).size(), c.retry ? 0 : 1)
                << prompts().texts().join('|').toStdString();
            break;
        }
        if (c.flow == Flow::Address || c.flow == Flow::Browser) {
            if (c.retry) {
                ASSERT_NE(store()->db(), nullptr);
                EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
                EXPECT_GT(idOf(QStringLiteral("Alpha")), 0);
            } else {
                EXPECT_EQ(store()->db(), nullptr);
            }
        }
        EXPECT_EQ(logins, 1);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
        EXPECT_TRUE(refusal.startsWith(kLoginRefused)) << refusal.toStdString();
        EXPECT_TRUE(prompts().texts().filter(QStringLiteral("Fehler aufgetreten")).isEmpty())
            << prompts().texts().join('|').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The download command: a store that vanished between listing and download gives the error
// box, then the log modally, then the browser again for another choice; nothing is opened.
TEST_F(MainWindowFtpTest, FailedDownloadInTheBrowserComesBackToTheBrowser) {
    create();
    const QString local = makeStore(QStringLiteral("local.lkh"));
    ASSERT_TRUE(win->LoadDatabase(local, QString()));
    QStringList steps;
    OnModal<frmFTPLogin>([&](frmFTPLogin* login) {
        steps << QStringLiteral("login");
        login->txtServer->setText(QStringLiteral("127.0.0.1"));
        login->txtPort->setText(QString::number(server.port));
        login->txtPfad->setText(QStringLiteral("/stores"));
        login->txtUsername->setText(QStringLiteral("tester"));
        login->txtPassword->setText(QStringLiteral("geheim"));
        OnModal<frmFTPBrowser>([&](frmFTPBrowser* browser) {
            steps << QStringLiteral("browser");
            const auto found = browser->lstFiles->findItems(QStringLiteral("links.lkh"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            browser->lstFiles->setCurrentItem(found.first());
            QFile::remove(root + QStringLiteral("/stores/links.lkh"));
            // The log is modal while the file comes, too; it is closed once it shows the failure.
            std::function<void(frmFTPProgress*)> onLog = [&](frmFTPProgress* progress) {
                if (progress->cmdCancel->text() != QStringLiteral("&Schliessen")) {
                    QTimer::singleShot(10, [&] { OnModal<frmFTPProgress>(onLog); });
                    return;
                }
                steps << QStringLiteral("log");
                OnModal<frmFTPBrowser>([&](frmFTPBrowser* again) {
                    steps << QStringLiteral("browser again");
                    again->cmdCancel->click();
                });
                progress->cmdCancel->click();
            };
            OnModal<frmFTPProgress>(onLog);
            browser->cmdOpen->click();
        });
        login->cmdOK->click();
    });
    win->mnuDFDownload->trigger();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("login"), QStringLiteral("browser"), QStringLiteral("log"),
                                  QStringLiteral("browser again")}));
    EXPECT_TRUE(prompts().texts().join('\n').contains(
        QStringLiteral("Es ist ein Fehler aufgetreten:\r\nDen Ordner oder die Datei gibt es auf dem Server nicht")))
        << prompts().texts().join('|').toStdString();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), local);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The whole round through the windows: login, browser, download, edit, close, Yes uploads.
TEST_F(MainWindowFtpTest, DownloadThroughTheWindowsEditCloseUploads) {
    create();
    OnModal<frmFTPLogin>([&](frmFTPLogin* login) {
        login->txtServer->setText(QStringLiteral("127.0.0.1"));
        login->txtPort->setText(QString::number(server.port));
        login->txtPfad->setText(QStringLiteral("/stores"));
        login->txtUsername->setText(QStringLiteral("tester"));
        login->txtPassword->setText(QStringLiteral("geheim"));
        OnModal<frmFTPBrowser>([&](frmFTPBrowser* browser) {
            const auto found = browser->lstFiles->findItems(QStringLiteral("links.lkh"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            browser->lstFiles->setCurrentItem(found.first());
            browser->cmdOpen->click();
        });
        login->cmdOK->click();
    });
    win->mnuDFDownload->trigger();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    // The browser shows the server's absolute paths; below the login folder the address is the
    // same as one typed relative to it.
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" [%1]").arg(address())))
        << win->windowTitle().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Durch die Fenster"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);
    prompts().setNextAnswer(PromptAnswer::Yes);
    win->CloseDB(false);
    EXPECT_TRUE(serverHas(QStringLiteral("Durch die Fenster")));
}

// An upload that fails when the store is left keeps it open and asks what becomes of the
// changes, on every way of leaving, with the client's reason; the program does not close while
// the question is open.
TEST_F(MainWindowFtpTest, FailedUploadKeepsTheStoreOpenUntilTheUserHasChosen) {
    enum class Leave { CloseStore, OpenOther, Quit };
    // DiesMidUpload: the server goes away while the file is on its way, so that its temporary
    // file stays there.
    enum class Failure { ServerGone, FolderGone, DiesMidUpload };
    struct Case {
        const char* name;
        Leave leave;
        Failure failure;
        QList<PromptAnswer> answers; // after Yes to the upload question
        int choices;                 // how often the three choices come up
        int discardQuestions;
        enum { Saved, Discarded, Uploaded } outcome;
    };
    using A = PromptAnswer;
    const Case cases[] = {
        {"Strg+W, server gone: saved locally", Leave::CloseStore, Failure::ServerGone, {A::No}, 1, 0, Case::Saved},
        {"another store opened, server gone: retried, then let go on second thought",
         Leave::OpenOther,
         Failure::ServerGone,
         {A::Yes, A::Cancel, A::No, A::Cancel, A::Yes},
         3,
         2,
         Case::Discarded},
        {"Strg+W, server gone during the upload: saved locally", Leave::CloseStore, Failure::DiesMidUpload, {A::No}, 1, 0,
         Case::Saved},
        {"quitting, upload refused: retried once the folder is back",
         Leave::Quit,
         Failure::FolderGone,
         {A::Yes},
         1,
         0,
         Case::Uploaded},
    };
    const QString local = makeStore(QStringLiteral("local.lkh"));
    auto hooked = std::make_unique<HookedPrompts>();
    HookedPrompts* say = hooked.get();
    cErrors->setPromptService(std::move(hooked));
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        if (c.failure == Failure::DiesMidUpload) {
            // The server goes away in the middle of the upload and takes no new connection.
            server.Stop();
            ASSERT_TRUE(server.Start(root, {QStringLiteral("--drop-stor-after"), QStringLiteral("100000"),
                                            QStringLiteral("--refuse-after-drop")}))
                << server.Error().toStdString();
        } else if (server.port == 0) {
            ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
        }
        win.reset();
        create();
        say->clear();
        openFromServer(*say);
        const QString title = QStringLiteral("Änderung %1").arg(row);
        addEntry(title);
        const QString where = address();
        QString reason;
        switch (c.failure) {
        case Failure::ServerGone:
            server.Stop();
            server.port = 0;
            reason = QStringLiteral("Der Server 127.0.0.1");
            break;
        case Failure::FolderGone:
            ASSERT_TRUE(QDir(root).rename(QStringLiteral("stores"), QStringLiteral("stores-weg")));
            reason = QStringLiteral("Der Server hat den Auftrag abgelehnt. (550 ");
            break;
        case Failure::DiesMidUpload:
            // Big enough to be cut off.
            store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Gross"), QStringLiteral("https://example.org/"),
                                                 QString(300 * 1000, QLatin1Char('x')), QString(), 0, true, false);
            reason = QStringLiteral("Die unvollständige Datei /stores/links.lkh.upload.tmp liegt noch auf dem Server.");
            break;
        }

        int choices = 0;
        int discardQuestions = 0;
        say->onMessage = [&](const PromptRequest& r) {
            if (r.strText.contains(QStringLiteral("wirklich verwerfen")))
                ++discardQuestions;
            if (r.strButtonTexts.isEmpty())
                return;
            ++choices;
            EXPECT_EQ(r.strButtonTexts,
                      (QStringList{QStringLiteral("Erneut versuchen"), QStringLiteral("Lokal speichern unter …"),
                                   QStringLiteral("Verwerfen")}));
            EXPECT_TRUE(r.strText.contains(where)) << r.strText.toStdString();
            EXPECT_TRUE(r.strText.contains(reason)) << r.strText.toStdString();
            // The store is still the one from the server, with the edit, and the window stays.
            ASSERT_NE(store()->db(), nullptr);
            EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
            EXPECT_GT(idOf(title), 0);
            EXPECT_TRUE(win->isVisible());
            // Nothing may close or replace the store from the menus or the tree meanwhile.
            EXPECT_FALSE(win->mnuDatei->isEnabled());
            EXPECT_FALSE(win->ctlBaumstruktur->isEnabled());
            // A close asked for now (Strg+Q, the close box, the tray) leaves window and store as they are.
            win->close();
            EXPECT_TRUE(win->isVisible());
            EXPECT_NE(store()->db(), nullptr);
            if (c.failure == Failure::FolderGone)
                QDir(root).rename(QStringLiteral("stores-weg"), QStringLiteral("stores"));
        };
        say->setNextAnswer(PromptAnswer::Yes);
        for (PromptAnswer a : c.answers)
            say->setNextAnswer(a);
        const QString saved = tempPath(QStringLiteral("gerettet-%1.lkh").arg(row));
        fileAnswers = {saved};
        switch (c.leave) {
        case Leave::CloseStore:
            win->mnuDSchliessen->trigger();
            break;
        case Leave::OpenOther:
            EXPECT_TRUE(win->LoadDatabase(local));
            break;
        case Leave::Quit:
            win->close();
            break;
        }
        say->onMessage = nullptr;
        if (c.failure == Failure::DiesMidUpload) {
            EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/stores/links.lkh.upload.tmp")));
            server.Stop();
            server.port = 0;
        }

        EXPECT_EQ(choices, c.choices);
        EXPECT_EQ(discardQuestions, c.discardQuestions);
        EXPECT_FALSE(FtpWorkingCopyHasUnsentChanges()) << "the user has settled the changes";
        switch (c.outcome) {
        case Case::Saved:
            EXPECT_TRUE(fileHas(saved, title));
            EXPECT_EQ(store()->db(), nullptr);
            EXPECT_FALSE(serverHas(title));
            break;
        case Case::Discarded:
            EXPECT_FALSE(QFileInfo::exists(saved));
            EXPECT_FALSE(serverHas(title));
            ASSERT_NE(store()->db(), nullptr);
            EXPECT_EQ(store()->cDatabaseBase().strFilename(), local);
            break;
        case Case::Uploaded:
            EXPECT_TRUE(serverHas(title));
            EXPECT_FALSE(win->isVisible());
            break;
        }
    }
}

// Edits that never reached the server outlive the program: the next open from a server sets the
// old copy aside under a dated name and says where, and a copy kept before is never replaced.
TEST_F(MainWindowFtpTest, UnsentChangesAreKeptWhenTheNextCopyArrives) {
    create();
    openFromServer();
    addEntry(QStringLiteral("Vor dem Absturz"));
    // The program ends without closing the store: no upload question, as after a crash.
    win.reset();

    create();
    prompts().clear();
    openFromServer();
    ASSERT_EQ(keptCopies().size(), 1);
    const QString first = copyFolder() + QLatin1Char('/') + keptCopies().first();
    EXPECT_TRUE(fileHas(first, QStringLiteral("Vor dem Absturz")));
    EXPECT_EQ(idOf(QStringLiteral("Vor dem Absturz")), 0) << "the open copy is the server's";
    const QString said = prompts().texts().join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(first) && said.contains(address())) << said.toStdString();

    // Closed without upload but unchanged since it came: nothing to keep the next time.
    prompts().setNextAnswer(PromptAnswer::No);
    win->CloseDB(false);
    openFromServer();
    EXPECT_EQ(keptCopies().size(), 1);

    // Changed and closed without upload: kept beside the first copy, which stays as it was.
    addEntry(QStringLiteral("Nicht hochgeladen"));
    prompts().setNextAnswer(PromptAnswer::No);
    win->CloseDB(false);
    openFromServer();
    const QStringList kept = keptCopies();
    ASSERT_EQ(kept.size(), 2);
    const QString second =
        copyFolder() + QLatin1Char('/') + (kept.at(0) == QFileInfo(first).fileName() ? kept.at(1) : kept.at(0));
    EXPECT_TRUE(fileHas(first, QStringLiteral("Vor dem Absturz")));
    EXPECT_FALSE(fileHas(first, QStringLiteral("Nicht hochgeladen")));
    EXPECT_TRUE(fileHas(second, QStringLiteral("Nicht hochgeladen")));
    EXPECT_EQ(idOf(QStringLiteral("Nicht hochgeladen")), 0);
}

// A server on another port than 21: the caption, the recent list and the reopen at start name
// the port, and reopening through the recent list or at start reaches the same server.
TEST_F(MainWindowFtpTest, TheAddressKeepsItsPortEverywhere) {
    ASSERT_NE(server.port, 21);
    create();
    openFromServer();
    const QString where = address();
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" [%1]").arg(where))) << win->windowTitle().toStdString();
    EXPECT_EQ(win->Recent()->RecentFilename(1), where);
    EXPECT_EQ(win->Recent()->RecentUsername(1), QStringLiteral("tester"));
    EXPECT_TRUE(recentEntries().contains(QStringLiteral("&1 ftp://127.0.0.1:%1/../links.lkh").arg(server.port)))
        << recentEntries().join('|').toStdString();

    prompts().setNextAnswer(PromptAnswer::No);
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("local.lkh"))));
    QAction* entry = nullptr;
    for (QAction* a : win->mnuDatei->actions())
        if (a->objectName().startsWith(QLatin1String("mnuDRecent_")) && a->data().toString() == where)
            entry = a;
    ASSERT_NE(entry, nullptr);
    prompts().setNextPassword(QStringLiteral("geheim"));
    entry->trigger();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    EXPECT_EQ(store()->cDatabaseBase().lngFTPPort(), server.port);
    EXPECT_GT(idOf(QStringLiteral("Alpha")), 0);

    // Quitting remembers the store; the next start opens it from the same server.
    prompts().setNextAnswer(PromptAnswer::No);
    win->close();
    EXPECT_EQ(GetSetting(QStringLiteral("reopen"), QStringLiteral("filename")), where);
    win.reset();
    create();
    prompts().setNextPassword(QStringLiteral("geheim"));
    win->StartUp(QString());
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    EXPECT_EQ(store()->cDatabaseBase().lngFTPPort(), server.port);
    EXPECT_TRUE(prompts().texts().filter(QStringLiteral("Fehler")).isEmpty())
        << prompts().texts().join('|').toStdString();
}

} // namespace
