#pragma once
// The export front end: checks that the target folder exists, shows the hourglass and hands
// over to the class that writes the format. One object for the whole run.

#include <QString>
#include <memory>

class clsExportHTML;
class clsExportInternetExplorer;
class clsExportLinkhort;
class clsExportNetscape;
class clsExportOpera;

class clsExport {
public:
    clsExport();
    ~clsExport();

    bool InternetExplorer(long lngFolder, const QString& strToFolder, bool blnIncludeSubfolders, bool blnOverwrite);
    bool Netscape(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
    bool Opera(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
    bool Linkhort(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
    bool XBEL(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
    // ExpType 1 static page, 2 scripted outline, 3 several pages. strTemplate is the template's
    // file name; strTitle is not used (the site title comes from the template).
    bool HTML(int ExpType, long lngFolder, bool blnIncludeSubfolders, const QString& strToPath, const QString& strTitle,
              const QString& strTemplate);
    // strProfile is a profile folder of a Chromium-family browser (or its Bookmarks file).
    bool Chromium(long lngFolder, const QString& strProfile);

    clsExportInternetExplorer& cExportInternetExplorer() { return *m_ie; }
    clsExportNetscape& cExportNetscape() { return *m_netscape; }
    clsExportOpera& cExportOpera() { return *m_opera; }
    clsExportLinkhort& cExportLinkhort() { return *m_linkhort; }
    clsExportHTML& cExportHTML() { return *m_html; }

private:
    std::unique_ptr<clsExportInternetExplorer> m_ie;
    std::unique_ptr<clsExportNetscape> m_netscape;
    std::unique_ptr<clsExportOpera> m_opera;
    std::unique_ptr<clsExportLinkhort> m_linkhort;
    std::unique_ptr<clsExportHTML> m_html;
};
