#pragma once
// Site icons for views (the tree, the tray menu): the cached icon of a host as a QIcon, made
// once per host and made again when the cache says the host's icon changed.

#include <QIcon>
#include <QString>

// The icon of the host (a key of clsSiteIcons::HostKey); fallback when the cache has none.
QIcon SiteIcon(const QString& strHostKey, const QIcon& fallback);
// The icon of a bookmark's address; fallback when its host has none.
QIcon SiteIconOfURL(const QString& strURL, const QIcon& fallback);
