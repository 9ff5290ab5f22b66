#pragma once
// The index behind the tree's filter box: every entry of a store with its title, address and
// keywords folded once (composed form and case folding, as the search folds), so that each
// keystroke is one pass over memory instead of a query. An entry matches when its folded text
// contains every typed word; the tree then shows the matches with the folders above them, each
// level in the order the tree loads it.
//
//   clsBaumFilter filter;
//   filter.Build(db);                                 // once per store or after changes
//   const QList<int>& hits = filter.Match(text);      // indexes into Entry()
//   const auto shown = filter.Shown(hits);            // children per parent id, 0 the top level

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class clsDbDatabase;

class clsBaumFilter {
public:
    struct Entry {
        long lngId = 0;
        long lngParent = 0;
        bool blnFolder = false;
        bool blnTrash = false;
        QString strTitel;
        // Only kept while some host has a site icon, which the address leads to.
        QString strURL;
        qint64 lngHTTPStatus = 0;
        QVariant varLastAccess;
        int intBewertung = 0;
    };

    // Reads every entry the tree can show, in the tree's order. The trash folder is left out
    // when the trash is switched off, as the tree leaves it out. A store that cannot be read
    // gives an empty index.
    void Build(clsDbDatabase* db);
    bool Built() const { return m_built; }
    // Forgets the index; the next Build reads the store again.
    void Invalidate();
    int Count() const { return int(m_entries.size()); }
    const Entry& EntryAt(int intIndex) const { return m_entries.at(intIndex); }
    // The index of an entry's id, -1 when the index does not hold it.
    int IndexOf(long lngId) const { return m_indexOfId.value(lngId, -1); }

    // The typed text as folded words (split at white space).
    static QStringList Words(const QString& strText);
    // The entries whose folded title, address or keywords contain every word of the text, in
    // the tree's order. A text that only adds to the last one (more words, longer words) looks
    // only at the last result.
    const QList<int>& Match(const QString& strText);
    // What the tree shows for a result: for each parent id (0: the top level) its shown children
    // in order, the matches and every folder above them.
    QHash<long, QList<int>> Shown(const QList<int>& matches) const;

private:
    bool Contains(int intIndex, const QStringList& words) const;

    QList<Entry> m_entries;
    // Title, address and keywords of each entry, folded, separated by line feeds (no typed
    // word holds one, so no word spans two fields).
    QList<QString> m_folded;
    QHash<long, int> m_indexOfId;
    bool m_built = false;
    QStringList m_lastWords;
    QList<int> m_lastMatch;
    bool m_haveLast = false;
};
