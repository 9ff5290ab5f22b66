/*
 * Connects dialogs to the folder chooser and to the main window's tree.
 */
#include "tree/gui/modSelectFolder.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/frmSelectFolder.h"
#include "tree/gui/modMainWindow.h"

#include <QLineEdit>

void SelectFolderInto(QLineEdit* box) {
    if (!box)
        return;
    frmSelectFolder chooser(box->window());
    chooser.ctlBaumstruktur->setShowTrash(true);
    chooser.ShowDialog();
    // On Cancel the box keeps both its text and its tag.
    if (!chooser.blnCancel) {
        box->setText(chooser.strFolderName);
        box->setProperty("tag", qlonglong(chooser.lngFolderId));
    }
}

void AttachTreeToStore(ctlBaumstruktur* tree) {
    if (!tree)
        return;
    tree->setSingleClick(cSettings && cSettings->blnMainSingleClick());
    tree->setUseGlobalDB(true);
    tree->LoadTree();
    // The accessor can be empty before the main window fills it. A tree that is the main one
    // itself keeps its own selection, and a selected folder of 0 or less selects nothing.
    ctlBaumstruktur* main = MainWindow().tree ? MainWindow().tree() : nullptr;
    if (main && main != tree) {
        const long folder = main->SelectedFolder(false);
        if (folder > 0)
            tree->SelectEntry(folder);
    }
}
