#include "tree/gui/modSiteIconView.h"

#include "net/clsSiteIcons.h"

#include <QHash>
#include <QPixmap>

namespace {
// Hosts without an icon are kept too (as a null icon): a tree of thousands of bookmarks of
// one host asks the cache once.
QHash<QString, QIcon>& cache() {
    static QHash<QString, QIcon> icons;
    static const bool connected = [] {
        QObject::connect(clsSiteIcons::Notifier(), &clsSiteIconsNotifier::IconChanged, clsSiteIcons::Notifier(),
                         [](const QString& key) { icons.remove(key); });
        return true;
    }();
    Q_UNUSED(connected);
    return icons;
}
} // namespace

QIcon SiteIcon(const QString& strHostKey, const QIcon& fallback) {
    if (strHostKey.isEmpty())
        return fallback;
    QHash<QString, QIcon>& icons = cache();
    auto it = icons.find(strHostKey);
    if (it == icons.end()) {
        const QImage image = clsSiteIcons::Icon(strHostKey);
        it = icons.insert(strHostKey, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    }
    return it->isNull() ? fallback : *it;
}

QIcon SiteIconOfURL(const QString& strURL, const QIcon& fallback) {
    return SiteIcon(clsSiteIcons::HostKey(strURL), fallback);
}
