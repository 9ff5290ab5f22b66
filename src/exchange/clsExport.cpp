/*
 * Front end for the export formats. Most methods first check that the target folder exists, show a
 * message and refuse when it does not, then hand the work to the writer of the format. The five
 * writers held in unique_ptr members live as long as this object and are reachable through the
 * accessors. The Chromium and XBEL writers are built for each call. HTML also reads the template
 * file and falls back to the built-in template.
 */
#include "exchange/clsExport.h"

#include "core/clsErrors.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "exchange/clsExportChromium.h"
#include "exchange/clsExportHTML.h"
#include "exchange/clsExportInternetExplorer.h"
#include "exchange/clsExportLinkhort.h"
#include "exchange/clsExportNetscape.h"
#include "exchange/clsExportOpera.h"
#include "exchange/clsExportXBEL.h"
#include "exchange/modExchangeText.h"

namespace {
// The plain box of a refused export names the folder with its trailing separator.
bool folderMissing(const QString& strFolder) {
    if (FolderExists(strFolder))
        return false;
    cErrors->Message({QStringLiteral("Der Ordner ") + strFolder +
                          QStringLiteral(" konnte nicht gefunden werden. Export wird nicht ausgeführt."),
                      QLatin1String(kApplicationTitle), PromptIcon::None, PromptButtons::Ok, PromptAnswer::Ok});
    // True tells the caller to stop; the message has already been shown.
    return true;
}

QString folderOf(const QString& strFilename) {
    return SplitPath(strFilename).strPath;
}

// Returns an empty string for a missing or unreadable file, after reporting a read error. HTML
// takes an empty result to mean the built-in template.
QString readTemplate(const QString& strTemplate) {
    if (!FileExists(strTemplate))
        return QString();
    QString text;
    if (const FileRead read = ReadTextFile(strTemplate, text); read != FileRead::Ok) {
        ReportReadError(strTemplate, read);
        return QString();
    }
    // Every line of a template ends in CR LF, the last one too.
    clsLineReader reader(std::move(text));
    QString out;
    QString line;
    // Each line the reader yields gets CR LF appended, so a template of two lines ends in two CR
    // LF pairs.
    while (reader.Next(line))
        out += line + QStringLiteral("\r\n");
    return out;
}
} // namespace

clsExport::clsExport()
    : m_ie(std::make_unique<clsExportInternetExplorer>()), m_netscape(std::make_unique<clsExportNetscape>()),
      m_opera(std::make_unique<clsExportOpera>()), m_linkhort(std::make_unique<clsExportLinkhort>()),
      m_html(std::make_unique<clsExportHTML>()) {}

clsExport::~clsExport() = default;

bool clsExport::InternetExplorer(long lngFolder, const QString& strToFolder, bool blnIncludeSubfolders,
                                 bool blnOverwrite) {
    if (folderMissing(strToFolder))
        return false;
    clsSanduhr hourglass;
    // The target is a folder, not a file, so the check runs on strToFolder itself. The writer gets
    // the folder with a trailing separator from AddBackslash.
    return m_ie->DoExport(lngFolder, AddBackslash(strToFolder), blnIncludeSubfolders, blnOverwrite, false);
}

bool clsExport::Netscape(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite) {
    clsSanduhr hourglass;
    if (folderMissing(folderOf(strToFileName)))
        return false;
    return m_netscape->DoExport(lngFolder, strToFileName, blnIncludeSubfolders, blnOverwrite);
}

bool clsExport::Opera(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite) {
    clsSanduhr hourglass;
    if (folderMissing(folderOf(strToFileName)))
        return false;
    return m_opera->DoExport(lngFolder, strToFileName, blnIncludeSubfolders, blnOverwrite);
}

bool clsExport::Linkhort(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite) {
    clsSanduhr hourglass;
    if (folderMissing(folderOf(strToFileName)))
        return false;
    return m_linkhort->DoExport(lngFolder, strToFileName, blnIncludeSubfolders, blnOverwrite);
}

bool clsExport::HTML(int ExpType, long lngFolder, bool blnIncludeSubfolders, const QString& strToPath,
                     const QString& strTitle, const QString& strTemplate) {
    Q_UNUSED(strTitle);
    clsSanduhr hourglass;
    if (folderMissing(folderOf(strToPath)))
        return false;
    QString text = readTemplate(strTemplate);
    // The marker is matched in any case, so <!--insert_tree--> is accepted. A template without it
    // is reported and dropped; a missing or unreadable one falls back without a message.
    if (!text.isEmpty() && !text.contains(QLatin1String("<!--INSERT_TREE-->"), Qt::CaseInsensitive)) {
        cErrors->ErrorMsg(QStringLiteral("Das Template enthält keine Informationen, wo der Tree dargestellt werden "
                                         "soll. Das Standard-Template wird verwendet."));
        text.clear();
    }
    if (text.isEmpty())
        text = clsExportHTML::DefaultTemplate();
    // Types 2 and 3 also get the template's file name. Any other type returns false after the
    // folder check and the template reading.
    switch (ExpType) {
    case 1:
        return m_html->ExportStatic(lngFolder, blnIncludeSubfolders, strToPath, text);
    case 2:
        return m_html->ExportDynamic(lngFolder, blnIncludeSubfolders, strToPath, text, strTemplate);
    case 3:
        return m_html->ExportDynamicMultipleFiles(lngFolder, blnIncludeSubfolders, strToPath, text, strTemplate);
    default:
        return false;
    }
}

bool clsExport::Chromium(long lngFolder, const QString& strProfile) {
    clsSanduhr hourglass;
    // There is no folder check here: the writer locates the Bookmarks file from the profile and
    // refuses on its own when it cannot.
    return clsExportChromium().DoExport(lngFolder, strProfile);
}

bool clsExport::XBEL(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite) {
    clsSanduhr hourglass;
    if (folderMissing(folderOf(strToFileName)))
        return false;
    return clsExportXBEL().DoExport(lngFolder, strToFileName, blnIncludeSubfolders, blnOverwrite);
}
