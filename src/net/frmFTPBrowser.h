#pragma once
// The folders and store files of an FTP server; opening a store downloads it into the local
// copy's waiting place and hands it to the main window through StoreDownloaded.

#include <QDialog>
#include <memory>

class FtpClient;
enum class FtpErrorKind;
class frmFTPProgress;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmFTPBrowser : public QDialog {
    Q_OBJECT
public:
    // The progress window belongs to the caller (the main window) and outlives the browser.
    explicit frmFTPBrowser(frmFTPProgress* progress, QWidget* parent = nullptr);
    ~frmFTPBrowser() override;

    // Connects and lists the folder; false when the session could not be opened. After a failure
    // that was neither cancelled nor a refused login the log is on screen with the reason.
    bool Connect(const QString& strServer, int intPort, const QString& strPath, const QString& strUsername,
                 const QString& strPassword);
    void Disconnect();
    // Lists a folder ("" for the current one).
    void ListFolder(const QString& strPath);
    void Open();

    FtpClient* ftp() const { return m_ftp.get(); }
    // Why the last Connect failed.
    FtpErrorKind LastErrorKind() const { return m_lastErrorKind; }
    QString LastError() const { return m_lastError; }

    QLineEdit* txtPath = nullptr;
    QTreeWidget* lstFiles = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdCancel = nullptr;

Q_SIGNALS:
    // The store arrived completely in FtpPartialCopyPath(); strRemoteFile in the form an address
    // names it (FtpClient::AddressPath).
    void StoreDownloaded(const QString& strServer, int intPort, const QString& strRemoteFile, const QString& strUsername,
                         const QString& strPassword);

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void SetEnabled(bool blnEnabled);
    // The client's reason in a message box; nothing after a cancel.
    void ShowError(const QString& strCaption);
    std::unique_ptr<FtpClient> m_ftp;
    FtpErrorKind m_lastErrorKind{};
    QString m_lastError;
    frmFTPProgress* m_progress = nullptr;
};
