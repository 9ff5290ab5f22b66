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

bool clsProcessBrowserTransport::ProgramRunning(const QString& strProgram) {
    const QString wanted = QFileInfo(strProgram).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    // A browser is often a script that runs the real program, so besides the executable the
    // first two words of the command line count (an interpreter followed by the script).
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        if (QFileInfo(base + QStringLiteral("/exe")).canonicalFilePath() == wanted)
            return true;
        QFile cmdline(base + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = cmdline.read(4096).split('\0');
        for (int i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
            const QString word = QFile::decodeName(words.at(i));
            if (!word.isEmpty() && word.startsWith(QLatin1Char('/')) && QFileInfo(word).canonicalFilePath() == wanted)
                return true;
        }
    }
    return false;
}

bool ScriptedBrowserTransport::OpenWithSystem(const QString& strURL, bool blnMaximized) {
    m_systemOpens << strURL;
    m_lastMaximized = blnMaximized;
    return true;
}

bool ScriptedBrowserTransport::StartProgram(const QString& strProgram, const QStringList& args) {
    m_starts.append({strProgram, args});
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
