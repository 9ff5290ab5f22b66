#pragma once
// The synchronisation steps of opening and closing a store, as the main window runs them.

class QWidget;

// After a store was opened: the import rules, with the progress window. Returns the number of
// rules that ran.
int SynchronizeImportAll(QWidget* owner);
// Before the store is closed: the export rules. Returns the number of rules that ran.
int SynchronizeExportAll();
