// lkh check: the link checker of the program on the command line, on the same engine.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "net/clsCheckLinks.h"
#include "net/clsCheckLinksStatus.h"
#include "net/clsHTTP.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <cstdio>
#include <unistd.h>

namespace {
void drawProgress(int checked, int total) {
    constexpr int width = 30;
    const int filled = total > 0 ? int(qint64(checked) * width / total) : 0;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    std::fprintf(stderr, "\r[%s] %d/%d", bar.toUtf8().constData(), checked, total);
    std::fflush(stderr);
}

// Addresses as the terminal shows them: a password in the address is masked, and control
// characters (which could move the cursor or rewrite earlier lines) are escaped.
QString displayAddress(const QString& strURL) {
    QString url = strURL;
    // Only an authority ("scheme://user:password@host") carries a password; "mailto:a@b" has none.
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    const qsizetype from = sep >= 0 ? sep + 3 : url.size();
    qsizetype end = url.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(c, from);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = end > from ? url.lastIndexOf(QLatin1Char('@'), end - 1) : -1;
    if (at >= from) {
        const qsizetype colon = url.indexOf(QLatin1Char(':'), from);
        if (colon >= 0 && colon < at)
            url.replace(colon + 1, at - colon - 1, QStringLiteral("****"));
    }
    QString out;
    out.reserve(url.size());
    for (const QChar c : url) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The statistics in the order of the status table: a group's heading carries its sum, its
// kinds follow indented.
void PrintCounters(const clsCheckLinksStatus::Counters& counter) {
    LinkStatusGroup shown = LinkStatusGroup::None;
    for (const LinkStatusKind kind : clsCheckLinksStatus::Kinds()) {
        const LinkStatusGroup group = clsCheckLinksStatus::GroupOf(kind);
        if (group != shown && group != LinkStatusGroup::None) {
            long sum = 0;
            for (const LinkStatusKind k : clsCheckLinksStatus::Kinds())
                if (clsCheckLinksStatus::GroupOf(k) == group)
                    sum += counter.at(size_t(k));
            LkhOut(QStringLiteral("%1: %2").arg(clsCheckLinksStatus::GroupCaption(group)).arg(sum));
        }
        shown = group;
        LkhOut(QStringLiteral("%1%2: %3")
                   .arg(group == LinkStatusGroup::None ? QString() : QStringLiteral("  "),
                        clsCheckLinksStatus::Caption(kind))
                   .arg(counter.at(size_t(kind))));
    }
}

bool isFolder(clsStore& store, long id) {
    if (id <= 0)
        return false;
    const auto entry = store.cDatabaseRead().GetBookmarkWithId(id);
    return entry->lngId() != 0 && entry->blnFolder();
}

int runCheck(const LkhArgs& args) {
    const auto folder = args.number(QStringLiteral("folder"), 1);
    const auto threads = args.number(QStringLiteral("threads"), 20);
    const auto timeout = args.number(QStringLiteral("timeout"), 60);
    const auto moveTo = args.number(QStringLiteral("move-invalid-to"), 0);
    if (!folder || !threads || !timeout || !moveTo)
        return LkhUsage;
    if (*threads < 1 || *threads > 20)
        return LkhUsageError(QStringLiteral("--threads must be between 1 and 20"));
    if (*timeout < 0 || *timeout > 3600)
        return LkhUsageError(QStringLiteral("--timeout must be between 0 (no limit) and 3600 seconds"));
    if (args.values.contains(QStringLiteral("move-invalid-to")) && *moveTo <= 0)
        return LkhUsageError(QStringLiteral("--move-invalid-to needs a folder id"));
    // Authorities of an intranet (or of a test server) trusted for this run besides the system's.
    if (args.values.contains(QStringLiteral("ca-file"))) {
        const auto certificates = QSslCertificate::fromPath(args.value(QStringLiteral("ca-file")));
        if (certificates.isEmpty())
            return LkhUsageError(QStringLiteral("--ca-file holds no PEM certificate"));
        clsHTTP::AddExtraCaCertificates(certificates);
    }

    clsStore store;
    int rc = LkhOk;
    try {
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
            return LkhFailed;
        if (!isFolder(store, long(*folder))) {
            cErrors->ErrorMsg(QStringLiteral("Der Ordner, dessen Links kontrolliert werden sollen, existiert nicht."));
            SetMainStore(nullptr);
            return LkhFailed;
        }
        if (*moveTo > 0 && !isFolder(store, long(*moveTo))) {
            cErrors->ErrorMsg(QStringLiteral(
                "Der Ordner, in welchen die ungültigen Links verschoben werden sollen, existiert nicht."));
            SetMainStore(nullptr);
            return LkhFailed;
        }

        const bool bar = isatty(STDERR_FILENO) != 0;
        clsCheckLinksStatus::Counters counter{};
        int writeFailures = 0;
        clsCheckLinks check;
        check.intThreads = int(*threads);
        check.intTimeout = int(*timeout);
        check.blnCheckSubfolders = args.has(QStringLiteral("subfolders"));
        check.blnMoveInvalid = *moveTo > 0;
        check.lngMoveInvalidTo = long(*moveTo);
        // --ca-file was taken in above and stands in for the certificate file of the settings.
        if (args.values.contains(QStringLiteral("ca-file")))
            check.strCAFile.clear();
        QEventLoop loop;
        QObject::connect(
            &check, &clsCheckLinks::Progress, &loop,
            [&](int checked, int total, const QString& url, long status, long, const QString& statusLine) {
                if (bar)
                    std::fputs("\r\033[K", stderr);
                const QString shown = displayAddress(url);
                // Links that were not fetched have no status of their own.
                LkhOut(QStringLiteral("%1 %2").arg(
                    status == clsCheckLinks::kStatusNotChecked ? QStringLiteral("-") : QString::number(status), shown));
                // A failure says what happened: the server's own status line, or in words what
                // went wrong on the way to it.
                if (!clsCheckLinksStatus::IsFine(status))
                    LkhErr(QStringLiteral("lkh: %1: %2").arg(shown, displayAddress(statusLine)));
                ++counter.at(size_t(clsCheckLinksStatus::KindOf(status)));
                if (bar)
                    drawProgress(checked, total);
            });
        // The run ends once the site icons it fetches are in as well.
        QObject::connect(&check, &clsCheckLinks::RunFinished, &loop, &QEventLoop::quit);
        QObject::connect(&check, &clsCheckLinks::WriteFailed, &loop, [&](long id, int number, const QString& message) {
            ++writeFailures;
            LkhErr(QStringLiteral("lkh: Ergebnis für Eintrag %1 nicht gespeichert (%2): %3")
                       .arg(id)
                       .arg(number)
                       .arg(message));
        });
        check.CheckLinksInFolder(long(*folder));
        if (check.intTotalCount() > 0) {
            if (bar)
                drawProgress(0, check.intTotalCount());
            loop.exec();
            if (bar)
                std::fputs("\n", stderr);
        }
        LkhOut(QStringLiteral("Geprüfte Links: %1").arg(check.intTotalCount()));
        PrintCounters(counter);
        if (writeFailures > 0)
            rc = LkhFailed;
    } catch (const DbError& e) {
        cErrors->ShowError(e);
        rc = LkhFailed;
    }
    SetMainStore(nullptr);
    return rc;
}

const LkhRegistration regCheck({QStringLiteral("check"),
                                QStringLiteral("STORE [--folder ID] [--subfolders] [--threads N] [--timeout S] "
                                               "[--move-invalid-to ID] [--ca-file PEM]"),
                                QStringLiteral("check the links of a folder (default: the root) over HTTP(S) and store "
                                               "status, check time and Last-Modified date"),
                                {QStringLiteral("folder"), QStringLiteral("threads"), QStringLiteral("timeout"),
                                 QStringLiteral("move-invalid-to"), QStringLiteral("ca-file")},
                                {QStringLiteral("subfolders")},
                                1,
                                1,
                                runCheck});
} // namespace
