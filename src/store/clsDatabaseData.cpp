#include "store/clsDatabaseData.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QDateTime>

namespace {
// Titles are matched exactly as they are stored. The trash is nobody's namesake: a folder that
// happens to share its title is an ordinary folder, not a merge into the trash.
const QString kSameTitle =
    QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Titel=? COLLATE BINARY AND Ordner=%1 AND Trash=0");

// One statement text for every new entry, so that an import of many rows prepares it once.
const QString kInsertEntry =
    QStringLiteral("INSERT INTO Favoriten (Titel,URL,Beschreibung,Stichworte,bytBewertung,Ordner,Trash,datAdded,Parent,"
                   "LastAccess,datEdited) VALUES (?,?,?,?,?,?,?,?,?,?,?)");

bool ask(const QString& key) {
    return cErrors->Ask(GetLanguageText(key), QLatin1String(kMessageCaption), false);
}

// Entries are stored with at most 255 characters of title, never cut between the two halves of
// a character outside the basic plane; the same-title lookup compares with what would be
// stored, so a long title finds its own earlier copy.
QString storedTitle(const QString& title) { return LeftWhole(title, 255); }

// Overwriting a namesake: the title always, description, keywords and rating only when given.
void overwrite(clsBookmark& match, const QString& strTitle, const QString& strDescription, const QString& strKeywords,
               int intBewertung) {
    match.setStrTitel(strTitle);
    if (!strDescription.isEmpty())
        match.setStrBeschreibung(strDescription);
    if (!strKeywords.isEmpty())
        match.setStrStichworte(strKeywords);
    if (intBewertung > 0)
        match.setIntBewertung(intBewertung);
    match.Save();
}

// The time stamp of new rows. Imports add many rows a second; the local time is converted once
// per second, not once per row.
const QString& nowText() {
    static qint64 second = -1;
    static QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = DbDate(QDateTime::fromSecsSinceEpoch(now)).toString();
    }
    return text;
}
// The values of a new row that come from the source's dates.
DbValue addedOrNow(const EntryDates* dates) {
    return dates && !dates->datAdded.isNull() ? DbValue(dates->datAdded) : DbValue(nowText());
}
DbValue given(const EntryDates* dates, QString EntryDates::*field) {
    return dates && !(dates->*field).isNull() ? DbValue(dates->*field) : DbValue(nullptr);
}
QVariant orNull(const QString& date) {
    return date.isNull() ? QVariant() : QVariant(date);
}

// An overwritten entry takes the dates its source gives and keeps the others.
void overwriteDates(clsDbDatabase* d, long lngId, const EntryDates* dates) {
    if (!dates || !dates->Any())
        return;
    d->Execute(QStringLiteral("UPDATE Favoriten SET datAdded=coalesce(?,datAdded), LastAccess=coalesce(?,LastAccess), "
                              "datEdited=coalesce(?,datEdited) WHERE Id=?"),
               {orNull(dates->datAdded), orNull(dates->LastAccess), orNull(dates->datEdited), qlonglong(lngId)});
}
} // namespace

clsDbDatabase* clsDatabaseData::db() const {
    if (!m_parent || !m_parent->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return m_parent->db();
}

void clsDatabaseData::RequireFolder(long lngId) {
    clsDbDatabase* d = db();
    if (!d->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=? AND Ordner<>0"), {qlonglong(lngId)}).isValid())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("folder %1 is gone").arg(lngId),
                      StoreProblemText(StoreProblem::Deleted, d->strPath()));
}

long clsDatabaseData::AddFileToDb(long lngParent, const QString& strTitle, const QString& strURL,
                                  const QString& strDescription, const QString& strKeywords, int intBewertung,
                                  bool blnForceAdding, bool blnOverwrite, const EntryDates* dates) {
    clsDbDatabase* d = db();
    // Forced adding without overwriting ignores a namesake, so it need not be looked for.
    std::unique_ptr<clsBookmark> match;
    if (blnOverwrite && m_importRuns > 0) {
        // The first namesake that this run has not written yet.
        QVariant free;
        {
            auto rs = d->OpenRecordset(kSameTitle.arg(DbBool(false)) + QStringLiteral(" ORDER BY Id"),
                                       {qlonglong(lngParent), storedTitle(strTitle)});
            for (; !rs->EOF_() && free.isNull(); rs->MoveNext())
                if (!TakenInRun(long(rs->Field(0).toLongLong())))
                    free = rs->Field(0);
        }
        if (!free.isNull())
            match = m_parent->cDatabaseRead().GetBookmarkWithId(long(free.toLongLong()));
    } else if (blnOverwrite || !blnForceAdding) {
        match = m_parent->cDatabaseRead().GetBookmarkFromQuery(kSameTitle.arg(DbBool(false)),
                                                               {qlonglong(lngParent), storedTitle(strTitle)});
    }
    if (match && blnOverwrite) {
        match->setStrURL(strURL);
        overwrite(*match, strTitle, strDescription, strKeywords, intBewertung);
        overwriteDates(d, match->lngId(), dates);
        if (m_importRuns > 0)
            m_takenInRun.insert(match->lngId());
        return match->lngId();
    }
    if (match && !blnForceAdding)
        return match->lngId();
    d->ExecuteValues(kInsertEntry, {storedTitle(strTitle), strURL, strDescription, strKeywords, intBewertung,
                                    DbBool(false), DbBool(false), addedOrNow(dates), lngParent,
                                    given(dates, &EntryDates::LastAccess), given(dates, &EntryDates::datEdited)});
    const long id = long(d->LastInsertId());
    // Rows added by the run are known by their ids (see BeginImportRun) where that could be
    // read; remembering each one cost a set entry per imported row.
    if (m_importRuns > 0 && m_runLastOldId < 0)
        m_takenInRun.insert(id);
    return id;
}

bool clsDatabaseData::TakenInRun(long lngId) const {
    return m_takenInRun.contains(lngId) || (m_runLastOldId >= 0 && lngId > m_runLastOldId);
}

void clsDatabaseData::BeginImportRun() {
    if (m_importRuns++ > 0)
        return;
    // Ids only grow, so every row added from now on has an id above the largest one there is.
    m_runLastOldId = -1;
    if (m_parent && m_parent->db()) {
        try {
            m_runLastOldId = qint64(m_parent->db()->Scalar(QStringLiteral("SELECT coalesce(max(Id),0) FROM Favoriten"))
                                        .toLongLong());
        } catch (const DbError&) {
            m_runLastOldId = -1;
        }
    }
}

void clsDatabaseData::EndImportRun() {
    if (m_importRuns > 0 && --m_importRuns == 0) {
        m_takenInRun.clear();
        m_runLastOldId = -1;
    }
}

long clsDatabaseData::AddFolderToDb(long lngParent, const QString& strTitle, const QString& strDescription,
                                    const QString& strKeywords, int intBewertung, bool blnForceAdding,
                                    bool blnOverwrite, const EntryDates* dates) {
    clsDbDatabase* d = db();
    if (!blnForceAdding) {
        auto match = m_parent->cDatabaseRead().GetBookmarkFromQuery(kSameTitle.arg(DbBool(true)),
                                                                     {qlonglong(lngParent), storedTitle(strTitle)});
        if (match) {
            if (blnOverwrite) {
                overwrite(*match, strTitle, strDescription, strKeywords, intBewertung);
                overwriteDates(d, match->lngId(), dates);
            }
            return match->lngId();
        }
    }
    d->ExecuteValues(kInsertEntry, {storedTitle(strTitle), QString(), strDescription, strKeywords, intBewertung,
                                    DbBool(true), DbBool(false), addedOrNow(dates), lngParent,
                                    given(dates, &EntryDates::LastAccess), given(dates, &EntryDates::datEdited)});
    return long(d->LastInsertId());
}

long clsDatabaseData::DeleteEntry(long lngId, bool blnNeverAsk, bool blnDontUseTrash) {
    if (lngId == 0)
        return 0;
    clsDbDatabase* d = db();
    clsDatabaseRead& read = m_parent->cDatabaseRead();
    long trash = read.GetTrashId();
    if (trash == 0)
        trash = m_parent->cDatabaseDefinition().CreateTrash(d);

    if (cSettings->blnUseTrash() && !blnDontUseTrash && !read.EntryIsChild(lngId, trash) && lngId != trash) {
        d->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"), {qlonglong(trash), qlonglong(lngId)});
        return trash;
    }
    if (!blnNeverAsk) {
        if (cSettings->blnAskBeforeDeleting() && !ask(QStringLiteral("AskDelete")))
            return -1;
        if (cSettings->blnAskWhenDeletingSubitems() && read.HasSubitems(lngId) && !ask(QStringLiteral("AskDeleteWithSubitems")))
            return -1;
    }
    clsSanduhr hourglass;
    DeleteSubtree(lngId);
    return 0;
}

bool clsDatabaseData::DeleteSubtree(long lngId) {
    if (lngId == 0)
        return false;
    // One statement over the whole subtree, children included, in one transaction. UNION
    // (not UNION ALL) ends even on a parent chain that loops.
    auto trans = db()->BeginTrans();
    db()->Execute(QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub ON "
                                 "f.Parent=sub.id) DELETE FROM Favoriten WHERE Id IN (SELECT id FROM sub)"),
                  {qlonglong(lngId)});
    trans->Commit();
    return true;
}

bool clsDatabaseData::EmptyFolder(long lngId) {
    if (lngId == 0)
        return false;
    clsDbDatabase* d = db();
    QList<long> ids;
    {
        auto rs = d->OpenRecordset(
            QStringLiteral("SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess,bytBewertung FROM favoriten WHERE "
                           "parent=? AND Trash=0"),
            {qlonglong(lngId)});
        for (; !rs->EOF_(); rs->MoveNext())
            ids << long(rs->Field(0).toLongLong());
    }
    auto trans = d->BeginTrans();
    for (long id : ids)
        DeleteEntry(id, true, false);
    trans->Commit();
    return true;
}

bool clsDatabaseData::MoveEntry(long lngId, long lngTarget) {
    clsDatabaseRead& read = m_parent->cDatabaseRead();
    auto entry = read.GetBookmarkWithId(lngId);
    const QString sameFolder = kSameTitle.arg(DbBool(true));
    std::unique_ptr<clsBookmark> existing;
    if (entry->blnFolder())
        existing = read.GetBookmarkFromQuery(sameFolder, {qlonglong(lngTarget), entry->strTitel()});
    if (!existing || existing->lngId() == lngId) {
        entry->setLngParent(lngTarget);
        return true;
    }
    if (cSettings->blnAskObZusammenführen() &&
        !cErrors->Ask(GetLanguageText(QStringLiteral("AskMerge"), QString(), entry->strTitel()),
                      QLatin1String(kMessageCaption), true)) {
        entry->setLngParent(lngTarget);
        return true;
    }
    clsDbDatabase* d = db();
    auto trans = d->BeginTrans();
    d->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Parent=?"), {qlonglong(existing->lngId()), qlonglong(lngId)});
    DeleteEntry(lngId, true, true);
    trans->Commit();
    return true;
}

void clsDatabaseData::DeleteTemporaryItems() {
    // A store opened read-only for viewing keeps what it has.
    if (db()->blnReadOnly())
        return;
    db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE bytBewertung=255"));
}

void clsDatabaseData::SetKurzwort(long lngId, const QString& strKurzwort) {
    const QString keyword = strKurzwort.trimmed();
    if (lngId <= 0 || keyword.isEmpty())
        return;
    // Every store opened for writing has the column; asking the schema first would cost a query per entry.
    try {
        db()->Execute(QStringLiteral("UPDATE Favoriten SET Kurzwort=? WHERE Id=?"), {keyword, qlonglong(lngId)});
    } catch (const DbError&) {
    }
}
