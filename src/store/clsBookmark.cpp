/*
 * Holds one Favoriten row in memory and writes it back to the store it came from. FillData loads
 * the values and clears both change flags. The text, folder and rating setters only change the
 * object and set m_changed, and Save writes those values in one transaction and signals a title or
 * rating change afterwards. The parent, HTTP status and last access setters write their column at
 * once through WriteField. Dates that are missing or do not parse become NoDate().
 */
#include "store/clsBookmark.h"

#include "store/clsDbEngine.h"
#include "store/clsStore.h"

namespace {
// An empty string is passed on as a null QVariant, and an invalid result becomes NoDate(), so
// every date loaded by FillData is valid.
QDateTime parseOrNoDate(const QString& s) {
    const QDateTime d = DbParseDate(s.isEmpty() ? QVariant() : QVariant(s));
    return d.isValid() ? d : clsBookmark::NoDate();
}
} // namespace

clsBookmark::clsBookmark(clsStore* origin)
    : m_origin(origin), m_datLastAccess(NoDate()), m_datAdded(NoDate()), m_datEdited(NoDate()), m_datLastCheck(NoDate()),
      m_datLastModified(NoDate()) {}

QDateTime clsBookmark::NoDate() { return QDateTime(QDate(1800, 1, 1), QTime(0, 0)); }

QString clsBookmark::CompleteURL(const QString& strURL) {
    if (strURL.left(4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
        return QStringLiteral("http://") + strURL;
    return strURL;
}

// Sets no change flags. Kurzwort is cleared here rather than loaded, so Save writes that column
// only after setStrKurzwort.
void clsBookmark::FillData(long lngId, const QString& strTitel, const QString& strURL, const QString& strBeschreibung,
                           const QString& strStichworte, bool blnFolder, bool blnTrash, long lngParent,
                           const QString& strLastAccess, const QString& strAdded, const QString& strEdited,
                           const QString& strLastCheck, long lngHTTPStatus, int intBewertung,
                           const QString& strLastModified) {
    m_lngId = lngId;
    m_strTitel = strTitel;
    m_strURL = CompleteURL(strURL);
    m_strBeschreibung = strBeschreibung;
    m_strStichworte = strStichworte;
    m_blnFolder = blnFolder;
    m_blnTrash = blnTrash;
    m_lngParent = lngParent;
    m_datLastAccess = parseOrNoDate(strLastAccess);
    m_datAdded = parseOrNoDate(strAdded);
    m_datEdited = parseOrNoDate(strEdited);
    m_datLastCheck = parseOrNoDate(strLastCheck);
    m_lngHTTPStatus = lngHTTPStatus;
    m_intBewertung = intBewertung;
    m_datLastModified = parseOrNoDate(strLastModified);
    m_strKurzwort.clear();
    m_kurzwortChanged = false;
    m_changed = false;
}

void clsBookmark::setStrTitel(const QString& v) {
    if (v != m_strTitel)
        m_changed = true;
    // The change check uses the uncut value; LeftWhole(v, 255) decides what is kept.
    m_strTitel = LeftWhole(v, 255);
}

void clsBookmark::setStrURL(const QString& v) {
    // Addresses are stored whole: a cut address leads nowhere.
    const QString url = CompleteURL(v);
    if (url != m_strURL)
        m_changed = true;
    m_strURL = url;
}

void clsBookmark::setStrBeschreibung(const QString& v) {
    if (v != m_strBeschreibung)
        m_changed = true;
    m_strBeschreibung = v;
}

// Kurzwort keeps a flag of its own because Save writes that column only when this flag is set.
void clsBookmark::setStrKurzwort(const QString& v) {
    if (v == m_strKurzwort)
        return;
    m_changed = true;
    m_kurzwortChanged = true;
    m_strKurzwort = v;
}

void clsBookmark::setStrStichworte(const QString& v) {
    if (v != m_strStichworte)
        m_changed = true;
    m_strStichworte = v;
}

void clsBookmark::setBlnFolder(bool v) {
    if (v != m_blnFolder)
        m_changed = true;
    m_blnFolder = v;
}

void clsBookmark::setIntBewertung(int v) {
    if (v != m_intBewertung)
        m_changed = true;
    m_intBewertung = v;
}

void clsBookmark::setDatLastModified(const QDateTime& v) {
    // Marks the record changed even when the value is equal.
    m_datLastModified = v;
    m_changed = true;
}

clsStore* clsBookmark::WriteStore() const {
    // A record writes back into the store it was read from. Writing through the user's store
    // instead would change the row with the same Id in another file when the record came from a
    // tree that shows a store of its own.
    if (m_origin && m_origin->db())
        return m_origin;
    return MainStore();
}

// The column name goes into the SQL text, while the value and Id are bound. Throws DbError when no
// store has an open database.
void clsBookmark::WriteField(const QString& strField, const QVariant& value) {
    clsStore* store = WriteStore();
    if (!store || !store->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    store->db()->Execute(QStringLiteral("UPDATE Favoriten SET %1=? WHERE Id=?").arg(strField), {value, qlonglong(m_lngId)});
}

void clsBookmark::setLngParent(long v) {
    // The column is written first; the member and HasMoved follow only when WriteField returns, so
    // a throw leaves the object as it was. The status and last access setters below keep the same
    // order.
    WriteField(QStringLiteral("Parent"), qlonglong(v));
    m_lngParent = v;
    Q_EMIT HasMoved(strKey(), v);
}

void clsBookmark::setLngHTTPStatus(long v) {
    WriteField(QStringLiteral("LastHTTPStatus"), qlonglong(v));
    m_lngHTTPStatus = v;
}

void clsBookmark::setDatLastAccess(const QDateTime& v) {
    WriteField(QStringLiteral("LastAccess"), DbDate(v));
    m_datLastAccess = v;
}

void clsBookmark::Save() {
    clsStore* store = WriteStore();
    // Without a database the edit is dropped: the flag is cleared and nothing is written.
    if (!store || !store->db()) {
        m_changed = false;
        return;
    }
    clsDbDatabase* db = store->db();
    QVariant storedTitle;
    QVariant storedRating;
    // One timestamp serves both the datEdited column and m_datEdited.
    const QDateTime now = QDateTime::currentDateTime();
    {
        // Read and write in one transaction, and tell the tree only once the row is written: a
        // store that another program keeps busy leaves the edit pending, not half shown.
        auto trans = db->BeginTrans();
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Titel, bytBewertung FROM Favoriten WHERE Id=?"),
                                    {qlonglong(m_lngId)});
        // A row that is gone throws inside the transaction, so Commit is skipped and m_changed
        // stays set.
        if (rs->EOF_())
            throw DbError(DbErr::ItemNotFound, QStringLiteral("entry %1 is gone").arg(m_lngId),
                          StoreProblemText(StoreProblem::Deleted, db->strPath()));
        storedTitle = rs->Field(0);
        storedRating = rs->Field(1);
        // The read is closed before the UPDATE on the same row.
        rs->Close();
        db->Execute(QStringLiteral("UPDATE Favoriten SET Titel=?, URL=?, Beschreibung=?, Stichworte=?, Ordner=?, Trash=?, "
                                   "bytBewertung=?, datEdited=? WHERE Id=?"),
                    {m_strTitel, m_strURL, m_strBeschreibung, m_strStichworte, DbBool(m_blnFolder), DbBool(m_blnTrash),
                     m_intBewertung, DbDate(now), qlonglong(m_lngId)});
        // Written only when edited: a store opened read-only from an older version lacks the column.
        if (m_kurzwortChanged)
            db->Execute(QStringLiteral("UPDATE Favoriten SET Kurzwort=? WHERE Id=?"),
                        {m_strKurzwort.trimmed().isEmpty() ? QVariant() : QVariant(m_strKurzwort.trimmed()),
                         qlonglong(m_lngId)});
        trans->Commit();
    }
    m_datEdited = now;
    m_changed = false;
    m_kurzwortChanged = false;
    // Compared with the values read before the write; a null stored value emits nothing. A stored
    // rating of 3 saved as 5 emits RatingChanged(key, 5).
    if (!storedTitle.isNull() && storedTitle.toString() != m_strTitel)
        Q_EMIT TitleChanged(strKey(), m_strTitel);
    if (!storedRating.isNull() && storedRating.toInt() != m_intBewertung)
        Q_EMIT RatingChanged(strKey(), m_intBewertung);
}

QString clsBookmark::strKey() const {
    // Folder 12 gives "fo_12" and entry 12 gives "fi_12"; the prefix follows the current
    // m_blnFolder.
    return (m_blnFolder ? QStringLiteral("fo_") : QStringLiteral("fi_")) + QString::number(m_lngId);
}

// False for entries in the trash, for Id 1 and for entries whose parent is 0.
bool clsBookmark::blnCanDelete() const { return !(m_blnTrash || m_lngId == 1 || m_lngParent == 0); }

bool clsBookmark::blnHasChildren() const {
    // Unlike WriteStore, an origin without an open database gives false here rather than falling
    // back to MainStore().
    clsStore* store = m_origin ? m_origin : MainStore();
    if (!store || !store->db())
        return false;
    // True when the query yields a value, that is when at least one row has this entry as its
    // parent.
    return store->db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? LIMIT 1"), {qlonglong(m_lngId)}).isValid();
}
