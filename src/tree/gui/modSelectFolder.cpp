#include "tree/gui/modSelectFolder.h"

// Filled in with the entry dialogs.
void SelectFolderInto(QLineEdit*) {}

void AttachTreeToStore(ctlBaumstruktur*) {}
