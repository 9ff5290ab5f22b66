#pragma once
// Sets, changes or removes the open store's password. The store is closed for the change and
// opened again with the new password through the main window. Shown with exec().

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPasswortschutz : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswortschutz(QWidget* parent = nullptr);
    ~frmPasswortschutz() override;

    // Set when the user cancels.
    bool Cancel = false;

    QLabel* lblAltesPW = nullptr;
    QLineEdit* txtAltesPW = nullptr;
    QLabel* lblNeuesPW1 = nullptr;
    QLineEdit* txtNeuesPW1 = nullptr;
    QLabel* lblNeuesPW2 = nullptr;
    QLineEdit* txtNeuesPW2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

    void cmdOK_Click();
    void cmdAbbrechen_Click();
    // Esc and closing the window are Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitLanguage();
};
