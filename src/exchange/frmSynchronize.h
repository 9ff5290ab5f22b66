/*
 * Declares the rules dialog, which owns the clsSynchronize that fills its rows and stores every
 * change; each row holds its rule's id.
 */
#pragma once
// Lists the open store's synchronisation rules and adds, edits and deletes them.

#include "exchange/clsSynchronize.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class frmSynchronizeAddRule;

class frmSynchronize : public QDialog {
    Q_OBJECT
public:
    explicit frmSynchronize(QWidget* parent = nullptr);

    void AddRule();
    void EditRule();
    void RemoveRule();

    QTreeWidget* lstRules = nullptr;
    QPushButton* cmdAddRule = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdRemoveRule = nullptr;
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

private:
    void OnGetRule(long lngId, const QString& strSynchronizeWith, const QString& strPath,
                   const QString& strSynchronizeWhat, bool blnImport, bool blnExport, bool blnOverwrite);
    // Static, since it only writes texts into the row it is given.
    static void SetRow(QTreeWidgetItem* item, const QStringList& texts);

    // Held by value, so its signal connection lives exactly as long as the dialog.
    clsSynchronize m_sync;
};
