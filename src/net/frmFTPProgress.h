#pragma once
// The log of an FTP session while it runs, with a button that cancels it.

#include <QDialog>
#include <QPointer>

class FtpClient;
class QListWidget;
class QPushButton;

class frmFTPProgress : public QDialog {
    Q_OBJECT
public:
    explicit frmFTPProgress(QWidget* parent = nullptr);
    ~frmFTPProgress() override;

    // The client whose log is shown and whom Cancel disconnects; the log starts empty.
    void SetClient(FtpClient* client);
    // After a failure: the button becomes the close button and the log stays for reading.
    void ShowFailure();
    void AddLine(const QString& strLine);

    QPointer<FtpClient> FTPClientInstance;
    bool blnCancel = false;

    QListWidget* lstProgress = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void cmdCancel_Click();
    bool m_failureShown = false;
};
