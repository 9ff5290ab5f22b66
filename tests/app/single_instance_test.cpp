// Start-up rules of the GUI program, run as real processes on the offscreen platform.

#include "LkhTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {
// A GUI process whose XDG config, data and runtime directories all point into the given home, run
// on the offscreen platform.
class Instance {
public:
    explicit Instance(const QString& home) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        // USER carries the test's pid, so two test runs on one machine use different socket names;
        // the test builds the same name for waitForServer.
        e.insert(QStringLiteral("USER"), QStringLiteral("lkhtest") + QString::number(QCoreApplication::applicationPid()));
        // Created before start so the runtime variable points at an existing directory.
        QDir().mkpath(home + QStringLiteral("/run"));
        process.setProcessEnvironment(e);
        process.setProgram(QStringLiteral(LKH_GUI_PATH));
    }
    ~Instance() {
        // A process still running at the end of a test is killed, with a wait of up to 5 s.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

void writeSettings(const QString& home, bool oneInstance) {
    QDir().mkpath(home + QStringLiteral("/config/LKH3"));
    QFile f(home + QStringLiteral("/config/LKH3/LKH3.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Without reopening, the first start opens no store (not even the default one), so that any
    // change to the file would come from the second start.
    f.write("[settings]\nbAutoUpdate=False\niAutoUpdate=7\nReopenDB=False\nOneInstanceOnly=");
    f.write(oneInstance ? "True\n" : "False\n");
}

// The first instance is ready once its local server answers.
bool waitForServer(const QString& user) {
    // Up to 100 tries, each waiting at most 100 ms to connect and then 100 ms more, about 20 s in
    // all at worst.
    for (int i = 0; i < 100; ++i) {
        QLocalSocket s;
        s.connectToServer(QStringLiteral("LKH3-") + user);
        if (s.waitForConnected(100))
            return true;
        QThread::msleep(100);
    }
    return false;
}
} // namespace

using SingleInstanceTest = LkhTest;

TEST_F(SingleInstanceTest, SecondStartEndsOnlyWhenTheOptionIsOn) {
    const QString user = QStringLiteral("lkhtest") + QString::number(QCoreApplication::applicationPid());
    for (bool oneInstance : {true, false}) {
        SCOPED_TRACE(oneInstance ? "OneInstanceOnly" : "any number");
        QTemporaryDir home;
        writeSettings(home.path(), oneInstance);
        // The file as written, to compare with after both starts.
        const QByteArray before = [&] {
            QFile f(home.path() + QStringLiteral("/config/LKH3/LKH3.conf"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        Instance first(home.path());
        first.process.start();
        ASSERT_TRUE(first.process.waitForStarted());
        ASSERT_TRUE(waitForServer(user));

        Instance second(home.path());
        second.process.start();
        ASSERT_TRUE(second.process.waitForStarted());
        // A second start that should end gets 10 s; where it should stay, 1.5 s without ending is
        // taken as still running.
        const bool ended = second.process.waitForFinished(oneInstance ? 10000 : 1500);
        EXPECT_EQ(ended, oneInstance);
        if (ended) {
            EXPECT_EQ(second.process.exitCode(), 0);
            // A start that ends does so quietly, with exit code 0 and nothing on stdout.
            EXPECT_TRUE(second.process.readAllStandardOutput().isEmpty());
        }
        // In both cases the first instance keeps running.
        EXPECT_EQ(first.process.state(), QProcess::Running);
        QFile f(home.path() + QStringLiteral("/config/LKH3/LKH3.conf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "no setting is written by either start";
    }
}
