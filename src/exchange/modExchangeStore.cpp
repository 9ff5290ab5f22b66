#include "exchange/modExchangeStore.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

clsDbDatabase* MainDb() {
    clsStore* store = MainStore();
    if (!store || !store->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return store->db();
}

clsDatabaseData& MainData() {
    MainDb();
    return MainStore()->cDatabaseData();
}

long AddImportedBookmark(long lngParent, const QString& strTitle, const QString& strURL, const QString& strDescription,
                         int intBewertung, bool blnForceAdding, bool blnOverwrite, const QString& strKeywords,
                         const EntryDates* dates) {
    if (strURL.size() > kMaxImportedURLLength) {
        cErrors->ErrorMsg(
            QStringLiteral("Der Eintrag \"%1\" wurde nicht übernommen: seine Adresse ist länger als 64 KB.")
                .arg(strTitle));
        return 0;
    }
    // Whatever the source, a NUL character would cut the title or address short in every
    // program that reads them as C strings.
    QString title = strTitle;
    QString url = strURL;
    title.remove(QChar(0));
    url.remove(QChar(0));
    return MainData().AddFileToDb(lngParent, title, url, strDescription, strKeywords, intBewertung, blnForceAdding,
                                  blnOverwrite, dates);
}
