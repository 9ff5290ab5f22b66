/*
 * Builds the login window in code and fills it from the "ftp" settings section. It keeps the
 * anonymous box and the user name in step, and saves the entries whenever the window closes, by OK
 * or otherwise, unless FixTarget was called. PrepareRetry and FixTarget change the window for
 * another attempt or for a given place, and each one refits the fixed size. showEvent picks the
 * focused box once, on the first show.
 */
#include "net/frmFTPLogin.h"

#include "core/gui/modWindowsGui.h"
#include "core/modSettingsStore.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("ftp");
}

frmFTPLogin::frmFTPLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFTPLogin"));
    setWindowTitle(QStringLiteral("Datei von FTP öffnen"));
    // Every box gets this window as its event filter, so entering a box selects its text.
    auto make = [this](QLineEdit*& box, const char* name) {
        box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->installEventFilter(this);
    };
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->hide();
    make(txtServer, "txtServer");
    make(txtPort, "txtPort");
    make(txtPfad, "txtPfad");
    make(txtUsername, "txtUsername");
    make(txtPassword, "txtPassword");
    // The validator limits typing, but the box can still be empty, so Port() keeps its own
    // fallback.
    txtPort->setValidator(new QIntValidator(1, 65535, txtPort));
    txtPassword->setEchoMode(QLineEdit::Password);
    chkAnonymous = new QCheckBox(QStringLiteral("Anonym"), this);
    chkAnonymous->setObjectName(QStringLiteral("chkAnonymous"));
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = m_form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), txtServer);
    form->addRow(QStringLiteral("Port:"), txtPort);
    form->addRow(QStringLiteral("Pfad:"), txtPfad);
    form->addRow(QStringLiteral("Benutzername:"), txtUsername);
    form->addRow(QStringLiteral("Kennwort:"), txtPassword);
    form->addRow(QString(), chkAnonymous);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(form);
    layout->addLayout(buttons);

    txtServer->setText(GetSetting(kSection, QStringLiteral("server"), QString()));
    txtPfad->setText(GetSetting(kSection, QStringLiteral("path"), QStringLiteral("/")));
    // The setting goes through toInt: a saved value that is not a number shows "0", for which
    // Port() then returns 21.
    txtPort->setText(QString::number(GetSetting(kSection, QStringLiteral("port"), QStringLiteral("21")).toInt()));
    txtUsername->setText(GetSetting(kSection, QStringLiteral("username"), QString()));
    // The box is ticked when the setting says "1" or when the user name is "anonymous" in any
    // case.
    chkAnonymous->setChecked(GetSetting(kSection, QStringLiteral("anonymous"), QStringLiteral("0")) == QLatin1String("1") ||
                             txtUsername->text().toLower() == QLatin1String("anonymous"));

    // This also runs when PrepareRetry sets the user name, and typing any other name unticks the
    // box.
    connect(txtUsername, &QLineEdit::textChanged, this,
            [this](const QString& text) { chkAnonymous->setChecked(text.toLower() == QLatin1String("anonymous")); });
    connect(chkAnonymous, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked comes only from the user. Unticking leaves the user name as it is.
        if (!checked || !isVisible())
            return;
        txtUsername->setText(QStringLiteral("Anonymous"));
        // Anonymous servers ask for an e-mail address as the password.
        txtPassword->setPlaceholderText(QStringLiteral("Geben Sie als Passwort bitte Ihre Email-Adresse an:"));
        txtPassword->setFocus();
    });
    // blnCancel is cleared before accept, so OK is the only way it reads false afterwards.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        blnCancel = false;
        SaveValues();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // rejected covers the Cancel button, Escape and the close button alike, so the typed entries
    // are kept even on cancel.
    connect(this, &QDialog::rejected, this, [this] {
        blnCancel = true;
        SaveValues();
    });
    FitSize();
    LoadPos(this, 0, 0, true);
}

void frmFTPLogin::FitSize() {
    // The message wraps: its height follows from the width the boxes want.
    const int width = qMax(340, sizeHint().width());
    QLayout* box = layout();
    // activate brings the layout up to date after a row was hidden or the message changed, before
    // its height is read.
    box->activate();
    setFixedSize(width, box->hasHeightForWidth() ? box->totalHeightForWidth(width) : sizeHint().height());
}

void frmFTPLogin::PrepareRetry(const QString& strMessage, const QString& strServer, int intPort, const QString& strPath,
                               const QString& strUsername) {
    lblMessage->setText(strMessage);
    lblMessage->setVisible(!strMessage.isEmpty());
    txtServer->setText(strServer);
    txtPort->setText(QString::number(intPort));
    txtPfad->setText(strPath);
    txtUsername->setText(strUsername);
    txtPassword->clear();
    FitSize();
}

void frmFTPLogin::FixTarget() {
    m_fixedTarget = true;
    txtServer->setReadOnly(true);
    txtPort->setReadOnly(true);
    m_form->setRowVisible(txtPfad, false);
    FitSize();
}

frmFTPLogin::~frmFTPLogin() { SavePos(this); }

int frmFTPLogin::Port() const {
    bool ok = false;
    const int port = txtPort->text().toInt(&ok);
    // Example: "", "abc" and "70000" all give 21.
    return ok && port > 0 && port <= 65535 ? port : 21;
}

void frmFTPLogin::SaveValues() {
    // A given place is no choice of the user's: the boxes of the next login stay as they were.
    if (m_fixedTarget)
        return;
    SaveSetting(kSection, QStringLiteral("server"), txtServer->text());
    SaveSetting(kSection, QStringLiteral("path"), txtPfad->text());
    SaveSetting(kSection, QStringLiteral("port"), QString::number(Port()));
    SaveSetting(kSection, QStringLiteral("username"), txtUsername->text());
    SaveSetting(kSection, QStringLiteral("anonymous"), chkAnonymous->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmFTPLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show chooses the focus; a window shown again keeps the box the user was in.
    if (m_focusSet)
        return;
    m_focusSet = true;
    if (!lblMessage->isHidden() || m_fixedTarget) {
        // After a refused login only the password is asked for again.
        (txtUsername->text().isEmpty() ? txtUsername : txtPassword)->setFocus();
        return;
    }
    // Example: with server "host", port "21" and path "/" filled but no user name, the user name
    // box gets the focus.
    for (QLineEdit* box : {txtServer, txtPort, txtPfad})
        if (box->text().isEmpty()) {
            box->setFocus();
            return;
        }
    (txtUsername->text().isEmpty() ? txtUsername : txtPassword)->setFocus();
}

// The position is saved here as well as in the destructor.
void frmFTPLogin::hideEvent(QHideEvent* event) {
    SavePos(this);
    QDialog::hideEvent(event);
}

bool frmFTPLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box);
    // The event goes on to the base class unchanged; selecting the text does not consume it.
    return QDialog::eventFilter(watched, event);
}
