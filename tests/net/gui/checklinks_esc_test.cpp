// Esc in the link check window: it cancels a running check first, as the Abbrechen button does,
// and closes the idle window as the Schliessen button does (settings saved, the owner told).

#include "../NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/frmCheckLinks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CheckLinksEscTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        ASSERT_TRUE(server.Start(dir().path(), false)) << server.Error().toStdString();
        store = MakeMainStore(tempPath(QStringLiteral("esc.lkh")));
        ASSERT_TRUE(store);
        folder = store->cDatabaseData().AddFolderToDb(1, QStringLiteral("Web"), QString(), QString(), 0, true, false);
    }
    void TearDown() override {
        SetMainStore(nullptr);
        store.reset();
        server.Stop();
        LkhTest::TearDown();
    }

    ScenarioServer server;
    std::unique_ptr<clsStore> store;
    long folder = 0;
};

TEST_F(CheckLinksEscTest, EscCancelsARunningCheckThenCloses) {
    // Links that never answer keep the check running until it is cancelled.
    for (int i = 0; i < 2; ++i)
        store->cDatabaseData().AddFileToDb(folder, QStringLiteral("s%1").arg(i),
                                           server.Url(QStringLiteral("/b/%1/silent").arg(i)), QString(), QString(), 0,
                                           true, false);
    frmCheckLinks w(folder);
    int closed = 0;
    QObject::connect(&w, &frmCheckLinks::DialogClosed, &w, [&] { ++closed; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.txtThreads->setText(QStringLiteral("2"));
    w.txtTimeout->setText(QStringLiteral("9"));
    w.cmdStart->click();
    ASSERT_TRUE(w.blnRunning());

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.blnRunning());
    EXPECT_EQ(w.lblStat->text(), QStringLiteral("Überprüfung abgebrochen"));
    EXPECT_TRUE(w.isVisible()) << "the first Esc only cancels";
    EXPECT_EQ(closed, 0);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(GetSetting(QStringLiteral("chkLinks"), QStringLiteral("threads")), QStringLiteral("2"))
        << "closed as by its button: the settings are saved";
}

} // namespace
