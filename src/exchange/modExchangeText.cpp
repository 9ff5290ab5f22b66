#include "exchange/modExchangeText.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(const QByteArray& data) {
    QString out(data.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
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

QString DecodeText(const QByteArray& data) {
    QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(data);
}

bool ReadTextFile(const QString& strFilename, QString& strText) {
    QFile f(strFilename);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    strText = DecodeText(f.readAll());
    return f.error() == QFile::NoError;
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
    if (!strText.contains(QLatin1Char('&')))
        return strText;
    QString out;
    out.reserve(strText.size());
    const qsizetype n = strText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = strText.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            ++i;
            continue;
        }
        // A reference is short; looking no further than 32 characters keeps this linear.
        const qsizetype semi = strText.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 32) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView body = QStringView(strText).mid(i + 1, semi - i - 1);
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
        out.append(QString::fromUcs4(&code, 1));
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

clsTextFileWriter::clsTextFileWriter(const QString& strFilename) : m_file(strFilename) {}

clsTextFileWriter::~clsTextFileWriter() {
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool clsTextFileWriter::Open() {
    m_failed = !m_file.open(QIODevice::WriteOnly);
    return !m_failed;
}

void clsTextFileWriter::Write(const QString& strText) {
    if (m_failed)
        return;
    m_buffer += strText.toUtf8();
    if (m_buffer.size() >= 1 << 16)
        Flush();
}

void clsTextFileWriter::WriteBytes(const QByteArray& data) {
    if (m_failed)
        return;
    m_buffer += data;
    Flush();
}

void clsTextFileWriter::Flush() {
    if (m_failed || m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

bool clsTextFileWriter::Commit() {
    Flush();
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
    return m_file.errorString();
}

void ReportWriteError(const QString& strFilename, const QString& strReason) {
    QString text = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(strFilename);
    if (!strReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(strReason);
    cErrors->ErrorMsg(text);
}

void ReportReadError(const QString& strFilename) {
    cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden.").arg(strFilename));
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
