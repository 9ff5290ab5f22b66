#include "exchange/clsImportHTML.h"

#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QList>

namespace {
// Every search of the link scan starts at or after where the same search started before, so a
// found position stays valid until the start passes it. This keeps a page of any size linear
// even when it holds thousands of tags without a link.
class Finder {
public:
    Finder(const QString& text, QLatin1String needle, Qt::CaseSensitivity cs)
        : m_text(text), m_needle(needle), m_cs(cs) {}
    // 0-based position of the first occurrence at or after from, or -1.
    qsizetype From(qsizetype from) {
        if (m_known && from >= m_lastFrom && (m_found < 0 || m_found >= from))
            return m_found;
        m_found = m_text.indexOf(m_needle, from, m_cs);
        m_lastFrom = from;
        m_known = true;
        return m_found;
    }

private:
    const QString& m_text;
    QLatin1String m_needle;
    Qt::CaseSensitivity m_cs;
    qsizetype m_found = -1;
    qsizetype m_lastFrom = 0;
    bool m_known = false;
};
} // namespace

QList<clsImportHTML::Link> clsImportHTML::FindLinks(const QString& s) {
    QList<Link> links;
    Finder open(s, QLatin1String("<a"), Qt::CaseInsensitive);
    Finder quotedHref(s, QLatin1String("href=\""), Qt::CaseInsensitive);
    Finder href(s, QLatin1String("href="), Qt::CaseInsensitive);
    Finder gt(s, QLatin1String(">"), Qt::CaseSensitive);
    Finder quote(s, QLatin1String("\""), Qt::CaseSensitive);
    Finder close(s, QLatin1String("</a"), Qt::CaseInsensitive);

    qsizetype searchFrom = 0;
    while (true) {
        const qsizetype p = open.From(searchFrom);
        if (p < 0)
            break;
        searchFrom = p + 1;
        // Without a quoted href further on, no later "<a" can have one either.
        if (quotedHref.From(p) < 0)
            break;
        const qsizetype h = href.From(p);
        const qsizetype u = (h + 5 < s.size() && s.at(h + 5) == QLatin1Char('"')) ? h + 6 : h + 5;
        const qsizetype g = gt.From(u + 1);
        const qsizetype q = quote.From(u + 1);
        qsizetype end = -1;
        if (g < 0 || (q >= 0 && q < g))
            end = q;
        else
            end = g;
        if (end < 0 || g < 0)
            continue;
        const QString url = s.mid(u, end - u);
        searchFrom = g + 1;
        const qsizetype c = close.From(g + 1 + 1);
        // A link that is never closed has no title and is left out.
        if (c < 0)
            continue;
        const QString title = s.mid(g + 1, c - g - 1);
        if (!title.isEmpty())
            links.append({title, url});
    }
    return links;
}

bool clsImportHTML::DoImport(const QString& strFilename, long lngToFolder, const QString& strInput) {
    QString text = strInput;
    if (strInput.trimmed().isEmpty()) {
        if (const FileRead read = ReadTextFile(strFilename, text); read != FileRead::Ok) {
            ReportReadError(strFilename, read);
            return false;
        }
        // A local page is read line by line and the lines joined without their breaks.
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
    }
    const QList<Link> links = FindLinks(text);
    clsImportRun run(MainData());
    auto trans = MainDb()->BeginTrans();
    // Titles and addresses carry character references as the page wrote them.
    for (const Link& l : links)
        AddImportedBookmark(lngToFolder, DecodeEntities(l.strTitle), DecodeEntities(l.strURL), QString(), 0, true,
                            false);
    trans->Commit();
    return true;
}
