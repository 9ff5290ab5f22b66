#pragma once
// The HTML export wizard: five pages ask how to show the bookmarks, which folder, where to
// save, which template, and whether to open the result; "Fertig" runs the export.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class frmExportHTML : public QDialog {
    Q_OBJECT
public:
    // lngFolder -1 takes the folder from the main window's tree.
    explicit frmExportHTML(QWidget* parent = nullptr, long lngFolder = -1);

    int CurrentStep() const;
    void ShowStep(int intStep);
    // 1 static page, 2 scripted outline, 3 several pages.
    int ExpType() const;
    long lngFolder() const;
    void SetFolder(long lngId);

    QStackedWidget* fraSteps = nullptr;
    QWidget* fraStep[5] = {};
    QLabel* lblStep[5] = {};
    QRadioButton* Step1optChoice[3] = {};
    QLineEdit* Step2_txtExportWhat = nullptr;
    QPushButton* Step2_Browse = nullptr;
    QCheckBox* Step2_ChkSubfolders = nullptr;
    QLineEdit* Step3_File = nullptr;
    QPushButton* Step3_Durchsuchen = nullptr;
    QLineEdit* Step4_File = nullptr;
    QPushButton* Step4_Durchsuchen = nullptr;
    QCheckBox* Step5_OpenInBrowser = nullptr;
    QPushButton* cmdSchliessen = nullptr;
    QPushButton* cmdZurück = nullptr;
    QPushButton* cmdWeiter = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Next();
    void Back();
    void Finish();
    void BrowseFile(QLineEdit* box, bool blnSave);
    void UpdateNext();
    // A plain box with OK only, as the page checks show.
    void PlainMessage(const QString& strText);
};
