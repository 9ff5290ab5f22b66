#include "desktop/clsExecuteBrowser.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modLanguage.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsDDE.h"
#include "store/clsBookmark.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QDateTime>

clsExecuteBrowser::clsExecuteBrowser() : m_dde(std::make_unique<clsDDE>(this)) {
    setTransport(std::make_unique<clsProcessBrowserTransport>());
}

clsExecuteBrowser::~clsExecuteBrowser() = default;

void clsExecuteBrowser::setTransport(std::unique_ptr<BrowserTransport> transport) {
    m_dde->setTransport(nullptr);
    m_transport = std::move(transport);
    m_dde->setTransport(std::make_unique<clsDdeProcessTransport>(m_transport.get()));
}

QString clsExecuteBrowser::ProgramPath(int intBrowser) {
    if (!cSettings)
        return QString();
    switch (intBrowser) {
    case 1:
        return cSettings->strInstallierteInternetExplorer();
    case 2:
        return cSettings->strInstallierteNetscape();
    case 3:
        return cSettings->strInstallierteOpera();
    default:
        return QString();
    }
}

bool clsExecuteBrowser::ExecuteBookmark(long lngId, int intBrowser, clsStore* store) {
    if (!store)
        store = MainStore();
    if (!store || !store->db())
        return false;
    clsDbDatabase* db = store->db();
    const QVariant stored =
        db->Scalar(QStringLiteral("SELECT url FROM favoriten WHERE Id=? AND Ordner=0"), {qlonglong(lngId)});
    if (!stored.isValid())
        return false;
    const QString url = clsBookmark::CompleteURL(stored.toString().trimmed());
    if (url.isEmpty())
        return false;

    int browser = 0;
    if (intBrowser < 0) {
        browser = cSettings->lngOpenWith().toInt();
    } else if (intBrowser >= 1 && intBrowser <= 3) {
        if (ProgramPath(intBrowser).isEmpty())
            return false;
        browser = intBrowser;
    }
    // The visit is stamped only when the address was handed on; a browser that could not be
    // reached leaves the entry as it was.
    if (!OpenURL(url, browser))
        return false;
    db->Execute(QStringLiteral("UPDATE Favoriten SET LastAccess=? WHERE Id=?"),
                {DbDate(QDateTime::currentDateTime()), qlonglong(lngId)});
    return true;
}

bool clsExecuteBrowser::OpenURL(const QString& strURL, int lngBrowser) {
    if (lngBrowser < 0 || lngBrowser > 3 || strURL.trimmed().isEmpty() || strURL.trimmed().startsWith(QLatin1Char('-')))
        return false;
    if (lngBrowser == 0)
        return m_transport->OpenWithSystem(strURL, cSettings && cSettings->blnMaximizeBrowser());
    const QString program = ProgramPath(lngBrowser);
    if (program.isEmpty())
        return false;
    // Browsers here hand an address they are started with to their running instance, so the
    // program is started once with the address whether it runs or not, and nothing waits for
    // it. Asking whether it runs would not even work for the launcher scripts many browsers are
    // installed as: the script is gone from the process list once it has run the real program.
    if (!FileExists(program) || !m_transport->StartProgram(program, BrowserArguments(strURL))) {
        cErrors->ErrorMsg(QStringLiteral("Der Browser \"%1\" konnte nicht gestartet werden.").arg(program));
        return false;
    }
    return true;
}

QStringList clsExecuteBrowser::BrowserArguments(const QString& strURL) {
    QStringList args;
    if (cSettings && cSettings->blnUseNewWindow())
        args << QStringLiteral("--new-window");
    args << strURL;
    return args;
}

bool clsExecuteBrowser::StartBrowser(int enbBrowser) {
    const QString program = ProgramPath(enbBrowser);
    if (program.isEmpty() || !FileExists(program))
        return false;
    return m_transport->StartProgram(program, {});
}
