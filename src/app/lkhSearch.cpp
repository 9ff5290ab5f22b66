// lkh search and lkh dupes: the search and the duplicate check of the program on a store file.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "search/clsDublettenkontrolle.h"
#include "search/clsFind.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QFileInfo>

namespace {

// A folder id given on the command line must name an existing folder of the store.
bool isFolder(clsStore& store, long id) {
    // An id of 0 from the lookup means there is no such entry. Both a missing entry and a bookmark
    // get the same FolderNotFound text with the id filled in.
    const auto entry = store.cDatabaseRead().GetBookmarkWithId(id);
    if (entry->lngId() != 0 && entry->blnFolder())
        return true;
    cErrors->ErrorMsg(
        GetLanguageText(QStringLiteral("FolderNotFound"), QStringLiteral("cErrors"), QString::number(id)));
    return false;
}

// Runs the command's work with engine failures shown as the numbered error, as the program does.
int guarded(const std::function<int()>& work) {
    // Only DbError is turned into a message and LkhFailed; any other exception passes on to the
    // caller.
    try {
        return work();
    } catch (const DbError& e) {
        cErrors->ShowError(e);
        return LkhFailed;
    }
}

// The defaults search bookmarks and folders in all four fields. The fields follow the order title,
// url, description, keywords, as in runSearch's names list and in Start's arguments. Both ratings
// at -1 are what Start gets when --rating is absent.
struct SearchOptions {
    bool bookmarks = true;
    bool folders = true;
    // Indexed by the position of a name in runSearch's names list.
    bool fields[4] = {true, true, true, true};
    // Operator index from parseRatingOperator, or -1 without --rating.
    int rating1 = -1;
    // Rating value 0..4, or -1 without --rating.
    int rating2 = -1;
};

// Maps an operator to its index: "=" or "eq" gives 0, ">" or "gt" 1, "<" or "lt" 2, "<>" or "ne"
// 3. The symbols must match exactly, while the words may be in any case, so "GT" gives 1.
std::optional<int> parseRatingOperator(const QString& op) {
    static const QStringList symbols{QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                                     QStringLiteral("<>")};
    static const QStringList words{QStringLiteral("eq"), QStringLiteral("gt"), QStringLiteral("lt"),
                                   QStringLiteral("ne")};
    for (int i = 0; i < 4; ++i)
        if (op == symbols.at(i) || op.compare(words.at(i), Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

int runSearch(const LkhArgs& args) {
    SearchOptions o;
    // Each flag turns the other kind off, so giving both would search nothing and is refused.
    if (args.has(QStringLiteral("bookmarks")) && args.has(QStringLiteral("folders")))
        return LkhUsageError(QStringLiteral("--bookmarks and --folders exclude each other"));
    if (args.has(QStringLiteral("bookmarks")))
        o.folders = false;
    if (args.has(QStringLiteral("folders")))
        o.bookmarks = false;
    if (args.values.contains(QStringLiteral("fields"))) {
        static const QStringList names{QStringLiteral("title"), QStringLiteral("url"), QStringLiteral("description"),
                                       QStringLiteral("keywords")};
        // --fields replaces the defaults: all fields go off, and only the named ones come back on.
        // "Title, url" sets fields 0 and 1, since each name is trimmed and lowered first. A value
        // of only commas leaves every field off.
        std::fill(std::begin(o.fields), std::end(o.fields), false);
        for (const QString& f : args.value(QStringLiteral("fields")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype i = names.indexOf(f.trimmed().toLower());
            if (i < 0)
                return LkhUsageError(
                    QStringLiteral("unknown field '%1' (title, url, description, keywords)").arg(f.trimmed()));
            o.fields[i] = true;
        }
    }
    if (args.values.contains(QStringLiteral("rating"))) {
        const QString r = args.value(QStringLiteral("rating"));
        // The last colon splits operator from value: "<>:3" gives colon 2, op index 3 and value 3.
        // No colon, or one at the start, gives no operator and so the usage error. A value outside
        // 0..4 is refused as well.
        const qsizetype colon = r.lastIndexOf(QLatin1Char(':'));
        const std::optional<int> op = colon > 0 ? parseRatingOperator(r.left(colon)) : std::nullopt;
        bool ok = false;
        const int value = colon > 0 ? r.mid(colon + 1).toInt(&ok) : 0;
        if (!op || !ok || value < 0 || value > 4)
            return LkhUsageError(
                QStringLiteral("--rating needs OP:N with OP one of = > < <> (or eq gt lt ne) and N 0 to 4"));
        o.rating1 = *op;
        o.rating2 = value;
    }
    // Without --folder the search starts at id 0. A value that is not a number gives no value, and
    // the command ends with LkhUsage.
    const std::optional<qint64> folder = args.number(QStringLiteral("folder"), 0);
    if (!folder)
        return LkhUsage;

    clsStore store;
    if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
        return LkhFailed;
    return guarded([&] {
        // Folder 0 is not looked up. Any other id must be an existing folder, or the command fails
        // before searching.
        if (*folder > 0 && !isFolder(store, long(*folder)))
            return int(LkhFailed);
        clsFind find(&store);
        QStringList lines;
        QString verdict;
        // Hits are only collected here and printed after Start returns. The columns are id, title,
        // folder path and URL, though the signal passes the URL before the position; the last bool
        // of the signal is not used.
        QObject::connect(&find, &clsFind::BookmarkFound,
                         [&](long id, const QString& title, const QString& url, const QString& position, bool) {
                             lines << QStringLiteral("%1\t%2\t%3\t%4")
                                          .arg(id)
                                          .arg(LkhOneLine(title), LkhOneLine(position), LkhOneLine(url));
                         });
        QObject::connect(&find, &clsFind::FoundTooMuch, [&] {
            // As in the window: too many hits show only the notice, never a cut list.
            lines.clear();
            verdict = GetLanguageText(QStringLiteral("TooMuchResults"), QStringLiteral("frmFind"));
        });
        // NoResults and FoundTooMuch each set the one notice printed after the hit lines.
        QObject::connect(&find, &clsFind::NoResults,
                         [&] { verdict = GetLanguageText(QStringLiteral("NoResults"), QStringLiteral("frmFind")); });
        // Subfolders are searched unless --no-subfolders is given; --dead is handed to Start as
        // its last argument.
        find.Start(args.positional.at(1), long(*folder), !args.has(QStringLiteral("no-subfolders")), o.bookmarks,
                   o.folders, o.fields[0], o.fields[1], o.fields[2], o.fields[3], o.rating1, o.rating2,
                   args.has(QStringLiteral("dead")));
        for (const QString& line : lines)
            LkhOut(line);
        if (!verdict.isEmpty())
            LkhOut(verdict);
        return int(LkhOk);
    });
}

// --move-to defaults to 0, which makes the checks move nothing. An explicit value of 0 or less is
// refused, and a non-number ends with LkhUsage.
int runDupes(const LkhArgs& args) {
    const std::optional<qint64> target = args.number(QStringLiteral("move-to"), 0);
    if (!target)
        return LkhUsage;
    if (args.values.contains(QStringLiteral("move-to")) && *target <= 0)
        return LkhUsageError(QStringLiteral("--move-to needs the id of a folder"));
    // Exactly one mode runs: CheckExact by default, CheckNurOrdner with --path, or CheckSimilar
    // with --similar, which alone takes --loose.
    if (args.has(QStringLiteral("similar")) && args.has(QStringLiteral("path")))
        return LkhUsageError(QStringLiteral("--path and --similar exclude each other"));
    if (args.has(QStringLiteral("loose")) && !args.has(QStringLiteral("similar")))
        return LkhUsageError(QStringLiteral("--loose needs --similar"));

    clsStore store;
    if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
        return LkhFailed;
    return guarded([&] {
        // Target 0 is not looked up; any other id must be a folder before the check starts.
        if (*target > 0 && !isFolder(store, long(*target)))
            return int(LkhFailed);
        clsDublettenkontrolle check(&store);
        // Puts an empty line between groups but none before the first.
        bool first = true;
        // Each member line is indented two blanks and shows the id, the title and the folder path
        // from GetOrdnerStruktur, all flattened to one line.
        const auto member = [&](long id, const QString& title) {
            LkhOut(QStringLiteral("  %1\t%2\t%3")
                       .arg(id)
                       .arg(LkhOneLine(title), LkhOneLine(store.cDatabaseRead().GetOrdnerStruktur(id))));
        };
        // Section opens a group: the shared value is printed as a header line, and its first
        // member follows. Dublette signals add the further members of the current group.
        QObject::connect(&check, &clsDublettenkontrolle::Section,
                         [&](long id, const QString& title, const QString& value) {
                             if (!first)
                                 LkhOut(QString());
                             first = false;
                             LkhOut(LkhOneLine(value));
                             member(id, title);
                         });
        QObject::connect(&check, &clsDublettenkontrolle::Dublette, member);
        if (args.has(QStringLiteral("similar")))
            check.CheckSimilar(long(*target), args.has(QStringLiteral("loose")));
        else if (args.has(QStringLiteral("path")))
            check.CheckNurOrdner(long(*target));
        else
            check.CheckExact(long(*target));
        return int(LkhOk);
    });
}

// STORE and TEXT are the two positional arguments; folder, fields and rating take values, and the
// other four are flags.
const LkhRegistration regSearch({QStringLiteral("search"),
                                 QStringLiteral("STORE TEXT [--folder ID] [--no-subfolders] [--bookmarks|--folders] "
                                                "[--fields title,url,description,keywords] [--rating OP:N] [--dead]"),
                                 QStringLiteral("find entries by words (+word, -word, ?word, AND, OR, NOT); prints id, "
                                                "title, folder path and URL per hit"),
                                 {QStringLiteral("folder"), QStringLiteral("fields"), QStringLiteral("rating")},
                                 {QStringLiteral("no-subfolders"), QStringLiteral("bookmarks"),
                                  QStringLiteral("folders"), QStringLiteral("dead")},
                                 2,
                                 2,
                                 runSearch});

// Takes the store file as its only positional argument; move-to takes a value, while path, similar
// and loose are flags.
const LkhRegistration regDupes({QStringLiteral("dupes"),
                                QStringLiteral("STORE [--path|--similar [--loose]] [--move-to ID]"),
                                QStringLiteral("list bookmarks with the same URL (--path: the same location; "
                                               "--similar: equal after normalising, --loose: http/https and a "
                                               "leading www. alike); entries in the trash are left out; "
                                               "--move-to moves every member of every group into that folder"),
                                {QStringLiteral("move-to")},
                                {QStringLiteral("path"), QStringLiteral("similar"), QStringLiteral("loose")},
                                1,
                                1,
                                runDupes});

} // namespace
