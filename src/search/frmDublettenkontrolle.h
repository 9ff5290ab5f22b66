#pragma once
// The duplicate check window: the kind of comparison, an optional folder that receives every
// duplicate, and the groups found as a checkable list from which entries can be deleted.

#include "search/frmOrdnerwahl.h"

#include <QDialog>

class clsDublettenkontrolle;
class clsStore;
class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmDublettenkontrolle : public QDialog {
    Q_OBJECT
public:
    // Null checks the store the user works on.
    explicit frmDublettenkontrolle(clsStore* store = nullptr, QWidget* parent = nullptr);
    ~frmDublettenkontrolle() override;

    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    // The folder that receives the duplicates (0: none chosen) and the title shown for it.
    void SetMoveToFolder(long lngId, const QString& strTitle);
    long lngMoveToFolder() const { return m_lngMoveToFolder; }

    void cmdPrüfen_Click();
    void cmdDeleteSelected_Click();
    void OpenSelected();
    void GoToSelected();
    void PropertiesOfSelected();
    void DeleteSelected();
    QMenu* PreparePopup(const QPoint& pos);

    QGroupBox* fraEinstellungen = nullptr;
    QRadioButton* optVerglExakt = nullptr;
    QRadioButton* optVerglOrdner = nullptr;
    QRadioButton* optVerglAehnlich = nullptr;
    // With "similar addresses": http and https, and a leading "www.", count as equal.
    QCheckBox* chkVerglLocker = nullptr;
    QCheckBox* chkMoveToFolder = nullptr;
    QLineEdit* txtMoveToFolder = nullptr;
    QPushButton* cmdMoveToFolder = nullptr;
    QPushButton* cmdPrüfen = nullptr;
    QTreeWidget* lstDubletten = nullptr;
    QPushButton* cmdDeleteSelected = nullptr;
    QPushButton* cmdSchliessen = nullptr;

    QMenu* mnuPopup = nullptr;
    QAction* mnuPAufrufen = nullptr;
    QAction* mnuPGeheZu = nullptr;
    QAction* mnuPLöschen = nullptr;
    QAction* mnuPEigenschaften = nullptr;

    // Keys of the list rows: "section_<id>" for a group, "du_<id>" for a member, "" for a spacer.
    static QString RowKey(const QTreeWidgetItem* item);

Q_SIGNALS:
    void OpenBookmark(long lngId);
    void GoToEntry(long lngId);
    void ShowProperties(long lngId);
    void NeedToReloadStruct();

public:
    void done(int r) override;
    // After "Gehe zu" the window is hidden, not closed; whoever shows it keeps it for next time.
    bool blnHiddenForGoTo() const { return m_hiddenForGoTo; }

    // The size of a window that has no remembered placement yet.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitLanguage();
    void SaveSettings();
    void cmdMoveToFolder_Click();
    void AddSection(long lngId, const QString& strTitel, const QString& strURL);
    void AddMember(long lngId, const QString& strTitel);
    void ItemChanged(QTreeWidgetItem* item);
    void TidyUp();
    QTreeWidgetItem* ActiveMemberRow() const;
    void RemoveRowByKey(const QString& strKey);
    // Deletes the entries of the given member rows; true when any row went.
    void DeleteRows(const QList<QTreeWidgetItem*>& rows);

    clsStore* store() const;
    clsStore* m_store;
    clsDublettenkontrolle* m_check = nullptr;
    FolderChooser m_folderChooser;
    long m_lngMoveToFolder = 0;
    bool m_propagating = false;
    // Hidden by "Gehe zu" rather than closed: its settings are still to be saved.
    bool m_hiddenForGoTo = false;
};
