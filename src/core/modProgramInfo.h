#pragma once
// The program's version and the versions of the libraries it runs on, for the About box and
// the feedback mails.

#include <QList>
#include <QString>

struct LibraryInfo {
    QString strName;
    QString strVersion;
    QString strLicence;
};

QString ProgramVersion();
QString OperatingSystemName();
QList<LibraryInfo> LibrariesInUse();
