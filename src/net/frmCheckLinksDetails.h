#pragma once
// The links that failed in the last check, with open, delete, reset status and properties.

#include <QDialog>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmCheckLinksDetails : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckLinksDetails(QWidget* parent = nullptr);
    ~frmCheckLinksDetails() override;

    // One row keyed "fi_" + id; strStatusInfo is shown as the status cell's tool tip.
    void AddRow(long lngId, const QString& strTitel, const QString& strURL, const QString& strStatus,
                const QString& strStatusInfo = QString());
    void Clear();
    QTreeWidgetItem* RowWithKey(const QString& strKey) const;

    QLabel* lblBez = nullptr;
    QTreeWidget* lstLinks = nullptr;
    QPushButton* cmdSchliessen = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuPAufrufen = nullptr;
    QAction* mnuPLoeschen = nullptr;
    QAction* mnuPResetHTTP = nullptr;
    QAction* mnuPEigenschaften = nullptr;

    // The actions of the popup menu, callable without it.
    void Aufrufen();
    void Loeschen();
    void ResetHTTP();
    void Eigenschaften();

Q_SIGNALS:
    // Open the bookmark with the configured browser.
    void ExecuteBookmark(long lngId);
    // Show the bookmark properties dialog, modal.
    void ShowBookmarkProperties(long lngId);
    void NeedToReloadStruct();
    // The tree node of a bookmark should show the "file" (false) or "not_found" (true) image.
    void NodeStatus(const QString& strKey, bool blnNotFound);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static long IdOf(const QTreeWidgetItem* item);
};
