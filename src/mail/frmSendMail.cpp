/*
 * Lets the user write a bookmark mail or a feedback mail and send it by SMTP through a clsSendMail
 * that lives only for one click on Send. SendThisItem, SendLinks or PrepareFeedback fill the
 * window before it is shown, and m_madeMessage keeps the text last made from the store so that a
 * rebuild never silently drops the user's own edits. cmdSend_Click checks the addresses and the
 * server, swaps the message panel for the status panel and runs send(), which returns only once
 * the sending has ended. It then stores the server and the recent senders and recipients in
 * section "mail". While m_sender is set, reject() and the destructor cancel the sending instead of
 * closing.
 */
#include "mail/frmSendMail.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "mail/clsSendMail.h"
#include "net/modCurlTrust.h"
#include "net/modNetworkErrors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("mail");
const QString kName = QStringLiteral("<name>");
const QString kMail = QStringLiteral("<mail>");
const QString kSenderName = QStringLiteral("senderNameRecentCount");
const QString kSenderMail = QStringLiteral("senderMailRecentCount");
const QString kRecipientName = QStringLiteral("recipientNameRecentCount");
const QString kRecipientMail = QStringLiteral("recipientMailRecentCount");

// Editable boxes that never add typed text to their list by themselves: only WriteList decides
// what the list holds and in which order.
QComboBox* Combo(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

// The name a box holds for sending: its placeholder stands for no name.
QString NameOf(const QComboBox* box) {
    const QString text = box->currentText().trimmed();
    return text == kName ? QString() : text;
}
} // namespace

frmSendMail::frmSendMail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    fraHeader = new QGroupBox(this);
    fraHeader->setObjectName(QStringLiteral("fraHeader"));
    cboSenderName = Combo(fraHeader, "cboSenderName");
    cboSenderMail = Combo(fraHeader, "cboSenderMail");
    cboRecipientName = Combo(fraHeader, "cboRecipientName");
    cboRecipientMail = Combo(fraHeader, "cboRecipientMail");
    txtSubject = new QLineEdit(fraHeader);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    auto* header = new QGridLayout(fraHeader);
    header->addWidget(new QLabel(QStringLiteral("Absender:"), fraHeader), 0, 0);
    header->addWidget(cboSenderName, 0, 1);
    header->addWidget(cboSenderMail, 0, 2);
    header->addWidget(new QLabel(QStringLiteral("Empfänger:"), fraHeader), 1, 0);
    header->addWidget(cboRecipientName, 1, 1);
    header->addWidget(cboRecipientMail, 1, 2);
    header->addWidget(new QLabel(QStringLiteral("Betreff:"), fraHeader), 2, 0);
    header->addWidget(txtSubject, 2, 1, 1, 2);
    // The name and address boxes share the width equally.
    header->setColumnStretch(1, 1);
    header->setColumnStretch(2, 1);

    fraServer = new QGroupBox(this);
    fraServer->setObjectName(QStringLiteral("fraServer"));
    txtServer = new QLineEdit(fraServer);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    (new QVBoxLayout(fraServer))->addWidget(txtServer);

    fraMessage = new QGroupBox(this);
    fraMessage->setObjectName(QStringLiteral("fraMessage"));
    txtMessage = new QPlainTextEdit(fraMessage);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setTabChangesFocus(true);
    chkSubfolders = new QCheckBox(fraMessage);
    chkSubfolders->setObjectName(QStringLiteral("chkSubfolders"));
    // Hidden until SendLinks gets a folder among its items.
    chkSubfolders->hide();
    auto* message = new QVBoxLayout(fraMessage);
    message->addWidget(txtMessage);
    message->addWidget(chkSubfolders);

    fraState = new QGroupBox(this);
    fraState->setObjectName(QStringLiteral("fraState"));
    txtState = new QPlainTextEdit(fraState);
    txtState->setObjectName(QStringLiteral("txtState"));
    txtState->setReadOnly(true);
    txtState->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(fraState))->addWidget(txtState);
    // Only shown while a mail is going out, in place of the message panel.
    fraState->hide();

    cmdSend = new QPushButton(this);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    // Send is the default button, so Enter in a one-line field sends; eventFilter takes this away
    // while the message has focus.
    cmdSend->setDefault(true);
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(cmdSend);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraHeader);
    layout->addWidget(fraServer);
    layout->addWidget(fraMessage, 1);
    layout->addWidget(fraState, 1);
    layout->addLayout(buttons);

    // One chain through all fields from top to bottom, including the subfolder box, which focus
    // skips while it is hidden.
    setTabOrder(cboSenderName, cboSenderMail);
    setTabOrder(cboSenderMail, cboRecipientName);
    setTabOrder(cboRecipientName, cboRecipientMail);
    setTabOrder(cboRecipientMail, txtSubject);
    setTabOrder(txtSubject, txtServer);
    setTabOrder(txtServer, txtMessage);
    setTabOrder(txtMessage, chkSubfolders);
    setTabOrder(chkSubfolders, cmdSend);
    setTabOrder(cmdSend, cmdClose);

    InitLanguage();
    resize(520, 480);
    LoadPos(this, 5490, 5505);

    txtServer->setText(GetSetting(kSection, QStringLiteral("Server")));
    // Each box gets its stored entries in their saved order, or its placeholder when none are
    // stored.
    FillList(cboSenderName, kSenderName);
    FillList(cboSenderMail, kSenderMail);
    FillList(cboRecipientName, kRecipientName);
    FillList(cboRecipientMail, kRecipientMail);

    // Each box's line edit gets the select-on-focus filter, and any edit that leaves a box empty
    // puts its placeholder back in.
    for (QComboBox* box : {cboSenderName, cboSenderMail, cboRecipientName, cboRecipientMail}) {
        box->lineEdit()->installEventFilter(this);
        connect(box, &QComboBox::editTextChanged, this, [this, box] { Placeholder(box); });
    }
    txtSubject->installEventFilter(this);
    txtServer->installEventFilter(this);
    txtMessage->installEventFilter(this);

    connect(cmdSend, &QPushButton::clicked, this, [this] { cErrors->Guard([this] { cmdSend_Click(); }); });
    connect(cmdClose, &QPushButton::clicked, this, &frmSendMail::reject);
    connect(chkSubfolders, &QCheckBox::toggled, this,
            [this](bool checked) { cErrors->Guard([this, checked] { chkSubfolders_Toggled(checked); }); });
}

frmSendMail::~frmSendMail() {
    // A sending that is still in progress is cancelled before the window goes away.
    if (m_sender)
        m_sender->Abort();
    SavePos(this);
}

void frmSendMail::InitLanguage() {
    setWindowTitle(QStringLiteral("Bookmarks versenden"));
    fraHeader->setTitle(QStringLiteral(" Kopfzeilen "));
    fraServer->setTitle(QStringLiteral(" Mailserver (SMTP) "));
    fraMessage->setTitle(QStringLiteral(" Nachricht "));
    fraState->setTitle(QStringLiteral(" Status "));
    cmdSend->setText(QStringLiteral("S&enden"));
    cmdClose->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    chkSubfolders->setText(GetLanguageText(QStringLiteral("IncludeSubfolders"), QStringLiteral("frmSendMail")));
}

void frmSendMail::SendThisItem(const QList<MailEntry>& entries) {
    txtMessage->setPlainText(SendLinksMessage(entries));
    txtSubject->setText(SendLinksSubject());
}

void frmSendMail::SendLinks(clsDbDatabase* db, const QList<std::pair<long, bool>>& items) {
    m_db = db;
    m_items = items;
    // folder is set when any item is a folder, and subfolders only when one of those folders has
    // at least one subfolder, so the box can be visible yet disabled.
    bool folder = false;
    bool subfolders = false;
    for (const auto& [id, isFolder] : items) {
        folder = folder || isFolder;
        subfolders = subfolders || (isFolder && db && SendLinksHasSubfolders(*db, id));
    }
    {
        // Signals are blocked so that resetting the box does not run chkSubfolders_Toggled, which
        // would rebuild the message or ask about it.
        const QSignalBlocker quiet(chkSubfolders);
        chkSubfolders->setChecked(false);
    }
    chkSubfolders->setVisible(folder);
    // A folder without subfolders says so by a box that cannot be ticked.
    chkSubfolders->setEnabled(subfolders);
    // The made text is kept so that later changes by the user can be told apart from it.
    m_madeMessage = LinksMessage();
    txtMessage->setPlainText(m_madeMessage);
    txtSubject->setText(SendLinksSubject());
}

QString frmSendMail::LinksMessage() const {
    QList<MailEntry> entries;
    // Without a store the message is only the greeting that SendLinksMessage writes for no
    // entries.
    if (m_db)
        for (const auto& [id, isFolder] : m_items)
            entries += SendLinksEntries(*m_db, id, isFolder, chkSubfolders->isChecked());
    return SendLinksMessage(entries);
}

void frmSendMail::chkSubfolders_Toggled(bool blnChecked) {
    // Text the user wrote into the message is only replaced when the user agrees.
    if (txtMessage->toPlainText() != m_madeMessage &&
        !cErrors->Ask(GetLanguageText(QStringLiteral("AskRebuildMessage"), QStringLiteral("frmSendMail")),
                      windowTitle())) {
        // Puts the box back without a second toggle, so the box and the message keep agreeing.
        const QSignalBlocker quiet(chkSubfolders);
        chkSubfolders->setChecked(!blnChecked);
        return;
    }
    m_madeMessage = LinksMessage();
    txtMessage->setPlainText(m_madeMessage);
}

void frmSendMail::PrepareFeedback(FeedbackKind kind) {
    setWindowTitle(kind == FeedbackKind::Bug ? QStringLiteral("Fehler berichten") : QStringLiteral("Vorschlag"));
    txtSubject->setText(FeedbackSubject(kind));
    txtMessage->setPlainText(FeedbackMessage(kind));
    const QString address = FeedbackAddress();
    if (!address.isEmpty())
        cboRecipientMail->setEditText(address);
    else
        cboRecipientMail->setEditText(QString()); // the placeholder: the user fills it in
}

void frmSendMail::FillList(QComboBox* box, const QString& strKey) {
    // The stored count is the index of the last entry, because WriteList saves the size minus one,
    // so the loop includes it; at most 100 entries are read and empty ones are skipped. Example: a
    // count of 2 reads entries 0, 1 and 2; a count of -1 reads none.
    const int count = GetSetting(kSection, strKey + QStringLiteral("Count"), QStringLiteral("0")).toInt();
    for (int n = 0; n <= count && n < 100; ++n) {
        const QString entry = GetSetting(kSection, strKey + QString::number(n));
        if (!entry.isEmpty())
            box->addItem(entry);
    }
    if (box->count() == 0)
        box->setEditText(QString());
    else
        box->setCurrentIndex(0);
    // Called directly because the connection that keeps placeholders up is only made after the
    // constructor has filled the lists.
    Placeholder(box);
}

void frmSendMail::WriteList(QComboBox* box, const QString& strKey) {
    // The current text goes first, then the listed items in their order without repeats, cut to
    // the configured number. Example: items a, b, c with b typed in and a limit of 2 save b and a,
    // with a count of 1.
    QStringList entries;
    const QString current = box->currentText();
    if (!current.isEmpty())
        entries << current;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) != current && !entries.contains(box->itemText(i)))
            entries << box->itemText(i);
    const int keep = cSettings->intMailRecentEntries();
    while (entries.size() > keep)
        entries.removeLast();
    for (int n = 0; n < entries.size(); ++n)
        SaveSetting(kSection, strKey + QString::number(n), entries.at(n));
    // The saved count is one less than the number of entries, so an empty list saves -1, which
    // FillList reads as none. Older entries beyond the new count stay in the store but are no
    // longer read.
    SaveSetting(kSection, strKey + QStringLiteral("Count"), QString::number(entries.size() - 1));
    // The box shows the new order at once, for the next sending from the same window.
    const QSignalBlocker block(box);
    // Without the blocker, clearing the box would let Placeholder put a placeholder in before the
    // current text is restored.
    box->clear();
    box->addItems(entries);
    box->setEditText(current);
}

void frmSendMail::Placeholder(QComboBox* box) {
    // Only an empty or all-blank text is replaced: the name boxes get <name>, the address boxes
    // <mail>.
    if (!box->currentText().trimmed().isEmpty())
        return;
    const bool name = box == cboSenderName || box == cboRecipientName;
    // Blocked so that setting the placeholder does not call Placeholder again through
    // editTextChanged.
    const QSignalBlocker block(box);
    box->setEditText(name ? kName : kMail);
    // Selected while the box has focus, so the next keystroke replaces the placeholder instead of
    // adding to it.
    if (box->lineEdit()->hasFocus())
        box->lineEdit()->selectAll();
}

bool frmSendMail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // A click would place the caret after the selection is made: select once it has.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        } else if (watched == txtMessage) {
            // While the message has focus, Send is not the default button, so Enter stays a line
            // break in the text; focus out makes it the default again.
            cmdSend->setDefault(false);
        }
    } else if (event->type() == QEvent::FocusOut && watched == txtMessage) {
        cmdSend->setDefault(true);
    } else if (event->type() == QEvent::KeyPress && watched == txtMessage) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Enter is taken over. True from AutoIndent consumes the key, and false lets
        // the text edit insert its own line break; Enter with any modifier passes through
        // unchanged.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier)
            return AutoIndent();
    }
    return QDialog::eventFilter(watched, event);
}

bool frmSendMail::AutoIndent() {
    QTextCursor cursor = txtMessage->textCursor();
    const QTextBlock block = cursor.block();
    // On the first line Enter is a plain line break.
    if (block.blockNumber() == 0)
        return false;
    const QString line = block.text();
    qsizetype blanks = 0;
    while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
        ++blanks;
    if (blanks == 0)
        return false;
    cursor.insertText(QStringLiteral("\n") + QString(blanks, QLatin1Char(' ')));
    txtMessage->setTextCursor(cursor);
    return true;
}

void frmSendMail::AddState(const QString& strText) {
    // The first status line fills the empty panel; each later one is appended as a paragraph of
    // its own.
    if (!txtState->toPlainText().isEmpty())
        txtState->appendPlainText(strText);
    else
        txtState->setPlainText(strText);
}

void frmSendMail::reject() {
    // While the mail goes out, Esc and the button cancel the sending; the window stays, ready
    // to send again.
    if (m_sender) {
        m_sender->Abort();
        return;
    }
    QDialog::reject();
}

void frmSendMail::cmdSend_Click() {
    // A second click while send() is running is ignored; send() runs the event loop while it
    // waits, so clicks can still arrive.
    if (m_sender)
        return;
    if (!clsSendMail::IsValidEmailAddress(cboSenderMail->currentText())) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie eine gültige Absender-Adresse an!"));
        cboSenderMail->setFocus();
        return;
    }
    if (!clsSendMail::IsValidEmailAddress(cboRecipientMail->currentText())) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie eine gültige Empfänger-Adresse an!"));
        cboRecipientMail->setFocus();
        return;
    }
    if (txtServer->text().trimmed().isEmpty()) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie einen SMTP-Server an!"));
        txtServer->setFocus();
        return;
    }

    bool sent = false;
    bool cancelled = false;
    bool again = false;
    {
        clsSanduhr busy;
        // Records whether the message is still exactly the one made from the links. WrapMessage
        // always ends the text with a line break, so if m_madeMessage were not updated, a later
        // toggle of the subfolder box would ask about edits the user never made.
        const bool made = txtMessage->toPlainText() == m_madeMessage;
        txtMessage->setPlainText(WrapMessage(txtMessage->toPlainText()));
        // The wrapped message is still the one made from the links.
        if (made)
            m_madeMessage = txtMessage->toPlainText();
        txtState->clear();
        // Removes the notice of an earlier cancelled sending.
        lblStatus->clear();
        fraMessage->hide();
        fraState->show();
        cmdSend->setEnabled(false);
        // While the mail goes out, the button (and Esc) cancel the sending, not the window.
        cmdClose->setText(GetLanguageText(QStringLiteral("ButtonCancel")));

        // The sender lives on this stack frame for this click only, and m_sender lets reject() and
        // the destructor reach it. The lambdas below capture locals by reference, which holds
        // because send() returns only after its ending signal.
        clsSendMail sender;
        m_sender = &sender;
        // Status lines pass through ShownNetworkText before they appear in the panel.
        connect(&sender, &clsSendMail::Status, this, [this](const QString& s) { AddState(ShownNetworkText(s)); });
        connect(&sender, &clsSendMail::SendFailed, this, [&sender, &again](const QString& explanation) {
            // A certificate that is not trusted yet: the user may trust it and send again.
            if (sender.TrustProblem().blnPresent && !sender.TrustProblem().strFingerprint.isEmpty()) {
                // No error box in this case: the retry flag alone decides whether the loop below
                // sends again.
                again = OfferToTrustCertificate(sender.TrustProblem());
                return;
            }
            // The explanation arrives as lines separated by CR LF, and each line is passed through
            // ShownNetworkText on its own.
            QStringList lines = explanation.split(QStringLiteral("\r\n"));
            for (QString& line : lines)
                line = ShownNetworkText(line);
            cErrors->ErrorMsg(QStringLiteral("Beim Senden der Mail ist ein Fehler aufgetreten:\r\n") +
                              lines.join(QStringLiteral("\r\n")));
        });
        connect(&sender, &clsSendMail::SendCancelled, this, [&cancelled] { cancelled = true; });
        connect(&sender, &clsSendMail::SendSuccesful, this, [&sent] {
            sent = true;
            PromptRequest r;
            r.strText = QStringLiteral("Das Mail wurde erfolgreich versendet!");
            r.icon = PromptIcon::Information;
            cErrors->Message(r);
        });
        // "host:port" picks another port than 25.
        QString host = txtServer->text().trimmed();
        // A port is split off only when there is exactly one colon and it is not the first
        // character, so an IPv6 literal such as ::1 stays the host. Example:
        // "smtp.example.org:587" sets port 587 and host "smtp.example.org"; "host:abc" keeps the
        // whole text as the host, with the default port.
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
            bool ok = false;
            const int port = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                sender.setSMTPPort(port);
                host.truncate(colon);
            }
        }
        sender.setSMTPHost(host);
        sender.setFrom(cboSenderMail->currentText());
        sender.setFromDisplayName(NameOf(cboSenderName));
        sender.setRecipient(cboRecipientMail->currentText());
        sender.setRecipientDisplayName(NameOf(cboRecipientName));
        sender.setSubject(txtSubject->text());
        sender.setXMailer(MailerName());
        sender.setMessage(txtMessage->toPlainText());
        // Sends again, with the same sender and its settings, for as long as the user trusts an
        // offered certificate after a failure.
        do {
            again = false;
            sender.send();
        } while (again);
        // Cleared before the panels are restored, so that Close closes the window again instead of
        // cancelling.
        m_sender = nullptr;

        fraState->hide();
        fraMessage->show();
        cmdSend->setEnabled(true);
        cmdClose->setText(GetLanguageText(QStringLiteral("ButtonClose")));
        if (cancelled)
            lblStatus->setText(GetLanguageText(QStringLiteral("SendCancelled"), QStringLiteral("frmSendMail")));
    }
    // The server and, when the recent menu is on, the recent entries are saved after every
    // attempt, whether it succeeded, failed or was cancelled; the server text is saved as typed,
    // port included.
    SaveSetting(kSection, QStringLiteral("Server"), txtServer->text());
    if (cSettings->blnMailsShowRecentMenu()) {
        WriteList(cboSenderName, kSenderName);
        WriteList(cboSenderMail, kSenderMail);
        WriteList(cboRecipientName, kRecipientName);
        WriteList(cboRecipientMail, kRecipientMail);
    }
    // Only a successful sending closes the window, through accept(); otherwise the window stays
    // open for another try.
    if (sent) {
        m_sent = true;
        accept();
    }
}
