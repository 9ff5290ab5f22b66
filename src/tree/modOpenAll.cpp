/*
 * Opens a folder's bookmarks in the browser. OpenAllBookmarks reads the ids in the tree's sort
 * order, asks before opening more than kOpenAllAskAbove, and hands each to the browser inside one
 * transaction. OpenAllInSelectedFolder marks the opened ones visited in the tree.
 */
#include "tree/modOpenAll.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/clsBaumstrukturCore.h"

#include <QLocale>

QList<long> OpenAllBookmarks(clsStore* store, long lngFolder) {
    QList<long> opened;
    if (!store || !store->db() || lngFolder <= 0 || !cExecuteBrowser)
        return opened;
    QList<long> ids;
    auto rs = store->db()->OpenRecordset(
        QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Ordner=0 AND URL<>''") + cSettings->strSortSQL(),
        {qlonglong(lngFolder)});
    // URL<>'' in the query means bookmarks with an empty address are never collected.
    for (; !rs->EOF_(); rs->MoveNext())
        ids << long(rs->Field(0).toLongLong());
    rs->Close();
    if (ids.isEmpty())
        return opened;
    // With the threshold at 10, a folder of 10 opens at once and one of 11 asks first.
    if (ids.size() > kOpenAllAskAbove &&
        !cErrors->Ask(QStringLiteral("Sollen alle %1 Bookmarks dieses Ordners im Browser geöffnet werden?")
                          .arg(QLocale().toString(qlonglong(ids.size()))),
                      QStringLiteral("Alle öffnen")))
        return opened;
    // The visits are stamped together.
    auto trans = store->db()->BeginTrans();
    for (long id : std::as_const(ids))
        if (cExecuteBrowser->ExecuteBookmark(id, -1, store))
            opened << id;
    trans->Commit();
    return opened;
}

void OpenAllInSelectedFolder(clsBaumstrukturCore& core) {
    // Any other entry type returns without opening anything.
    if (core.SelectedEntryType() != 1)
        return;
    for (long id : OpenAllBookmarks(core.Store(), core.SelectedId()))
        core.MarkVisited(clsBaumstruktLoadStruct::BookmarkKey(id));
}
