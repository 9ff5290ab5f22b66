/*
 * Opens stored addresses with the desktop's default handler and installs that opener into
 * cExecuteBrowser. An absolute path of an existing file becomes a file URL, and any other text
 * goes through QUrl::fromUserInput. An address that yields no valid URL counts as a failure.
 */
#include "desktop/gui/clsDesktopBrowserTransport.h"

#include "core/modClasses.h"
#include "desktop/clsExecuteBrowser.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool clsDesktopBrowserTransport::OpenWithSystem(const QString& strURL, bool) {
    // Stored addresses may be plain paths of dropped files as well as web addresses.
    const QString text = strURL.trimmed();
    const QUrl url = text.startsWith(QLatin1Char('/')) && QFileInfo::exists(text) ? QUrl::fromLocalFile(text)
                                                                                  : QUrl::fromUserInput(text);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void InstallDesktopBrowserTransport() {
    // A desktop or scripted transport already in place stays; only another kind is replaced.
    if (cExecuteBrowser && !dynamic_cast<clsDesktopBrowserTransport*>(&cExecuteBrowser->Transport()) &&
        !dynamic_cast<ScriptedBrowserTransport*>(&cExecuteBrowser->Transport()))
        cExecuteBrowser->setTransport(std::make_unique<clsDesktopBrowserTransport>());
}
