#pragma once
// In-memory copy of one entry (a bookmark or a folder) with change tracking. Parent, HTTP
// status and last visit are written to the store the moment they are set; the rest by Save.

#include <QDateTime>
#include <QObject>
#include <QString>

class clsStore;

// At most n UTF-16 units of s, one fewer when the cut would split a character outside the basic
// plane (an emoji would otherwise end in half a surrogate pair and be stored as "?").
inline QString LeftWhole(const QString& s, qsizetype n) {
    if (s.size() <= n)
        return s;
    return s.left(n > 0 && s.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

class clsBookmark : public QObject {
    Q_OBJECT
public:
    explicit clsBookmark(clsStore* origin = nullptr);

    // "No date": what a Null or unreadable date column reads as.
    static QDateTime NoDate();
    static bool IsNoDate(const QDateTime& d) { return !d.isValid() || d.date() == QDate(1800, 1, 1); }

    void FillData(long lngId, const QString& strTitel, const QString& strURL, const QString& strBeschreibung,
                  const QString& strStichworte, bool blnFolder, bool blnTrash, long lngParent, const QString& strLastAccess,
                  const QString& strAdded, const QString& strEdited, const QString& strLastCheck, long lngHTTPStatus,
                  int intBewertung, const QString& strLastModified);

    long lngId() const { return m_lngId; }
    void setLngId(long v) { m_lngId = v; }
    QString strTitel() const { return m_strTitel; }
    void setStrTitel(const QString& v);
    QString strURL() const { return m_strURL; }
    void setStrURL(const QString& v);
    QString strBeschreibung() const { return m_strBeschreibung; }
    void setStrBeschreibung(const QString& v);
    QString strStichworte() const { return m_strStichworte; }
    void setStrStichworte(const QString& v);
    // The keyword a browser opens the address by (typed into its address bar); empty when none.
    QString strKurzwort() const { return m_strKurzwort; }
    void setStrKurzwort(const QString& v);
    // The stored keyword, as read with the entry (not an edit).
    void LoadKurzwort(const QString& v) {
        m_strKurzwort = v;
        m_kurzwortChanged = false;
    }
    bool blnFolder() const { return m_blnFolder; }
    void setBlnFolder(bool v);
    bool blnTrash() const { return m_blnTrash; }
    long lngParent() const { return m_lngParent; }
    void setLngParent(long v);
    long lngHTTPStatus() const { return m_lngHTTPStatus; }
    void setLngHTTPStatus(long v);
    int intBewertung() const { return m_intBewertung; }
    void setIntBewertung(int v);
    QDateTime datLastAccess() const { return m_datLastAccess; }
    void setDatLastAccess(const QDateTime& v);
    QDateTime datAdded() const { return m_datAdded; }
    QDateTime datEdited() const { return m_datEdited; }
    QDateTime datLastCheck() const { return m_datLastCheck; }
    QDateTime datLastModified() const { return m_datLastModified; }
    void setDatLastModified(const QDateTime& v);
    bool Changed() const { return m_changed; }
    void setChanged(bool v) { m_changed = v; }

    // Writes the editable fields and the edit time; raises TitleChanged/RatingChanged first.
    void Save();

    QString strKey() const;
    bool blnCanDelete() const;
    bool blnHasChildren() const;

    // "http://" in front of an address that starts with "www." (any case).
    static QString CompleteURL(const QString& strURL);

Q_SIGNALS:
    void TitleChanged(const QString& strKey, const QString& strNewTitle);
    void RatingChanged(const QString& strKey, int intNewRating);
    void HasMoved(const QString& strKey, long lngNewParent);

private:
    clsStore* WriteStore() const;
    void WriteField(const QString& strField, const QVariant& value);

    clsStore* m_origin;
    long m_lngId = 0;
    QString m_strTitel;
    QString m_strURL;
    QString m_strBeschreibung;
    QString m_strStichworte;
    QString m_strKurzwort;
    bool m_kurzwortChanged = false;
    bool m_blnFolder = false;
    bool m_blnTrash = false;
    long m_lngParent = 0;
    long m_lngHTTPStatus = 0;
    int m_intBewertung = 0;
    QDateTime m_datLastAccess;
    QDateTime m_datAdded;
    QDateTime m_datEdited;
    QDateTime m_datLastCheck;
    QDateTime m_datLastModified;
    bool m_changed = false;
};
