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
};

// The bookmark itself, or the bookmarks directly inside the folder (no subfolders) in the order
// they were made.
QList<MailEntry> SendLinksEntries(clsDbDatabase& db, long lngId, bool blnFolder);
// The greeting and one paragraph per entry; lines end in "\n".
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
