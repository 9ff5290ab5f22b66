#pragma once
// Fixture of the exchange tests: a fresh store file in the test's temporary folder, opened as
// the main store, with helpers that build a tree and print one for comparison.

#include "LkhTest.h"

#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

// A fresh Firefox profile that imported a Netscape bookmark file, made by the real Firefox
// (tests/support/firefox_profile.py): exit code 0 when the bookmarks arrived, 2 when no Firefox
// is installed, -1 when the driver did not end in time.
struct FirefoxProfileRun {
    int exitCode = -1;
    std::string err;
};
inline FirefoxProfileRun MakeFirefoxProfile(const QString& profile, const QString& html) {
    QProcess driver;
    driver.start(QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                       : QStringLiteral("python3"),
                 {QStringLiteral(LKH_SERVERS_DIR "/../support/firefox_profile.py"), profile, html});
    FirefoxProfileRun run;
    if (driver.waitForFinished(150000))
        run.exitCode = driver.exitCode();
    run.err = driver.readAllStandardError().toStdString();
    return run;
}

class ExchangeTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        m_store = std::make_unique<clsStore>();
        m_storePath = tempPath(QStringLiteral("main.lkh"));
        m_store->cDatabaseDefinition().CreateDB(m_storePath);
        ASSERT_TRUE(m_store->cDatabaseBase().OpenDB(m_storePath, QString(), false));
        SetMainStore(m_store.get());
    }
    void TearDown() override {
        m_store.reset();
        LkhTest::TearDown();
    }

    clsStore& store() { return *m_store; }
    clsDbDatabase* db() { return m_store->db(); }
    const QString& storePath() const { return m_storePath; }

    long folder(long parent, const QString& title, const QString& desc = QString()) {
        return m_store->cDatabaseData().AddFolderToDb(parent, title, desc, QString(), 0, true, false);
    }
    long bookmark(long parent, const QString& title, const QString& url, const QString& desc = QString()) {
        return m_store->cDatabaseData().AddFileToDb(parent, title, url, desc, QString(), 0, true, false);
    }

    // One line per entry below a folder, indented by depth: "[title] | description" for a
    // folder, "title <url> | description" for a bookmark; folders first, then by title.
    static QString treeOf(clsDbDatabase* d, long parent, bool withDesc = true, int depth = 0) {
        QString out;
        QList<QVariantList> rows;
        {
            auto rs = d->OpenRecordset(
                QStringLiteral("SELECT Id, Titel, URL, Beschreibung, Ordner FROM Favoriten WHERE Parent=? AND Trash=0 "
                               "ORDER BY Ordner, Titel, URL, Beschreibung"),
                {qlonglong(parent)});
            for (; !rs->EOF_(); rs->MoveNext())
                rows.append({rs->Field(0), rs->Field(1), rs->Field(2), rs->Field(3), rs->Field(4)});
        }
        for (const QVariantList& r : rows) {
            const bool isFolder = r.at(4).toLongLong() != 0;
            QString line = QString(depth * 2, QLatin1Char(' '));
            line += isFolder ? QStringLiteral("[%1]").arg(r.at(1).toString())
                             : QStringLiteral("%1 <%2>").arg(r.at(1).toString(), r.at(2).toString());
            if (withDesc && !r.at(3).toString().isEmpty())
                line += QStringLiteral(" | ") + r.at(3).toString();
            out += line + QLatin1Char('\n');
            if (isFolder)
                out += treeOf(d, long(r.at(0).toLongLong()), withDesc, depth + 1);
        }
        return out;
    }
    QString tree(long parent = 1, bool withDesc = true) { return treeOf(db(), parent, withDesc); }

    // Every row and column of the entry table and its id counter, for "the store is exactly as before".
    QString dump() {
        QString out =
            QStringLiteral("seq=") +
            db()->Scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='Favoriten'")).toString() +
            QLatin1Char('\n');
        auto rs = db()->OpenRecordset(QStringLiteral("SELECT * FROM Favoriten ORDER BY Id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << rs->Field(i).toString();
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        return out;
    }
    qint64 count(const QString& where = QStringLiteral("1=1"), const QVariantList& params = {}) {
        return db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE ") + where, params).toLongLong();
    }

    static QString fixture(const QString& rel) { return QStringLiteral(LKH_FIXTURES_DIR "/") + rel; }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeAll(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }

private:
    std::unique_ptr<clsStore> m_store;
    QString m_storePath;
};
