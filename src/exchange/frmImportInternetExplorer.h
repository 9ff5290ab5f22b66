#pragma once
// Imports a favorites folder (Internet shortcuts and their subfolders) into a store folder. The
// file system's folders stand in a tree on the left; the shortcuts of the chosen folder are
// listed below it for a look, the import always takes the whole folder.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeView;
class ctlBaumstruktur;

class frmImportInternetExplorer : public QDialog {
    Q_OBJECT
public:
    explicit frmImportInternetExplorer(QWidget* parent = nullptr);

    // The folder chosen in Dir1, with its trailing separator.
    QString Dir1Path() const;
    bool SetDir1Path(const QString& strFolder);

    QLabel* lblImportFrom = nullptr;
    QTreeView* Dir1 = nullptr;
    QListWidget* lstFiles = nullptr;
    QLabel* lblImportTo = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QSplitter* fraTrenn = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

private:
    void FillFiles();
    void Run();
};
