/*
 * Passes QDesktopServices::openUrl as the opener to both update-check flows, so pages open in the
 * system's default browser.
 */
#include "net/gui/modUpdateCheckGui.h"

#include "net/clsCheckUpdate.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
void openInStandardBrowser(const QString& strURL) {
    QDesktopServices::openUrl(QUrl(strURL));
}
} // namespace

void AutoUpdateCheckGui(QObject* owner) {
    AutoUpdateCheck(openInStandardBrowser, owner);
}

void CheckUpdateNowGui() {
    CheckUpdateNow(openInStandardBrowser);
}
