/*
 * Turns LIST reply text into entries of a name and a folder flag. ParseFtpListing splits the text
 * at line feeds and keeps each line ParseFtpListLine accepts. A line is DOS layout when it
 * contains "<DIR>", Unix layout when it starts with 'd', '-' or 'l', and anything else is read
 * like DOS.
 */
#include "net/FtpListing.h"

#include <QStringList>

std::optional<FtpListEntry> ParseFtpListLine(const QString& raw) {
    QString line = raw;
    // Splitting at '\n' leaves the '\r' of CRLF lines, which would otherwise end up in the name.
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.trimmed().isEmpty())
        return std::nullopt;
    FtpListEntry entry;
    const bool dos = line.contains(QLatin1String("<DIR>"));
    const QChar first = line.at(0);
    const bool unix = !dos && (first == QLatin1Char('d') || first == QLatin1Char('-') || first == QLatin1Char('l'));
    entry.blnFolder = dos || first == QLatin1Char('d');
    // Unix lines have eight fields before the name, and DOS lines have three (date, time, size or
    // <DIR>). For example, "01-01-20 12:00PM <DIR> my dir" skips three fields and yields "my dir".
    const int skip = unix ? 8 : 3;
    // Skip the fields and the runs of spaces after each; what remains is the name as it is.
    qsizetype pos = 0;
    const qsizetype n = line.size();
    for (int field = 0; field < skip; ++field) {
        while (pos < n && line.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos >= n)
            return std::nullopt;
        while (pos < n && line.at(pos) != QLatin1Char(' '))
            ++pos;
    }
    while (pos < n && line.at(pos) == QLatin1Char(' '))
        ++pos;
    if (pos >= n)
        return std::nullopt;
    entry.strName = line.mid(pos);
    if (first == QLatin1Char('l')) {
        // A link shows as "name -> target".
        const qsizetype arrow = entry.strName.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            entry.strName.truncate(arrow);
    }
    // Dropping "." and ".." keeps the browser from listing the folder itself or its parent as
    // entries.
    if (entry.strName == QLatin1String(".") || entry.strName == QLatin1String(".."))
        return std::nullopt;
    return entry;
}

QList<FtpListEntry> ParseFtpListing(const QString& listing) {
    QList<FtpListEntry> entries;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (const auto entry = ParseFtpListLine(line))
            entries << *entry;
    return entries;
}
