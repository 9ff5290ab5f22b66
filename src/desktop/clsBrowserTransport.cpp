/*
 * Implements both browser transports. clsProcessBrowserTransport hands addresses to xdg-open,
 * starts programs detached and finds running processes by scanning /proc. CurrentPage uses those
 * command lines to choose a Firefox profile or a Chromium debugging port and reads the shown page
 * from there. ScriptedBrowserTransport starts nothing: it records each request in its members and
 * answers from a set of running programs and a table of pages that tests fill in.
 */
#include "desktop/clsBrowserTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool clsProcessBrowserTransport::OpenWithSystem(const QString& strURL, bool) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {strURL});
}

bool clsProcessBrowserTransport::StartProgram(const QString& strProgram, const QStringList& args) {
    return QProcess::startDetached(strProgram, args);
}

QList<QStringList> clsProcessBrowserTransport::RunningCommandLines(const QString& strProgram) {
    QList<QStringList> found;
    // The canonical path resolves links and is empty for a file that does not exist, so a missing
    // program never counts as running.
    const QString wanted = QFileInfo(strProgram).canonicalFilePath();
    if (wanted.isEmpty())
        return found;
    // A launcher script that ends in "exec browser" leaves no process of its own: the browser
    // it started carries its process id, so the browser's executable counts for the script.
    QStringList executables = LauncherTargets(wanted);
    executables.prepend(wanted);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        QFile cmdline(base + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The arguments in /proc/PID/cmdline are separated and ended by NUL bytes, so splitting
        // leaves one empty piece after the last argument; only the first 64 KiB are read.
        QList<QByteArray> words = cmdline.read(64 * 1024).split('\0');
        if (!words.isEmpty() && words.last().isEmpty())
            words.removeLast();
        QStringList args;
        for (const QByteArray& w : words)
            args << QFile::decodeName(w);
        // The resolved /proc/PID/exe link is compared with the program and with every program its
        // launcher script runs.
        bool match = executables.contains(QFileInfo(base + QStringLiteral("/exe")).canonicalFilePath());
        // A browser is often a script that runs the real program, so besides the executable the
        // first two words of the command line count (an interpreter followed by the script).
        for (int i = 0; !match && i < std::min<qsizetype>(2, args.size()); ++i) {
            const QString& word = args.at(i);
            // Only absolute words are checked, and they must be the program itself, not one of its
            // launcher targets.
            match = word.startsWith(QLatin1Char('/')) && QFileInfo(word).canonicalFilePath() == wanted;
        }
        if (match)
            found << args;
    }
    return found;
}

bool clsProcessBrowserTransport::ProgramRunning(const QString& strProgram) {
    return !RunningCommandLines(strProgram).isEmpty();
}

BrowserPage clsProcessBrowserTransport::CurrentPage(const QString& strProgram) {
    const QList<QStringList> processes = RunningCommandLines(strProgram);
    if (processes.isEmpty())
        return {};
    switch (FamilyOfProgram(strProgram)) {
    case BrowserFamily::Firefox: {
        QString profile;
        // The first process that names a profile decides; without one anywhere, the installation's
        // default profile under the home folder is used.
        for (const QStringList& args : processes)
            if (profile.isEmpty())
                profile = ProfileOfCommandLine(args);
        if (profile.isEmpty())
            profile = FirefoxDefaultProfile(QDir::home().filePath(QStringLiteral(".mozilla/firefox")));
        return profile.isEmpty() ? BrowserPage{} : ReadFirefoxSessionFile(FirefoxSessionFile(profile));
    }
    case BrowserFamily::Chromium:
        // DebugPortOfCommandLine gives 0 for a process without the option, so processes are
        // skipped until one has a port; the first such port is read.
        for (const QStringList& args : processes)
            if (const int port = DebugPortOfCommandLine(args))
                return ReadChromiumDebugPage(port);
        return {};
    case BrowserFamily::Unknown:
        break;
    }
    return {};
}

bool ScriptedBrowserTransport::OpenWithSystem(const QString& strURL, bool blnMaximized) {
    m_systemOpens << strURL;
    m_lastMaximized = blnMaximized;
    return true;
}

bool ScriptedBrowserTransport::StartProgram(const QString& strProgram, const QStringList& args) {
    m_starts.append({strProgram, args});
    // A start counts as running only when it succeeds and setStartMakesRunning is on.
    if (m_startSucceeds && m_startMakesRunning)
        m_running.insert(strProgram);
    return m_startSucceeds;
}

bool ScriptedBrowserTransport::ProgramRunning(const QString& strProgram) {
    ++m_runningQueries;
    return m_running.contains(strProgram);
}

void ScriptedBrowserTransport::setRunning(const QString& strProgram, bool blnRunning) {
    if (blnRunning)
        m_running.insert(strProgram);
    else
        m_running.remove(strProgram);
}

BrowserPage ScriptedBrowserTransport::CurrentPage(const QString& strProgram) {
    // A page set for a program that is not running is never answered.
    return m_running.contains(strProgram) ? m_pages.value(strProgram) : BrowserPage{};
}
