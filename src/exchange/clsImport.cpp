/*
 * Front end for every import format: each method checks the target folder and the source first,
 * shows a translated error and returns false when one is missing, then holds a clsSanduhr for the
 * rest of the call and passes its arguments on to the format's importer, whose result it returns.
 * Five importers are created with the object and kept for its lifetime, reachable through the
 * accessors. The Firefox, Chromium and XBEL importers are made fresh for each call.
 */
#include "exchange/clsImport.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsImportChromium.h"
#include "exchange/clsImportFirefox.h"
#include "exchange/clsImportHTML.h"
#include "exchange/clsImportInternetExplorer.h"
#include "exchange/clsImportLKH.h"
#include "exchange/clsImportNetscape.h"
#include "exchange/clsImportOpera.h"
#include "exchange/clsImportXBEL.h"
#include "store/clsStore.h"

namespace {
// Looks the key up in the "cErrors" section of the language texts, fills in value, and shows the
// result as an error.
void error(const char* key, const QString& value = QString()) {
    cErrors->ErrorMsg(GetLanguageText(QLatin1String(key), QStringLiteral("cErrors"), value));
}

// Folder 0 stands for no target chosen. True means the caller must stop, and the message has
// already been shown.
bool noTarget(long lngToFolder) {
    if (lngToFolder != 0)
        return false;
    error("NoImportFolder");
    return true;
}

bool missingFile(const QString& strFilename) {
    if (FileExists(strFilename))
        return false;
    error("FileNotFound", strFilename);
    return true;
}
} // namespace

clsImport::clsImport()
    : m_ie(std::make_unique<clsImportInternetExplorer>()), m_opera(std::make_unique<clsImportOpera>()),
      m_netscape(std::make_unique<clsImportNetscape>()), m_html(std::make_unique<clsImportHTML>()),
      m_lkh(std::make_unique<clsImportLKH>()) {}

clsImport::~clsImport() = default;

bool clsImport::InternetExplorer(const QString& strFolder, long lngToFolder, bool blnIncludeSubfolders,
                                 bool blnOverwrite) {
    if (noTarget(lngToFolder))
        return false;
    if (!FolderExists(strFolder)) {
        error("FolderNotFound", strFolder);
        return false;
    }
    // The hourglass object lives until the return, so it covers the whole import.
    clsSanduhr hourglass;
    return m_ie->DoImport(AddBackslash(strFolder), lngToFolder, blnIncludeSubfolders, blnOverwrite);
}

bool clsImport::Opera(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite) {
    if (noTarget(lngToFolder) || missingFile(strFilename))
        return false;
    clsSanduhr hourglass;
    return m_opera->DoImport(strFilename, lngToFolder, intBewertung, blnOverwrite);
}

bool clsImport::Netscape(const QString& strFilename, long lngToFolder, int intBewertung, bool blnDoNotDisplayErrors,
                         bool blnOverwrite) {
    if (noTarget(lngToFolder) || missingFile(strFilename))
        return false;
    clsSanduhr hourglass;
    return m_netscape->DoImport(strFilename, lngToFolder, intBewertung, blnDoNotDisplayErrors, blnOverwrite);
}

bool clsImport::HTML(const QString& strFilename, long lngToFolder, const QString& strInput) {
    if (noTarget(lngToFolder))
        return false;
    // Only a blank strInput makes the page come from the file, so only then must the file exist. A
    // strInput of just spaces counts as blank after trimming.
    if (strInput.trimmed().isEmpty() && missingFile(strFilename))
        return false;
    clsSanduhr hourglass;
    return m_html->DoImport(strFilename, lngToFolder, strInput);
}

bool clsImport::Linkhort(clsStore* db, long lngImportFolder, long lngToFolder) {
    if (noTarget(lngToFolder))
        return false;
    // Both the store object and its open database are needed. If either is null, the import ends
    // with that form's "NoOpenDB" text.
    if (!db || !db->db()) {
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoOpenDB"), QStringLiteral("frmImportLinkhort")));
        return false;
    }
    clsSanduhr hourglass;
    return m_lkh->DoImport(db, lngImportFolder, lngToFolder);
}

namespace {
// Names the nearest missing thing. For a profile "/p" that does not exist, the message names "/p".
// For an existing "/p" without the file, it names the file.
bool missingProfile(const QString& strProfile, const QString& strFile) {
    if (FileExists(strFile))
        return false;
    error("FileNotFound", FolderExists(strProfile) ? strFile : strProfile);
    return true;
}
} // namespace

bool clsImport::Firefox(const QString& strProfile, long lngToFolder, bool blnOverwrite) {
    // The check uses the places file, but the importer is handed the profile and works out the
    // file again.
    if (noTarget(lngToFolder) || missingProfile(strProfile, clsImportFirefox::PlacesFile(strProfile)))
        return false;
    clsSanduhr hourglass;
    return clsImportFirefox().DoImport(strProfile, lngToFolder, blnOverwrite);
}

bool clsImport::Chromium(const QString& strProfile, long lngToFolder, bool blnOverwrite) {
    if (noTarget(lngToFolder))
        return false;
    QString problem;
    const QString file = clsImportChromium::BookmarksFile(strProfile, &problem);
    // An empty name means the profile could not be resolved, and BookmarksFile has put the reason
    // in problem.
    if (file.isEmpty()) {
        cErrors->ErrorMsg(problem);
        return false;
    }
    if (missingProfile(strProfile, file))
        return false;
    clsSanduhr hourglass;
    return clsImportChromium().DoImport(strProfile, lngToFolder, blnOverwrite);
}

bool clsImport::XBEL(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite) {
    if (noTarget(lngToFolder) || missingFile(strFilename))
        return false;
    clsSanduhr hourglass;
    return clsImportXBEL().DoImport(strFilename, lngToFolder, intBewertung, blnOverwrite);
}
