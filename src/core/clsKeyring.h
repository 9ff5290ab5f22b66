#pragma once
// Secrets in the desktop's keyring (the Secret Service on Linux) through QtKeychain. Its jobs
// answer later; each call here waits for the answer in a local event loop with a time limit, so
// a keyring that never answers (a hung service, an unlock prompt nobody sees) costs at most that
// limit. After such a timeout the keyring counts as unreachable for the rest of the run: the
// library runs its jobs one after another, so every later job would queue behind the hung one.

#include <QString>

class clsKeyring {
public:
    enum class Result {
        Ok,
        NotFound,    // the keyring answered and holds nothing under the key
        Unavailable, // no Secret Service, no bus, access refused, an error, or no answer in time
    };

    explicit clsKeyring(QString strService = QStringLiteral("Linkhort"));

    Result Read(const QString& strKey, QString& strValue);
    Result Write(const QString& strKey, const QString& strValue);
    // Ok also when the key held nothing.
    Result Erase(const QString& strKey);

    // Why the last call gave Unavailable, for logs and tests; never holds a secret.
    QString strLastError() const { return m_strLastError; }

    // The time limit of every call, in milliseconds (5 s unless set).
    static void setTimeoutMs(qint64 lngMs);
    static qint64 lngTimeoutMs();
    // True once a call ran into the time limit in this run.
    static bool blnUnreachable();

private:
    QString m_strService;
    QString m_strLastError;
};
