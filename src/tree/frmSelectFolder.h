#pragma once
// The folder chooser: a folders-only tree on the open store. Callers usually go through
// SelectFolderInto (tree/gui/modSelectFolder.h).

#include <QDialog>

class QLabel;
class QPushButton;
class ctlBaumstruktur;

class frmSelectFolder : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectFolder(QWidget* parent = nullptr);
    ~frmSelectFolder() override;

    // Cancelled (true until OK is pressed); the chosen folder after OK.
    bool blnCancel = true;
    long lngFolderId = 0;
    QString strFolderName;

    // Loads the tree and shows the dialog modally.
    void ShowDialog();
    // Like ShowDialog, with the given entry (and what lies below it) left out of the tree.
    void setLngMoveWhat(long lngId);
    void InitLanguage();

    QLabel* lblSuchenIn = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

    void cmdOK_Click();
    void cmdAbbrechen_Click();
    // Esc and closing the window are Cancel.
    void reject() override;
};
