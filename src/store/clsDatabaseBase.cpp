#include "store/clsDatabaseBase.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QFile>
#include <QFileInfo>

clsDatabaseBase::clsDatabaseBase(clsStore* parent) : m_parent(parent) {}

clsDatabaseBase::~clsDatabaseBase() { CloseDB(); }

QString clsDatabaseBase::StoreIdentity() const {
    return m_blnFTP ? m_strFTPServer + QLatin1Char(':') + m_strFTPRemoteFile : m_strFilename;
}

void clsDatabaseBase::SaveFileDependent(const QString& strName, long value) {
    SaveSetting(QStringLiteral("fileDependent"), StoreIdentity() + QLatin1Char('_') + strName, QString::number(value));
}

long clsDatabaseBase::GetFileDependent(const QString& strName, long def) const {
    return long(GetSettingLong(QStringLiteral("fileDependent"), StoreIdentity() + QLatin1Char('_') + strName, def));
}

void clsDatabaseBase::setLngSaveToClipboard(long v) {
    m_lngSaveToClipboard = std::max(v, 0L);
    SaveFileDependent(QStringLiteral("Clipboard"), m_lngSaveToClipboard);
}

void clsDatabaseBase::setLngSaveToShortcuts(long v) {
    m_lngSaveToShortcuts = std::max(v, 0L);
    SaveFileDependent(QStringLiteral("Shortcuts"), m_lngSaveToShortcuts);
}

bool clsDatabaseBase::OpenDB(const QString& strFilename, const QString& strKennwort, bool blnOpenExclusive) {
    if (!QFileInfo(strFilename).isFile())
        return false;

    std::unique_ptr<clsDbDatabase> opened;
    m_strPassword = strKennwort;
    try {
        opened = clsDbDatabase::Open(strFilename, blnOpenExclusive, m_strPassword);
    } catch (const DbError& first) {
        if (first.number() != DbErr::WrongPassword) {
            m_strPassword.clear();
            cErrors->ErrorMsg(QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!"));
            return false;
        }
        const auto entered =
            cErrors->AskPassword(GetLanguageText(QStringLiteral("Message"), QStringLiteral("frmGetPassword")));
        if (!entered) {
            m_strPassword.clear();
            return false;
        }
        m_strPassword = *entered;
        try {
            opened = clsDbDatabase::Open(strFilename, blnOpenExclusive, m_strPassword);
        } catch (const DbError& second) {
            m_strPassword.clear();
            if (second.number() == DbErr::WrongPassword)
                cErrors->ErrorMsg(GetLanguageText(QStringLiteral("WrongPassword"), QStringLiteral("frmGetPassword")));
            else
                cErrors->ErrorMsg(QString(), second.number());
            return false;
        }
    }

    // A database without the entry table is not a store: it is left exactly as it is.
    try {
        if (!opened->TableExists(QStringLiteral("Favoriten"))) {
            opened->Close();
            m_strPassword.clear();
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
            return false;
        }
    } catch (const DbError&) {
        m_strPassword.clear();
        cErrors->ErrorMsg(QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!"));
        return false;
    }

    m_db = std::move(opened);
    m_strFilename = strFilename;
    if (m_parent) {
        try {
            m_parent->cDatabaseDefinition().UpdateNewest(m_db.get());
        } catch (const DbError& e) {
            // A store that cannot be brought up to date (read-only, damaged) is not worked on.
            m_db.reset();
            m_strFilename.clear();
            m_strPassword.clear();
            cErrors->ErrorMsg(QString(), e.number());
            return false;
        }
    }
    m_lngSaveToShortcuts = GetFileDependent(QStringLiteral("Shortcuts"), 0);
    m_lngSaveToClipboard = GetFileDependent(QStringLiteral("Clipboard"), 0);
    return true;
}

void clsDatabaseBase::CloseDB() {
    if (m_db)
        m_db->Close();
    m_db.reset();
    m_strFilename.clear();
    m_strPassword.clear();
    m_strFTPPassword.clear();
    m_strFTPServer.clear();
    m_strFTPUsername.clear();
    m_strFTPRemoteFile.clear();
    m_blnFTP = false;
}

bool clsDatabaseBase::DateiPacken(const QString& strFilename, const QString& strPassword) {
    const QString tmp = strFilename + QStringLiteral(".tmp");
    QFile::remove(tmp);
    clsDbDatabase::Compact(strFilename, tmp, strPassword);
    if (QFile::exists(tmp)) {
        // rename() replaces the store in one step, so there is never a moment without it.
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(strFilename).constData()) != 0) {
            QFile::remove(tmp);
            throw DbError(DbErr::General, QStringLiteral("Die Datei konnte nicht ersetzt werden: %1").arg(strFilename));
        }
    }
    return true;
}
