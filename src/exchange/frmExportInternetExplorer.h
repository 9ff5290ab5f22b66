#pragma once
// Writes a store folder as a favorites folder of Internet shortcuts. The target folder is chosen
// in a tree of the file system, whose context menu creates new folders.

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeView;
class ctlBaumstruktur;

class frmExportInternetExplorer : public QDialog {
    Q_OBJECT
public:
    explicit frmExportInternetExplorer(QWidget* parent = nullptr);

    QString Dir1Path() const;
    bool SetDir1Path(const QString& strFolder);
    // Asks for a name and creates that folder below the one chosen in Dir1, then selects it.
    void NewFolder();

    QLabel* lblExportWhat = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QLabel* lblExportTo = nullptr;
    QTreeView* Dir1 = nullptr;
    QSplitter* fraTrenn = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdSchliessen = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuPNeuerOrdner = nullptr;

public Q_SLOTS:
    void done(int result) override;

private:
    void Run();
};
