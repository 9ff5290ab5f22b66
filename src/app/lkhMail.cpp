// lkh mail: sends a bookmark, or the bookmarks of a folder, as the send-links window would.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "mail/clsSendMail.h"
#include "mail/modSendLinks.h"
#include "net/modCurlTrust.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"

#include <QFileInfo>
#include <QSslCertificate>

namespace {

// Flow: check the arguments and split off the port, pick the trust rules, read the entry and its
// mail lines from the store, release the store, then build and send the mail. The exit code comes
// from the success signal alone.
int cmdMail(const LkhArgs& args) {
    const QString file = args.positional.at(0);
    bool ok = false;
    // toLong accepts only a whole number, so "abc" as well as 0 and negative ids end with a usage
    // error.
    const long id = args.positional.at(1).toLong(&ok);
    if (!ok || id <= 0)
        return LkhUsageError(QStringLiteral("ID must be a positive number: ") + args.positional.at(1));
    const QString from = args.value(QStringLiteral("from"));
    const QString to = args.value(QStringLiteral("to"));
    QString host = args.value(QStringLiteral("server")).trimmed();
    if (!clsSendMail::IsValidEmailAddress(from))
        return LkhUsageError(QStringLiteral("Bitte geben Sie eine gültige Absender-Adresse an! (--from)"));
    if (!clsSendMail::IsValidEmailAddress(to))
        return LkhUsageError(QStringLiteral("Bitte geben Sie eine gültige Empfänger-Adresse an! (--to)"));
    if (host.isEmpty())
        return LkhUsageError(QStringLiteral("Bitte geben Sie einen SMTP-Server an! (--server)"));
    int port = 25;
    // The port is split off only when there is exactly one colon and it is not the first
    // character. "relay:587" gives host "relay" and port 587. A host with several colons, or one
    // that starts with a colon, is kept whole and uses port 25.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
        port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return LkhUsageError(QStringLiteral("not a port: ") + host.mid(colon + 1));
        host.truncate(colon);
    }
    // --ca-file: the trust rules with this certificate file instead of the one in the settings.
    CurlTrust trust = CurrentCurlTrust();
    if (args.values.contains(QStringLiteral("ca-file"))) {
        const QString caFile = QFileInfo(args.value(QStringLiteral("ca-file"))).absoluteFilePath();
        // The certificate file is checked before the store is opened, so a bad --ca-file costs no
        // store access.
        if (QSslCertificate::fromPath(caFile).isEmpty())
            return LkhUsageError(QStringLiteral("no certificate in ") + args.value(QStringLiteral("ca-file")));
        trust.strCaFile = caFile;
    }

    clsStore store;
    if (!LkhOpenStore(store, file, LkhStoreUse::Read))
        return LkhFailed;
    const auto entry = store.cDatabaseRead().GetBookmarkWithId(id);
    // GetBookmarkWithId returns an entry with id 0 when none exists, so a missing entry is a zero
    // id, not a null pointer.
    if (entry->lngId() == 0) {
        LkhErr(QStringLiteral("Es gibt keinen Eintrag mit der Nummer %1.").arg(id));
        SetMainStore(nullptr);
        return LkhFailed;
    }
    // The entries are gathered while the store is open. SetMainStore(nullptr) follows on this path
    // and on the error path above, so no path returns with it still set after the store was
    // opened.
    const QList<MailEntry> entries = SendLinksEntries(*store.db(), id, entry->blnFolder());
    SetMainStore(nullptr);

    clsSendMail mail;
    if (cSettings->blnMailsSMTPAuth()) {
        // The password of this sending: the environment, else the stored one, else typed.
        if (qEnvironmentVariableIsSet("LKH_SMTP_PASSWORD")) {
            mail.setAuthPassword(qEnvironmentVariable("LKH_SMTP_PASSWORD"));
        } else if (cSettings->strMailsSMTPAuthPassword().trimmed().isEmpty()) {
            const auto typed = LkhReadPassword(QStringLiteral("Bitte geben Sie das Kennwort für den SMTP-Server an: "));
            if (!typed) {
                LkhErr(QStringLiteral("Kein Kennwort: LKH_SMTP_PASSWORD ist nicht gesetzt und es gibt kein Terminal."));
                return LkhFailed;
            }
            mail.setAuthPassword(*typed);
        }
    }
    mail.setTrust(trust);
    mail.setSMTPHost(host);
    mail.setSMTPPort(port);
    mail.setFrom(from);
    mail.setFromDisplayName(args.value(QStringLiteral("name")));
    mail.setRecipient(to);
    // Without --subject the subject comes from SendLinksSubject.
    mail.setSubject(args.value(QStringLiteral("subject"), SendLinksSubject()));
    mail.setXMailer(MailerName());
    mail.setMessage(WrapMessage(SendLinksMessage(entries)));
    // Read right after send() returns, so the command reports success only if SendSuccesful is
    // emitted within that call.
    bool sent = false;
    QObject::connect(&mail, &clsSendMail::SendSuccesful, [&] { sent = true; });
    // The explanation is trimmed so trailing line breaks from the server text add no empty lines
    // to stderr.
    QObject::connect(&mail, &clsSendMail::SendFailed, [](const QString& explanation) {
        LkhErr(QStringLiteral("Beim Senden der Mail ist ein Fehler aufgetreten:"));
        LkhErr(explanation.trimmed());
    });
    if (args.has(QStringLiteral("verbose")))
        QObject::connect(&mail, &clsSendMail::Status, [](const QString& status) { LkhErr(status); });
    mail.send();
    return sent ? LkhOk : LkhFailed;
}

// Takes exactly two positional arguments, STORE and ID; the six option names take values, and
// verbose is a flag.
const LkhRegistration regMail({QStringLiteral("mail"),
                               QStringLiteral("STORE ID --from ADDR --to ADDR --server HOST[:PORT] [--name NAME] "
                                              "[--subject S] [--ca-file PEM] [--verbose]"),
                               QStringLiteral("mail a bookmark or the bookmarks of a folder over SMTP (password from "
                                              "LKH_SMTP_PASSWORD when authentication is on)"),
                               {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("server"),
                                QStringLiteral("name"), QStringLiteral("subject"), QStringLiteral("ca-file")},
                               {QStringLiteral("verbose")},
                               2,
                               2,
                               cmdMail});

} // namespace
