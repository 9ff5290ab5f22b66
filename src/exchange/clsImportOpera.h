#pragma once
// Reads an Opera hotlist (".adr") into a folder of the open store.

#include <QString>

class clsImportOpera {
public:
    // True when the hotlist header was found; otherwise "NoValidLKHFile" and nothing imported.
    // lngToFolder 0 means the root.
    bool DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite);
    // True when the last DoImport could not read the file at all (too large, not a regular
    // file, no access), as opposed to a file that was read but is no hotlist.
    bool ReadFailed() const { return m_blnReadFailed; }

private:
    bool m_blnReadFailed = false;
};
