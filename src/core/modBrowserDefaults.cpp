#include "core/modBrowserDefaults.h"

#include <QStandardPaths>

namespace {
// Each group fills at most one slot, with the first of its names that is installed. The last
// group lists browsers a Linux desktop commonly has, for the third slot.
const QList<QStringList> kGroups = {
    {QStringLiteral("firefox"), QStringLiteral("firefox-esr")},
    {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
    {QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome"), QStringLiteral("brave-browser"),
     QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi"), QStringLiteral("opera"),
     QStringLiteral("microsoft-edge-stable"), QStringLiteral("epiphany-browser"), QStringLiteral("epiphany"),
     QStringLiteral("falkon"), QStringLiteral("konqueror"), QStringLiteral("midori")},
};
} // namespace

QStringList FindInstalledBrowsers() {
    QStringList found;
    for (const QStringList& group : kGroups)
        for (const QString& name : group) {
            const QString path = QStandardPaths::findExecutable(name);
            if (!path.isEmpty()) {
                found << path;
                break;
            }
        }
    return found;
}
