/*
 * Checks for a newer program version by downloading a small text file from the host named in the
 * settings and comparing its version key with the running one. Start sends the request, and
 * OnFinished parses the answer, sets the result flags and emits Done; unless the request is
 * deleted first, each Start ends in one Done, queued even when no host is set. UpdateIsThere waits
 * for Done in a local loop. AutoUpdateCheck runs in the background at most once per set number of
 * days, and CheckUpdateNow asks while the caller waits and tells the user the outcome in every
 * case but a cancel.
 */
#include "net/clsCheckUpdate.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modSettingsStore.h"
#include "net/clsHTTP.h"
#include "net/modNetworkErrors.h"

#include "core/clsWait.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

namespace {
const QString kSection = QStringLiteral("settings");

// Reads at most six ASCII digits from the start of the trimmed text and stops at the first other
// character: "12b" gives 12, while "" and "x1" give 0.
long leadingLong(const QString& text) {
    const QString t = text.trimmed();
    long n = 0;
    int digits = 0;
    for (const QChar c : t) {
        if (!c.isDigit() || c.unicode() > 127 || ++digits > 6)
            break;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

QDateTime lastUpdateCheck() {
    const QString stored = GetSetting(kSection, QStringLiteral("LastUpdateCheck"));
    // Both the year-first and the day-first dotted forms are accepted, each with or without a
    // time.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
                                  QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy")}) {
        const QDateTime d = QDateTime::fromString(stored, format);
        if (d.isValid())
            return d;
    }
    // A missing or unreadable value falls back to 1900, so the next automatic check is due at
    // once.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

void saveNow() {
    SaveSetting(kSection, QStringLiteral("LastUpdateCheck"),
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void announce(const clsCheckUpdate& check, const UpdateUrlOpener& openURL) {
    const PromptRequest question{QStringLiteral("Die Version ") + check.strVersion() +
                                     QStringLiteral(" wurde gefunden. Wollen Sie zur LKH-Seite wechseln?"),
                                 QStringLiteral("Update vorhanden"), PromptIcon::Information, PromptButtons::YesNo,
                                 PromptAnswer::Yes};
    // The address is opened only after a Yes, only when an opener was given, and only when it is
    // an http(s) address with a host.
    if (cErrors->Message(question) == PromptAnswer::Yes && openURL &&
        clsCheckUpdate::IsOpenableAddress(check.strUpdateURL()))
        openURL(check.strUpdateURL().trimmed());
}
} // namespace

QString clsCheckUpdate::VersionKey(long lngMajor, long lngMinor, long lngRevision) {
    // Each part is zero-padded to three digits so that plain string comparison orders versions:
    // 1.10.0 gives "001.010.000", which sorts after "001.009.005".
    const auto three = [](long n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    return three(lngMajor) + QLatin1Char('.') + three(lngMinor) + QLatin1Char('.') + three(lngRevision);
}

QString clsCheckUpdate::RunningVersionKey() {
    const QStringList parts = QStringLiteral(LKH_VERSION).split(QLatin1Char('.'));
    // A missing part reads as 0, so "2.3" gives "002.003.000".
    return VersionKey(leadingLong(parts.value(0)), leadingLong(parts.value(1)), leadingLong(parts.value(2)));
}

QString clsCheckUpdate::UpdateFileAddress() {
    QString host = GetSetting(kSection, QStringLiteral("UpdateHost")).trimmed();
    if (host.isEmpty())
        return QString();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/update/update.txt");
}

bool clsCheckUpdate::IsOpenableAddress(const QString& strURL) {
    const QString url = strURL.trimmed();
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    // Control characters, CR and LF among them, reject the address before it is parsed.
    for (const QChar c : url)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

bool clsCheckUpdate::ParseUpdateFile(const QString& strBody) {
    QString body = strBody;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    // The file holds the download page address, the major, minor and revision numbers and the
    // version text, one per line; extra lines are ignored. With fewer than five lines the key is
    // cleared, so the result counts as not connected.
    if (lines.size() < 5) {
        m_strKey.clear();
        return false;
    }
    m_strUpdateURL = lines.at(0).trimmed();
    m_strKey = VersionKey(leadingLong(lines.at(1)), leadingLong(lines.at(2)), leadingLong(lines.at(3)));
    m_strVersion = lines.at(4).trimmed();
    return true;
}

clsCheckUpdate::~clsCheckUpdate() {
    // An open request ends without its Finished.
    delete m_http;
}

void clsCheckUpdate::Start() {
    m_strKey.clear();
    m_blnUpdate = false;
    m_blnCancelled = false;
    // Stays true until OnFinished has parsed a key, so any failure in between reads as not
    // connected.
    m_blnNotConnected = true;
    m_strFailure.clear();
    delete m_http;
    m_http = nullptr;
    const QString address = UpdateFileAddress();
    if (address.isEmpty()) {
        // Reported from the loop, as an answer from the network would be.
        QMetaObject::invokeMethod(this, &clsCheckUpdate::OnFinished, Qt::QueuedConnection);
        return;
    }
    m_http = new clsHTTP(this);
    m_http->lngTimeout = lngTimeout;
    m_http->lngOverallLimit = lngTimeout * 2;
    m_http->lngMaxBody = kMaxFileBytes;
    connect(m_http, &clsHTTP::Finished, this, &clsCheckUpdate::OnFinished);
    m_http->Download(address);
}

void clsCheckUpdate::OnFinished() {
    // An error page is no update file, however many lines it has; neither is a body that had to
    // be cut off.
    if (m_http && m_http->intHTTPResponse == 200 && !m_http->blnTruncated)
        ParseUpdateFile(m_http->strBody);
    m_strFailure.clear();
    // Statuses from kStatusHostNotFound to kStatusTimeout are the request layer's own; section('
    // ', 2) keeps everything after the second space, which is the reason.
    if (m_http && m_http->intHTTPResponse >= clsHTTP::kStatusHostNotFound &&
        m_http->intHTTPResponse <= clsHTTP::kStatusTimeout) {
        // The request's own failures read "HTTP/1.1 99x reason".
        m_strFailure = ShownNetworkText(m_http->strHeader.section(QLatin1Char(' '), 2));
    } else if (m_http && m_http->intHTTPResponse != 200) {
        m_strFailure = QStringLiteral("Der Server antwortet mit dem Status %1. (%2)")
                           .arg(m_http->intHTTPResponse)
                           .arg(m_http->strHeader.section(QStringLiteral("\r\n"), 0, 0).trimmed());
    }
    if (m_http) {
        // deleteLater, because this runs inside the request's own Finished signal.
        m_http->deleteLater();
        m_http = nullptr;
    }
    m_blnNotConnected = m_strKey.isEmpty();
    // Because the keys are zero-padded, a greater string means a newer version.
    m_blnUpdate = !m_blnNotConnected && m_strKey > RunningVersionKey();
    Q_EMIT Done();
}

bool clsCheckUpdate::UpdateIsThere() {
    clsWait wait;
    connect(this, &clsCheckUpdate::Done, &wait, &clsWait::Finish);
    Start();
    // Anything but Done means the wait was cancelled: the request is dropped so that no late Done
    // arrives, and the result reads as cancelled and not connected.
    if (wait.Run() != clsWait::Done) {
        delete m_http;
        m_http = nullptr;
        m_blnCancelled = true;
        m_blnNotConnected = true;
        m_blnUpdate = false;
    }
    return m_blnUpdate;
}

clsCheckUpdate* AutoUpdateCheck(const UpdateUrlOpener& openURL, QObject* owner) {
    if (!cSettings || !cSettings->blnAutoUpdate())
        return nullptr;
    // With an interval of 7, a check done 6 days ago is skipped, and one done 7 days ago runs
    // again.
    if (lastUpdateCheck().date().daysTo(QDate::currentDate()) < cSettings->intAutoUpdate())
        return nullptr;
    auto* check = new clsCheckUpdate(owner);
    QObject::connect(check, &clsCheckUpdate::Done, check, [check, openURL] {
        // A version that was already announced once is not announced again by later automatic
        // checks.
        if (check->blnUpdate() &&
            GetSetting(kSection, QStringLiteral("LastUpdateCheckVersion")) != check->strVersion())
            announce(*check, openURL);
        // Time and version are stored only when the file was read, so a failed check does not
        // count as done.
        if (!check->blnNotConnected()) {
            saveNow();
            SaveSetting(kSection, QStringLiteral("LastUpdateCheckVersion"), check->strVersion());
        }
        // The check deletes itself after its single Done, so the returned pointer is no longer
        // valid after that.
        check->deleteLater();
    });
    check->Start();
    return check;
}

void CheckUpdateNow(const UpdateUrlOpener& openURL) {
    clsSanduhr busy;
    clsCheckUpdate check;
    // Blocks in UpdateIsThere's wait loop until the answer or a cancel.
    const bool update = check.UpdateIsThere();
    // Cancelled because the program is closing: nothing more to say.
    if (check.blnCancelled())
        return;
    if (update) {
        announce(check, openURL);
    } else if (check.blnNotConnected()) {
        QString text = QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden. Entweder besteht "
                                      "keine Internet-Verbindung, oder der Server ist nicht erreichbar.");
        if (!check.strFailure().isEmpty())
            text += QStringLiteral("\r\n\r\n") + check.strFailure();
        cErrors->Message({text,
                          QString(), PromptIcon::None, PromptButtons::Ok, PromptAnswer::Ok});
    } else {
        cErrors->Info(QStringLiteral("Es existiert keine neue Version des LKH."),
                      QStringLiteral("Kein Update vorhanden"));
    }
    // As with the automatic check, only a successful read counts as the last update check.
    if (!check.blnNotConnected())
        saveNow();
}
