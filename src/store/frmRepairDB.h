#pragma once
// Finds the entries of the open store that are no longer connected to the root folder and hangs
// them into a folder of the user's choice. Shown with exec().

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmRepairDB : public QDialog {
    Q_OBJECT
public:
    explicit frmRepairDB(QWidget* parent = nullptr);
    ~frmRepairDB() override;

    QLabel* lblBezDescription = nullptr;
    QLabel* lblBezMoveTo = nullptr;
    QLineEdit* txtMoveTo = nullptr;
    QPushButton* cmdMoveTo = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdMoveTo_Click();
    void cmdStart_Click();
    void cmdClose_Click();

private:
    void ShowTarget(long lngFolder);
    void EnableTarget(bool blnEnabled);
};
