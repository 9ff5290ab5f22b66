#pragma once
// The import front end: checks the arguments, reports a missing target or source, shows the
// hourglass and hands over to the class that knows the format. One object for the whole run.

#include <QString>
#include <memory>

class clsImportHTML;
class clsImportInternetExplorer;
class clsImportLKH;
class clsImportNetscape;
class clsImportOpera;
class clsStore;

class clsImport {
public:
    clsImport();
    ~clsImport();

    bool InternetExplorer(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders, bool blnOverwrite);
    bool Opera(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite);
    // The two checks show their boxes even in silent mode; silent mode only hushes "not a bookmark file".
    bool Netscape(const QString& strFilename, long lngToFolder, int intBewertung, bool blnDoNotDisplayErrors,
                  bool blnOverwrite);
    // strInput, when not blank, is the page itself and the file is not read.
    bool HTML(const QString& strFilename, long lngToFolder, const QString& strInput);
    // db is another open store; its subtree below lngImportFolder is copied.
    bool Linkhort(clsStore* db, long lngImportFolder, long lngToFolder);
    // A browser profile folder (or its bookmark file); the browser's own files are only read.
    bool Firefox(const QString& strProfile, long lngToFolder, bool blnOverwrite);
    bool Chromium(const QString& strProfile, long lngToFolder, bool blnOverwrite);
    // An XBEL file; the same checks as for the other bookmark files.
    bool XBEL(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite);

    clsImportInternetExplorer& cImportInternetExplorer() { return *m_ie; }
    clsImportOpera& cImportOpera() { return *m_opera; }
    clsImportNetscape& cImportNetscape() { return *m_netscape; }
    clsImportHTML& cImportHTML() { return *m_html; }
    clsImportLKH& cImportLKH() { return *m_lkh; }

private:
    std::unique_ptr<clsImportInternetExplorer> m_ie;
    std::unique_ptr<clsImportOpera> m_opera;
    std::unique_ptr<clsImportNetscape> m_netscape;
    std::unique_ptr<clsImportHTML> m_html;
    std::unique_ptr<clsImportLKH> m_lkh;
};
