#pragma once
// How the program reaches browsers: the system's standard browser, starting a browser program,
// and whether one runs. Programs are always started directly with an argument list, never
// through a shell. The GUI replaces the standard-browser half with the desktop's own opener.

#include "desktop/clsBrowserPage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class BrowserTransport {
public:
    virtual ~BrowserTransport() = default;
    // Hands the address to the system's standard browser; false when it could not be handed on.
    virtual bool OpenWithSystem(const QString& strURL, bool blnMaximized) = 0;
    // Starts a program detached with exactly these arguments.
    virtual bool StartProgram(const QString& strProgram, const QStringList& args) = 0;
    // Whether a process of that program file runs.
    virtual bool ProgramRunning(const QString& strProgram) = 0;
    // The page a running browser of that program shows; empty when it cannot be told.
    virtual BrowserPage CurrentPage(const QString& strProgram) = 0;
};

// Processes of this machine: xdg-open for the standard browser, /proc for running programs.
class clsProcessBrowserTransport : public BrowserTransport {
public:
    bool OpenWithSystem(const QString& strURL, bool blnMaximized) override;
    bool StartProgram(const QString& strProgram, const QStringList& args) override;
    bool ProgramRunning(const QString& strProgram) override;
    BrowserPage CurrentPage(const QString& strProgram) override;

    // The arguments (program name first) of every running process of the program. A process
    // counts when its executable is the program, when the program is the script an interpreter
    // runs, or when the program is a launcher script that replaced itself with its browser.
    static QList<QStringList> RunningCommandLines(const QString& strProgram);
};

// Records every request instead of starting anything; tests say which programs run.
class ScriptedBrowserTransport : public BrowserTransport {
public:
    struct Start {
        QString strProgram;
        QStringList args;
    };

    bool OpenWithSystem(const QString& strURL, bool blnMaximized) override;
    bool StartProgram(const QString& strProgram, const QStringList& args) override;
    bool ProgramRunning(const QString& strProgram) override;
    BrowserPage CurrentPage(const QString& strProgram) override;

    // The page a running program shows (only answered while it runs).
    void setPage(const QString& strProgram, const BrowserPage& page) { m_pages.insert(strProgram, page); }
    void setRunning(const QString& strProgram, bool blnRunning);
    // When on (the default), a program counts as running once it was started.
    void setStartMakesRunning(bool v) { m_startMakesRunning = v; }
    void setStartSucceeds(bool v) { m_startSucceeds = v; }

    const QStringList& systemOpens() const { return m_systemOpens; }
    const QList<Start>& starts() const { return m_starts; }
    int runningQueries() const { return m_runningQueries; }
    bool lastMaximized() const { return m_lastMaximized; }

private:
    QStringList m_systemOpens;
    QList<Start> m_starts;
    QSet<QString> m_running;
    QHash<QString, BrowserPage> m_pages;
    bool m_startMakesRunning = true;
    bool m_startSucceeds = true;
    bool m_lastMaximized = false;
    int m_runningQueries = 0;
};
