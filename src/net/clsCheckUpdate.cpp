#include "net/clsCheckUpdate.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modSettingsStore.h"
#include "net/clsHTTP.h"

#include <QDateTime>
#include <QEventLoop>
#include <QStringList>

namespace {
const QString kSection = QStringLiteral("settings");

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
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
                                  QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy")}) {
        const QDateTime d = QDateTime::fromString(stored, format);
        if (d.isValid())
            return d;
    }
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
    if (cErrors->Message(question) == PromptAnswer::Yes && openURL &&
        clsCheckUpdate::IsOpenableAddress(check.strUpdateURL()))
        openURL(check.strUpdateURL().trimmed());
}
} // namespace

QString clsCheckUpdate::VersionKey(long lngMajor, long lngMinor, long lngRevision) {
    const auto three = [](long n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    return three(lngMajor) + QLatin1Char('.') + three(lngMinor) + QLatin1Char('.') + three(lngRevision);
}

QString clsCheckUpdate::RunningVersionKey() {
    const QStringList parts = QStringLiteral(LKH_VERSION).split(QLatin1Char('.'));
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
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool clsCheckUpdate::ParseUpdateFile(const QString& strBody) {
    QString body = strBody;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    if (lines.size() < 5) {
        m_strKey.clear();
        return false;
    }
    m_strUpdateURL = lines.at(0).trimmed();
    m_strKey = VersionKey(leadingLong(lines.at(1)), leadingLong(lines.at(2)), leadingLong(lines.at(3)));
    m_strVersion = lines.at(4).trimmed();
    return true;
}

bool clsCheckUpdate::UpdateIsThere() {
    m_strKey.clear();
    const QString address = UpdateFileAddress();
    if (!address.isEmpty()) {
        clsHTTP http;
        http.lngTimeout = lngTimeout;
        bool done = false;
        QEventLoop loop;
        QObject::connect(&http, &clsHTTP::Finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        http.Download(address);
        if (!done)
            loop.exec();
        // An error page is no update file, however many lines it has.
        if (http.intHTTPResponse == 200)
            ParseUpdateFile(http.strBody);
    }
    if (m_strKey.isEmpty()) {
        m_blnNotConnected = true;
        return false;
    }
    m_blnNotConnected = false;
    return m_strKey > RunningVersionKey();
}

void AutoUpdateCheck(const UpdateUrlOpener& openURL) {
    if (!cSettings || !cSettings->blnAutoUpdate())
        return;
    if (lastUpdateCheck().date().daysTo(QDate::currentDate()) < cSettings->intAutoUpdate())
        return;
    clsCheckUpdate check;
    if (check.UpdateIsThere() && GetSetting(kSection, QStringLiteral("LastUpdateCheckVersion")) != check.strVersion())
        announce(check, openURL);
    if (!check.blnNotConnected()) {
        saveNow();
        SaveSetting(kSection, QStringLiteral("LastUpdateCheckVersion"), check.strVersion());
    }
}

void CheckUpdateNow(const UpdateUrlOpener& openURL) {
    clsSanduhr busy;
    clsCheckUpdate check;
    if (check.UpdateIsThere()) {
        announce(check, openURL);
    } else if (check.blnNotConnected()) {
        cErrors->Message({QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden. Entweder besteht "
                                         "keine Internet-Verbindung, oder der Server ist down."),
                          QString(), PromptIcon::None, PromptButtons::Ok, PromptAnswer::Ok});
    } else {
        cErrors->Info(QStringLiteral("Es existiert keine neue Version des LKH."),
                      QStringLiteral("Kein Update vorhanden"));
    }
    if (!check.blnNotConnected())
        saveNow();
}
