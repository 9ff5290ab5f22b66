// The send-links window, the tree's mail command, the feedback mails and the About box,
// offscreen, against the loopback SMTP server.

#include "../../tree/gui/ModalDriver.h"
#include "../../tree/gui/mainwindow_fixture.h"
#include "../SmtpTestSupport.h"
#include "core/frmAbout.h"
#include "core/modSettingsStore.h"
#include "mail/frmSendMail.h"
#include "mail/modSendLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Fixture for the send-links window tests: each test gets its own loopback SMTP server plus
// helpers that fill frmSendMail with a working sender, recipient and server and that read back
// what the window stored in the "mail" settings group.
class SendMailWindowTest : public MainWindowTest {
protected:
    // Mails the server receives are kept under the temp directory "mails", and the arguments go
    // straight to the server. A failing ASSERT here ends only this helper and not the calling
    // test, so a test with a dead server goes on and fails at its own checks.
    void StartServer(const QStringList& args = {}) {
        ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")), args)) << server.Error().toStdString();
    }
    QString serverText() const { return QStringLiteral("127.0.0.1:%1").arg(server.port); }
    // Sets only the four fields needed to send. Subject and message are left as the window built
    // them, so a test can still read the generated link text after calling this.
    void Fill(frmSendMail& dlg, const QString& recipient = QStringLiteral("bert@example.org")) {
        dlg.cboSenderName->setEditText(QStringLiteral("Anna"));
        dlg.cboSenderMail->setEditText(QStringLiteral("anna@example.org"));
        dlg.cboRecipientMail->setEditText(recipient);
        dlg.txtServer->setText(serverText());
    }
    // The window keeps its recent lists and its server under the "mail" group, and every check of
    // remembered values reads through this helper.
    QString setting(const QString& key) { return GetSetting(QStringLiteral("mail"), key); }
    SmtpTestServer server;
};

// The whole way: a folder of three bookmarks (one without address) and a subfolder, Ctrl+S in
// the tree, the window filled in, the mail as it arrives.
TEST_F(SendMailWindowTest, FolderFromTheTreeArrivesAsTheMessage) {
    // The SMTP server has to be running before the window opens, because Fill points the window at
    // serverText(), which needs the port.
    StartServer();
    const QString path = makeStore(QStringLiteral("mail.lkh"));
    {
        // A separate store opens the file before the main window loads it, to add an address-less
        // bookmark and a subfolder. Its scope closes it again before LoadDatabase.
        clsStore s;
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        // The seeded folder is found by its title, because the id the store gave it is not known
        // in advance.
        const long folder =
            s.db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Nachrichten'")).toInt();
        // An empty URL: the expected message lists this bookmark by its title alone, with no
        // address line in parentheses.
        s.cDatabaseData().AddFileToDb(folder, QStringLiteral("Gamma ohne Adresse"), QString(), QString(), QString(), 0,
                                      true, false);
        // The subfolder stays out of the message because the subfolder box starts unticked.
        // SubfoldersGoIntoTheMailWhenTicked covers ticking it.
        s.cDatabaseData().AddFolderToDb(folder, QStringLiteral("Unterordner"), QString(), QString(), 0, true, false);
    }
    create();
    ASSERT_TRUE(win->LoadDatabase(path, QString()));
    activate();
    const long folder = idOf(QStringLiteral("Nachrichten"));
    clickNode(folder, true);
    // Ctrl+S acts on the tree's selection, so the folder must really be selected before the key
    // goes to the tree.
    ASSERT_EQ(tree()->SelectedId(), folder);

    QString shownMessage, shownSubject;
    // The handler is registered before Ctrl+S because the window opens modally. The key click only
    // returns after the handler has closed the window by sending.
    OnModal<frmSendMail>([&](frmSendMail* dlg) {
        // The texts are read before Fill, so they are the ones the window generated from the
        // folder and not test input.
        shownMessage = dlg->txtMessage->toPlainText();
        shownSubject = dlg->txtSubject->text();
        Fill(*dlg);
        dlg->cmdSend->click();
    });
    QTest::keyClick(tree()->Treeview(), Qt::Key_S, Qt::ControlModifier);

    // The layout of the message: a greeting, the intro line, then one paragraph per bookmark. Each
    // paragraph is the title with its address indented by two blanks in parentheses, and a blank
    // line separates the paragraphs.
    const QString expected =
        QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:\n\nAlpha\n  (http://alpha.example/)"
                       "\n\nBeta\n  (http://beta.example/)\n\nGamma ohne Adresse");
    EXPECT_EQ(shownMessage, expected);
    EXPECT_EQ(shownSubject, QStringLiteral("Links aus dem Linkhort"));
    EXPECT_TRUE(prompts().texts().contains(QStringLiteral("Das Mail wurde erfolgreich versendet!")))
        << prompts().texts().join('|').toStdString();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    ASSERT_TRUE(mails[0].error().isEmpty()) << mails[0].error().toStdString();
    EXPECT_EQ(mails[0].header(QStringLiteral("Subject")), QStringLiteral("Links aus dem Linkhort"));
    EXPECT_EQ(mails[0].header(QStringLiteral("From")), QStringLiteral("Anna <anna@example.org>"));
    EXPECT_EQ(mails[0].header(QStringLiteral("To")), QStringLiteral("bert@example.org"));
    EXPECT_EQ(mails[0].header(QStringLiteral("X-Mailer")), MailerName());
    // On the wire the body ends with a line break and every LF becomes CRLF. For example, "Gamma
    // ohne Adresse" arrives as "Gamma ohne Adresse\r\n".
    QString wire = expected + QStringLiteral("\n");
    wire.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    EXPECT_EQ(mails[0].body(), wire);
    // After a successful send the window has closed itself, so no modal widget is left over to
    // block later tests.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SendMailWindowTest, BookmarkAndEmptyFolderMessages) {
    // A single entry built by hand, which checks the message formatting without any database.
    const QList<MailEntry> one{{QStringLiteral("Alpha"), QStringLiteral("http://alpha.example/"), QString()}};
    EXPECT_EQ(SendLinksMessage(one),
              QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:\n\nAlpha\n  (http://alpha.example/)"));
    // With no entries only the two intro paragraphs remain, and no blank lines trail after the
    // intro line.
    EXPECT_EQ(SendLinksMessage({}), QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:"));

    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("m.lkh")), QString()));
    // The third argument false asks for the given id itself, so a bookmark id yields exactly that
    // one bookmark.
    const auto entries = SendLinksEntries(*store()->db(), idOf(QStringLiteral("Beta")), false);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].strURL, QStringLiteral("http://beta.example/"));
    EXPECT_TRUE(SendLinksEntries(*store()->db(), 1, true).isEmpty()) << "the root holds only folders";
}

// Each row leaves exactly one field invalid. It names the German prompt the window must show and
// the objectName of the field that must get the focus afterwards. No row ever reaches the server.
TEST_F(SendMailWindowTest, InputChecksStopBeforeSending) {
    StartServer();
    const struct {
        const char* name;
        QString sender, recipient, server, message;
        const char* focus;
    } rows[] = {
        {"no sender", QStringLiteral("<mail>"), QStringLiteral("bert@example.org"), QStringLiteral("x"),
         QStringLiteral("Bitte geben Sie eine gültige Absender-Adresse an!"), "cboSenderMail"},
        {"two recipients", QStringLiteral("anna@example.org"), QStringLiteral("bert@example.org;carla@example.org"),
         QStringLiteral("x"), QStringLiteral("Bitte geben Sie eine gültige Empfänger-Adresse an!"), "cboRecipientMail"},
        {"no server", QStringLiteral("anna@example.org"), QStringLiteral("bert@example.org"), QStringLiteral("  "),
         QStringLiteral("Bitte geben Sie einen SMTP-Server an!"), "txtServer"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Prompts are cleared for each row so that the exact-list comparison below sees only this
        // row's message.
        prompts().clear();
        frmSendMail dlg;
        dlg.show();
        // Focus checks need an active window, because QApplication::focusWidget is null for an
        // inactive one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // "<mail>" is the placeholder of an empty field, and the window treats it as no sender at
        // all.
        dlg.cboSenderMail->setEditText(r.sender);
        dlg.cboRecipientMail->setEditText(r.recipient);
        dlg.txtServer->setText(r.server);
        dlg.cmdSend->click();
        EXPECT_EQ(prompts().texts(), QStringList{r.message});
        // In an editable combo box the focus sits on its inner line edit, so the loop climbs the
        // parents until one has the expected objectName, or reaches null.
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName() != QLatin1String(r.focus))
            focus = focus->parentWidget();
        EXPECT_NE(focus, nullptr) << "focus on " << r.focus;
        // A failed check leaves the window open, so the user can correct the field.
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(SendMailWindowTest, PlaceholdersAndRememberedLists) {
    StartServer();
    // Three remembered entries per list. The three recipient keys below fill that limit exactly,
    // so moving an entry to the front must not drop one.
    cSettings->setIntMailRecentEntries(3);
    SaveSetting(QStringLiteral("mail"), QStringLiteral("recipientMailRecentCount0"),
                QStringLiteral("alt1@example.org"));
    SaveSetting(QStringLiteral("mail"), QStringLiteral("recipientMailRecentCount1"),
                QStringLiteral("bert@example.org"));
    SaveSetting(QStringLiteral("mail"), QStringLiteral("recipientMailRecentCount2"),
                QStringLiteral("alt2@example.org"));
    // The count key is seeded as "2", and the checks after sending expect it unchanged.
    SaveSetting(QStringLiteral("mail"), QStringLiteral("recipientMailRecentCountCount"), QStringLiteral("2"));
    {
        frmSendMail dlg;
        // Empty sender fields show the placeholders "<name>" and "<mail>" instead of staying
        // blank.
        EXPECT_EQ(dlg.cboSenderName->currentText(), QStringLiteral("<name>"));
        EXPECT_EQ(dlg.cboSenderMail->currentText(), QStringLiteral("<mail>"));
        // The first remembered recipient is preselected, and all three appear in the list.
        EXPECT_EQ(dlg.cboRecipientMail->currentText(), QStringLiteral("alt1@example.org"));
        EXPECT_EQ(dlg.cboRecipientMail->count(), 3);
        // A name made only of blanks falls back to the placeholder.
        dlg.cboRecipientName->setEditText(QStringLiteral("   "));
        EXPECT_EQ(dlg.cboRecipientName->currentText(), QStringLiteral("<name>"));
        // Closing without sending writes nothing.
        dlg.cboRecipientMail->setEditText(QStringLiteral("neu@example.org"));
        dlg.cmdClose->click();
    }
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCount0")), QStringLiteral("alt1@example.org"));
    EXPECT_TRUE(setting(QStringLiteral("Server")).isEmpty());
    {
        frmSendMail dlg;
        Fill(dlg); // the recipient that was second in the list
        dlg.cboSenderName->setEditText(QStringLiteral("<name>"));
        dlg.cboRecipientName->setEditText(QStringLiteral("Bert"));
        dlg.txtMessage->setPlainText(QStringLiteral("Hallo"));
        dlg.cmdSend->click();
        // blnSent reports the successful send; the window does not close itself here because it
        // was not shown modally.
        EXPECT_TRUE(dlg.blnSent());
    }
    // The sender left at "<name>" sends no display name, and the text is remembered anyway.
    ASSERT_EQ(server.Messages().size(), 1);
    // Because the sender name stays at "<name>", the From header holds the bare address, while the
    // recipient's name "Bert" does appear in To.
    EXPECT_EQ(server.Messages()[0].header(QStringLiteral("From")), QStringLiteral("anna@example.org"));
    EXPECT_EQ(server.Messages()[0].header(QStringLiteral("To")), QStringLiteral("Bert <bert@example.org>"));
    EXPECT_EQ(setting(QStringLiteral("senderNameRecentCount0")), QStringLiteral("<name>"));
    EXPECT_EQ(setting(QStringLiteral("Server")), serverText());
    // Used again: first in its list, not doubled, cut to three.
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCount0")), QStringLiteral("bert@example.org"));
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCount1")), QStringLiteral("alt1@example.org"));
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCount2")), QStringLiteral("alt2@example.org"));
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCountCount")), QStringLiteral("2"));
    EXPECT_EQ(setting(QStringLiteral("senderMailRecentCountCount")), QStringLiteral("0"));

    // A new window takes the stored server and the last sender address as its starting values.
    frmSendMail again;
    EXPECT_EQ(again.txtServer->text(), serverText());
    EXPECT_EQ(again.cboSenderMail->currentText(), QStringLiteral("anna@example.org"));
}

TEST_F(SendMailWindowTest, WrapAndAutoIndent) {
    // Twenty copies of "abcd " make exactly 100 characters ending in a blank, so the wrap must
    // split at a blank inside the text.
    QString words;
    while (words.size() < 100)
        words += QStringLiteral("abcd ");
    words = words.left(100);
    const QString bare(100, QLatin1Char('x'));
    // Expected result: the words break into two lines, the first of at most 72 characters. The 100
    // x's have no blank, so they stay one over-long line.
    const QString wrapped = WrapMessage(words + QStringLiteral("\n") + bare);
    const QStringList lines = wrapped.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << wrapped.toStdString();
    EXPECT_LE(lines[0].size(), 72);
    // Joining the two lines with one blank gives back the trimmed words. So the wrap replaced
    // exactly one blank with a line break and lost no text.
    EXPECT_EQ(lines[0] + QLatin1Char(' ') + lines[1], words.trimmed());
    EXPECT_EQ(lines[2], bare);
    EXPECT_TRUE(lines[3].isEmpty()) << "every line ends with its line break";

    frmSendMail dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Auto-indent works as follows: Return copies the leading blanks of the line it ends, except
    // after the first line, as the two checks below show with two and then three blanks.
    dlg.txtMessage->setFocus();
    dlg.txtMessage->setPlainText(QStringLiteral("  erste"));
    dlg.txtMessage->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg.txtMessage, Qt::Key_Return);
    EXPECT_EQ(dlg.txtMessage->toPlainText(), QStringLiteral("  erste\n")) << "the first line indents nothing";
    QTest::keyClicks(dlg.txtMessage, QStringLiteral("   zweite"));
    QTest::keyClick(dlg.txtMessage, Qt::Key_Return);
    QTest::keyClicks(dlg.txtMessage, QStringLiteral("x"));
    EXPECT_EQ(dlg.txtMessage->toPlainText(), QStringLiteral("  erste\n   zweite\n   x"));
    // Send is the default button only while the focus is outside the message, so Enter inside the
    // message inserts a line break instead of sending.
    EXPECT_FALSE(dlg.cmdSend->isDefault()) << "Enter in the message is a line break";
    dlg.txtSubject->setFocus();
    EXPECT_TRUE(dlg.cmdSend->isDefault());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(SendMailWindowTest, FailureKeepsTheWindowAndItsTexts) {
    // The server refuses this one recipient with a permanent error, so the send fails at RCPT.
    StartServer({QStringLiteral("--reject"), QStringLiteral("niemand@example.org")});
    frmSendMail dlg;
    dlg.show();
    Fill(dlg, QStringLiteral("niemand@example.org"));
    dlg.txtMessage->setPlainText(QStringLiteral("Bleibt stehen"));
    dlg.cmdSend->click();
    EXPECT_FALSE(dlg.blnSent());
    EXPECT_TRUE(dlg.isVisible());
    // After the failure the window switches from the progress view back to the editing view.
    EXPECT_TRUE(dlg.fraMessage->isVisible());
    EXPECT_FALSE(dlg.fraState->isVisible());
    // The message comes back ending in a line break, like WrapMessage output, but otherwise with
    // the text that was typed.
    EXPECT_EQ(dlg.txtMessage->toPlainText(), QStringLiteral("Bleibt stehen\n"));
    // The state log keeps the steps up to the failure, so the user can see where sending stopped.
    EXPECT_TRUE(dlg.txtState->toPlainText().contains(QStringLiteral("Sending Recipient Information...")));
    // The prompt is a German lead-in followed by the server's reply line, with its CRLF kept.
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Beim Senden der Mail ist ein Fehler aufgetreten:\r\n"
                                                            "5.1.1 Unbekannter Empfaenger\r\n")});
    // Remembered after a failed attempt too.
    EXPECT_EQ(setting(QStringLiteral("recipientMailRecentCount0")), QStringLiteral("niemand@example.org"));
    EXPECT_TRUE(server.Messages().isEmpty());
}

// A certificate nobody vouches for: the window shows it and asks; No leaves the mail unsent,
// Yes trusts it for this server from now on and sends the mail again at once.
TEST_F(SendMailWindowTest, RefusedCertificateIsOfferedAndTheMailSentAgain) {
    // The TLS server signs with its own test authority, which the window does not trust at first.
    StartServer({QStringLiteral("--tls-dir"), tempPath(QStringLiteral("tls"))});
    frmSendMail dlg;
    dlg.show();
    Fill(dlg);
    // The refusal text names host and port, so the user can see which server the trust is for.
    const QString refused = QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut: ").arg(server.port);

    prompts().setNextAnswer(PromptAnswer::No);
    dlg.cmdSend->click();
    EXPECT_FALSE(dlg.blnSent());
    // With No there is only the trust question; no error prompt follows it.
    ASSERT_EQ(prompts().requests().size(), 1) << prompts().texts().join('|').toStdString();
    EXPECT_TRUE(prompts().requests()[0].strText.startsWith(refused)) << prompts().texts()[0].toStdString();
    EXPECT_TRUE(prompts().requests()[0].strText.contains(QStringLiteral("SHA-256-Fingerabdruck")));
    EXPECT_TRUE(server.Messages().isEmpty());

    prompts().clear();
    // With Yes the same click trusts the certificate, sends again and reports success. That gives
    // exactly two prompts, in this order.
    prompts().setNextAnswer(PromptAnswer::Yes);
    dlg.cmdSend->click();
    EXPECT_TRUE(dlg.blnSent());
    ASSERT_EQ(prompts().requests().size(), 2) << prompts().texts().join('|').toStdString();
    EXPECT_TRUE(prompts().requests()[0].strText.startsWith(refused));
    EXPECT_EQ(prompts().requests()[1].strText, QStringLiteral("Das Mail wurde erfolgreich versendet!"));
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("tls")).toBool());
}

// Esc while the mail goes out cancels it: no error, the window says so and keeps everything
// for the next try, which then goes through.
TEST_F(SendMailWindowTest, EscWhileSendingCancelsWithoutAnError) {
    // The server holds its reply to the first DATA for 60 seconds, so the send is still waiting
    // when Esc comes.
    StartServer({QStringLiteral("--stall-first-data"), QStringLiteral("60")});
    frmSendMail dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    Fill(dlg);
    dlg.txtSubject->setText(QStringLiteral("Betreff bleibt"));
    dlg.txtMessage->setPlainText(QStringLiteral("Bleibt stehen"));
    bool wasSending = false;
    // The timer fires during cmdSend->click(), because sending runs an event loop while it waits.
    // The callback first checks that the window looks busy, then sends Esc to the focused widget,
    // or to the dialog when nothing has the focus.
    QTimer::singleShot(800, &dlg, [&] {
        wasSending = dlg.fraState->isVisible() && !dlg.cmdSend->isEnabled() &&
                     dlg.cmdClose->text() == QStringLiteral("&Abbrechen");
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Escape);
    });
    QElapsedTimer clock;
    clock.start();
    dlg.cmdSend->click();
    // The bound of 15 seconds is far below the 60-second stall, so passing means Esc ended the
    // wait itself.
    EXPECT_LT(clock.elapsed(), 15000) << "the cancel ends the wait at once";
    EXPECT_TRUE(wasSending);
    // A cancel raises no prompt at all, unlike a failure.
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_FALSE(dlg.blnSent());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.lblStatus->text(), QStringLiteral("Das Senden wurde abgebrochen."));
    EXPECT_TRUE(dlg.cmdSend->isEnabled());
    EXPECT_EQ(dlg.cmdClose->text(), QStringLiteral("&Schliessen"));
    EXPECT_TRUE(dlg.fraMessage->isVisible());
    EXPECT_EQ(dlg.cboRecipientMail->currentText(), QStringLiteral("bert@example.org"));
    EXPECT_EQ(dlg.txtSubject->text(), QStringLiteral("Betreff bleibt"));
    EXPECT_EQ(dlg.txtMessage->toPlainText(), QStringLiteral("Bleibt stehen\n"));
    EXPECT_TRUE(server.Messages().isEmpty());

    // Only the first DATA stalls, so the second try goes through and clears the status line.
    dlg.cmdSend->click();
    EXPECT_TRUE(dlg.blnSent());
    EXPECT_TRUE(dlg.lblStatus->text().isEmpty());
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_EQ(server.Messages()[0].header(QStringLiteral("Subject")), QStringLiteral("Betreff bleibt"));
}

// Sending a folder from the tree: the window offers its subfolders, off at first; ticked, their
// links follow under their paths, the subfolders in the tree's order.
TEST_F(SendMailWindowTest, SubfoldersGoIntoTheMailWhenTicked) {
    StartServer();
    const QString path = makeStore(QStringLiteral("sub.lkh"));
    {
        clsStore s;
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        auto& data = s.cDatabaseData();
        const long folder =
            s.db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Nachrichten'")).toInt();
        // Made before "Arbeit", shown after it.
        const long zeta = data.AddFolderToDb(folder, QStringLiteral("Zeta"), QString(), QString(), 0, true, false);
        data.AddFileToDb(zeta, QStringLiteral("Zett"), QStringLiteral("http://zett.example/"), QString(), QString(), 0,
                         true, false);
        const long work = data.AddFolderToDb(folder, QStringLiteral("Arbeit"), QString(), QString(), 0, true, false);
        // Leer has no bookmarks, and the expected text has no heading for it, so empty folders are
        // left out.
        data.AddFolderToDb(work, QStringLiteral("Leer"), QString(), QString(), 0, true, false);
        const long deep = data.AddFolderToDb(work, QStringLiteral("Tief"), QString(), QString(), 0, true, false);
        data.AddFileToDb(deep, QStringLiteral("Grund"), QStringLiteral("http://grund.example/"), QString(), QString(),
                         0, true, false);
        data.AddFileToDb(work, QStringLiteral("Akte"), QStringLiteral("http://akte.example/"), QString(), QString(), 0,
                         true, false);
    }
    create();
    ASSERT_TRUE(win->LoadDatabase(path, QString()));
    activate();
    const long folder = idOf(QStringLiteral("Nachrichten"));
    clickNode(folder, true);

    const QString own = QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:\n\nAlpha\n  (http://alpha.example/)"
                                       "\n\nBeta\n  (http://beta.example/)");
    // Each subfolder adds two blank lines, its path joined with " > ", a dash line of the same
    // length and its entries. For example, "Arbeit > Tief" has 13 characters and gets 13 dashes.
    // Arbeit's own bookmark comes before its subfolder Tief.
    const QString withSubfolders =
        own + QStringLiteral("\n\n\nArbeit\n------\n\nAkte\n  (http://akte.example/)"
                             "\n\n\nArbeit > Tief\n-------------\n\nGrund\n  (http://grund.example/)"
                             "\n\n\nZeta\n----\n\nZett\n  (http://zett.example/)");
    // Both runs send through the one server, so mails[0] is the unticked message and mails[1] the
    // ticked one.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        QString shown;
        bool offered = false;
        OnModal<frmSendMail>([&](frmSendMail* dlg) {
            // The box must be offered unticked: visible, enabled and not checked before anything
            // is done.
            offered =
                dlg->chkSubfolders->isVisible() && dlg->chkSubfolders->isEnabled() && !dlg->chkSubfolders->isChecked();
            if (ticked) {
                // By its access key, as a user would.
                ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
                QTest::qWait(400); // a mnemonic clicks after its short animation
            }
            shown = dlg->txtMessage->toPlainText();
            Fill(*dlg);
            dlg->cmdSend->click();
        });
        QTest::keyClick(tree()->Treeview(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(offered);
        // The message is read after the tick, so it shows the text the window rebuilt.
        EXPECT_EQ(shown, ticked ? withSubfolders : own);
    }
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 2);
    // This turns the shown text into the wire form: a final line break and CRLF line ends.
    const auto wire = [](const QString& text) {
        QString lines = text + QStringLiteral("\n");
        return lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    };
    EXPECT_EQ(mails[0].body(), wire(own));
    EXPECT_EQ(mails[1].body(), wire(withSubfolders));
}

// A message the user has edited is only rebuilt when the user agrees; a single bookmark has no
// subfolders to offer, a folder without any offers none.
TEST_F(SendMailWindowTest, SubfolderBoxGuardsEditsAndShowsOnlyForFolders) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("edit.lkh")), QString()));
    const long folder = idOf(QStringLiteral("Nachrichten"));
    {
        frmSendMail dlg;
        // SendLinks takes pairs of an id and a flag; the flag is true for the folder id and false
        // for the bookmark id. A single bookmark hides the box.
        dlg.SendLinks(store()->db(), {{idOf(QStringLiteral("Alpha")), false}});
        EXPECT_TRUE(dlg.chkSubfolders->isHidden());
        dlg.SendLinks(store()->db(), {{folder, true}});
        EXPECT_FALSE(dlg.chkSubfolders->isHidden());
        // A folder without subfolders shows the box, but disabled.
        EXPECT_FALSE(dlg.chkSubfolders->isEnabled()) << "no subfolder to include";
    }
    // The subfolder is added through the main window's store, so the next dialog sees it.
    store()->cDatabaseData().AddFolderToDb(folder, QStringLiteral("Unter"), QString(), QString(), 0, true, false);
    frmSendMail dlg;
    dlg.SendLinks(store()->db(), {{folder, true}});
    ASSERT_TRUE(dlg.chkSubfolders->isEnabled());
    dlg.txtMessage->setPlainText(QStringLiteral("Meine Worte"));
    // The user's text differs from the generated one, so ticking asks first. No leaves both the
    // box and the text as they were.
    prompts().setNextAnswer(PromptAnswer::No);
    dlg.chkSubfolders->click();
    EXPECT_FALSE(dlg.chkSubfolders->isChecked());
    EXPECT_EQ(dlg.txtMessage->toPlainText(), QStringLiteral("Meine Worte"));
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().at(0).startsWith(QStringLiteral("Die Nachricht wurde geändert.")));
    // Yes ticks the box and replaces the edited text with a generated message that starts with the
    // greeting.
    prompts().setNextAnswer(PromptAnswer::Yes);
    dlg.chkSubfolders->click();
    EXPECT_TRUE(dlg.chkSubfolders->isChecked());
    EXPECT_TRUE(dlg.txtMessage->toPlainText().startsWith(QStringLiteral("Hallo")));
    // Unedited, the message follows the box without asking.
    dlg.chkSubfolders->click();
    EXPECT_EQ(prompts().texts().size(), 2);
}

TEST_F(SendMailWindowTest, FeedbackMailsFromTheHelpMenu) {
    StartServer();
    // A feedback address in the "settings" group becomes the preselected recipient of the feedback
    // mail.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("FeedbackAddress"), QStringLiteral("feedback@example.org"));
    create();
    QString subject, message, recipient;
    OnModal<frmSendMail>([&](frmSendMail* dlg) {
        subject = dlg->txtSubject->text();
        message = dlg->txtMessage->toPlainText();
        recipient = dlg->cboRecipientMail->currentText();
        dlg->cboSenderMail->setEditText(QStringLiteral("anna@example.org"));
        dlg->txtServer->setText(serverText());
        dlg->cmdSend->click();
    });
    ASSERT_TRUE(win->mnuHFBug->isEnabled());
    win->mnuHFBug->trigger();
    EXPECT_EQ(subject, QStringLiteral("Linkhort %1: Fehlerbericht").arg(QStringLiteral(LKH_VERSION)));
    EXPECT_EQ(recipient, QStringLiteral("feedback@example.org"));
    // The bug report template contains the two questions and lines with the versions of Qt and
    // SQLCipher, plus the operating system. Only the major version 4 of SQLCipher is checked.
    for (const QString& part : {QStringLiteral("Was ist passiert?"), QStringLiteral("Was haben Sie erwartet?"),
                                QStringLiteral("Qt: ") + QString::fromLatin1(qVersion()),
                                QStringLiteral("SQLCipher: 4."), QStringLiteral("Betriebssystem: ")})
        EXPECT_TRUE(message.contains(part)) << part.toStdString() << "\n" << message.toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    // The feedback address is also the envelope recipient the server receives.
    EXPECT_EQ(server.Messages()[0].recipients(), QStringList{QStringLiteral("feedback@example.org")});

    // Without a feedback address the recipient is left for the user.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("FeedbackAddress"), QString());
    OnModal<frmSendMail>([&](frmSendMail* dlg) {
        subject = dlg->txtSubject->text();
        recipient = dlg->cboRecipientMail->currentText();
        // The window is closed without sending, so the server still holds only the bug report.
        dlg->cmdClose->click();
    });
    win->mnuHFSuggestion->trigger();
    EXPECT_EQ(subject, QStringLiteral("Linkhort %1: Vorschlag").arg(QStringLiteral(LKH_VERSION)));
    EXPECT_EQ(recipient, QStringLiteral("<mail>"));
}

TEST_F(SendMailWindowTest, AboutBoxNamesProgramLibrariesAndWebPage) {
    const struct {
        const char* name;
        QString host;
        QString link; // "" for no link
    } rows[] = {
        {"host name", QStringLiteral("linkhort.example.org"), QStringLiteral("https://linkhort.example.org")},
        {"http address", QStringLiteral("http://linkhort.example.org/"),
         QStringLiteral("http://linkhort.example.org/")},
        {"no host", QString(), QString()},
        {"other scheme", QStringLiteral("javascript:alert(1)"), QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"), r.host);
        frmAbout about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Linkhort"));
        EXPECT_TRUE(about.lblProgram->text().contains(QStringLiteral(LKH_VERSION)));
        EXPECT_FALSE(about.lblIcon->pixmap().isNull());
        // Collects the names of the first column of the top-level rows, so the check is only that
        // Qt and SQLCipher are among them.
        QStringList libs;
        for (int i = 0; i < about.lstLibraries->topLevelItemCount(); ++i)
            libs << about.lstLibraries->topLevelItem(i)->text(0);
        EXPECT_TRUE(libs.contains(QStringLiteral("Qt")));
        EXPECT_TRUE(libs.contains(QStringLiteral("SQLCipher")));
        if (r.link.isEmpty())
            EXPECT_TRUE(about.lblWebPage->isHidden());
        else
            EXPECT_TRUE(about.lblWebPage->text().contains(QStringLiteral("href=\"%1\"").arg(r.link)))
                << about.lblWebPage->text().toStdString();
        EXPECT_EQ(about.cmdOK->text(), QStringLiteral("&OK"));
    }
}

} // namespace
