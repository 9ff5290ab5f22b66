#pragma once
// A plain folder choice over the folders of a store, for the search windows to use until the
// main window hands them its own chooser.

#include <QDialog>
#include <functional>

class clsStore;
class QPushButton;
class QTreeWidget;

// Asks for a folder; true with its id and title when the user chose one.
using FolderChooser = std::function<bool(QWidget* owner, long& lngId, QString& strTitle)>;

class frmOrdnerwahl : public QDialog {
    Q_OBJECT
public:
    frmOrdnerwahl(clsStore* store, bool blnShowTrash, QWidget* parent = nullptr);

    // The chooser over the given store (the main store when null).
    static FolderChooser Chooser(clsStore* store, bool blnShowTrash);

    long lngSelectedId() const;
    QString strSelectedTitle() const;

    QTreeWidget* tvwOrdner = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

private:
    void Load(clsStore* store, bool blnShowTrash);
};
