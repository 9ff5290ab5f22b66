#pragma once
// "Alle öffnen": the bookmarks directly inside a folder, not those of its subfolders, in the
// configured browser, in the order the tree shows them. More than kOpenAllAskAbove ask first,
// so that a slip of the mouse does not start a hundred browser windows.

#include <QList>

class clsBaumstrukturCore;
class clsStore;

constexpr int kOpenAllAskAbove = 10;

// The ids of the bookmarks that were handed to the browser (empty when the user declined).
QList<long> OpenAllBookmarks(clsStore* store, long lngFolder);
// The command of a tree's context menu: the selected folder's bookmarks, each node then marked
// as visited.
void OpenAllInSelectedFolder(clsBaumstrukturCore& core);
