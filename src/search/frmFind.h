#pragma once
// The search window: a search text, a folder to look in and optional filters on the left, the
// hits on the right. It asks clsFind and lists what it reports; opening, showing in the tree and
// the properties dialog belong to the main window, which it asks through signals.

#include "search/frmOrdnerwahl.h"

#include <QDialog>

class clsFind;
class clsStore;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class frmFind : public QDialog {
    Q_OBJECT
public:
    // Null searches the store the user works on.
    explicit frmFind(clsStore* store = nullptr, QWidget* parent = nullptr);
    ~frmFind() override;

    // The folder choice behind "..."; the window brings a plain one of its own.
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    // The folder searched (0: the whole store) and the title shown for it.
    void SetSearchFolder(long lngId, const QString& strTitle);
    long lngSearchFolder() const { return m_lngSearchFolder; }

    bool blnOptionsShown() const { return m_blnOptionsShown; }
    void SetOptionsShown(bool blnShown);
    // The divider's place in twips.
    int intSpacer() const { return m_intSpacer; }
    void SetSpacer(int intTwips);
    // Double click on the divider: all the way to the left or back to the usual place.
    void ToggleSpacer();

    void cmdSuchen_Click();
    void OpenSelected();
    void GoToSelected();
    void PropertiesOfSelected();
    void DeleteSelected();
    // The popup for the row at pos (list viewport coordinates); nullptr when the row has none.
    QMenu* PreparePopup(const QPoint& pos);

    QLabel* lblSuchbegriff = nullptr;
    QLineEdit* txtSuchbegriff = nullptr;
    QLabel* lblSuchenIn = nullptr;
    QLineEdit* txtSuchenIn = nullptr;
    QPushButton* cmdSuchenIn = nullptr;
    QLabel* lblSuchoptionen = nullptr;
    QFrame* fraSuchoptionen = nullptr;
    QCheckBox* chkSuchoptionenTyp = nullptr;
    QCheckBox* chkSuchoptionenTypBookmarks = nullptr;
    QCheckBox* chkSuchoptionenTypOrdner = nullptr;
    QCheckBox* chkSuchoptionenFelder = nullptr;
    QCheckBox* chkSuchoptionenFelderTitel = nullptr;
    QCheckBox* chkSuchoptionenFelderURL = nullptr;
    QCheckBox* chkSuchoptionenFelderBeschreibung = nullptr;
    QCheckBox* chkSuchoptionenFelderStichworte = nullptr;
    QCheckBox* chkSuchoptionenSonstiges = nullptr;
    QFrame* fraSuchoptionenSonstiges = nullptr;
    QCheckBox* chkSuchoptionenSonstigesBewertung = nullptr;
    QComboBox* cboSuchoptionenBewertung1 = nullptr;
    QComboBox* cboSuchoptionenBewertung2 = nullptr;
    QCheckBox* chkSuchoptionenSonstigesToterLink = nullptr;
    QPushButton* cmdSuchen = nullptr;
    QPushButton* cmdSchliessen = nullptr;
    QLabel* lblSuchergebnis = nullptr;
    QTreeWidget* lstErgebnis = nullptr;
    QSplitter* splSpacer = nullptr;
    QWidget* fraSpacer = nullptr;

    QMenu* mnuPopup = nullptr;
    QAction* mnuPAufrufen = nullptr;
    QAction* mnuPGeheZu = nullptr;
    QAction* mnuPLöschen = nullptr;
    QAction* mnuPEigenschaften = nullptr;

Q_SIGNALS:
    // Open the bookmark with the browser chosen in the options (browser number -1).
    void OpenBookmark(long lngId);
    // Select the entry in the main window's tree.
    void GoToEntry(long lngId);
    // Show the bookmark properties dialog for the entry, modal.
    void ShowProperties(long lngId);
    // Entries were deleted behind the main window's back.
    void NeedToReloadStruct();

public:
    void done(int r) override;
    // After "Gehe zu" the window is hidden, not closed; whoever shows it keeps it for next time.
    bool blnHiddenForGoTo() const { return m_hiddenForGoTo; }

    // The size of a window that has no remembered placement yet.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void LoadValues();
    void SaveValues();
    void UpdateOptionVisibility();
    void cmdSuchenIn_Click();
    void SortByColumn(int column);
    QTreeWidgetItem* AddRow(const QString& strTitle, const QString& strPosition, const QString& strURL, long lngId,
                            const QString& strKey);
    void AddNoticeRow(const QString& strText);
    QTreeWidgetItem* ActiveRow() const;
    void ApplySpacer();

    clsStore* store() const;
    clsStore* m_store;
    clsFind* m_find = nullptr;
    FolderChooser m_folderChooser;
    QWidget* m_leftContents = nullptr;
    long m_lngSearchFolder = 0;
    bool m_blnOptionsShown = false;
    int m_intSpacer = 3600;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_saved = false;
    // Hidden by "Gehe zu" rather than closed: its values are still to be saved.
    bool m_hiddenForGoTo = false;
};
