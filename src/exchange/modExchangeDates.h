#pragma once
// Dates and keywords as other programs' bookmark files carry them: dates as seconds since
// 1970 (UTC), keywords as a list of tags. The store holds dates as local-time texts
// ("yyyy-MM-dd HH:mm:ss") and keywords as one text, separated by commas as the user types them.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The conversions below learn the local time zone's distance from UTC day by day. Each import
// and export starts by forgetting it, so that a zone changed while the program runs is followed.
void ResetDateConversions();

// The store's date text of a moment; a null text when the moment has no four-digit year.
QString UnixToDbDate(qint64 secs);
// The moment of a store date text; false when no date is set there (empty, not a date, or the
// store's "no date", 1800-01-01). Exactly what converting the text through QDateTime gives,
// without doing so for every date of a large export.
bool DbDateToUnix(QByteArrayView text, qint64& secs);

// A date attribute of a bookmark file: whole seconds since 1970; values too large for seconds
// are taken as milliseconds or microseconds, which some programs write. False for no number
// and for 0, which programs write for "unknown".
bool ParseUnixAttribute(QStringView value, qint64& secs);
// The store's date text of such an attribute; a null text when it gives no date.
QString DbDateOfAttribute(QStringView value);

// A list of tags ("a,b") as keywords ("a, b"): blanks around each tag go, empty tags go.
QString KeywordsFromTags(QStringView tags);
// Keywords as a list of tags: split at commas and line breaks, trimmed, empty ones left out.
QString TagsFromKeywords(QStringView keywords);
