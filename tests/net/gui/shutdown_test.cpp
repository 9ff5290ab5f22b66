// Ending the program while a request is open, through the real main window and its loop, and
// how texts from an update server are shown.

#include "LkhTest.h"
#include "core/clsSettings.h"
#include "core/frmOptionen.h"
#include "app/modMain.h"
#include "core/gui/modWindowsGui.h"
#include "core/modSettingsStore.h"
#include "app/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

class ShutdownTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // A host that accepts connections and never answers, like a machine without a network
        // behind a router that swallows everything.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        SaveSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost"),
                    QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        cSettings->setBlnAutoUpdate(false);
        // As in the program: the loop ends with the main window, not with the last window shown.
        QApplication::setQuitOnLastWindowClosed(false);
        // If the loop is not ended by the window, this ends it (again and again, should a loop
        // be started anew) with a code the test reports.
        watchdog.setInterval(20000);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    }
    void TearDown() override {
        QApplication::setQuitOnLastWindowClosed(true);
        LkhTest::TearDown();
    }
    // Runs the program's loop on a new main window, as the program does.
    int RunProgram(frmMain* main) {
        watchdog.start();
        QElapsedTimer clock;
        clock.start();
        const int rc = RunMainWindow(main, QString());
        watchdog.stop();
        seconds = clock.elapsed() / 1000.0;
        return rc;
    }
    // Runs step on the loop that happens to run after ms milliseconds (nested ones included).
    static void After(int ms, std::function<void()> step) { QTimer::singleShot(ms, qApp, std::move(step)); }

    QTcpServer silent;
    QTimer watchdog;
    double seconds = 0;
};

TEST_F(ShutdownTest, QuitDuringTheAutomaticUpdateCheckEndsTheProgram) {
    cSettings->setBlnAutoUpdate(true);
    cSettings->setIntAutoUpdate(1);
    auto* main = new frmMain;
    After(500, [main] { main->mnuDBeenden->trigger(); });
    EXPECT_EQ(RunProgram(main), 0) << "the loop did not end with the window";
    EXPECT_LT(seconds, 15);
    EXPECT_TRUE(prompts().requests().isEmpty());
    EXPECT_TRUE(GetSetting(QStringLiteral("settings"), QStringLiteral("LastUpdateCheck")).isEmpty());
}

TEST_F(ShutdownTest, QuitWhileTheOptionsDialogChecksForAnUpdate) {
    auto* main = new frmMain;
    After(300, [main] { main->mnuEOptionen->trigger(); });
    bool clicked = false;
    After(800, [&clicked] {
        auto* options = qobject_cast<frmOptionen*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        clicked = true;
        options->cmdAllgmeinAutoUpdateCheckNow->click();
    });
    // While the request is open: close the options dialog, then quit with the main window.
    After(1300, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* options = qobject_cast<frmOptionen*>(w))
                options->reject();
    });
    After(1500, [main] { main->mnuDBeenden->trigger(); });
    EXPECT_EQ(RunProgram(main), 0);
    EXPECT_TRUE(clicked);
    EXPECT_LT(seconds, 15);
    EXPECT_TRUE(prompts().requests().isEmpty()) << "a check cut short by the quit reports nothing";
}

TEST_F(ShutdownTest, MessageTextsAreShownAsPlainText) {
    // An update file can put anything into the version line of the question.
    const QString hostile = QStringLiteral("Die Version <img src=\"/etc/linkhort.png\"><a href=\"file:///etc\">3.1</a> "
                                           "wurde gefunden. Wollen Sie zur LKH-Seite wechseln?");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    After(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        shown = box->text();
        box->button(QMessageBox::No)->click();
    });
    GuiPrompts gui;
    const PromptAnswer answer = gui.message({hostile, QStringLiteral("Update vorhanden"), PromptIcon::Information,
                                             PromptButtons::YesNo, PromptAnswer::Yes});
    EXPECT_EQ(answer, PromptAnswer::No);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, hostile);
}

} // namespace
