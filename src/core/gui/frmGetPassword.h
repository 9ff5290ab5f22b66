#pragma once
// Password prompt of a protected store; reused for FTP and SMTP passwords with another message.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmGetPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmGetPassword(QWidget* parent = nullptr);
    ~frmGetPassword() override;

    bool blnCancel = false;
    QString strKennwort;

    QLabel* lblMessage = nullptr;
    QLineEdit* txtKennwort = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

private:
    void InitLanguage();
    void cmdOK_Click();
    void cmdAbbrechen_Click();
};
