/*
 * Turns bookmarks and folders of the store into the text of a mail, and supplies the fixed texts
 * for feedback mails. SendLinksEntries reads the entries along with the folder path they came
 * from. SendLinksMessage lays them out under one heading per folder, and WrapMessage breaks long
 * lines at blanks before sending. MailerName feeds both the X-Mailer field and the feedback
 * subject.
 */
#include "mail/modSendLinks.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modProgramInfo.h"
#include "core/modSettingsStore.h"
#include "store/clsDbEngine.h"

#include <QSet>
#include <functional>

namespace {
// The folders directly inside a folder, in the tree's order.
QList<std::pair<long, QString>> Subfolders(clsDbDatabase& db, long lngFolder) {
    // The sort clause from the settings is appended right after the WHERE condition, so it has to
    // begin with a blank and ORDER BY, as the fallback does. Trashed folders and plain bookmarks
    // are left out.
    QString order = cSettings ? cSettings->strSortSQL() : QString();
    if (order.isEmpty())
        order = QStringLiteral(" ORDER BY Id");
    QList<std::pair<long, QString>> folders;
    const auto rs = db.OpenRecordset(
        QStringLiteral("SELECT Id, Titel FROM Favoriten WHERE Parent=? AND Ordner<>0 AND Trash=0") + order,
        {qlonglong(lngFolder)});
    for (; !rs->EOF_(); rs->MoveNext())
        folders.append(
            {long(rs->Field(QStringLiteral("Id")).toLongLong()), rs->Field(QStringLiteral("Titel")).toString()});
    return folders;
}
} // namespace

QList<MailEntry> SendLinksEntries(clsDbDatabase& db, long lngId, bool blnFolder, bool blnSubfolders) {
    QList<MailEntry> entries;
    // A folder yields its direct bookmarks (rows with Ordner=0) ordered by Id, and a bookmark
    // yields its own row; every entry carries the path it is given.
    const auto read = [&db, &entries](long id, bool folder, const QString& path) {
        const auto rs =
            folder ? db.OpenRecordset(QStringLiteral("SELECT * FROM Favoriten WHERE Parent=? AND Ordner=0 ORDER BY Id"),
                                      {qlonglong(id)})
                   : db.OpenRecordset(QStringLiteral("SELECT * FROM Favoriten WHERE Id=?"), {qlonglong(id)});
        for (; !rs->EOF_(); rs->MoveNext())
            entries << MailEntry{rs->Field(QStringLiteral("Titel")).toString(),
                                 rs->Field(QStringLiteral("URL")).toString(), path};
    };
    read(lngId, blnFolder, QString());
    if (!blnFolder || !blnSubfolders)
        return entries;
    // Depth first; a damaged store whose parents loop is walked once per folder.
    QSet<long> entered{lngId};
    // std::function lets the lambda call itself. Example: folder R with a subfolder A that holds B
    // gives R's links with an empty path, then A's with "A", then B's with "A > B".
    const std::function<void(long, const QString&)> walk = [&](long folder, const QString& path) {
        for (const auto& [id, title] : Subfolders(db, folder)) {
            if (entered.contains(id))
                continue;
            entered.insert(id);
            const QString sub = path.isEmpty() ? title : path + QStringLiteral(" > ") + title;
            read(id, true, sub);
            walk(id, sub);
        }
    };
    walk(lngId, QString());
    return entries;
}

bool SendLinksHasSubfolders(clsDbDatabase& db, long lngFolder) {
    return db.Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Parent=? AND Ordner<>0 AND Trash=0"),
                     {qlonglong(lngFolder)})
               .toLongLong() > 0;
}

QString SendLinksMessage(const QList<MailEntry>& entries) {
    QString text = QStringLiteral("Hallo\n\nIch sende dir hier ein paar Links:");
    QString folder;
    for (const MailEntry& e : entries) {
        // A heading is written each time the path differs from the previous entry's; top-level
        // entries, whose path is empty, get none. The underline has one dash per character of the
        // name, at most 72.
        if (e.strFolder != folder) {
            folder = e.strFolder;
            if (!folder.isEmpty())
                text += QStringLiteral("\n\n\n") + folder + QLatin1Char('\n') +
                        QString(qMin<qsizetype>(folder.size(), 72), QLatin1Char('-'));
        }
        text += QStringLiteral("\n\n") + e.strTitel;
        // The URL goes on its own line, indented by two blanks, which is the indent the dialog's
        // Enter handling carries on.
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
        // Breaks at the last blank within the first intWidth characters, and a line with no blank
        // there is left long; both pieces are trimmed. Example with width 10: "aaa bbb ccc ddd"
        // becomes "aaa bbb" and "ccc ddd".
        while (rest.size() > intWidth) {
            const qsizetype blank = rest.left(intWidth).lastIndexOf(QLatin1Char(' '));
            if (blank < 0)
                break;
            const QString head = rest.left(blank).trimmed();
            rest = rest.mid(blank + 1).trimmed();
            out += head + QLatin1Char('\n');
        }
        // Every line, the last one included, gets a line break, so the result always ends with
        // one.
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
    // "-- " with its trailing blank is the usual signature separator; below it come the program,
    // the libraries in use and the operating system.
    text += QStringLiteral("-- \nProgramm: ") + MailerName() + QLatin1Char('\n');
    for (const LibraryInfo& lib : LibrariesInUse())
        text += lib.strName + QStringLiteral(": ") + lib.strVersion + QLatin1Char('\n');
    text += QStringLiteral("Betriebssystem: ") + OperatingSystemName() + QLatin1Char('\n');
    return text;
}

QString FeedbackAddress() {
    // An empty result means no feedback address is set, and PrepareFeedback then leaves the
    // recipient for the user to fill in.
    return GetSetting(QStringLiteral("settings"), QStringLiteral("FeedbackAddress")).trimmed();
}
