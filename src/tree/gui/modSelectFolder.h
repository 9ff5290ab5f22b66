#pragma once
// The folder choice shared by many dialogs, and binding a dialog's tree to the open store.

class QLineEdit;
class ctlBaumstruktur;

// Shows the folder chooser; unless cancelled, puts the folder's title into the box and its Id
// into the box's "tag" property (as a number).
void SelectFolderInto(QLineEdit* box);

// Gives a dialog's tree the open store: single click as in the main window, loaded, and the
// main tree's selected folder selected.
void AttachTreeToStore(ctlBaumstruktur* tree);
