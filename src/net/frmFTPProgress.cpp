#include "net/frmFTPProgress.h"

#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"
#include "net/FtpClient.h"
#include "net/modNetworkErrors.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmFTPProgress::frmFTPProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFTPProgress"));
    setWindowTitle(QStringLiteral("Verbindung"));
    lstProgress = new QListWidget(this);
    lstProgress->setObjectName(QStringLiteral("lstProgress"));
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstProgress, 1);
    layout->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFTPProgress::cmdCancel_Click);
    resize(420, 280);
    LoadPos(this, 4800, 3510);
}

frmFTPProgress::~frmFTPProgress() { SavePos(this); }

void frmFTPProgress::hideEvent(QHideEvent* event) {
    SavePos(this);
    QDialog::hideEvent(event);
}

void frmFTPProgress::SetClient(FtpClient* client) {
    if (FTPClientInstance)
        disconnect(FTPClientInstance, nullptr, this, nullptr);
    FTPClientInstance = client;
    blnCancel = false;
    m_failureShown = false;
    cmdCancel->setText(QStringLiteral("&Abbrechen"));
    lstProgress->clear();
    if (client)
        connect(client, &FtpClient::LogLine, this, &frmFTPProgress::AddLine);
}

void frmFTPProgress::AddLine(const QString& strLine) {
    lstProgress->addItem(ShownNetworkText(strLine));
    lstProgress->scrollToBottom();
    lstProgress->setCurrentRow(lstProgress->count() - 1);
}

void frmFTPProgress::ShowFailure() {
    m_failureShown = true;
    cmdCancel->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    // Modality takes effect only when a window is shown: the log that is on screen while the
    // session runs must go and come back, or it would stay non-modal and a later exec() would
    // wait for a window that every other window can cover and the test driver cannot find.
    if (isVisible() && !isModal())
        hide();
    setModal(true);
    show();
    raise();
}

void frmFTPProgress::reject() { cmdCancel_Click(); }

void frmFTPProgress::cmdCancel_Click() {
    if (!m_failureShown && FTPClientInstance) {
        FTPClientInstance->Cancel();
        blnCancel = true;
    }
    FTPClientInstance = nullptr;
    // Hidden first: a window that stops being modal while it is on screen is never taken off the
    // list of modal windows, and would go on blocking every other window after it is gone.
    hide();
    setModal(false);
}
