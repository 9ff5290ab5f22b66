#pragma once
// A real store file in the test's temporary folder, opened as the main store, with short
// helpers to put entries into it.

#include "LkhTest.h"

#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <memory>

class SearchStoreTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        file = tempPath(QStringLiteral("search.lkh"));
        store = std::make_unique<clsStore>();
        store->cDatabaseDefinition().CreateDB(file);
        ASSERT_TRUE(store->cDatabaseBase().OpenDB(file, QString(), false));
        SetMainStore(store.get());
    }
    void TearDown() override {
        store.reset();
        LkhTest::TearDown();
    }

    long folder(long parent, const QString& title) {
        return store->cDatabaseData().AddFolderToDb(parent, title, QString(), QString(), 0, true, false);
    }
    long bookmark(long parent, const QString& title, const QString& url = QString(), const QString& desc = QString(),
                  const QString& keywords = QString(), int rating = 0) {
        return store->cDatabaseData().AddFileToDb(parent, title, url, desc, keywords, rating, true, false);
    }
    void setStatus(long id, int status) {
        db()->Execute(QStringLiteral("UPDATE Favoriten SET LastHTTPStatus=? WHERE Id=?"), {status, qlonglong(id)});
    }
    long parentOf(long id) {
        return long(
            db()->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toLongLong());
    }
    clsDbDatabase* db() { return store->db(); }

    QString file;
    std::unique_ptr<clsStore> store;
};
