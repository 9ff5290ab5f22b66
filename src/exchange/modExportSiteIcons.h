#pragma once
// Site icons in exported pages: the icon of a bookmark's host as an <img> with a data: address,
// so that the pages stand alone (no files beside them to copy along). Bookmarks whose host has
// no icon in the cache get nothing, and their lines stay as they always were.

#include <QString>

// "<img src=\"data:image/png;base64,...\" width=16 height=16 border=0 alt=\"\"> ", or "".
QString ExportSiteIconImg(const QString& strURL);
