#include "exchange/modExchangeStore.h"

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
