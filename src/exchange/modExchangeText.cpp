#include "exchange/modExchangeText.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modHugePages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar cp1252(unsigned char b) {
    return QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
}

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there are not one:
// overlong forms, surrogates and code points above U+10FFFF are not valid.
int utf8Sequence(const unsigned char* p, qsizetype left, char32_t& code) {
    const unsigned char b = p[0];
    int n = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, code = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, code = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// The charset that a <meta> tag near the start declares, lower case; empty when none.
QByteArray declaredCharset(QByteArrayView data) {
    const QByteArray head = data.first(std::min<qsizetype>(data.size(), 4096)).toByteArray().toLower();
    qsizetype from = 0;
    while (true) {
        const qsizetype meta = head.indexOf("<meta", from);
        if (meta < 0)
            return QByteArray();
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray tag = head.mid(meta, end < 0 ? -1 : end - meta);
        const qsizetype cs = tag.indexOf("charset=");
        if (cs >= 0) {
            qsizetype i = cs + 8;
            while (i < tag.size() && (tag.at(i) == '"' || tag.at(i) == '\'' || tag.at(i) == ' '))
                ++i;
            qsizetype j = i;
            while (j < tag.size() && (QChar::isLetterOrNumber(uchar(tag.at(j))) || tag.at(j) == '-' ||
                                      tag.at(j) == '_' || tag.at(j) == ':' || tag.at(j) == '.'))
                ++j;
            if (j > i)
                return tag.mid(i, j - i);
        }
        if (end < 0)
            return QByteArray();
        from = end;
    }
}

const QHash<QString, char32_t>& entityTable() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        // ISO-8859-1 characters 160..255, in code order.
        static const char* const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        static_assert(sizeof(latin1) / sizeof(latin1[0]) == 96);
        for (int i = 0; i < 96; ++i)
            t.insert(QString::fromLatin1(latin1[i]), char32_t(160 + i));
        const struct {
            const char* name;
            char32_t code;
        } others[] = {
            {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},       {"OElig", 338},
            {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},  {"Yuml", 376},    {"fnof", 402},    {"circ", 710},
            {"tilde", 732},   {"ensp", 8194},   {"emsp", 8195},   {"thinsp", 8201}, {"zwnj", 8204},   {"zwj", 8205},
            {"lrm", 8206},    {"rlm", 8207},    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},
            {"sbquo", 8218},  {"ldquo", 8220},  {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},
            {"bull", 8226},   {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},  {"lsaquo", 8249},
            {"rsaquo", 8250}, {"euro", 8364},   {"trade", 8482},  {"larr", 8592},   {"uarr", 8593},   {"rarr", 8594},
            {"darr", 8595},   {"harr", 8596},   {"minus", 8722},
        };
        for (const auto& o : others)
            t.insert(QString::fromLatin1(o.name), o.code);
        return t;
    }();
    return table;
}

bool validCodePoint(char32_t c) {
    return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

ExchangeProgressFn& progressFn() {
    static ExchangeProgressFn fn;
    return fn;
}
} // namespace

QString DecodeCp1252(QByteArrayView data) {
    QString out(data.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char c : data)
        *p++ = cp1252(static_cast<unsigned char>(c));
    return out;
}

namespace {
// The work of DecodeMixed on a piece of a file: writes at most one character per byte to o and
// returns how many bytes it took. Unless final, it stops before a sequence that the end of the
// piece cuts off, so that the next piece decides it with all its bytes, as if in one piece.
qsizetype decodeMixedInto(const unsigned char* p, qsizetype n, bool final, char16_t*& o) {
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time: most of a bookmark file is markup.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                o[k] = char16_t(p[i + k]);
            o += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            *o++ = char16_t(b);
            ++i;
            continue;
        }
        if (!final && b >= 0xC2 && b <= 0xF4 && n - i < (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2))
            break;
        char32_t code = 0;
        const int len = utf8Sequence(p + i, n - i, code);
        if (len == 0) {
            *o++ = cp1252(b).unicode();
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            *o++ = QChar::highSurrogate(code);
            *o++ = QChar::lowSurrogate(code);
        } else {
            *o++ = char16_t(code);
        }
        i += len;
    }
    return i;
}
} // namespace

QString DecodeMixed(QByteArrayView data) {
    // Never more characters than bytes: written straight into the text, which is cut to its
    // length at the end (appending character by character was most of reading a large file).
    const qsizetype n = data.size();
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    AdviseHugePages(o, size_t(n) * sizeof(char16_t));
    char16_t* const start = o;
    decodeMixedInto(reinterpret_cast<const unsigned char*>(data.data()), n, true, o);
    out.truncate(o - start);
    return out;
}

QString DecodeText(const QByteArray& data) {
    QByteArrayView bytes(data);
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = DecodeMixed(bytes.sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringConverter::Flag::Stateless);
        text = utf16.decode(bytes.sliced(2));
    } else {
        const QByteArray charset = declaredCharset(bytes);
        // Web pages that say Latin-1 or ASCII are written in Windows-1252 in practice.
        if (charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1" || charset == "latin1" ||
            charset == "iso8859-1" || charset == "us-ascii") {
            text = DecodeCp1252(bytes);
        } else if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
            QStringDecoder declared(charset.constData(), QStringConverter::Flag::Stateless);
            text = declared.isValid() ? declared.decode(bytes) : DecodeMixed(bytes);
        } else {
            text = DecodeMixed(bytes);
        }
    }
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    return text;
}

FileRead ReadFileBytes(const QString& strFilename, qint64 maxBytes, QByteArray& data) {
    return ReadFileBytes(QFile::encodeName(strFilename), maxBytes, data);
}

namespace {
// Opens a regular file of at most maxBytes for reading (a name relative to the folder dirFd,
// or AT_FDCWD); its size at that moment in size.
FileRead openRegular(int dirFd, const QByteArray& nativePath, qint64 maxBytes, QFile& f, qint64& size) {
    // Opened without blocking, so that a named pipe does not wait for a writer; only a regular
    // file is then read, and never more than the limit, whatever its size says.
    const int fd = ::openat(dirFd, nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return FileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileRead::NotRegular;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Failed;
    }
    size = st.st_size;
    return FileRead::Ok;
}

// Reads up to want bytes (fewer only at the end of the file) onto the end of data; false on a
// read error.
bool readOnto(QFile& f, QByteArray& data, qint64 want) {
    const qsizetype at = data.size();
    data.resize(at + qsizetype(want));
    qint64 got = 0;
    while (got < want) {
        const qint64 n = f.read(data.data() + at + got, want - got);
        if (n < 0) {
            data.truncate(at + qsizetype(got));
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(at + qsizetype(got));
    return true;
}
} // namespace

FileRead ReadFileBytes(const QByteArray& nativePath, qint64 maxBytes, QByteArray& data) {
    return ReadFileBytesAt(AT_FDCWD, nativePath, maxBytes, data);
}

FileRead ReadFileBytesAt(int dirFd, const QByteArray& nativeName, qint64 maxBytes, QByteArray& data) {
    data.clear();
    QFile f;
    qint64 size = 0;
    const FileRead opened = openRegular(dirFd, nativeName, maxBytes, f, size);
    if (opened != FileRead::Ok)
        return opened;
    // Room for the size the file says (one byte more shows that it grew), then whatever came
    // on top, up to the limit.
    const qint64 expected = std::min<qint64>(size + 1, maxBytes + 1);
    data.reserve(qsizetype(expected));
    AdviseHugePages(data.constData(), size_t(expected));
    if (!readOnto(f, data, expected))
        return FileRead::Failed;
    if (data.size() == expected && data.size() <= maxBytes && !readOnto(f, data, maxBytes + 1 - data.size()))
        return FileRead::Failed;
    if (data.size() > maxBytes) {
        data.clear();
        return FileRead::TooLarge;
    }
    return FileRead::Ok;
}

FileRead ReadTextFile(const QString& strFilename, QString& strText, qint64 maxBytes) {
    QFile f;
    qint64 size = 0;
    const FileRead opened = openRegular(AT_FDCWD, QFile::encodeName(strFilename), maxBytes, f, size);
    if (opened != FileRead::Ok)
        return opened;
    // The start decides how the file is read (byte-order mark, declared charset).
    constexpr qint64 kPiece = 1 << 20;
    QByteArray data;
    qint64 want = std::min<qint64>(kPiece, maxBytes + 1);
    if (!readOnto(f, data, want))
        return FileRead::Failed;
    qint64 total = data.size();
    bool eof = total < want;
    if (total > maxBytes)
        return FileRead::TooLarge;
    const QByteArray charset = declaredCharset(data);
    const bool mixed =
        !data.startsWith("\xFF\xFE") && !data.startsWith("\xFE\xFF") &&
        (data.startsWith("\xEF\xBB\xBF") || charset.isEmpty() || charset == "utf-8" || charset == "utf8");
    if (!mixed) {
        // Other encodings are rare: the whole file, then DecodeText.
        if (!eof && !readOnto(f, data, maxBytes + 1 - total))
            return FileRead::Failed;
        if (data.size() > maxBytes)
            return FileRead::TooLarge;
        strText = DecodeText(data);
        return FileRead::Ok;
    }
    // UTF-8 and Windows-1252 mixed, as DecodeText reads it, decoded piece by piece into one
    // text: the whole file as bytes beside its text was memory that had to be cleared first.
    QString text(qsizetype(std::min<qint64>(size, maxBytes)) + 8, Qt::Uninitialized);
    AdviseHugePages(text.constData(), size_t(text.size()) * sizeof(char16_t));
    qsizetype written = 0;
    qsizetype from = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    bool sawNul = false;
    while (true) {
        // Never more characters than bytes.
        if (text.size() - written < data.size() - from)
            text.resize(written + (data.size() - from) + qsizetype(kPiece));
        char16_t* const start = reinterpret_cast<char16_t*>(text.data()) + written;
        char16_t* o = start;
        from += decodeMixedInto(reinterpret_cast<const unsigned char*>(data.constData()) + from, data.size() - from,
                                eof, o);
        sawNul = sawNul || std::char_traits<char16_t>::find(start, size_t(o - start), u'\0') != nullptr;
        written += o - start;
        if (eof)
            break;
        // The bytes of a sequence that the piece cut off go in front of the next piece.
        data.remove(0, from);
        from = 0;
        const qsizetype carried = data.size();
        want = std::min<qint64>(kPiece, maxBytes + 1 - total);
        if (!readOnto(f, data, want))
            return FileRead::Failed;
        total += data.size() - carried;
        if (total > maxBytes)
            return FileRead::TooLarge;
        eof = data.size() - carried < want;
    }
    text.truncate(written);
    if (sawNul)
        text.remove(QChar(0));
    strText = std::move(text);
    return FileRead::Ok;
}

QString ReadErrorText(const QString& strFilename, FileRead why, qint64 maxBytes) {
    switch (why) {
    case FileRead::NotRegular:
        return QStringLiteral("Die Datei \"%1\" ist keine gewöhnliche Datei und wurde übersprungen.").arg(strFilename);
    case FileRead::TooLarge:
        return QStringLiteral("Die Datei \"%1\" ist größer als %2 und wurde übersprungen.")
            .arg(strFilename, maxBytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                                                      : QStringLiteral("%1 KB").arg(maxBytes / 1024));
    default:
        return QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden.").arg(strFilename);
    }
}

bool clsLineReader::Next(QString& line) {
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    const QChar* d = m_text.constData();
    qsizetype end = m_pos;
    while (end < n && d[end] != QLatin1Char('\n') && d[end] != QLatin1Char('\r'))
        ++end;
    line = m_text.mid(m_pos, end - m_pos);
    if (end < n && d[end] == QLatin1Char('\r') && end + 1 < n && d[end + 1] == QLatin1Char('\n'))
        ++end;
    m_pos = end + 1;
    return true;
}

QString NormaliseLine(const QString& strLine) {
    QString s = strLine;
    s.remove(QLatin1Char('\t'));
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return i ? s.mid(i) : s;
}

QString StripTags(const QString& strLine) {
    // One pass gives the same text as cutting the first tag again and again: what lies before
    // the cursor never holds a "<".
    QString out;
    out.reserve(strLine.size());
    const qsizetype n = strLine.size();
    qsizetype i = 0;
    while (i < n) {
        if (strLine.at(i) == QLatin1Char('<')) {
            const qsizetype close = strLine.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        out.append(strLine.at(i++));
    }
    return out;
}

QString DecodeEntities(const QString& strText) {
    qsizetype amp = strText.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return strText;
    const QStringView text(strText);
    QString out;
    out.reserve(strText.size());
    const qsizetype n = strText.size();
    qsizetype i = 0;
    while (i < n) {
        // The text up to the next "&" is taken as it is, in one piece.
        if (amp < 0 || amp < i)
            amp = strText.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out.append(text.mid(i));
            break;
        }
        out.append(text.mid(i, amp - i));
        i = amp;
        const QChar c = strText.at(i);
        // A reference is short; looking no further than 32 characters keeps this linear.
        const qsizetype within = text.mid(i + 1, 32).indexOf(QLatin1Char(';'));
        const qsizetype semi = within < 0 ? -1 : i + 1 + within;
        if (semi < 0) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView body = text.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (body.size() > 1 && body.at(0) == QLatin1Char('#')) {
            bool ok = false;
            uint v = 0;
            if (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'))
                v = body.mid(2).toUInt(&ok, 16);
            else
                v = body.mid(1).toUInt(&ok, 10);
            if (ok && validCodePoint(v))
                code = v;
        } else {
            code = entityTable().value(body.toString(), 0);
        }
        if (code == 0) {
            out.append(c);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out.append(QChar::highSurrogate(code));
            out.append(QChar::lowSurrogate(code));
        } else {
            out.append(QChar(char16_t(code)));
        }
        i = semi + 1;
    }
    return out;
}

QString EscapeMarkup(const QString& strText) {
    QString out;
    out.reserve(strText.size() + 16);
    for (const QChar c : strText) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString DiskFullText() {
    return QStringLiteral("Der Datenträger ist voll.");
}

bool WriteFully(QFileDevice& file, const char* data, qint64 size, int& errorNumber) {
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0) {
            // A write that stopped short is tried again for the rest: only then does the file
            // system say why (no room, file too large).
            errorNumber = errno;
            return false;
        }
        done += n;
    }
    return true;
}

bool FlushFully(QFileDevice& file, int& errorNumber) {
    // QSaveFile syncs the file itself before the rename; a second sync of our own doubled the
    // time of an export of many small files and is not needed to see a full disk, which the
    // writes themselves report on the local file systems.
    errno = 0;
    if (!file.flush()) {
        errorNumber = errno;
        return false;
    }
    return true;
}

bool IsDiskFullError(const QFileDevice& file, int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EFBIG || errorNumber == EDQUOT ||
           file.error() == QFileDevice::ResourceError;
}

QString FileErrorText(QFileDevice::FileError error, int errorNumber, const QString& strOriginal) {
    // The system's cause says most; Qt's own texts, and strerror in the C locale, are English.
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskFullText();
    case EACCES:
    case EPERM:
        return QStringLiteral("Der Zugriff wurde verweigert.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Der Ordner existiert nicht.");
    case EISDIR:
        return QStringLiteral("An dieser Stelle gibt es einen Ordner mit diesem Namen.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case EIO:
        return QStringLiteral("Beim Zugriff auf den Datenträger ist ein Ein-/Ausgabefehler aufgetreten.");
    default:
        break;
    }
    switch (error) {
    case QFileDevice::ResourceError:
        return DiskFullText();
    case QFileDevice::PermissionsError:
        return QStringLiteral("Der Zugriff wurde verweigert.");
    case QFileDevice::OpenError:
        return QStringLiteral("Die Datei konnte nicht angelegt werden.");
    case QFileDevice::WriteError:
        return QStringLiteral("Beim Schreiben ist ein Fehler aufgetreten.");
    case QFileDevice::ReadError:
        return QStringLiteral("Beim Lesen ist ein Fehler aufgetreten.");
    case QFileDevice::RenameError:
        return QStringLiteral("Die fertige Datei konnte nicht an ihren Platz gebracht werden.");
    case QFileDevice::RemoveError:
        return QStringLiteral("Die alte Datei konnte nicht entfernt werden.");
    case QFileDevice::ResizeError:
        return QStringLiteral("Die Größe der Datei konnte nicht geändert werden.");
    case QFileDevice::PositionError:
        return QStringLiteral("Die Position in der Datei konnte nicht gesetzt werden.");
    case QFileDevice::CopyError:
        return QStringLiteral("Die Datei konnte nicht kopiert werden.");
    case QFileDevice::AbortError:
        return QStringLiteral("Der Vorgang wurde abgebrochen.");
    case QFileDevice::TimeOutError:
        return QStringLiteral("Die Zeit für den Vorgang ist abgelaufen.");
    default:
        break;
    }
    const QString original =
        strOriginal.isEmpty() && errorNumber ? QString::fromLocal8Bit(std::strerror(errorNumber)) : strOriginal;
    if (original.isEmpty())
        return QStringLiteral("Es ist ein unbekannter Fehler aufgetreten.");
    return QStringLiteral("Es ist ein unbekannter Fehler aufgetreten (%1).").arg(original);
}

QString WriteFailureReason(const QFileDevice& file, int errorNumber) {
    if (IsDiskFullError(file, errorNumber))
        return DiskFullText();
    if (QFileInfo(file.fileName()).isDir())
        return FileErrorText(file.error(), EISDIR, QString());
    return FileErrorText(file.error(), errorNumber, file.errorString());
}

clsTextFileWriter::clsTextFileWriter(const QString& strFilename) : m_file(strFilename) {}

clsTextFileWriter::~clsTextFileWriter() {
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool clsTextFileWriter::Open() {
    errno = 0;
    m_failed = !m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (m_failed) {
        m_errorNumber = errno;
        m_diskFull = IsDiskFullError(m_file, m_errorNumber);
    }
    return !m_failed;
}

void clsTextFileWriter::Put(const char* data, qint64 size) {
    if (m_failed || size == 0)
        return;
    int errorNumber = 0;
    if (!WriteFully(m_file, data, size, errorNumber)) {
        m_failed = true;
        m_diskFull = IsDiskFullError(m_file, errorNumber);
        m_errorNumber = errorNumber;
    }
}

void clsTextFileWriter::Write(const QString& strText) {
    if (m_failed)
        return;
    m_buffer += strText.toUtf8();
    if (m_buffer.size() >= kBufferSize)
        Flush();
}

void clsTextFileWriter::WriteBytes(QByteArrayView data) {
    if (m_failed)
        return;
    if (m_buffer.size() + data.size() < kBufferSize) {
        m_buffer += data;
        return;
    }
    Flush();
    Put(data.data(), data.size());
}

void clsTextFileWriter::Flush() {
    if (m_failed || m_buffer.isEmpty())
        return;
    Put(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
}

bool clsTextFileWriter::Commit() {
    Flush();
    if (!m_failed && m_file.isOpen()) {
        int errorNumber = 0;
        if (!FlushFully(m_file, errorNumber)) {
            m_failed = true;
            m_diskFull = IsDiskFullError(m_file, errorNumber);
            m_errorNumber = errorNumber;
        }
    }
    if (m_failed || !m_file.isOpen()) {
        if (m_file.isOpen())
            m_file.cancelWriting();
        m_failed = true;
        return false;
    }
    m_failed = !m_file.commit();
    return !m_failed;
}

QString clsTextFileWriter::ErrorString() const {
    if (m_diskFull)
        return DiskFullText();
    // QSaveFile reports a folder of the target's name only as a failed write.
    if (QFileInfo(m_file.fileName()).isDir())
        return FileErrorText(m_file.error(), EISDIR, QString());
    return FileErrorText(m_file.error(), m_errorNumber, m_file.errorString());
}

void ReportWriteError(const QString& strFilename, const QString& strReason) {
    QString text = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(strFilename);
    if (!strReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(strReason);
    cErrors->ErrorMsg(text);
}

void ReportReadError(const QString& strFilename, FileRead why, qint64 maxBytes) {
    cErrors->ErrorMsg(ReadErrorText(strFilename, why, maxBytes));
}

void SetExchangeProgress(ExchangeProgressFn fn) {
    progressFn() = std::move(fn);
}

bool ExchangeProgressWanted() {
    return bool(progressFn());
}

void ExchangeProgress(qint64 done, qint64 total) {
    if (progressFn())
        progressFn()(done, total);
}
