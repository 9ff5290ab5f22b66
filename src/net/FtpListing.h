#pragma once
// Takes the text of a LIST reply apart into folder and file names, for Unix layouts
// ("drwxr-xr-x 2 owner group 4096 Jan 1 12:00 name") and DOS layouts
// ("01-01-20 12:00PM <DIR> name", "01-01-20 12:00PM 1234 name"). Names may contain spaces.

#include <QList>
#include <QString>
#include <optional>

struct FtpListEntry {
    QString strName;
    bool blnFolder = false;
};

// One line; nullopt for lines with fewer fields than their layout needs (such as "total 12").
std::optional<FtpListEntry> ParseFtpListLine(const QString& line);
// Every line of a listing; short or unreadable lines are skipped, never end the listing.
QList<FtpListEntry> ParseFtpListing(const QString& listing);
