/*
 * Entry point of the X11 test program. It starts a private virtual X server unless tests are only
 * being listed, and publishes that server's display for Qt, TestDisplay and RunX. All tests run
 * inside one QApplication, and the server is stopped afterwards. Without a server, Qt uses the
 * offscreen platform, TestDisplay returns "", and the X tests skip.
 */
#include "LkhTest.h"
#include "XServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {
// Set only after a client has actually connected to the server, so an empty value always means no
// usable display.
QString g_display;

// The X server of the tests: Xvfb picks a free display itself and tells its number, so test
// programs running side by side never share or race for one.
QProcess* StartXvfb() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return nullptr;
    auto* server = new QProcess;
    server->setStandardErrorFile(QProcess::nullDevice());
    // A test that crashes must not leave its server behind.
    server->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -displayfd 1 makes the server choose a free display and write its number as one line to
    // stdout; -nolisten tcp keeps it local.
    server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Reads stdout for up to 15 s, until the number's line is complete or the server stops.
    while (server->waitForStarted() && !number.endsWith('\n') && t.elapsed() < 15000 &&
           server->state() == QProcess::Running) {
        server->waitForReadyRead(200);
        number += server->readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        server->kill();
        server->waitForFinished();
        delete server;
        return nullptr;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    // One test connection confirms that the display accepts clients before it is published.
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const bool up = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    if (!up) {
        server->kill();
        server->waitForFinished();
        delete server;
        return nullptr;
    }
    g_display = display;
    return server;
}
} // namespace

QString TestDisplay() {
    return g_display;
}

bool RunX(const QString& program, const QStringList& args, const QByteArray& input) {
    if (g_display.isEmpty())
        return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    // xclip stays behind to serve the clipboard until another program takes it over.
    if (program == QLatin1String("xclip"))
        return p.waitForFinished(5000) || p.state() == QProcess::Running;
    // Any other program counts as success only when it finishes within 10 s with exit code 0.
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

int main(int argc, char** argv) {
    // Listing tests needs no display, so no server is started for it.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
    QProcess* server = listing ? nullptr : StartXvfb();
    if (server) {
        qputenv("DISPLAY", g_display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rc = 0;
    {
        // The block destroys the QApplication before the server is stopped.
        QApplication app(argc, argv);
        LkhTestInit();
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (server) {
        server->terminate();
        if (!server->waitForFinished(5000))
            server->kill();
        delete server;
    }
    return rc;
}
