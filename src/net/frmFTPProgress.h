#pragma once
// The log of an FTP session while it runs, with a button that cancels it; while a file moves, a
// bar with the bytes, the share done and the time left.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class FtpClient;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmFTPProgress : public QDialog {
    Q_OBJECT
public:
    explicit frmFTPProgress(QWidget* parent = nullptr);
    ~frmFTPProgress() override;

    // The client whose log and progress are shown and whom Cancel stops; the log starts empty.
    void SetClient(FtpClient* client);
    // After a failure: the reason (the client's strLastError) under the log, the button becomes
    // the close button and the log stays for reading.
    void ShowFailure(const QString& strError = QString());
    void AddLine(const QString& strLine);
    // Bytes done of total (0 when the server did not say how many come).
    void ShowProgress(qint64 done, qint64 total);

    QPointer<FtpClient> FTPClientInstance;
    bool blnCancel = false;

    QListWidget* lstProgress = nullptr;
    QProgressBar* prgTransfer = nullptr;
    QLabel* lblTransfer = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void cmdCancel_Click();
    void ResetTransfer();
    bool m_failureShown = false;
    // When the running transfer started and how far it was when last shown.
    QElapsedTimer m_transferClock;
    qint64 m_lastDone = -1;
    qint64 m_lastTotal = -1;
};

// "512 Bytes", "12,4 KB", "3,2 MB", "1,05 GB" (units of 1024).
QString FtpByteText(qint64 bytes);
// "3,2 MB von 8,0 MB (40 %) – noch etwa 12 s"; without a total "3,2 MB übertragen". The time
// left only once the transfer has run for a moment.
QString FtpProgressText(qint64 done, qint64 total, qint64 msElapsed);
