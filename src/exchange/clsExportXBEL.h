#pragma once
// Writes a folder of the open store as an XBEL 1.0 file.

#include <QString>

class clsExportXBEL {
public:
    // Replaces strToFileName with the folder's contents (subfolders always). Without
    // blnOverwrite the entries of an existing target file are kept in the output. False (and
    // the old file untouched) when the file cannot be written.
    bool DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);

    // The public identifier and the system identifier of the document type.
    static const char* const kPublicId;
    static const char* const kSystemId;
};
