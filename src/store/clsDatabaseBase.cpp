#include "store/clsDatabaseBase.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSecretMemory.h"
#include "core/modSettingsStore.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"

#include <QFile>
#include <QFileInfo>

clsDatabaseBase::clsDatabaseBase(clsStore* parent) : m_parent(parent) {}

clsDatabaseBase::~clsDatabaseBase() {
    CloseDB();
}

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

namespace {
// A file in use, damaged or unreadable says so; anything else is not a store.
QString OpenFailureText(const DbError& e) {
    return e.userText().isEmpty() ? QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!") : e.userText();
}
} // namespace

bool clsDatabaseBase::OpenDB(const QString& strFilename, const QString& strKennwort, bool blnOpenExclusive) {
    if (!QFileInfo(strFilename).isFile())
        return false;

    std::unique_ptr<clsDbDatabase> opened;
    HoldPassword(strKennwort);
    try {
        opened = clsDbDatabase::Open(strFilename, blnOpenExclusive, m_strPassword);
    } catch (const DbError& first) {
        if (first.number() != DbErr::WrongPassword) {
            ForgetPassword();
            cErrors->ErrorMsg(OpenFailureText(first));
            return false;
        }
        const auto entered =
            cErrors->AskPassword(GetLanguageText(QStringLiteral("Message"), QStringLiteral("frmGetPassword")));
        if (!entered) {
            ForgetPassword();
            return false;
        }
        HoldPassword(*entered);
        try {
            opened = clsDbDatabase::Open(strFilename, blnOpenExclusive, m_strPassword);
        } catch (const DbError& second) {
            ForgetPassword();
            if (second.number() == DbErr::WrongPassword)
                cErrors->ErrorMsg(GetLanguageText(QStringLiteral("WrongPassword"), QStringLiteral("frmGetPassword")));
            else
                cErrors->ShowError(second);
            return false;
        }
    }

    // Only a database with the layout of a store is worked on; any other is left exactly as it
    // is, before anything is added to it.
    try {
        if (!clsDatabaseDefinition::IsStoreLayout(opened.get())) {
            opened->Close();
            ForgetPassword();
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
            return false;
        }
    } catch (const DbError& e) {
        ForgetPassword();
        cErrors->ErrorMsg(OpenFailureText(e));
        return false;
    }

    m_db = std::move(opened);
    m_strFilename = strFilename;
    if (m_parent)
        StoreUndo(m_parent).Clear();
    if (m_parent) {
        try {
            m_parent->cDatabaseDefinition().UpdateNewest(m_db.get());
        } catch (const DbError& e) {
            // A store that cannot be brought up to date (read-only, damaged) is not worked on.
            m_db.reset();
            m_strFilename.clear();
            ForgetPassword();
            cErrors->ShowError(e);
            return false;
        }
    }
    m_lngSaveToShortcuts = GetFileDependent(QStringLiteral("Shortcuts"), 0);
    m_lngSaveToClipboard = GetFileDependent(QStringLiteral("Clipboard"), 0);
    return true;
}

void clsDatabaseBase::CloseDB() {
    // Steps of the store that closes do not fit whatever opens next.
    if (m_parent)
        StoreUndo(m_parent).Clear();
    if (m_db)
        m_db->Close();
    m_db.reset();
    m_strFilename.clear();
    ForgetPassword();
    WipeSecret(m_strFTPPassword);
    m_strFTPServer.clear();
    m_strFTPUsername.clear();
    m_strFTPRemoteFile.clear();
    m_blnFTP = false;
}

void clsDatabaseBase::HoldPassword(const QString& strPassword) {
    ForgetPassword();
    if (strPassword.isEmpty())
        return;
    ProtectProcessSecrets();
    // A buffer of the session's own, not shared with the caller's: closing can then overwrite it
    // whatever the caller keeps.
    m_strPassword = QString(strPassword.constData(), strPassword.size());
}

void clsDatabaseBase::ForgetPassword() {
    WipeSecret(m_strPassword);
}

bool clsDatabaseBase::DateiPacken(const QString& strFilename, const QString& strPassword) {
    // The compacted copy is built beside the real file and renamed over it in one step, so
    // there is never a moment without the store.
    clsDbDatabase::Compact(strFilename, strPassword);
    return true;
}
