/*
 * Emulates DDE conversations on top of a BrowserTransport and drives them from clsDDE.
 * clsDdeProcessTransport keeps only the linked program and topic: LinkOpen sets them when the
 * service's slot program runs, LinkClose clears them, and LinkRequest turns WWW_OpenURL into a
 * program start and WWW_GetWindowInfo into a reply built from the browser's current page. Each
 * clsDDE call first closes any earlier link, then opens the topic it needs and sends its item.
 */
#include "desktop/clsDDE.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "desktop/clsBrowserPage.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"

#include <QElapsedTimer>
#include <QThread>

QString clsDdeProcessTransport::ProgramOfService(const QString& strService) {
    // Without settings no service has a program, so every LinkOpen fails.
    if (!cSettings)
        return QString();
    if (strService == QLatin1String("iexplore"))
        return cSettings->strInstallierteInternetExplorer();
    if (strService == QLatin1String("Netscape"))
        return cSettings->strInstallierteNetscape();
    if (strService == QLatin1String("Opera"))
        return cSettings->strInstallierteOpera();
    return QString();
}

BrowserTransport* clsDdeProcessTransport::Processes() const {
    if (m_processes)
        return m_processes;
    // Looked up at each call, so the launcher's transport after a replacement is the one used.
    return cExecuteBrowser ? &cExecuteBrowser->Transport() : nullptr;
}

bool clsDdeProcessTransport::LinkOpen(const QString& strService, const QString& strTopic) {
    // Closing first means a failed open leaves no earlier link behind, and later requests answer
    // "".
    LinkClose();
    const QString program = ProgramOfService(strService);
    BrowserTransport* processes = Processes();
    if (program.isEmpty() || !processes || !processes->ProgramRunning(program))
        return false;
    m_strProgram = program;
    m_strTopic = strTopic;
    return true;
}

void clsDdeProcessTransport::LinkClose() {
    m_strProgram.clear();
    m_strTopic.clear();
}

QString clsDdeProcessTransport::LinkRequest(const QString& strItem) {
    BrowserTransport* processes = Processes();
    if (m_strProgram.isEmpty() || !processes)
        return QString();
    if (m_strTopic == QLatin1String("WWW_GetWindowInfo"))
        return WindowInfoReply(processes->CurrentPage(m_strProgram));
    if (m_strTopic != QLatin1String("WWW_OpenURL"))
        return QString();
    // The item is the address, an empty field and the window; addresses may hold commas.
    const qsizetype split = strItem.lastIndexOf(QLatin1String(",,"));
    const QString url = split < 0 ? strItem : strItem.left(split);
    const QString window = split < 0 ? QString() : strItem.mid(split + 2);
    // A leading "-" would be read as an option by the browser program.
    if (url.trimmed().isEmpty() || url.trimmed().startsWith(QLatin1Char('-')))
        return QString();
    QStringList args;
    // Only "0x0" asks for a new window; "0xFFFFFFFF" or a missing window just passes the address.
    if (window == QLatin1String("0x0"))
        args << QStringLiteral("--new-window");
    args << url;
    // Whether the start succeeded is not reported: an open-address request always answers "".
    processes->StartProgram(m_strProgram, args);
    return QString();
}

clsDDE::clsDDE(clsExecuteBrowser* parent) : m_parent(parent) {}

clsDDE::~clsDDE() = default;

QString clsDDE::ServiceName(int intBrowser) {
    switch (intBrowser) {
    case 1:
        return QStringLiteral("iexplore");
    case 2:
        return QStringLiteral("Netscape");
    case 3:
        return QStringLiteral("Opera");
    default:
        return QString();
    }
}

bool clsDDE::InitiateSession(int enBrowser, bool blnExecuteBrowserIfNeeded) {
    // The timer starts before the first attempt, so the wait also includes the time StartBrowser
    // takes.
    QElapsedTimer started;
    started.start();
    const QString service = ServiceName(enBrowser);
    if (service.isEmpty() || !m_transport)
        return false;
    // The activate item ("-1,0") is never requested: the open link alone proves the server.
    m_transport->LinkClose();
    if (m_transport->LinkOpen(service, QStringLiteral("WWW_Activate")))
        return true;
    if (!blnExecuteBrowserIfNeeded || !m_parent || !m_parent->StartBrowser(enBrowser))
        return false;
    for (;;) {
        if (m_transport->LinkOpen(service, QStringLiteral("WWW_Activate")))
            return true;
        // With the default 7000 ms and a 20 ms pause, this gives roughly 350 attempts before it
        // gives up.
        if (started.elapsed() > intStartWaitMs)
            return false;
        // A short pause keeps the wait from spinning the processor while the browser starts.
        QThread::msleep(20);
    }
}

bool clsDDE::OpenURL(int lngBrowser, const QString& strURL) {
    const QString service = ServiceName(lngBrowser);
    if (service.isEmpty() || !m_transport)
        return false;
    const QString window =
        cSettings && cSettings->blnUseNewWindow() ? QStringLiteral("0x0") : QStringLiteral("0xFFFFFFFF");
    m_transport->LinkClose();
    if (!m_transport->LinkOpen(service, QStringLiteral("WWW_OpenURL")))
        return false;
    // The request's answer is ignored and the link stays open; true only means that the browser's
    // program was running.
    m_transport->LinkRequest(strURL + QStringLiteral(",,") + window);
    return true;
}

QString clsDDE::WindowInfo(int enbBrowser) {
    const QString service = ServiceName(enbBrowser);
    if (service.isEmpty() || !m_transport)
        return QString();
    // "0xFFFFFFFF" is the browser's last active window.
    m_transport->LinkClose();
    if (!m_transport->LinkOpen(service, QStringLiteral("WWW_GetWindowInfo")))
        return QString();
    const QString reply = m_transport->LinkRequest(QStringLiteral("0xFFFFFFFF"));
    // The link is closed again, unlike in OpenURL.
    m_transport->LinkClose();
    return reply;
}

QString clsDDE::GetURL(int enbBrowser) {
    return AddressOfWindowInfo(WindowInfo(enbBrowser));
}

QString clsDDE::GetTitle(int enbBrowser) {
    return TitleOfWindowInfo(WindowInfo(enbBrowser));
}

QString clsDDE::AddressOfWindowInfo(const QString& strReply) {
    const QStringList parts = strReply.split(QLatin1String("\","));
    return parts.isEmpty() ? QString() : parts.at(0).mid(1);
}

QString clsDDE::TitleOfWindowInfo(const QString& strReply) {
    const QStringList parts = strReply.split(QLatin1String("\","));
    if (parts.size() < 2)
        return QString();
    // For the same example, the second part loses its opening quote here and its closing quote
    // below, leaving T; a reply with no title part gives "".
    QString title = parts.at(1).mid(1);
    if (title.endsWith(QLatin1Char('"')))
        title.chop(1);
    return title;
}
