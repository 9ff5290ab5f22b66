#pragma once
// Desktop entries of the test's own: XDG_DATA_HOME and XDG_DATA_DIRS point at a folder of the
// test whose applications/ holds one entry per program, for as long as the object lives.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <utility>

class ScopedDesktopEntries {
public:
    // Each pair is a program path and the Name= its entry gives it.
    ScopedDesktopEntries(const QString& folder, const QList<std::pair<QString, QString>>& programs)
        : m_home(qgetenv("XDG_DATA_HOME")), m_dirs(qgetenv("XDG_DATA_DIRS")) {
        const QString applications = QDir(folder).filePath(QStringLiteral("share/applications"));
        QDir().mkpath(applications);
        int n = 0;
        for (const auto& [program, name] : programs) {
            QFile f(QDir(applications).filePath(QStringLiteral("browser%1.desktop").arg(++n)));
            if (f.open(QIODevice::WriteOnly))
                f.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() +
                        "\nExec=" + QFile::encodeName(program) + " %u\n");
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(QDir(folder).filePath(QStringLiteral("share"))));
    }
    ~ScopedDesktopEntries() {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }

private:
    QByteArray m_home, m_dirs;
};

// A runnable program file (an empty shell script) at path.
inline QString MakeTestProgram(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
