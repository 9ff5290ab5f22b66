#pragma once
// Server, port, folder and account of an FTP session. The password is never saved.

#include <QDialog>

class QCheckBox;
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
    bool m_focusSet = false;
};
