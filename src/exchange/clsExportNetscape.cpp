#include "exchange/clsExportNetscape.h"

#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsImportNetscape.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <algorithm>
#include <charconv>

namespace {
// The entries are written as the store's bytes, without a text made of each: the escaped
// characters are all ASCII, which UTF-8 never uses inside a longer sequence, so escaping the
// bytes gives what escaping the text and encoding it gives. Bytes that would not come back
// unchanged from a text (no valid UTF-8, a leading byte-order mark) take the way through one.
bool sameAsText(QByteArrayView b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        char32_t code = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, code = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, code = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, code = c & 0x07, min = 0x10000;
        if (len == 0 || n - i < len)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The bytes a text of these bytes would be written as.
QByteArrayView asWritten(QByteArrayView b, QByteArray& holder) {
    if (sameAsText(b))
        return b;
    holder = QString::fromUtf8(b).toUtf8();
    return holder;
}

// EscapeMarkup on bytes that are asWritten already.
void appendEscaped(QByteArray& out, QByteArrayView b) {
    const char* p = b.data();
    const qsizetype n = b.size();
    qsizetype run = 0; // start of the bytes not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const char* ref;
        switch (p[i]) {
        case '&':
            ref = "&amp;";
            break;
        case '<':
            ref = "&lt;";
            break;
        case '>':
            ref = "&gt;";
            break;
        case '"':
            ref = "&quot;";
            break;
        case '\t':
            ref = "&#9;";
            break;
        case '\n':
            ref = "&#10;";
            break;
        case '\r':
            ref = "&#13;";
            break;
        default:
            continue;
        }
        out.append(p + run, i - run);
        out.append(ref);
        run = i + 1;
    }
    out.append(p + run, n - run);
}

// Indentation shows the nesting to a reader of the file; past this depth it only makes the file
// larger (a chain of 20,000 folders would take half a gigabyte of tabs).
constexpr int kMaxIndent = 32;

// Every line of the entries sits one level deeper than the store's level: inside the file's
// own list.
void appendTabs(QByteArray& out, int n) {
    out.append(qsizetype(std::min(n + 1, kMaxIndent)), '\t');
}

// DescriptionText on bytes: one "<DD>" line, its line breaks as "<br>" and a blank that starts
// a later line as a reference, so that a reader keeps it.
void appendDescription(QByteArray& out, QByteArrayView d) {
    QByteArray holder;
    const QByteArrayView text = asWritten(d, holder);
    if (text.isEmpty())
        return;
    out.append("<DD>");
    qsizetype from = 0;
    for (bool first = true;; first = false) {
        const qsizetype crlf = text.indexOf(QByteArrayView("\r\n"), from);
        QByteArrayView part = text.sliced(from, (crlf < 0 ? text.size() : crlf) - from);
        if (!first) {
            out.append("<br>\r\n");
            if (part.startsWith(' ')) {
                out.append("&#32;");
                part = part.sliced(1);
            }
        }
        appendEscaped(out, part);
        if (crlf < 0)
            break;
        from = crlf + 2;
    }
    out.append("\r\n");
}

void appendText(QByteArray& out, QByteArrayView b) {
    QByteArray holder;
    appendEscaped(out, asWritten(b, holder));
}

void appendDate(QByteArray& out, const char* name, QByteArrayView date) {
    qint64 secs = 0;
    if (!DbDateToUnix(date, secs))
        return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, secs).ptr;
    out.append(name);
    out.append(digits, end - digits);
    out.append('"');
}

// The attributes that browsers read beside the address: the dates that are set, and the
// keywords as tags.
void appendExtras(QByteArray& out, const WalkBytes& e) {
    appendDate(out, " ADD_DATE=\"", e.added);
    appendDate(out, " LAST_VISIT=\"", e.visited);
    appendDate(out, " LAST_MODIFIED=\"", e.edited);
    if (!e.blnFolder && !e.shortcut.isEmpty()) {
        out.append(" SHORTCUTURL=\"");
        appendText(out, e.shortcut);
        out.append('"');
    }
    if (e.keywords.isEmpty())
        return;
    const QByteArray tags = TagsFromKeywords(QString::fromUtf8(e.keywords)).toUtf8();
    if (tags.isEmpty())
        return;
    out.append(" TAGS=\"");
    appendEscaped(out, tags);
    out.append('"');
}
} // namespace

QString clsExportNetscape::DescriptionText(const QString& strDescription) {
    const QStringList parts = strDescription.split(QStringLiteral("\r\n"));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = EscapeMarkup(parts.at(i));
        // The reader drops the blanks a line starts with; the first one is kept as a reference.
        if (i > 0 && part.startsWith(QLatin1Char(' ')))
            part.replace(0, 1, QStringLiteral("&#32;"));
        out << part;
    }
    return out.join(QStringLiteral("<br>\r\n"));
}

bool clsExportNetscape::DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders,
                                 bool blnOverwrite) {
    ResetDateConversions();
    Q_UNUSED(blnIncludeSubfolders);
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    // The old file's entries are read in as temporary entries inside a savepoint of their own:
    // undoing it after the write leaves the store exactly as it was, its id counter included,
    // also when the write fails half-way.
    auto merge = db->BeginTrans();
    if (!blnOverwrite && FileExists(strToFileName)) {
        // A file whose entries could not be read (too large, no access) is left as it is:
        // replacing it would lose them. The read error has been shown.
        clsImportNetscape old;
        if (!old.DoImport(strToFileName, lngFolder, 255, false, false) && old.ReadFailed())
            return false;
    }

    clsTextFileWriter out(strToFileName);
    if (!out.Open()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    const QString generatedBy = EscapeMarkup(GetLanguageText(QStringLiteral("ExportGeneratedBy")));
    out.WriteLine(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    out.WriteLine(QStringLiteral("<!-- This is an automatically generated file."));
    out.WriteLine(QStringLiteral("It will be read and overwritten."));
    out.WriteLine(QStringLiteral("Do Not Edit! -->"));
    out.WriteLine(QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"));
    out.WriteLine();
    out.WriteLine();
    out.WriteLine(QStringLiteral("<title>") + generatedBy + QStringLiteral("</title>"));
    out.WriteLine(QStringLiteral("<h1>") + generatedBy + QStringLiteral("</h1>"));
    out.WriteLine();
    // The file's own list holds every entry, as the browsers write it; readers that look for the
    // entries inside it find none otherwise.
    out.WriteLine(QStringLiteral("<DL><p>"));

    clsExportWalk walk(db, lngFolder, ExportWalkOptions());
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    // The entries go into one buffer, handed to the file in large pieces.
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray buffer;
    buffer.reserve(kChunk + (1 << 16));
    const auto flush = [&out, &buffer](qsizetype atLeast) {
        if (buffer.size() >= atLeast) {
            out.WriteBytes(buffer);
            buffer.resize(0);
        }
    };
    // The first top-level folder named like a browser's toolbar is the toolbar of the browser that
    // reads the file.
    bool toolbarMarked = false;
    walk.onEntryBytes = [&](const WalkBytes& e) {
        if (e.blnFolder) {
            appendTabs(buffer, e.intLevel + 1);
            buffer.append("<DT><H3");
            appendExtras(buffer, e);
            if (e.intLevel == 0 && !toolbarMarked && IsToolbarFolderName(QString::fromUtf8(e.title))) {
                toolbarMarked = true;
                buffer.append(" PERSONAL_TOOLBAR_FOLDER=\"true\"");
            }
            buffer.append(">");
            appendText(buffer, e.title);
            buffer.append("</H3>\r\n");
            appendDescription(buffer, e.description);
            appendTabs(buffer, e.intLevel + 1);
            buffer.append("<DL><P>\r\n");
        } else {
            appendTabs(buffer, e.intLevel);
            buffer.append("<DT><A HREF=\"");
            appendText(buffer, e.url);
            buffer.append("\"");
            appendExtras(buffer, e);
            buffer.append(">");
            appendText(buffer, e.title);
            buffer.append("</A>\r\n");
            appendDescription(buffer, e.description);
        }
        flush(kChunk);
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
    };
    walk.onLeaveBytes = [&](const WalkBytes& e) {
        appendTabs(buffer, e.intLevel);
        buffer.append("</DL><p>\r\n");
    };
    walk.Run();
    buffer.append("</DL><p>\r\n");
    flush(1);

    if (!out.Commit()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    merge.reset();
    MainData().DeleteTemporaryItems();
    trans->Commit();
    ExchangeProgress(total, total);
    return true;
}
