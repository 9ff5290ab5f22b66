// Measures the store on a generated store: inserting through AddFileToDb against the same rows
// inserted by the plain sqlite3 shell, the two ancestor walks on deep entries, and opening.

#include "benchStore.h"

#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

void line(const QString& what, const QString& figure) {
    std::printf("%-56s %s\n", qUtf8Printable(what), qUtf8Printable(figure));
}

// Prints the total in milliseconds and the average in microseconds: 2,500,000,000 ns over 100,000
// calls prints 2500.0 ms (25.00 µs per call).
QString perCall(qint64 nsec, qint64 calls, const QString& unit = QStringLiteral("call")) {
    return QStringLiteral("%1 ms  (%2 µs per %3)")
        .arg(nsec / 1e6, 0, 'f', 1)
        .arg(nsec / 1e3 / double(calls), 0, 'f', 2)
        .arg(unit);
}

// Wraps s in single quotes and doubles any quote inside, so it's becomes 'it''s'.
QString sqlText(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The rows as plain INSERT statements in one transaction, with the values AddFileToDb writes.
bool writeInserts(const QString& path, const QList<BenchRow>& rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // One timestamp, taken when the file is written, is used for every row.
    const QString added = sqlText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // BEGIN and COMMIT make the shell load all rows in one transaction, as AddRows does.
    f.write("BEGIN;\n");
    for (const BenchRow& r : rows) {
        const QString stmt =
            QStringLiteral(
                "INSERT INTO Favoriten (Titel,URL,Beschreibung,Stichworte,bytBewertung,Ordner,Trash,datAdded,"
                "Parent) VALUES (%1,%2,%3,%4,%5,0,0,%6,%7);\n")
                .arg(sqlText(r.title), sqlText(r.url), sqlText(r.description), sqlText(r.keywords))
                .arg(r.rating)
                .arg(added)
                .arg(r.parent);
        f.write(stmt.toUtf8());
    }
    f.write("COMMIT;\n");
    // A failed flush is reported as false; the file is closed when f goes out of scope.
    return f.flush();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchLayout layout;
    QString error;
    // Any argument left after the layout options is an error, since this tool takes no file.
    if (!TakeLayoutOptions(args, layout, error) || !args.isEmpty()) {
        std::fprintf(stderr, "%s\nusage: store-bench [--bookmarks N] [--levels L] [--fanout F] [--seed S]\n",
                     qUtf8Printable(error));
        return 2;
    }
    // The temporary directory and the store files in it are removed when dir is destroyed.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    BenchInit();
    // The lambda lets every early return still reach BenchDone, and it keeps every store inside
    // itself so they are gone before BenchDone runs.
    const int rc = [&] {
        try {
            const QString ours = dir.filePath(QStringLiteral("addfile.lkh"));
            const QString shell = dir.filePath(QStringLiteral("shell.lkh"));
            const QString sql = dir.filePath(QStringLiteral("inserts.sql"));

            clsStore store;
            if (!CreateAndOpen(store, ours))
                return 1;
            const QList<long> folders = CreateFolders(store, layout);
            const QList<BenchRow> rows = BookmarkRows(layout, folders);
            // Both runs start from the same file: the new store with its folders.
            store.cDatabaseBase().CloseDB();
            // The shell copy is made only after CloseDB, so the file on disk holds everything
            // written so far.
            if (!QFile::copy(ours, shell) || !writeInserts(sql, rows))
                return 1;

            std::printf("Store: %s bookmarks in the %s folders of level %d (fanout %d), %s folders in all\n\n",
                        qUtf8Printable(FormatCount(layout.bookmarks)), qUtf8Printable(FormatCount(folders.size())),
                        layout.levels, layout.fanout, qUtf8Printable(FormatCount([&] {
                            // Sums fanout raised to the powers 1 through levels: levels 5 and
                            // fanout 4 give 4 + 16 + 64 + 256 + 1024 = 1364.
                            qint64 n = 0, level = 1;
                            for (int i = 0; i < layout.levels; ++i)
                                n += (level *= layout.fanout);
                            return n;
                        }())));

            // 1. Inserting.
            if (!store.cDatabaseBase().OpenDB(ours, QString(), false))
                return 1;
            QElapsedTimer t;
            t.start();
            // Only AddRows is timed; the store was opened before t started.
            AddRows(store, rows);
            const qint64 addNs = t.nsecsElapsed();

            QProcess sqlite;
            sqlite.setStandardInputFile(sql);
            t.restart();
            // The shell time includes starting the process and reading the SQL from stdin;
            // waitForFinished(-1) waits without a limit.
            sqlite.start(QStringLiteral("sqlite3"), {shell});
            sqlite.waitForFinished(-1);
            const qint64 shellNs = t.nsecsElapsed();
            // A crash or non-zero exit of sqlite3 stops the bench and prints its error output.
            if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0) {
                std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
                return 1;
            }
            // Counts the Ordner = 0 rows in each file; a count that differs from the layout is
            // printed below rather than failing the run.
            const qint64 added =
                store.db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner=0")).toLongLong();
            // A separate connection counts the shell's file and is closed right after.
            auto check = clsDbDatabase::Open(shell, false, QString());
            const qint64 inserted =
                check->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner=0")).toLongLong();
            check->Close();
            line(QStringLiteral("AddFileToDb x %1, one transaction").arg(FormatCount(layout.bookmarks)),
                 perCall(addNs, layout.bookmarks));
            line(QStringLiteral("sqlite3 shell, same %1 INSERTs in one transaction").arg(FormatCount(layout.bookmarks)),
                 perCall(shellNs, layout.bookmarks, QStringLiteral("row")));
            line(QStringLiteral("Ratio AddFileToDb / sqlite3 shell"),
                 QStringLiteral("%1x  (aim: within 3x)").arg(double(addNs) / double(shellNs), 0, 'f', 2));
            if (added != layout.bookmarks || inserted != layout.bookmarks)
                std::printf("  (rows written: AddFileToDb %lld, shell %lld)\n", added, inserted);

            // 2. Ancestor walks from deep entries.
            QList<long> deep;
            {
                // The recordset is kept in its own block so it is released before the walks start.
                auto rs = store.db()->OpenRecordset(QStringLiteral("SELECT Id FROM Favoriten WHERE Ordner=0"));
                for (; !rs->EOF_(); rs->MoveNext())
                    deep << long(rs->Field(0).toLongLong());
            }
            // Seeded with layout.seed, so the same options draw the same 1,000 entries; Ids are
            // drawn with replacement.
            QRandomGenerator random(layout.seed);
            QList<long> sample;
            for (int i = 0; i < 1000; ++i)
                sample << deep.at(random.bounded(int(deep.size())));
            clsDatabaseRead& read = store.cDatabaseRead();
            qint64 length = 0;
            t.restart();
            for (long id : sample)
                length += read.GetOrdnerStruktur(id).size();
            line(QStringLiteral("GetOrdnerStruktur x 1,000 random deepest entries"), perCall(t.nsecsElapsed(), 1000));
            int hits = 0;
            t.restart();
            for (long id : sample)
                hits += read.EntryIsChild(id, 1) ? 1 : 0;
            line(QStringLiteral("EntryIsChild x 1,000, ancestor = root (found)"), perCall(t.nsecsElapsed(), 1000));
            t.restart();
            for (long id : sample)
                hits += read.EntryIsChild(id, 2) ? 1 : 0;
            line(QStringLiteral("EntryIsChild x 1,000, the trash (not found)"), perCall(t.nsecsElapsed(), 1000));
            // Every walk up to Id 1 should succeed and every walk up to Id 2 should fail, so hits
            // should end at exactly 1000.
            if (hits != 1000 || length == 0)
                std::printf("  (unexpected: %d ancestors found)\n", hits);

            // 3. Opening: the session open with UpdateNewest, as every open of the program does.
            store.cDatabaseBase().CloseDB();
            // Each of the 20 rounds times only OpenDB, with CloseDB outside the timed span. The
            // store was closed beforehand, so the first round is a full open as well.
            const int opens = 20;
            qint64 openNs = 0;
            for (int i = 0; i < opens; ++i) {
                t.restart();
                const bool ok = store.cDatabaseBase().OpenDB(ours, QString(), false);
                openNs += t.nsecsElapsed();
                if (!ok)
                    return 1;
                store.cDatabaseBase().CloseDB();
            }
            line(QStringLiteral("OpenDB with UpdateNewest, average of %1").arg(opens),
                 QStringLiteral("%1 ms").arg(openNs / 1e6 / opens, 0, 'f', 2));

            rusage usage{};
            // On Linux, ru_maxrss is in kilobytes, hence the division by 1024 to get megabytes.
            getrusage(RUSAGE_SELF, &usage);
            line(QStringLiteral("Peak memory of this program (RSS)"),
                 QStringLiteral("%1 MB").arg(usage.ru_maxrss / 1024.0, 0, 'f', 1));
            line(QStringLiteral("Store file size"),
                 QStringLiteral("%1 MB").arg(QFileInfo(ours).size() / 1048576.0, 0, 'f', 1));
            return 0;
        } catch (const DbError& e) {
            std::fprintf(stderr, "engine error %d: %s\n", e.number(), qUtf8Printable(e.message()));
            return 1;
        }
    }();
    BenchDone();
    return rc;
}
