/*
 * Builds the text for an about or diagnostics view: the program version, a readable description of
 * the operating system, and a list of libraries with their versions and licenses. The SQLCipher
 * entry is read from a throwaway in-memory database, with the underlying SQLite version appended.
 * Each call queries the libraries afresh and keeps no state.
 */
#include "core/modProgramInfo.h"

#include <QSslSocket>
#include <QSysInfo>
#include <QtGlobal>
#include <sqlite3.h>

QString ProgramVersion() {
    return QStringLiteral(LKH_VERSION);
}

QString OperatingSystemName() {
    // The result reads as "product (kernel version, architecture)".
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
}

namespace {
// SQLCipher names its own version only through a statement; the SQLite it is built on has a
// call of its own.
QString CipherVersion() {
    sqlite3* db = nullptr;
    QString version;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(stmt);
    }
    // A handle can be allocated even when opening fails, so it is closed either way.
    sqlite3_close(db);
    return version;
}
} // namespace

QList<LibraryInfo> LibrariesInUse() {
    QList<LibraryInfo> libs;
    libs << LibraryInfo{QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL 3")};
    QString cipher = CipherVersion();
    cipher += QStringLiteral(" (SQLite ") + QString::fromLatin1(sqlite3_libversion()) + QLatin1Char(')');
    libs << LibraryInfo{QStringLiteral("SQLCipher"), cipher.trimmed(), QStringLiteral("BSD")};
    // The library's own text starts with its name.
    QString ssl = QSslSocket::supportsSsl() ? QSslSocket::sslLibraryVersionString() : QStringLiteral("-");
    if (ssl.startsWith(QLatin1String("OpenSSL ")))
        ssl = ssl.mid(8);
    libs << LibraryInfo{QStringLiteral("OpenSSL"), ssl, QStringLiteral("Apache 2.0")};
    return libs;
}
