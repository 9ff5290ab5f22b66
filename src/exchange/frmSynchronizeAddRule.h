#pragma once
// Edits one synchronisation rule: the source kind and its path, the store folder and the three
// flags. The caller reads the values after the dialog closed, unless blnCancel is set.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSynchronizeAddRule : public QDialog {
    Q_OBJECT
public:
    explicit frmSynchronizeAddRule(QWidget* parent = nullptr);

    // Fills the dialog from the rule (caption "Regel bearbeiten") and shows it modally.
    void Edit(long lngId);
    // Puts a rule's values into the controls; false when there is no such rule.
    bool LoadRule(long lngId);

    int intSynchronisierenMit = 1;
    QString strPath;
    long lngSynchronizeWhat = 1;
    bool blnImport = true;
    bool blnExport = true;
    bool blnOverwrite = true;
    bool blnCancel = true;

    QLabel* lblSynchronisierenMit = nullptr;
    QComboBox* cboSynchroniserenMit = nullptr;
    QLabel* lblPfad = nullptr;
    QLineEdit* txtPfad = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    QLabel* lblSynchronizeWhat = nullptr;
    QLineEdit* txtSynchronizeWhat = nullptr;
    QPushButton* cmdZuSynchronisieren = nullptr;
    QCheckBox* chkImportieren = nullptr;
    QCheckBox* chkExportieren = nullptr;
    QCheckBox* chkÜberschreiben = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    void Confirm();
    void KindChanged(int index);
};
