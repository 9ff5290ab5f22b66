#pragma once
// What the send-links window prepares, without the window: the entries of a bookmark or a
// folder, the message made from them, the 72-column wrap, and the feedback mails of the help
// menu. The command-line tool prepares the same message through these.

#include <QList>
#include <QString>
#include <QStringList>

class clsDbDatabase;

struct MailEntry {
    QString strTitel;
    QString strURL;
    // The subfolder the entry lies in, as a path from the folder that is sent ("Reisen > Rom");
    // "" for the folder itself and for a single bookmark.
    QString strFolder;
};

// The bookmark itself, or the bookmarks directly inside the folder in the order they were made.
// With blnSubfolders the bookmarks of every subfolder follow, depth first, the subfolders of a
// folder in the order the tree shows them (the trash is no subfolder).
QList<MailEntry> SendLinksEntries(clsDbDatabase& db, long lngId, bool blnFolder, bool blnSubfolders = false);
// Whether the folder holds a folder (the trash aside).
bool SendLinksHasSubfolders(clsDbDatabase& db, long lngFolder);
// The greeting and one paragraph per entry; lines end in "\n". Entries of a subfolder come
// under the subfolder's path as a heading, underlined.
QString SendLinksMessage(const QList<MailEntry>& entries);
QString SendLinksSubject();
// Lines longer than intWidth are broken at the last blank that fits; a long line without such
// a blank stays whole. Every line, the last one too, ends in "\n".
QString WrapMessage(const QString& strText, int intWidth = 72);
// "Linkhort 3.0.0", as the X-Mailer header and the feedback subjects name the program.
QString MailerName();

enum class FeedbackKind { Bug, Suggestion };
QString FeedbackSubject(FeedbackKind kind);
QString FeedbackMessage(FeedbackKind kind);
// The address the feedback goes to: setting "FeedbackAddress" in section "settings".
QString FeedbackAddress();
