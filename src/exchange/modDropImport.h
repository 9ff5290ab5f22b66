#pragma once
// Bookmark files dropped on a tree: the tree control's import hook on the real importers.

#include <QString>

// "netscape" (.htm) is tried silently, so that an ordinary web page comes back false and the
// tree keeps it as a link; "opera" (.adr) reports a file that is no hotlist. True when imported.
bool ImportDroppedFile(const QString& strFormat, const QString& strPath, long lngFolder);
