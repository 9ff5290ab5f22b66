/*
 * Turns the asynchronous QtKeychain read, write and delete jobs into blocking calls. Each public
 * method first refuses at once when an earlier call timed out. Otherwise it creates a job for its
 * service and key and hands it to RunJob, which waits on a local clsWait for at most the shared
 * time limit. RunJob records the wait result and the job's error in a JobOutcome, and each method
 * maps that to Ok, NotFound or Unavailable, with Explain supplying the text kept in
 * m_strLastError. The time limit and the unreachable flag are file-wide statics shared by every
 * instance, so one timeout shuts off all later keyring calls in the process.
 */
#include "core/clsKeyring.h"

#include "core/clsWait.h"

#include <qt6keychain/keychain.h>

#include <functional>
#include <utility>

namespace {
// Shared by every clsKeyring instance; setTimeoutMs changes it for all later calls of all
// instances.
qint64 s_timeoutMs = 5000;
// Set by RunJob on a timeout and never cleared in this file. Once it is true, Read, Write and
// Erase return Unavailable without starting a job.
bool s_unreachable = false;

// The defaults describe a call that never got an answer, so a field the finished handler did not
// fill cannot read as success.
struct JobOutcome {
    clsWait::Result wait = clsWait::Cancelled;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
};

// Starts the job and waits for its end or the time limit. A job that has not answered is left to
// finish on its own (it deletes itself then): deleting it while the keyring library still holds
// a callback into it would crash later. The connection dies with the local wait, so a late answer
// touches nothing of this call.
JobOutcome RunJob(QKeychain::Job* job, const std::function<void(QKeychain::Job*)>& onFinished = {}) {
    JobOutcome outcome;
    job->setAutoDelete(true);
    clsWait wait;
    // Locals are captured by reference. The connection has wait as its context object, so it ends
    // when wait is destroyed at the end of RunJob.
    QObject::connect(job, &QKeychain::Job::finished, &wait, [&](QKeychain::Job* done) {
        outcome.error = done->error();
        outcome.errorText = done->errorString();
        // The result is taken inside the handler because the auto-deleting job is gone after
        // finished. onFinished runs only on success, so Read never takes text from a failed job.
        if (onFinished && outcome.error == QKeychain::NoError)
            onFinished(done);
        wait.Finish();
    });
    // The connection is made before start, so a finish that arrives during the wait is always
    // caught.
    job->start();
    // Blocks until Finish is called or s_timeoutMs passes. Only a Done result makes outcome.error
    // meaningful.
    outcome.wait = wait.Run(s_timeoutMs);
    if (outcome.wait == clsWait::TimedOut)
        s_unreachable = true;
    return outcome;
}

// A wait problem takes precedence over the job's error text, since errorText is filled only when
// the job finished. For Done, the library's own message is passed on.
QString Explain(const JobOutcome& outcome) {
    switch (outcome.wait) {
    case clsWait::TimedOut:
        return QStringLiteral("Der Schlüsselbund hat nicht rechtzeitig geantwortet.");
    case clsWait::Cancelled:
        return QStringLiteral("Das Warten auf den Schlüsselbund wurde abgebrochen.");
    case clsWait::Done:
        break;
    }
    return outcome.errorText;
}
} // namespace

clsKeyring::clsKeyring(QString strService) : m_strService(std::move(strService)) {}

// No range check here; the value goes straight to clsWait::Run on every later call.
void clsKeyring::setTimeoutMs(qint64 lngMs) {
    s_timeoutMs = lngMs;
}

qint64 clsKeyring::lngTimeoutMs() {
    return s_timeoutMs;
}

bool clsKeyring::blnUnreachable() {
    return s_unreachable;
}

clsKeyring::Result clsKeyring::Read(const QString& strKey, QString& strValue) {
    m_strLastError.clear();
    // Read, Write and Erase share this check, so after one timeout no further job is queued behind
    // the hung one.
    if (s_unreachable) {
        m_strLastError = QStringLiteral("Der Schlüsselbund hat zuvor nicht geantwortet.");
        return Result::Unavailable;
    }
    auto* job = new QKeychain::ReadPasswordJob(m_strService);
    job->setKey(strKey);
    QString value;
    // The result goes into a local first, so the caller's strValue stays untouched unless the
    // whole call succeeds.
    const JobOutcome outcome = RunJob(
        job, [&value](QKeychain::Job* done) { value = static_cast<QKeychain::ReadPasswordJob*>(done)->textData(); });
    if (outcome.wait == clsWait::Done && outcome.error == QKeychain::NoError) {
        strValue = value;
        return Result::Ok;
    }
    // Only a finished job can report EntryNotFound. A timed-out read keeps its default OtherError
    // and falls through to Unavailable.
    if (outcome.wait == clsWait::Done && outcome.error == QKeychain::EntryNotFound)
        return Result::NotFound;
    m_strLastError = Explain(outcome);
    return Result::Unavailable;
}

clsKeyring::Result clsKeyring::Write(const QString& strKey, const QString& strValue) {
    m_strLastError.clear();
    if (s_unreachable) {
        m_strLastError = QStringLiteral("Der Schlüsselbund hat zuvor nicht geantwortet.");
        return Result::Unavailable;
    }
    auto* job = new QKeychain::WritePasswordJob(m_strService);
    job->setKey(strKey);
    job->setTextData(strValue);
    // No callback is needed, because a write has nothing to hand back beyond its error code.
    const JobOutcome outcome = RunJob(job);
    if (outcome.wait == clsWait::Done && outcome.error == QKeychain::NoError)
        return Result::Ok;
    m_strLastError = Explain(outcome);
    return Result::Unavailable;
}

clsKeyring::Result clsKeyring::Erase(const QString& strKey) {
    m_strLastError.clear();
    if (s_unreachable) {
        m_strLastError = QStringLiteral("Der Schlüsselbund hat zuvor nicht geantwortet.");
        return Result::Unavailable;
    }
    auto* job = new QKeychain::DeletePasswordJob(m_strService);
    job->setKey(strKey);
    // A missing entry counts as Ok for Erase, so erasing the same key twice returns Ok both times.
    const JobOutcome outcome = RunJob(job);
    if (outcome.wait == clsWait::Done &&
        (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound))
        return Result::Ok;
    m_strLastError = Explain(outcome);
    return Result::Unavailable;
}
