#include "core/modSettingsStore.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Files written before keys could hold store paths as they are: "%", "/" and "\\" were escaped
// here and then once more by the settings file. Still read, and moved on the next write.
QString legacyKey(const QString& strKey) {
    QString out;
    out.reserve(strKey.size());
    for (QChar c : strKey) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            out += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

// Keys may be file paths (per-store settings). The settings file escapes them itself, once;
// a "/" there stands as "\\", which reads back as the same key. (Repeated or leading slashes
// fold away on writing and on reading alike, so a lookup always finds its own key.)
QString fullKey(const QString& strSection, const QString& strKey) {
    return strSection + QLatin1Char('/') + strKey;
}

QString fullLegacyKey(const QString& strSection, const QString& strKey) {
    return legacyKey(strSection) + QLatin1Char('/') + legacyKey(strKey);
}

// Without a keyring the file holds the SMTP password, only lightly disguised: nobody but its
// owner may read it. Files from older versions were readable by everyone and are tightened.
void TightenSettingsFile(const QString& strPath) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(strPath);
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(native.constData(), (st.st_mode & S_IRWXU) | S_IRUSR | S_IWUSR);
}

// The file is written to a temporary file that is renamed over it, which keeps the permissions of
// the file it replaces but takes the umask's for a new one. So a missing file is created empty
// first, owner-only whatever the umask, and there is never a moment in which others can read it.
void CreatePrivateSettingsFile(const QString& strPath) {
    if (QFileInfo::exists(strPath))
        return;
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    const int fd =
        ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

QSettings& store() {
    static QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("LKH3"), QStringLiteral("LKH3"));
    static const bool tightened = [] {
        TightenSettingsFile(s.fileName());
        return true;
    }();
    (void)tightened;
    return s;
}

// The check after writing catches a file that another program replaced while this one ran.
void syncPrivately() {
    CreatePrivateSettingsFile(store().fileName());
    store().sync();
    TightenSettingsFile(store().fileName());
}

int batchDepth = 0;

void checkWritten() {
    static bool reported = false;
    if (batchDepth > 0)
        return;
    syncPrivately();
    if (store().status() == QSettings::AccessError && !reported) {
        reported = true;
        if (cErrors)
            cErrors->ErrorMsg(
                QStringLiteral("Die Einstellungen konnten nicht gespeichert werden (%1).").arg(store().fileName()));
    }
}
} // namespace

QString GetSetting(const QString& strSection, const QString& strKey, const QString& strDefault) {
    QVariant v = store().value(fullKey(strSection, strKey));
    if (!v.isValid() && fullLegacyKey(strSection, strKey) != fullKey(strSection, strKey))
        v = store().value(fullLegacyKey(strSection, strKey));
    if (!v.isValid())
        return strDefault;
    return v.toString();
}

bool HasSetting(const QString& strSection, const QString& strKey) {
    return store().contains(fullKey(strSection, strKey)) || store().contains(fullLegacyKey(strSection, strKey));
}

void SaveSetting(const QString& strSection, const QString& strKey, const QString& strValue) {
    store().setValue(fullKey(strSection, strKey), strValue);
    const QString legacy = fullLegacyKey(strSection, strKey);
    if (legacy != fullKey(strSection, strKey) && store().contains(legacy))
        store().remove(legacy);
    checkWritten();
}

void DeleteSetting(const QString& strSection, const QString& strKey) {
    store().remove(fullKey(strSection, strKey));
    store().remove(fullLegacyKey(strSection, strKey));
    checkWritten();
}

bool GetSettingBool(const QString& strSection, const QString& strKey, bool blnDefault) {
    const QString v = GetSetting(strSection, strKey).trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n != 0 : blnDefault;
}

qint64 GetSettingLong(const QString& strSection, const QString& strKey, qint64 lngDefault) {
    bool ok = false;
    const qint64 n = GetSetting(strSection, strKey).trimmed().toLongLong(&ok);
    return ok ? n : lngDefault;
}

void SaveSettingBool(const QString& strSection, const QString& strKey, bool blnValue) {
    SaveSetting(strSection, strKey, blnValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void SaveSettingLong(const QString& strSection, const QString& strKey, qint64 lngValue) {
    SaveSetting(strSection, strKey, QString::number(lngValue));
}

QString SettingsFilePath() {
    return store().fileName();
}

SettingsBatch::SettingsBatch() {
    ++batchDepth;
}

SettingsBatch::~SettingsBatch() {
    if (--batchDepth == 0)
        checkWritten();
}

void ClearAllSettings() {
    store().clear();
    syncPrivately();
}
