#include "exchange/modExchangeStore.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

namespace {
// The open skip scopes. Imports run on the UI thread one at a time, as AddImportedBookmark's
// store does, so one state serves them.
struct SkipState {
    int depth = 0;
    qint64 lastOldId = -1; // the largest id when the outermost scope began; -1: nothing counts
    qint64 skipped = 0;
};
SkipState g_skip;

// Exactly the stored title (cut as the store cuts it) and address, in the target folder itself;
// the (Parent, Titel) index finds the few candidates.
long existingBookmark(long lngParent, const QString& title, const QString& url) {
    const QVariant id = MainDb()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Titel=? COLLATE "
                                                        "BINARY AND URL=? COLLATE BINARY AND Ordner=0 AND Trash=0 AND "
                                                        "Id<=? LIMIT 1"),
                                         {qlonglong(lngParent), LeftWhole(title, 255), url, g_skip.lastOldId});
    return id.isValid() ? long(id.toLongLong()) : 0;
}
} // namespace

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
        ReportOverlongAddresses(1, strTitle);
        return 0;
    }
    // Whatever the source, a NUL character would cut the title or address short in every
    // program that reads them as C strings.
    QString title = strTitle;
    QString url = strURL;
    title.remove(QChar(0));
    url.remove(QChar(0));
    if (g_skip.depth > 0) {
        if (const long id = existingBookmark(lngParent, title, url)) {
            ++g_skip.skipped;
            return id;
        }
    }
    return MainData().AddFileToDb(lngParent, title, url, strDescription, strKeywords, intBewertung, blnForceAdding,
                                  blnOverwrite, dates);
}

void ReportOverlongAddresses(qint64 count, const QString& strFirstTitle) {
    if (count == 1)
        cErrors->ErrorMsg(
            QStringLiteral("Der Eintrag \"%1\" wurde nicht übernommen: seine Adresse ist länger als 64 KB.")
                .arg(strFirstTitle));
    else if (count > 1)
        cErrors->ErrorMsg(
            QStringLiteral("%1 Einträge wurden nicht übernommen: ihre Adresse ist länger als 64 KB.").arg(count));
}

clsSkipExisting::clsSkipExisting(bool blnOn) : m_on(blnOn) {
    if (!m_on)
        return;
    m_outermost = g_skip.depth++ == 0;
    if (!m_outermost)
        return;
    g_skip.skipped = 0;
    g_skip.lastOldId = -1;
    // Ids only grow: every row the run adds lies above the largest id there is now.
    try {
        g_skip.lastOldId = MainDb()->Scalar(QStringLiteral("SELECT coalesce(max(Id),0) FROM Favoriten")).toLongLong();
    } catch (const DbError&) {
        // No store open: the import itself says so.
    }
}

clsSkipExisting::~clsSkipExisting() {
    if (m_on && --g_skip.depth == 0) {
        g_skip.skipped = 0;
        g_skip.lastOldId = -1;
    }
}

qint64 clsSkipExisting::Skipped() const {
    return m_on ? g_skip.skipped : 0;
}

void clsSkipExisting::Report() const {
    if (!m_outermost || g_skip.skipped == 0)
        return;
    cErrors->Info(g_skip.skipped == 1
                      ? QStringLiteral("1 Eintrag übersprungen, weil schon vorhanden")
                      : QStringLiteral("%1 Einträge übersprungen, weil schon vorhanden").arg(g_skip.skipped));
}
