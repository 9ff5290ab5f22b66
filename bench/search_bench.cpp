// Times the search and the duplicate check on a large store. Built and run by bench/search-bench.
//
//   search-bench --workdir DIR [--store FILE] [--count N] [--small-count N] [--lkh PATH]
//
// Without --store a store of N bookmarks (default 100,000) in folders five levels deep is
// generated in DIR. A second store with the first --small-count bookmarks (default 10,000) is
// written too, together with a text file of the same bookmarks for other tools to load.

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "desktop/modGlobalObjects.h"
#include "search/clsDublettenkontrolle.h"
#include "search/clsFind.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// makeRows leaves parent unset; writeStore picks each row's folder itself.
struct Row {
    QString title, url, desc, keywords;
    int rating;
    long parent;
};

// Starts with nine fixed words, some with umlauts or ß, then adds random words of two to four of
// the 24 syllables until there are 3000. Generated words may repeat, and the list depends only on
// the generator's state.
QStringList vocabulary(QRandomGenerator& rng) {
    static const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "bo", "da", "fe", "gu",
                                      "ha", "ji", "ko", "lu", "ma", "no", "pi", "qu", "re", "si", "to", "we"};
    QStringList words{QStringLiteral("Äpfel"),  QStringLiteral("Übersicht"), QStringLiteral("Größe"),
                      QStringLiteral("Straße"), QStringLiteral("Kuchen"),    QStringLiteral("Rezept"),
                      QStringLiteral("Garten"), QStringLiteral("Zeitung"),   QStringLiteral("Forum")};
    while (words.size() < 3000) {
        QString w;
        const int n = 2 + int(rng.bounded(3));
        for (int i = 0; i < n; ++i)
            w += QLatin1String(syllables[rng.bounded(int(std::size(syllables)))]);
        words << w;
    }
    return words;
}

// Picks n words with replacement and joins them with spaces; n = 0 gives an empty string, which
// makeRows uses for rows without keywords.
QString words(QRandomGenerator& rng, const QStringList& vocab, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << vocab.at(int(rng.bounded(int(vocab.size()))));
    return out.join(QLatin1Char(' '));
}

// Folders: 10 at the top, then 5, 4, 3 and 2 below each: five levels, 2,060 folders.
QList<long> makeFolders(clsDbDatabase* db, QList<long>& topLevel) {
    // Holds every folder Id of all five levels, not only the deepest, because writeStore spreads
    // bookmarks over all of them.
    QList<long> all;
    QList<long> level{1};
    const int fanOut[] = {10, 5, 4, 3, 2};
    const QStringList cols{QStringLiteral("Titel"), QStringLiteral("URL"),    QStringLiteral("Ordner"),
                           QStringLiteral("Trash"), QStringLiteral("Parent"), QStringLiteral("bytBewertung")};
    for (int depth = 0; depth < 5; ++depth) {
        QList<long> next;
        for (long parent : level)
            for (int i = 0; i < fanOut[depth]; ++i) {
                // Folder rows are written straight into the table with Ordner -1, an empty URL,
                // and Parent pointing at the folder one level up.
                const long id = long(db->Insert(
                    QStringLiteral("Favoriten"), cols,
                    {QStringLiteral("Ordner %1-%2").arg(depth + 1).arg(i), QString(), -1, 0, qlonglong(parent), 0}));
                next << id;
                all << id;
            }
        // The root's ten children become topLevel, from which writeStore takes the folder for the
        // subfolder search.
        if (depth == 0)
            topLevel = next;
        level = next;
    }
    return all;
}

QList<Row> makeRows(int count) {
    // The fixed seed makes every run of the program produce the same vocabulary and rows.
    QRandomGenerator rng(4711);
    const QStringList vocab = vocabulary(rng);
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Row r;
        r.title = words(rng, vocab, 2 + int(rng.bounded(5)));
        // About one address in thirty repeats an earlier one; one in ten is a page beside another.
        const int kind = int(rng.bounded(30));
        if (kind == 0 && i > 0)
            r.url = rows.at(int(rng.bounded(i))).url;
        else if (kind < 4 && i > 0)
            r.url = rows.at(int(rng.bounded(i))).url.section(QLatin1Char('/'), 0, -2) +
                    QStringLiteral("/seite%1.html").arg(i);
        else
            r.url = QStringLiteral("http://host%1.example/%2/%3.html")
                        .arg(rng.bounded(20000))
                        .arg(vocab.at(int(rng.bounded(int(vocab.size())))))
                        .arg(i);
        // One description in three is empty and the others have 3 to 14 words; keywords have 0 to
        // 3 words.
        r.desc = rng.bounded(3) == 0 ? QString() : words(rng, vocab, 3 + int(rng.bounded(12)));
        r.keywords = words(rng, vocab, int(rng.bounded(4)));
        r.rating = int(rng.bounded(5));
        rows << r;
    }
    return rows;
}

void writeStore(const QString& file, const QList<Row>& rows, int count, long& topFolder) {
    clsStore store;
    // CreateDB errors propagate as DbError, and an open failure is turned into one, so main's
    // catch handles both.
    store.cDatabaseDefinition().CreateDB(file);
    if (!store.cDatabaseBase().OpenDB(file, QString(), false))
        throw DbError(DbErr::General, QStringLiteral("cannot open ") + file);
    clsDbDatabase* db = store.db();
    // All folders and bookmarks go in one transaction; rows must hold at least count entries.
    auto trans = db->BeginTrans();
    QList<long> top;
    const QList<long> folders = makeFolders(db, top);
    topFolder = top.first();
    // A second fixed seed picks each bookmark's folder and gives one in twenty a 404 status and
    // the rest 200.
    QRandomGenerator rng(815);
    const QStringList cols{
        QStringLiteral("Titel"),      QStringLiteral("URL"),          QStringLiteral("Beschreibung"),
        QStringLiteral("Stichworte"), QStringLiteral("bytBewertung"), QStringLiteral("Ordner"),
        QStringLiteral("Trash"),      QStringLiteral("Parent"),       QStringLiteral("LastHTTPStatus")};
    for (int i = 0; i < count; ++i) {
        const Row& r = rows.at(i);
        db->Insert(QStringLiteral("Favoriten"), cols,
                   {r.title, r.url, r.desc, r.keywords, r.rating, 0, 0,
                    qlonglong(folders.at(int(rng.bounded(int(folders.size()))))), rng.bounded(20) == 0 ? 404 : 200});
    }
    trans->Commit();
}

// Best and median wall time of several runs, and the median processor time (which a busy
// machine disturbs less), in milliseconds.
struct Timing {
    double best, median, cpu;
};
// Wall and processor lists are sorted separately, so the median processor time may come from a
// different run than the median wall time. With 7 runs the median is element 3; with 5 runs it is
// element 2.
Timing measure(int runs, const std::function<void()>& work) {
    QList<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // std::clock counts the process's processor time, so time spent waiting does not show in
        // cpu.
        const std::clock_t c = std::clock();
        t.start();
        work();
        ms << double(t.nsecsElapsed()) / 1e6;
        cpu << double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms.first(), ms.at(ms.size() / 2), cpu.at(cpu.size() / 2)};
}

// Takes the result text after the timing has run. aimMs is the time the step should stay under
// (0: none). The verdict goes by the best run, the one the other work on the machine disturbed
// least; the median and the processor time stand beside it.
void report(const char* what, const Timing& t, const std::function<QString()>& extra, double aimMs = 0) {
    // A step passes only when its best run is strictly below aimMs; an aim of 0 prints no verdict.
    const QString aim = aimMs > 0 ? QStringLiteral("aim < %1 ms: %2")
                                        .arg(aimMs)
                                        .arg(t.best < aimMs ? QStringLiteral("ok") : QStringLiteral("MISSED"))
                                  : QString();
    // extra is called only now, after the last timed run, so it reports that run's result.
    std::printf("%-56s best %8.2f ms  median %8.2f ms  cpu %8.2f ms  %-22s %s\n", what, t.best, t.median, t.cpu,
                extra().toUtf8().constData(), aim.toUtf8().constData());
    std::fflush(stdout);
}

// Every search of a store of 100,000 bookmarks should answer within this.
constexpr double kSearchAimMs = 100;
// Duplicate checks get a wider limit than the searches.
constexpr double kDupesAimMs = 250;

struct SearchResult {
    int hits = 0;
    bool tooMany = false;
};

SearchResult search(clsStore& store, const QString& text, long folder) {
    clsFind find(&store);
    SearchResult r;
    // The handlers count signals emitted while Start runs. r is returned as soon as Start returns,
    // so the counts belong to this one search.
    QObject::connect(&find, &clsFind::BookmarkFound, [&r] { ++r.hits; });
    QObject::connect(&find, &clsFind::FoundTooMuch, [&r] { r.tooMany = true; });
    find.Start(text, folder, true, true, true, true, true, true, true, -1, -1, false);
    return r;
}

QString describe(const SearchResult& r) {
    return r.tooMany ? QStringLiteral("(more than 50 hits)") : QStringLiteral("(%1 hits)").arg(r.hits);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    SetApplicationIdentity();
    InitGlobalObjects();
    cSettings->LoadSettings(false);
    LoadLanguage(QStringLiteral("0.0"));

    QString workdir, storeFile;
    int count = 100000, smallCount = 10000;
    const QStringList args = app.arguments();
    // Options are read in pairs. An unknown option is skipped along with its value, a trailing
    // lone argument is ignored, and a non-numeric count becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--workdir"))
            workdir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--store"))
            storeFile = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--count"))
            count = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--small-count"))
            smallCount = args.at(i + 1).toInt();
    }
    if (workdir.isEmpty()) {
        std::fprintf(stderr, "usage: search-bench --workdir DIR [--store FILE] [--count N] [--small-count N]\n");
        return 2;
    }
    // mkpath also creates any missing parent directories.
    QDir().mkpath(workdir);

    try {
        // Generating max(count, smallCount) rows once means that, when the large store is
        // generated here, the small store holds exactly its first smallCount rows.
        const QList<Row> rows = makeRows(std::max(count, smallCount));
        long topFolder = 0;
        // With --store the given file is measured as it is, and topFolder stays 0 until it is
        // looked up below.
        if (storeFile.isEmpty()) {
            storeFile = QDir(workdir).filePath(QStringLiteral("bench-%1.lkh").arg(count));
            QElapsedTimer t;
            t.start();
            writeStore(storeFile, rows, count, topFolder);
            std::printf("generated %d bookmarks in %s (%.1f s)\n", count, qPrintable(storeFile), t.elapsed() / 1000.0);
        }
        // The small copy and the same bookmarks as tab-separated text for the comparison.
        const QString smallFile = QDir(workdir).filePath(QStringLiteral("bench-%1.lkh").arg(smallCount));
        long smallTop = 0;
        writeStore(smallFile, rows, smallCount, smallTop);
        QFile tsv(QDir(workdir).filePath(QStringLiteral("bench-%1.tsv").arg(smallCount)));
        // The text file is written only if it opens; its fields are separated by tabs without
        // quoting.
        if (tsv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&tsv);
            for (int i = 0; i < smallCount; ++i)
                out << rows.at(i).url << '\t' << rows.at(i).title << '\t' << rows.at(i).desc << '\t'
                    << rows.at(i).keywords << '\n';
        }

        clsStore store;
        if (!store.cDatabaseBase().OpenDB(storeFile, QString(), false))
            return 1;
        // The large store becomes the main store before any search; the small store opened later
        // is not registered.
        SetMainStore(&store);
        // For a store given with --store, the lowest-Id folder directly under the root and not in
        // the trash is used for the subfolder search.
        if (topFolder == 0)
            topFolder = long(store.db()
                                 ->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=1 AND Ordner<>0 AND "
                                                         "Trash=0 ORDER BY Id LIMIT 1"))
                                 .toLongLong());
        const qlonglong total = store.db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toLongLong();
        std::printf("store: %lld entries\n\n", total);

        // r is overwritten on each of the seven runs, and report shows the count from the last
        // one.
        SearchResult r;
        // A word in few entries: every row is looked at.
        report(
            "one word, all fields, whole store (rare word)",
            measure(7, [&] { r = search(store, QStringLiteral("Straße"), 0); }), [&] { return describe(r); },
            kSearchAimMs);
        report(
            "one word, all fields, whole store (no hit)",
            measure(7, [&] { r = search(store, QStringLiteral("zzzzqqq"), 0); }), [&] { return describe(r); },
            kSearchAimMs);
        // kalo joins two of the generator's syllables, so many vocabulary words contain it.
        report(
            "one word, all fields, whole store (common word)",
            measure(7, [&] { r = search(store, QStringLiteral("kalo"), 0); }), [&] { return describe(r); },
            kSearchAimMs);
        report(
            "one word, all fields, folder with subfolders (rare word)",
            measure(7, [&] { r = search(store, QStringLiteral("Straße"), topFolder); }), [&] { return describe(r); },
            kSearchAimMs);
        // No syllable begins with wo, so wort occurs in no generated title, address, description
        // or keyword.
        QStringList phrase;
        for (int i = 0; i < 30; ++i)
            phrase << QStringLiteral("wort%1").arg(i);
        const QString thirtyWords = phrase.join(QLatin1Char(' '));
        report(
            "30 plain words (one phrase), all fields, whole store",
            measure(7, [&] { r = search(store, thirtyWords, 0); }), [&] { return describe(r); }, kSearchAimMs);
        QStringList terms;
        // The prefixes cycle with i % 4, so term 5 is +wort5 and term 6 is -wort6.
        const char* signs[] = {"", "+", "-", "?"};
        for (int i = 0; i < 30; ++i)
            terms << QString::fromLatin1(signs[i % 4]) + QStringLiteral("wort%1").arg(i);
        const QString thirty = terms.join(QLatin1Char(' '));
        report(
            "30 terms (plain, +, -, ?), all fields, whole store", measure(7, [&] { r = search(store, thirty, 0); }),
            [&] { return describe(r); }, kSearchAimMs);
        terms.clear();
        for (int i = 0; i < 30; ++i)
            terms << (i == 0 ? QStringLiteral("wort0") : QStringLiteral("?wort%1").arg(i));
        const QString thirtyOr = terms.join(QLatin1Char(' '));
        report(
            "30 terms: a word and 29 ?words, whole store", measure(7, [&] { r = search(store, thirtyOr, 0); }),
            [&] { return describe(r); }, kSearchAimMs);
        // As many terms as the engine could never take as bound values: 250 and 1,000.
        for (int n : {250, 1000}) {
            terms.clear();
            for (int i = 0; i < n; ++i)
                terms << QString::fromLatin1(signs[i % 4]) + QStringLiteral("wort%1").arg(i);
            const QString many = terms.join(QLatin1Char(' '));
            report(
                qPrintable(QStringLiteral("%1 terms (plain, +, -, ?), all fields, whole store").arg(n)),
                measure(7, [&] { r = search(store, many, 0); }), [&] { return describe(r); }, kSearchAimMs);
        }
        report(
            "quoted phrase, all fields, whole store",
            measure(7, [&] { r = search(store, QStringLiteral("\"kalo mine\""), 0); }), [&] { return describe(r); },
            kSearchAimMs);

        int groups = 0;
        clsDublettenkontrolle check(&store);
        // Section fires once per group found; groups is reset at the start of each run, so the
        // count shown is the last run's.
        QObject::connect(&check, &clsDublettenkontrolle::Section, [&groups] { ++groups; });
        report(
            "duplicate check, exact",
            measure(5,
                    [&] {
                        groups = 0;
                        check.CheckExact(0);
                    }),
            [&] { return QStringLiteral("(%1 groups)").arg(groups); }, kDupesAimMs);
        report(
            "duplicate check, same path",
            measure(5,
                    [&] {
                        groups = 0;
                        check.CheckNurOrdner(0);
                    }),
            [&] { return QStringLiteral("(%1 groups)").arg(groups); }, kDupesAimMs);
        // The same check runs twice, once with loose set, and each is timed and reported on its
        // own.
        for (bool loose : {false, true})
            report(
                loose ? "duplicate check, similar addresses (http/https, www.)" : "duplicate check, similar addresses",
                measure(5,
                        [&] {
                            groups = 0;
                            check.CheckSimilar(0, loose);
                        }),
                [&] { return QStringLiteral("(%1 groups)").arg(groups); }, kDupesAimMs);

        // The small store is opened in its own clsStore while the large one is still open.
        clsStore small;
        if (!small.cDatabaseBase().OpenDB(smallFile, QString(), false))
            return 1;
        const Timing t = measure(7, [&] { r = search(small, QStringLiteral("Straße"), 0); });
        report(
            qPrintable(QStringLiteral("in process, %1 bookmarks, one word").arg(smallCount)), t,
            [&] { return describe(r); }, kSearchAimMs);
        std::printf("small store: %s\n", qPrintable(smallFile));
    } catch (const DbError& e) {
        // Any DbError from generation, opening or a measured step ends the program with status 1.
        std::fprintf(stderr, "engine error %d: %s\n", e.number(), qPrintable(e.message()));
        return 1;
    }
    FreeGlobalObjects();
    return 0;
}
