#pragma once
// Copies a folder tree of the open store into another store file.

#include <QString>

class clsExportLinkhort {
public:
    // Copies the subtree below lngFolder into the store strToFileName, below its root. With
    // blnOverwrite, or when the file does not exist, the target is a fresh store; it replaces
    // an old file only once the copy is complete. False when the target cannot be used.
    bool DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
};
