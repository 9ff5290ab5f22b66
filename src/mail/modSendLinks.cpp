#include "mail/modSendLinks.h"

#include "core/modProgramInfo.h"
#include "core/modSettingsStore.h"
#include "store/clsDbEngine.h"

QList<MailEntry> SendLinksEntries(clsDbDatabase& db, long lngId, bool blnFolder) {
    QList<MailEntry> entries;
    const auto rs =
        blnFolder ? db.OpenRecordset(QStringLiteral("SELECT * FROM Favoriten WHERE Parent=? AND Ordner=0 ORDER BY Id"),
                                     {qlonglong(lngId)})
                  : db.OpenRecordset(QStringLiteral("SELECT * FROM Favoriten WHERE Id=?"), {qlonglong(lngId)});
    for (; !rs->EOF_(); rs->MoveNext())
        entries << MailEntry{rs->Field(QStringLiteral("Titel")).toString(),
                             rs->Field(QStringLiteral("URL")).toString()};
    return entries;
}

QString SendLinksMessage(const QList<MailEntry>& entries) {
    QString text = QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:");
    for (const MailEntry& e : entries) {
        text += QStringLiteral("\n\n") + e.strTitel;
        if (!e.strURL.isEmpty())
            text += QStringLiteral("\n  (") + e.strURL + QLatin1Char(')');
    }
    return text;
}

QString SendLinksSubject() {
    return QStringLiteral("Links aus dem Linkhort");
}

QString WrapMessage(const QString& strText, int intWidth) {
    QString text = strText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString rest = line;
        while (rest.size() > intWidth) {
            const qsizetype blank = rest.left(intWidth).lastIndexOf(QLatin1Char(' '));
            if (blank < 0)
                break;
            const QString head = rest.left(blank).trimmed();
            rest = rest.mid(blank + 1).trimmed();
            out += head + QLatin1Char('\n');
        }
        out += rest + QLatin1Char('\n');
    }
    return out;
}

QString MailerName() {
    return QStringLiteral("Linkhort ") + ProgramVersion();
}

QString FeedbackSubject(FeedbackKind kind) {
    return MailerName() +
           (kind == FeedbackKind::Bug ? QStringLiteral(": Fehlerbericht") : QStringLiteral(": Vorschlag"));
}

QString FeedbackMessage(FeedbackKind kind) {
    QString text;
    if (kind == FeedbackKind::Bug)
        text = QStringLiteral("Was ist passiert?\n\n\n\nWas haben Sie erwartet?\n\n\n\n");
    else
        text = QStringLiteral("Ihr Vorschlag:\n\n\n\nWobei würde er Ihnen helfen?\n\n\n\n");
    text += QStringLiteral("-- \nProgramm: ") + MailerName() + QLatin1Char('\n');
    for (const LibraryInfo& lib : LibrariesInUse())
        text += lib.strName + QStringLiteral(": ") + lib.strVersion + QLatin1Char('\n');
    text += QStringLiteral("Betriebssystem: ") + OperatingSystemName() + QLatin1Char('\n');
    return text;
}

QString FeedbackAddress() {
    return GetSetting(QStringLiteral("settings"), QStringLiteral("FeedbackAddress")).trimmed();
}
