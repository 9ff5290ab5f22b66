#include "exchange/clsImportNetscape.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QList>

namespace {
// The tags that give the file its shape. Browsers put several of them on one line (a separator
// and the next entry, a folder's list opening and its first entry), so the file is read as a
// sequence of tags and the text between them, never by line starts.
enum class Tag { None, Doctype, DT, DD, DL, EndDL, HR, P, BR, H3, EndH3, A, EndA, Other };

struct Token {
    Tag tag = Tag::None; // None: text
    qsizetype begin = 0; // the whole tag, or the text
    qsizetype end = 0;
};

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('!') || c == QLatin1Char('-');
}

Tag tagOf(QStringView name, bool closing) {
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (closing) {
        if (is("dl"))
            return Tag::EndDL;
        if (is("h3"))
            return Tag::EndH3;
        if (is("a"))
            return Tag::EndA;
        return Tag::Other;
    }
    if (is("!doctype"))
        return Tag::Doctype;
    if (is("dt"))
        return Tag::DT;
    if (is("dd"))
        return Tag::DD;
    if (is("dl"))
        return Tag::DL;
    if (is("hr"))
        return Tag::HR;
    if (is("p"))
        return Tag::P;
    if (is("br"))
        return Tag::BR;
    if (is("h3"))
        return Tag::H3;
    if (is("a"))
        return Tag::A;
    return Tag::Other;
}

// Hands out tags and text runs in order. A "<" that opens no tag (no name, or no ">" before the
// end) is text. Quoted attribute values may hold ">"; a quote never runs past its line, so an
// unbalanced quote cannot swallow the rest of the file.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : m_s(text) {}
    qsizetype Position() const { return m_pos; }

    bool Next(Token& t) {
        const qsizetype n = m_s.size();
        if (m_pos >= n)
            return false;
        if (m_s.at(m_pos) == QLatin1Char('<')) {
            qsizetype i = m_pos + 1;
            const bool closing = i < n && m_s.at(i) == QLatin1Char('/');
            if (closing)
                ++i;
            const qsizetype nameStart = i;
            while (i < n && isNameChar(m_s.at(i)))
                ++i;
            if (i > nameStart) {
                const qsizetype close = tagEnd(i);
                if (close < 0) {
                    // No tag closes before the end: the rest is text.
                    t = {Tag::None, m_pos, n};
                    m_pos = n;
                    return true;
                }
                t = {tagOf(QStringView(m_s).mid(nameStart, i - nameStart), closing), m_pos, close + 1};
                m_pos = close + 1;
                return true;
            }
        }
        qsizetype end = m_s.indexOf(QLatin1Char('<'), m_pos + 1);
        if (end < 0)
            end = n;
        t = {Tag::None, m_pos, end};
        m_pos = end;
        return true;
    }

private:
    const QString& m_s;
    qsizetype m_pos = 0;

    qsizetype tagEnd(qsizetype i) const {
        const qsizetype n = m_s.size();
        QChar quote;
        for (; i < n; ++i) {
            const QChar c = m_s.at(i);
            if (!quote.isNull()) {
                if (c == quote || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Only a quote that opens an attribute value counts.
                if (i > 0 && m_s.at(i - 1) == QLatin1Char('='))
                    quote = c;
            } else if (c == QLatin1Char('>')) {
                return i;
            }
        }
        return -1;
    }
};

// The attributes of a tag text ("<A HREF=... >") in one pass: f(name, value) for each one that
// has a value, quoted or not. A quoted value ends at its quote or at the end of its line, an
// unquoted one at a blank or the tag's end; a name without "=" has no value and is skipped.
template <typename F> void forEachAttribute(QStringView tag, F&& f) {
    const qsizetype n = tag.size();
    qsizetype i = 0;
    // The tag's own name ("<A", "</DL").
    if (i < n && tag.at(i) == QLatin1Char('<'))
        ++i;
    if (i < n && tag.at(i) == QLatin1Char('/'))
        ++i;
    while (i < n && !tag.at(i).isSpace() && tag.at(i) != QLatin1Char('>'))
        ++i;
    while (i < n) {
        while (i < n && tag.at(i).isSpace())
            ++i;
        const qsizetype nameStart = i;
        while (i < n && !tag.at(i).isSpace() && tag.at(i) != QLatin1Char('=') && tag.at(i) != QLatin1Char('>'))
            ++i;
        const QStringView name = tag.mid(nameStart, i - nameStart);
        qsizetype j = i;
        while (j < n && tag.at(j).isSpace())
            ++j;
        if (j >= n || tag.at(j) != QLatin1Char('=')) {
            if (name.isEmpty())
                ++i; // a ">" or a stray "="
            continue;
        }
        ++j;
        while (j < n && tag.at(j).isSpace())
            ++j;
        if (j < n && (tag.at(j) == QLatin1Char('"') || tag.at(j) == QLatin1Char('\''))) {
            const QChar q = tag.at(j);
            qsizetype k = j + 1;
            while (k < n && tag.at(k) != q && tag.at(k) != QLatin1Char('\n') && tag.at(k) != QLatin1Char('\r'))
                ++k;
            if (!name.isEmpty())
                f(name, tag.mid(j + 1, k - j - 1));
            i = k + 1;
            continue;
        }
        qsizetype k = j;
        while (k < n && !tag.at(k).isSpace() && tag.at(k) != QLatin1Char('>'))
            ++k;
        if (!name.isEmpty())
            f(name, tag.mid(j, k - j));
        i = k;
    }
}

bool isName(QStringView name, QLatin1String wanted) {
    return name.size() == wanted.size() && name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The value of one attribute of a tag text (the first one of that name); null when absent.
QString attribute(QStringView tag, QLatin1String wanted) {
    QString value;
    bool found = false;
    forEachAttribute(tag, [&](QStringView name, QStringView v) {
        if (!found && isName(name, wanted)) {
            found = true;
            value = v.toString();
        }
    });
    return value;
}

// What a folder or bookmark tag carries: its address (bookmarks), the dates browsers write
// and the tags (as keywords). A file without dates gives none, so its entries are dated now.
// Read in one pass over the tag; the first attribute of a name counts.
void readTag(QStringView tag, QString* url, EntryDates& dates, QString& keywords, QString& shortcut) {
    QStringView href, added, visited, modified, tags, shortcutUrl;
    forEachAttribute(tag, [&](QStringView name, QStringView v) {
        const auto take = [&](QStringView& slot, QLatin1String wanted) {
            if (slot.isNull() && isName(name, wanted)) {
                // A view of an empty value is still "present": keep it non-null.
                slot = v.isNull() ? QStringView(u"") : v;
                return true;
            }
            return false;
        };
        take(href, QLatin1String("href")) || take(added, QLatin1String("add_date")) ||
            take(visited, QLatin1String("last_visit")) || take(modified, QLatin1String("last_modified")) ||
            take(tags, QLatin1String("tags")) || take(shortcutUrl, QLatin1String("shortcuturl"));
    });
    if (url)
        *url = href.isNull() ? QString() : DecodeEntities(href.toString());
    dates.datAdded = DbDateOfAttribute(added);
    dates.LastAccess = DbDateOfAttribute(visited);
    dates.datEdited = DbDateOfAttribute(modified);
    keywords = tags.isEmpty() ? QString() : KeywordsFromTags(DecodeEntities(tags.toString()));
    shortcut = shortcutUrl.isEmpty() ? QString() : DecodeEntities(shortcutUrl.toString()).trimmed();
}

// A description as written: raw line ends become CR LF, a "<br>" becomes one (also when the
// writer put a line end right after it), the blanks that end the text before the next tag go.
class Description {
public:
    void Text(QStringView s) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                if (m_afterBreak)
                    m_afterBreak = false;
                else
                    m_text += QLatin1String("\r\n");
                continue;
            }
            m_afterBreak = false;
            m_text += c;
        }
    }
    void Break() {
        m_text += QLatin1String("\r\n");
        m_afterBreak = true;
    }
    // A further "<DD>" of the same entry starts a new line.
    void NextPart() {
        trimEnd();
        if (!m_text.isEmpty())
            m_text += QLatin1String("\r\n");
        m_afterBreak = true;
    }
    QString Take() {
        trimEnd();
        QString t = DecodeEntities(m_text);
        m_text.clear();
        m_afterBreak = false;
        return t;
    }

private:
    QString m_text;
    bool m_afterBreak = false;
    void trimEnd() {
        qsizetype n = m_text.size();
        while (n > 0 && m_text.at(n - 1).isSpace())
            --n;
        m_text.truncate(n);
    }
};
} // namespace

QString clsImportNetscape::ExtractHref(const QString& strLine) {
    const qsizetype a = strLine.indexOf(QLatin1String("<a"), 0, Qt::CaseInsensitive);
    if (a < 0)
        return QString();
    qsizetype end = strLine.indexOf(QLatin1Char('>'), a);
    return attribute(QStringView(strLine).mid(a, end < 0 ? -1 : end - a + 1), QLatin1String("href"));
}

bool clsImportNetscape::DoImport(const QString& strFilename, long lngToFolder, int intBewertung,
                                 bool blnDoNotDisplayErrors, bool blnOverwrite) {
    ResetDateConversions();
    QString text;
    const FileRead read = ReadTextFile(strFilename, text);
    m_blnReadFailed = read != FileRead::Ok;
    if (read != FileRead::Ok) {
        if (!blnDoNotDisplayErrors || read != FileRead::Failed)
            ReportReadError(strFilename, read);
        return false;
    }
    Tokenizer tokens(text);
    Token t;
    bool header = false;
    while (!header && tokens.Next(t))
        header = t.tag == Tag::Doctype && QStringView(text)
                                              .mid(t.begin, t.end - t.begin)
                                              .contains(QLatin1String("netscape-bookmark-file-1"), Qt::CaseInsensitive);
    if (!header) {
        if (!blnDoNotDisplayErrors)
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
        return false;
    }

    clsDatabaseData& data = MainData();
    clsImportRun run(data);
    auto trans = MainDb()->BeginTrans();
    const long target = lngToFolder == 0 ? 1 : lngToFolder;

    // stack.last() receives the entries of the current level. The first "<DL>" is the file's own
    // list; every later one opens the folder read just before it, or (stray) a level that keeps
    // its entries where they are, so that its "</DL>" closes nothing else.
    QList<long> stack{target};
    bool topOpened = false;

    // The folder or bookmark read last; it is stored once its description (if any) is complete.
    enum class Kind { Nothing, Folder, Bookmark } pending = Kind::Nothing;
    QString title;
    QString url;
    EntryDates dates;
    QString keywords;
    QString shortcut;
    Description description;
    long pendingFolder = -1; // the stored folder waiting for its "<DL>"
    bool inDescription = false;

    const auto flush = [&] {
        inDescription = false;
        const QString desc = description.Take();
        if (pending == Kind::Folder) {
            // An untitled folder keeps its entries together rather than spilling them into the
            // enclosing one.
            pendingFolder = data.AddFolderToDb(stack.last(), title.isEmpty() ? QStringLiteral("(ohne Titel)") : title,
                                               desc, keywords, intBewertung, false, blnOverwrite, &dates);
        } else if (pending == Kind::Bookmark && (!title.isEmpty() || !url.isEmpty())) {
            // A bookmark without a title (an icon-only toolbar entry) goes by its address.
            const long id = AddImportedBookmark(stack.last(), title.isEmpty() ? url : title, url, desc, intBewertung,
                                                true, blnOverwrite, keywords, &dates);
            data.SetKurzwort(id, shortcut);
        }
        pending = Kind::Nothing;
    };
    // The text of an element up to its closing tag (or the next tag that shapes the file).
    // replay: it stopped at such a tag, which is then read as the next one.
    bool replay = false;
    const auto elementText = [&](Tag closing) {
        QString s;
        while (tokens.Next(t)) {
            if (t.tag == Tag::None) {
                s += QStringView(text).mid(t.begin, t.end - t.begin);
            } else if (t.tag == closing) {
                return s;
            } else if (t.tag != Tag::Other && t.tag != Tag::BR && t.tag != Tag::P) {
                replay = true;
                break;
            }
        }
        return s;
    };

    qint64 count = 0;
    bool finished = false;
    while (!finished && (replay || tokens.Next(t))) {
        replay = false;
        if ((++count & 1023) == 0)
            ExchangeProgress(tokens.Position(), text.size());
        switch (t.tag) {
        case Tag::None:
        case Tag::Other:
            if (inDescription)
                description.Text(QStringView(text).mid(t.begin, t.end - t.begin));
            break;
        case Tag::BR:
            if (inDescription)
                description.Break();
            break;
        case Tag::P:
            break;
        case Tag::DD:
            if (pending == Kind::Nothing)
                break;
            if (inDescription)
                description.NextPart();
            inDescription = true;
            break;
        case Tag::H3: {
            flush();
            pendingFolder = -1;
            readTag(QStringView(text).mid(t.begin, t.end - t.begin), nullptr, dates, keywords, shortcut);
            title = DecodeEntities(elementText(Tag::EndH3));
            pending = Kind::Folder;
            break;
        }
        case Tag::A: {
            flush();
            pendingFolder = -1;
            readTag(QStringView(text).mid(t.begin, t.end - t.begin), &url, dates, keywords, shortcut);
            title = DecodeEntities(elementText(Tag::EndA));
            pending = Kind::Bookmark;
            break;
        }
        case Tag::DL:
            flush();
            if (pendingFolder >= 0)
                stack.append(pendingFolder);
            else if (!topOpened)
                topOpened = true;
            else
                stack.append(stack.last());
            topOpened = true;
            pendingFolder = -1;
            break;
        case Tag::EndDL:
            flush();
            pendingFolder = -1;
            // Closing the file's own list ends the reading: what follows is not part of it.
            if (stack.size() < 2)
                finished = true;
            else
                stack.removeLast();
            break;
        case Tag::DT:
        case Tag::HR:
        case Tag::EndH3:
        case Tag::EndA:
        case Tag::Doctype:
            flush();
            pendingFolder = -1;
            break;
        }
    }
    flush();
    trans->Commit();
    ExchangeProgress(text.size(), text.size());
    return true;
}
