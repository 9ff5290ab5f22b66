/*
 * Converts between Unix seconds and the store's "yyyy-MM-dd HH:mm:ss" local-time text without
 * building a QDateTime for each value. Civil-date arithmetic does the calendar work. Per-day UTC
 * offsets are cached in two static hashes, one keyed by UTC day and one by local day. Days whose
 * offset changes are marked and sent through QDateTime or DbParseDate instead.
 * ResetDateConversions empties both caches so the offsets are asked anew. The file also reads Unix
 * timestamps in seconds, milliseconds or microseconds, and converts tag lists to keyword text and
 * back.
 */
#include "exchange/modExchangeDates.h"

#include "store/clsDbEngine.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <climits>
#include <limits>

namespace {
constexpr qint64 kDay = 86400;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the leap day falls at the
    // year's end. Trace for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, 584388 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    // Rounds the era down for negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // The shift by 719468 makes day 0 fall on 0000-03-01, the start of an era.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

qint64 floorDiv(qint64 a, qint64 b) {
    // Rounds toward negative infinity: floorDiv(-1, 86400) is -1, so one second before 1970 lies
    // in day -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The local time's distance from UTC is the same through almost every day; it is asked of the
// system once per day met, and a day on which it changes is converted date by date.
constexpr int kChanges = INT_MIN;

QHash<qint64, int>& utcCache() {
    static QHash<qint64, int> cache;
    return cache;
}
QHash<qint64, int>& localCache() {
    static QHash<qint64, int> cache;
    return cache;
}

// Compares the offsets at the first and last second of the UTC day; if they are equal, that offset
// holds for the whole day, otherwise the day is marked kChanges. Results stay cached until
// ResetDateConversions.
int utcDayOffset(qint64 utcDay) {
    QHash<qint64, int>& cache = utcCache();
    const auto it = cache.constFind(utcDay);
    if (it != cache.cend())
        return *it;
    const int first = QDateTime::fromSecsSinceEpoch(utcDay * kDay).offsetFromUtc();
    const int last = QDateTime::fromSecsSinceEpoch(utcDay * kDay + kDay - 1).offsetFromUtc();
    const int offset = first == last ? first : kChanges;
    cache.insert(utcDay, offset);
    return offset;
}

// Local midnight and 23:59:59 lie 86399 seconds apart only when no transition falls in the day.
// Example at UTC+1: local day 1 starts at 82800, so the offset is 86400 - 82800 = 3600.
int localDayOffset(qint64 localDay) {
    QHash<qint64, int>& cache = localCache();
    const auto it = cache.constFind(localDay);
    if (it != cache.cend())
        return *it;
    const QDate date = QDate(1970, 1, 1).addDays(localDay);
    const qint64 first = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 last = QDateTime(date, QTime(23, 59, 59)).toSecsSinceEpoch();
    const int offset = last - first == kDay - 1 ? int(localDay * kDay - first) : kChanges;
    cache.insert(localDay, offset);
    return offset;
}

// Writes value (not negative, fewer than 10^width) with leading zeros.
void putDigits(QChar* at, qint64 value, int width) {
    // Fills from the right, so value is written with exactly width digits.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = QChar(u'0' + char16_t(value % 10));
        value /= 10;
    }
}

// Returns -1 at the first non-digit; callers read only positions inside the fixed 19-character
// layout.
int digits(QByteArrayView t, int at, int count) {
    int v = 0;
    for (int i = at; i < at + count; ++i) {
        const char c = t.at(i);
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool slowDbDateToUnix(QByteArrayView text, qint64& secs) {
    const QDateTime dt = DbParseDate(QString::fromUtf8(text));
    // 1800-01-01 yields false, the same as an unparseable text.
    if (!dt.isValid() || dt.date() == QDate(1800, 1, 1))
        return false;
    secs = dt.toSecsSinceEpoch();
    return true;
}

QStringList tagList(QStringView text) {
    QStringList tags;
    qsizetype from = 0;
    // Reaching i == size acts as a final separator, so the last tag is kept. Example: "a,
    // b,,\r\nc" gives a, b, c, with the empty pieces dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
            text.at(i) != QLatin1Char('\n'))
            continue;
        const QStringView tag = text.mid(from, i - from).trimmed();
        if (!tag.isEmpty())
            tags << tag.toString();
        from = i + 1;
    }
    return tags;
}
} // namespace

void ResetDateConversions() {
    utcCache().clear();
    localCache().clear();
}

QString UnixToDbDate(qint64 secs) {
    // Years 1 to 9999 lie well inside these bounds; the check keeps the arithmetic in range.
    constexpr qint64 kLimit = qint64(400) * 366 * kDay * 26;
    if (secs < -kLimit || secs > kLimit)
        return QString();
    // The offset of the UTC day holding secs; floorDiv keeps dates before 1970 in the right day.
    const int offset = utcDayOffset(floorDiv(secs, kDay));
    if (offset == kChanges) {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs);
        return dt.date().year() < 1 || dt.date().year() > 9999 ? QString() : DbDate(dt).toString();
    }
    // Example at UTC+1: secs 0 gives local 3600, day 0, inDay 3600, which is "1970-01-01
    // 01:00:00".
    const qint64 local = secs + offset;
    const qint64 day = floorDiv(local, kDay);
    const qint64 inDay = local - day * kDay;
    qint64 y;
    unsigned m, d;
    civilFromDays(day, y, m, d);
    if (y < 1 || y > 9999)
        return QString();
    // All 19 characters are written below.
    QString out(19, Qt::Uninitialized);
    QChar* p = out.data();
    putDigits(p, y, 4);
    p[4] = QLatin1Char('-');
    putDigits(p + 5, m, 2);
    p[7] = QLatin1Char('-');
    putDigits(p + 8, d, 2);
    p[10] = QLatin1Char(' ');
    putDigits(p + 11, inDay / 3600, 2);
    p[13] = QLatin1Char(':');
    putDigits(p + 14, inDay / 60 % 60, 2);
    p[16] = QLatin1Char(':');
    putDigits(p + 17, inDay % 60, 2);
    return out;
}

bool DbDateToUnix(QByteArrayView text, qint64& secs) {
    if (text.isEmpty())
        return false;
    // The store writes every date as "yyyy-MM-dd HH:mm:ss"; anything else goes the long way.
    if (text.size() != 19 || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' ' || text.at(13) != ':' ||
        text.at(16) != ':')
        return slowDbDateToUnix(text, secs);
    const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    // Out-of-range fields, such as month 13 or hour 24, go to the slow parser, not to an error.
    if (y < 1 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || !QDate::isValid(y, mo, d) || h > 23 || mi > 59 ||
        s > 59)
        return slowDbDateToUnix(text, secs);
    // The same no-date rule as the slow path, applied without parsing.
    if (y == 1800 && mo == 1 && d == 1)
        return false;
    const qint64 day = daysFromCivil(y, unsigned(mo), unsigned(d));
    const int offset = localDayOffset(day);
    if (offset == kChanges)
        return slowDbDateToUnix(text, secs);
    // Subtracting the local day's offset turns local wall time back into UTC seconds.
    secs = day * kDay + h * 3600 + mi * 60 + s - offset;
    return true;
}

bool ParseUnixAttribute(QStringView value, qint64& secs) {
    bool ok = false;
    qint64 v = value.trimmed().toLongLong(&ok);
    // 0 is no date; the smallest qint64 is refused because negating it overflows.
    if (!ok || v == 0 || v == std::numeric_limits<qint64>::min())
        return false;
    const qint64 magnitude = v < 0 ? -v : v;
    // Values of 10^14 or more are read as microseconds and values of 10^11 or more as
    // milliseconds: 1700000000000 becomes 1700000000.
    if (magnitude >= 100'000'000'000'000LL)
        v /= 1'000'000;
    else if (magnitude >= 100'000'000'000LL)
        v /= 1000;
    secs = v;
    return true;
}

QString DbDateOfAttribute(QStringView value) {
    qint64 secs = 0;
    return ParseUnixAttribute(value, secs) ? UnixToDbDate(secs) : QString();
}

QString KeywordsFromTags(QStringView tags) {
    // Keywords are joined with ", "; TagsFromKeywords joins with a bare ",".
    return tagList(tags).join(QStringLiteral(", "));
}

QString TagsFromKeywords(QStringView keywords) {
    return tagList(keywords).join(QLatin1Char(','));
}
