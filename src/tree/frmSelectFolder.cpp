/*
 * Runs the folder chooser. The constructor builds a folders-only tree on the global store with OK
 * and Cancel. ShowDialog or setLngMoveWhat load the tree and block in exec(), and the button
 * handlers leave the answer in blnCancel, lngFolderId and strFolderName for the caller to read
 * afterwards. Unlike the move dialog it remembers no last folder.
 */
#include "tree/frmSelectFolder.h"

#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

frmSelectFolder::frmSelectFolder(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmSelectFolder"));

    lblSuchenIn = new QLabel(this);
    lblSuchenIn->setObjectName(QStringLiteral("lblSuchenIn"));
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    ctlBaumstruktur->setShowOnlyFolders(true);
    ctlBaumstruktur->setUseGlobalDB(true);
    ctlBaumstruktur->setSingleClick(cSettings && cSettings->blnMainSingleClick());
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdAbbrechen = new QPushButton(this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    cmdAbbrechen->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSuchenIn);
    layout->addWidget(ctlBaumstruktur, 1);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmSelectFolder::cmdOK_Click);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmSelectFolder::cmdAbbrechen_Click);

    // New and renamed folders here are the main window's too.
    connect(ctlBaumstruktur, &::ctlBaumstruktur::Changed, this, [] {
        if (MainWindow().needToReloadStruct)
            MainWindow().needToReloadStruct();
    });

    InitLanguage();
    resize(300, 380);
    LoadPos(this, 2685, 2325, false);
}

// The position is saved on destruction, so it is kept whether the dialog ended with OK or Cancel.
frmSelectFolder::~frmSelectFolder() {
    SavePos(this);
}

void frmSelectFolder::InitLanguage() {
    const QString sec = QStringLiteral("frmSelectFolder");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    lblSuchenIn->setText(GetLanguageText(QStringLiteral("Choose"), sec));
    cmdOK->setText(GetLanguageText(QStringLiteral("ButtonOK")));
    cmdAbbrechen->setText(GetLanguageText(QStringLiteral("ButtonCancel")));
}

void frmSelectFolder::ShowDialog() {
    ctlBaumstruktur->LoadTree();
    ctlBaumstruktur->Treeview()->setFocus();
    exec();
}

// Same as ShowDialog except that the given entry is hidden after loading; nothing is preselected
// and the id is not stored.
void frmSelectFolder::setLngMoveWhat(long lngId) {
    ctlBaumstruktur->LoadTree();
    ctlBaumstruktur->HideFromTree(lngId);
    ctlBaumstruktur->Treeview()->setFocus();
    exec();
}

void frmSelectFolder::cmdOK_Click() {
    blnCancel = false;
    // With no selection, or a selection whose Id is 0, lngFolderId and strFolderName keep their
    // previous values (0 and empty on a new dialog) while blnCancel still turns false.
    const clsBookmark* record = ctlBaumstruktur->lkhSelectedBookmark();
    if (record && record->lngId() != 0) {
        lngFolderId = record->lngId();
        strFolderName = record->strTitel();
    }
    accept();
}

void frmSelectFolder::cmdAbbrechen_Click() {
    // Both fields are reset so that a caller that skips the blnCancel check still sees no folder.
    blnCancel = true;
    lngFolderId = 0;
    strFolderName.clear();
    QDialog::reject();
}

// Esc and closing the window land here, so they reset the fields like the Cancel button.
void frmSelectFolder::reject() {
    cmdAbbrechen_Click();
}
