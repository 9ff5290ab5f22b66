/*
 * Copies a subtree of another store into the open store in two phases. First a walk of the source
 * collects every entry in order. Then one transaction recreates the entries below lngToFolder,
 * keeping the parent for each depth in a list. A DbError from any step ends the run with false and
 * keeps its number.
 */
#include "exchange/clsImportLKH.h"

#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QList>

bool clsImportLKH::DoImport(clsStore* db, long lngImportFolder, long lngToFolder) {
    m_lastError = 0;
    try {
        if (!db || !db->db())
            throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
        // The source is read completely before anything is written: the source may be the open
        // store itself, and a copy into its own subtree must not be walked again.
        QList<WalkItem> items;
        clsExportWalk walk(db->db(), lngImportFolder, WalkOptions{false, true, false});
        walk.onEntry = [&items](const WalkItem& e) { items.append(e); };
        walk.Run();

        clsDatabaseData& data = MainData();
        clsImportRun run(data);
        auto trans = MainDb()->BeginTrans();
        QList<long> targets{lngToFolder};
        qint64 done = 0;
        for (const WalkItem& e : items) {
            // targets[k] is the parent for level k, and resizing drops the deeper levels. Example:
            // a folder at level 0 turns [to] into [to, F], a level-1 bookmark then goes into F,
            // and the next level-0 entry cuts the list back to [to].
            targets.resize(e.intLevel + 1);
            if (e.blnFolder)
                targets.append(data.AddFolderToDb(targets.at(e.intLevel), e.strTitel, e.strBeschreibung,
                                                  e.strStichworte, 0, false, false));
            else
                data.SetKurzwort(AddImportedBookmark(targets.at(e.intLevel), e.strTitel, e.strURL, e.strBeschreibung, 0,
                                                     false, false, e.strStichworte),
                                 e.strKurzwort);
            // Reports progress every 1024 entries; the final call after the commit reports
            // completion.
            if ((++done & 1023) == 0)
                ExchangeProgress(done, items.size());
        }
        trans->Commit();
        ExchangeProgress(items.size(), items.size());
        return true;
    } catch (const DbError& e) {
        m_lastError = e.number();
        return false;
    }
}
