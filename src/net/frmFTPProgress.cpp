#include "net/frmFTPProgress.h"

#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"
#include "net/FtpClient.h"
#include "net/modNetworkErrors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("frmFTPProgress");
// The bar counts in thousandths: byte counts do not fit its int range.
constexpr int kBarSteps = 1000;
// The time left is guessed only once the transfer has run this long.
constexpr qint64 kMsBeforeEstimate = 1000;
} // namespace

QString FtpByteText(qint64 bytes) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const double kb = 1024.0;
    if (bytes < 1024)
        return QStringLiteral("%1 Byte").arg(bytes);
    if (bytes < 1024 * 1024)
        return german.toString(bytes / kb, 'f', 1) + QStringLiteral(" KB");
    if (bytes < qint64(1024) * 1024 * 1024)
        return german.toString(bytes / (kb * kb), 'f', 1) + QStringLiteral(" MB");
    return german.toString(bytes / (kb * kb * kb), 'f', 2) + QStringLiteral(" GB");
}

QString FtpProgressText(qint64 done, qint64 total, qint64 msElapsed) {
    if (total <= 0)
        return GetLanguageText(QStringLiteral("TransferBytes"), kSection, FtpByteText(done));
    done = qBound<qint64>(0, done, total);
    const qint64 percent = done * 100 / total;
    QString text = GetLanguageText(QStringLiteral("TransferOf"), kSection, FtpByteText(done), FtpByteText(total),
                                   QString::number(percent));
    if (done > 0 && done < total && msElapsed >= kMsBeforeEstimate) {
        // The rate so far holds for the rest; whole seconds, rounded up so that it never says 0.
        const double msLeft = double(total - done) * double(msElapsed) / double(done);
        const qint64 seconds = qMax<qint64>(1, qint64(msLeft / 1000.0 + 0.999));
        text += QStringLiteral(" – ");
        text += seconds < 60 ? GetLanguageText(QStringLiteral("TimeLeftSeconds"), kSection, seconds)
                             : GetLanguageText(QStringLiteral("TimeLeftMinutes"), kSection, seconds / 60, seconds % 60);
    }
    return text;
}

frmFTPProgress::frmFTPProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFTPProgress"));
    setWindowTitle(QStringLiteral("Verbindung"));
    lstProgress = new QListWidget(this);
    lstProgress->setObjectName(QStringLiteral("lstProgress"));
    prgTransfer = new QProgressBar(this);
    prgTransfer->setObjectName(QStringLiteral("prgTransfer"));
    prgTransfer->setTextVisible(false);
    lblTransfer = new QLabel(this);
    lblTransfer->setObjectName(QStringLiteral("lblTransfer"));
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstProgress, 1);
    layout->addWidget(prgTransfer);
    layout->addWidget(lblTransfer);
    layout->addWidget(lblError);
    layout->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFTPProgress::cmdCancel_Click);
    ResetTransfer();
    lblError->hide();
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
    lblError->clear();
    lblError->hide();
    ResetTransfer();
    if (client) {
        connect(client, &FtpClient::LogLine, this, &frmFTPProgress::AddLine);
        connect(client, &FtpClient::Progress, this, &frmFTPProgress::ShowProgress);
    }
}

void frmFTPProgress::ResetTransfer() {
    m_lastDone = -1;
    m_lastTotal = -1;
    prgTransfer->setRange(0, kBarSteps);
    prgTransfer->setValue(0);
    prgTransfer->hide();
    lblTransfer->clear();
    lblTransfer->hide();
}

void frmFTPProgress::AddLine(const QString& strLine) {
    lstProgress->addItem(ShownNetworkText(strLine));
    lstProgress->scrollToBottom();
    lstProgress->setCurrentRow(lstProgress->count() - 1);
}

void frmFTPProgress::ShowProgress(qint64 done, qint64 total) {
    // Logging in and short commands move nothing worth a bar.
    if (done <= 0 && total <= 0 && m_lastDone < 0)
        return;
    // A count that goes back or another total is the next transfer of the session.
    if (m_lastDone < 0 || done < m_lastDone || total != m_lastTotal)
        m_transferClock.start();
    m_lastDone = done;
    m_lastTotal = total;
    if (total > 0) {
        prgTransfer->setRange(0, kBarSteps);
        prgTransfer->setValue(int(qBound<qint64>(0, done, total) * kBarSteps / total));
    } else {
        // Without a size from the server only the bytes are known: a busy bar.
        prgTransfer->setRange(0, 0);
    }
    lblTransfer->setText(FtpProgressText(done, total, m_transferClock.elapsed()));
    prgTransfer->show();
    lblTransfer->show();
}

void frmFTPProgress::ShowFailure(const QString& strError) {
    m_failureShown = true;
    cmdCancel->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    if (!strError.isEmpty()) {
        lblError->setText(ShownNetworkText(strError));
        lblError->show();
    }
    // A busy bar would go on moving after the end.
    if (prgTransfer->maximum() == 0)
        prgTransfer->setRange(0, kBarSteps);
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
