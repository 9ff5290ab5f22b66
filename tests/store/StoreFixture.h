/*
 * Gives each store test a fresh clsStore, set as the main store in SetUp and released before the
 * base TearDown, plus shortcuts to its database parts. openNew creates a store file in the temp
 * folder and opens it. folder and bookmark add entries through clsDatabaseData and return their
 * ids, while parentOf, exists and count query the Favoriten table directly.
 */
#pragma once
#include "LkhTest.h"

#include "core/modLanguage.h"

#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <memory>

class StoreTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        m_store = std::make_unique<clsStore>();
        SetMainStore(m_store.get());
    }
    void TearDown() override {
        // The store is released before LkhTest::TearDown runs.
        m_store.reset();
        LkhTest::TearDown();
    }

    // A new store file in the temp folder, opened in the main store.
    QString openNew(const QString& name = QStringLiteral("test.lkh")) {
        const QString path = tempPath(name);
        store().cDatabaseDefinition().CreateDB(path);
        EXPECT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
        return path;
    }

    clsStore& store() { return *m_store; }
    clsDbDatabase& db() { return *m_store->db(); }
    clsDatabaseData& data() { return m_store->cDatabaseData(); }
    clsDatabaseRead& read() { return m_store->cDatabaseRead(); }

    long folder(long parent, const QString& title) { return data().AddFolderToDb(parent, title, {}, {}, 0, false, false); }
    long bookmark(long parent, const QString& title, const QString& url = QStringLiteral("http://example.org/")) {
        return data().AddFileToDb(parent, title, url, {}, {}, 0, false, false);
    }
    long parentOf(long id) {
        return long(db().Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toLongLong());
    }
    // Relies on Scalar giving an invalid value when no row matches.
    bool exists(long id) { return db().Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=?"), {qlonglong(id)}).isValid(); }
    // where is pasted into the SQL as text; the default 1=1 counts every row of Favoriten.
    qint64 count(const QString& where = QStringLiteral("1=1")) {
        return db().Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE ") + where).toLongLong();
    }

private:
    std::unique_ptr<clsStore> m_store;
};
