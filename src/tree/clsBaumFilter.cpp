#include "tree/clsBaumFilter.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "net/clsSiteIcons.h"
#include "search/clsFind.h"
#include "store/clsDbEngine.h"

#include <QRegularExpression>
#include <QStringMatcher>
#include <algorithm>

void clsBaumFilter::Invalidate() {
    m_entries.clear();
    m_folded.clear();
    m_indexOfId.clear();
    m_built = false;
    m_haveLast = false;
    m_lastWords.clear();
    m_lastMatch.clear();
}

void clsBaumFilter::Build(clsDbDatabase* db) {
    Invalidate();
    m_built = true;
    if (!db)
        return;
    // One statement over the whole table in the order the tree uses for each level: ordered
    // globally, every parent's children come out in their level's order.
    const QString sql =
        QStringLiteral("SELECT id,parent,ordner,trash,titel,url,stichworte,LastHTTPStatus,LastAccess,bytBewertung "
                       "FROM favoriten") +
        cSettings->strSortSQL();
    const bool useTrash = cSettings->blnUseTrash();
    const bool withIcons = clsSiteIcons::AnyIcons();
    try {
        auto rs = db->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Entry e;
            e.lngId = long(rs->Field(0).toLongLong());
            e.lngParent = long(rs->Field(1).toLongLong());
            e.blnFolder = rs->Field(2).toLongLong() != 0;
            e.blnTrash = rs->Field(3).toLongLong() != 0;
            if (e.blnTrash && !useTrash)
                continue;
            e.strTitel = rs->Field(4).toString();
            if (withIcons && !e.blnFolder)
                e.strURL = rs->Field(5).toString();
            e.lngHTTPStatus = rs->Field(7).toLongLong();
            e.varLastAccess = rs->Field(8);
            e.intBewertung = int(rs->Field(9).toLongLong());
            m_indexOfId.insert(e.lngId, int(m_entries.size()));
            m_folded << clsFind::FoldCase(e.strTitel + QLatin1Char('\n') + rs->Field(5).toString() + QLatin1Char('\n') +
                                          rs->Field(6).toString());
            m_entries << std::move(e);
        }
        rs->Close();
    } catch (const DbError&) {
        Invalidate();
        m_built = true;
    }
}

QStringList clsBaumFilter::Words(const QString& strText) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return clsFind::FoldCase(strText).split(space, Qt::SkipEmptyParts);
}

bool clsBaumFilter::Contains(int intIndex, const QStringList& words) const {
    const QString& text = m_folded.at(intIndex);
    for (const QString& w : words)
        if (!text.contains(w))
            return false;
    return true;
}

const QList<int>& clsBaumFilter::Match(const QString& strText) {
    const QStringList words = Words(strText);
    // Every earlier word inside some new word: the new result lies within the last one.
    const bool narrows =
        m_haveLast && std::all_of(m_lastWords.cbegin(), m_lastWords.cend(), [&](const QString& old) {
            return std::any_of(words.cbegin(), words.cend(), [&](const QString& w) { return w.contains(old); });
        });
    QList<int> result;
    if (!words.isEmpty()) {
        // A one-letter word (the first keystroke, over every entry) is a vector search for one
        // character; longer words use a matcher built once per keystroke.
        QList<QStringMatcher> matchers;
        QList<QChar> letters;
        for (const QString& w : words) {
            if (w.size() == 1)
                letters.append(w.front());
            else
                matchers.append(QStringMatcher(w, Qt::CaseSensitive));
        }
        const auto hit = [&](int i) {
            const QString& text = m_folded.at(i);
            for (const QChar c : letters)
                if (!text.contains(c))
                    return false;
            for (const QStringMatcher& m : matchers)
                if (m.indexIn(text) < 0)
                    return false;
            return true;
        };
        if (narrows) {
            for (int i : std::as_const(m_lastMatch))
                if (hit(i))
                    result.append(i);
        } else {
            for (int i = 0; i < m_folded.size(); ++i)
                if (hit(i))
                    result.append(i);
        }
    }
    m_lastWords = words;
    m_lastMatch = std::move(result);
    m_haveLast = !words.isEmpty();
    return m_lastMatch;
}

QHash<long, QList<int>> clsBaumFilter::Shown(const QList<int>& matches) const {
    QList<bool> shown(m_entries.size(), false);
    QList<int> chain;
    for (int i : matches) {
        // Up to the top or to a folder already taken. A chain that breaks off (the parent is
        // not in the index: the trash switched off, a damaged store) or loops shows nothing:
        // the tree could not show it either.
        chain.clear();
        int at = i;
        bool reaches = false;
        while (true) {
            if (shown.at(at)) {
                reaches = true;
                break;
            }
            if (chain.size() > m_entries.size())
                break;
            chain << at;
            const long parent = m_entries.at(at).lngParent;
            if (parent <= 0) {
                reaches = true;
                break;
            }
            at = m_indexOfId.value(parent, -1);
            if (at < 0)
                break;
        }
        if (reaches)
            for (int c : std::as_const(chain))
                shown[c] = true;
    }
    QHash<long, QList<int>> children;
    for (int i = 0; i < m_entries.size(); ++i)
        if (shown.at(i))
            children[m_entries.at(i).lngParent].append(i);
    return children;
}
