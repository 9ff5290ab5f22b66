/*
 * Sets up the program's global services for the bench tools and fills a synthetic store. BenchInit
 * must run before any store is used, and BenchDone after the last store is destroyed. A caller
 * opens a new file with CreateAndOpen and builds folders with CreateFolders. It then turns the
 * deepest folder Ids into rows with BookmarkRows and writes them with AddRows, each write in one
 * transaction.
 */
#include "benchStore.h"

#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "desktop/modGlobalObjects.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <cstdio>

bool TakeLayoutOptions(QStringList& args, BenchLayout& layout, QString& error) {
    // Only the first occurrence of name is taken, so a repeated option stays in args for the
    // callers' leftover-argument check. A missing or non-numeric value leaves ok false and gives
    // the range message.
    const auto take = [&](const QString& name, long min, long max, auto& target) {
        const qsizetype i = args.indexOf(name);
        if (i < 0)
            return true;
        bool ok = false;
        const long v = i + 1 < args.size() ? args.at(i + 1).toLong(&ok) : 0;
        if (!ok || v < min || v > max) {
            error = QStringLiteral("%1 needs a number from %2 to %3").arg(name).arg(min).arg(max);
            return false;
        }
        // Unary plus yields the field's promoted type, so the checked long becomes int, long or
        // unsigned as the field needs.
        target = decltype(+target)(v);
        args.remove(i, 2);
        return true;
    };
    return take(QStringLiteral("--bookmarks"), 1, 100000000, layout.bookmarks) &&
           take(QStringLiteral("--levels"), 1, 20, layout.levels) &&
           take(QStringLiteral("--fanout"), 1, 100, layout.fanout) &&
           take(QStringLiteral("--seed"), 0, 1000000, layout.seed);
}

void BenchInit() {
    QStandardPaths::setTestModeEnabled(true);
    SetApplicationIdentity();
    InitGlobalObjects();
    auto prompts = std::make_unique<ScriptedPrompts>();
    prompts->setEcho(true);
    prompts->setFallbackAnswer(PromptAnswer::No);
    cErrors->setPromptService(std::move(prompts));
    cSettings->LoadSettings(false);
    LoadLanguage(QStringLiteral("0.0"));
}

void BenchDone() {
    FreeGlobalObjects();
}

QList<long> CreateFolders(clsStore& store, const BenchLayout& layout) {
    auto trans = store.db()->BeginTrans();
    // Id 1 is taken as the root. With 5 levels and fanout 4 this adds 4+16+64+256+1024 = 1364
    // folders and returns the last 1024.
    QList<long> level{1};
    for (int depth = 1; depth <= layout.levels; ++depth) {
        QList<long> next;
        next.reserve(level.size() * layout.fanout);
        for (long parent : level)
            for (int i = 0; i < layout.fanout; ++i)
                next << store.cDatabaseData().AddFolderToDb(
                    parent, QStringLiteral("Ordner %1.%2").arg(depth).arg(i + 1), QString(), QString(), 0, true, false);
        level = next;
    }
    trans->Commit();
    return level;
}

QList<BenchRow> BookmarkRows(const BenchLayout& layout, const QList<long>& folders) {
    static const char* const topics[] = {"Nachrichten", "Wetter", "Rezepte",    "Programmierung",
                                         "Reisen",      "Musik",  "Fotografie", "Garten"};
    QList<BenchRow> rows;
    rows.reserve(layout.bookmarks);
    for (long i = 0; i < layout.bookmarks; ++i) {
        BenchRow r;
        // Rows go round-robin over folders, which must not be empty; with 1024 folders, row 1024
        // returns to the first folder.
        r.parent = folders.at(i % folders.size());
        // Seven consecutive rows share a topic, and the seed shifts the cycle: i = 9 with seed 1
        // gives (1 + 1) % 8 = 2.
        const QString topic = QLatin1String(topics[(i / 7 + layout.seed) % 8]);
        r.title = i % 4 == 0 ? QStringLiteral("Übersicht %1 – Größe und Maße (%2)").arg(topic).arg(i)
                             : QStringLiteral("%1 page %2 - example site").arg(topic).arg(i);
        r.url = QStringLiteral("https://www%1.example.org/%2/seite-%3.html").arg(i % 97).arg(topic.toLower()).arg(i);
        // From i = 1, every fourth row gets a description; from i = 2, every fifth row gets
        // keywords.
        if (i % 4 == 1)
            r.description = QStringLiteral("Eine kurze Beschreibung der Seite %1 zum Thema %2.").arg(i).arg(topic);
        if (i % 5 == 2)
            r.keywords = topic.toLower() + QStringLiteral(" web");
        r.rating = int(i % 5);
        rows << r;
    }
    return rows;
}

void AddRows(clsStore& store, const QList<BenchRow>& rows) {
    clsDatabaseData& data = store.cDatabaseData();
    auto trans = store.db()->BeginTrans();
    for (const BenchRow& r : rows)
        data.AddFileToDb(r.parent, r.title, r.url, r.description, r.keywords, r.rating, false, false);
    trans->Commit();
}

bool CreateAndOpen(clsStore& store, const QString& file) {
    // CreateDB failures are printed here. An OpenDB failure returns false without a message, and
    // only a successful open calls SetMainStore.
    const QString path = QFileInfo(file).absoluteFilePath();
    try {
        store.cDatabaseDefinition().CreateDB(path);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return false;
    }
    if (!store.cDatabaseBase().OpenDB(path, QString(), false))
        return false;
    SetMainStore(&store);
    return true;
}

QString FormatCount(qint64 n) {
    // 100000 becomes "100,000" whatever the system locale.
    return QLocale(QLocale::English).toString(n);
}
