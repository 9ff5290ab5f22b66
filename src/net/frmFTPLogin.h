#pragma once
// Server, port, folder and account of an FTP session. The password is never saved.

#include <QDialog>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class frmFTPLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmFTPLogin(QWidget* parent = nullptr);
    ~frmFTPLogin() override;

    bool blnDownload = true;
    bool blnCancel = true;

    // The port box as a number; 21 when it holds none.
    int Port() const;
    // Another attempt after the server refused the login: its message (the client's
    // strLastError) above the boxes, server, port, path and user as they were, the password
    // empty and focused.
    void PrepareRetry(const QString& strMessage, const QString& strServer, int intPort, const QString& strPath,
                      const QString& strUsername);
    // For a file whose place is given (an address, a store going back to its server): server and
    // port are shown but cannot be changed, the path is not shown, and nothing is remembered.
    void FixTarget();

    QLabel* lblMessage = nullptr;
    QLineEdit* txtServer = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtPfad = nullptr;
    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkAnonymous = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveValues();
    void FitSize();
    QFormLayout* m_form = nullptr;
    bool m_focusSet = false;
    bool m_fixedTarget = false;
};
