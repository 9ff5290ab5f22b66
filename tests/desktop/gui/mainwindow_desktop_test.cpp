#include "../../tree/gui/ModalDriver.h"
#include "../../tree/gui/mainwindow_fixture.h"

#include "core/clsSettingsShortcuts.h"
#include "core/frmOptionen.h"
#include "desktop/clsShortcuts.h"
#include "net/frmModifiedDocuments.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace {

class FakeBackend : public GlobalShortcutBackend {
public:
    bool Available() const override { return true; }
    QList<ShortcutCombination> Grab(const QList<ShortcutCombination>& c) override {
        grabbed = c;
        return {};
    }
    void Release() override { grabbed.clear(); }
    QList<ShortcutCombination> grabbed;
};

class DesktopWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        auto b = std::make_unique<FakeBackend>();
        backend = b.get();
        cShortcuts->setBackend(std::move(b));
        QGuiApplication::clipboard()->clear();
    }
    void open() {
        create();
        ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
        folder = idOf(QStringLiteral("Nachrichten"));
    }
    void copy(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QCoreApplication::processEvents();
    }
    int count(const QString& url) {
        return store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten WHERE URL=?"), {url}).toInt();
    }
    long parentOf(const QString& url) {
        return store()->db()->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE URL=?"), {url}).toInt();
    }
    FakeBackend* backend = nullptr;
    long folder = 0;
};

TEST_F(DesktopWindowTest, CopiedAddressesBecomeBookmarksInTheClipboardFolder) {
    cSettings->setBlnWatchClipboard(true);
    open();
    store()->cDatabaseBase().setLngSaveToClipboard(folder);
    copy(QStringLiteral("http://eins.example/\r\nkein Link\r\nhttps://zwei.example/"));
    EXPECT_EQ(count(QStringLiteral("http://eins.example/")), 1);
    EXPECT_EQ(count(QStringLiteral("https://zwei.example/")), 1);
    EXPECT_EQ(parentOf(QStringLiteral("https://zwei.example/")), folder);

    copy(QStringLiteral("Nur Text"));
    copy(QStringLiteral("http://eins.example/"));
    EXPECT_EQ(count(QStringLiteral("http://eins.example/")), 1) << "the same address twice into one folder";

    // 0: the folder selected in the tree.
    store()->cDatabaseBase().setLngSaveToClipboard(0);
    tree()->SelectEntry(1);
    copy(QStringLiteral("www.drei.example"));
    EXPECT_EQ(parentOf(QStringLiteral("www.drei.example")), 1);
}

TEST_F(DesktopWindowTest, OwnCopiesAndThePanelsTextsAddNothing) {
    cSettings->setBlnWatchClipboard(true);
    open();
    const long alpha = idOf(QStringLiteral("Alpha"));
    clickNode(alpha);
    ASSERT_EQ(win->txtEditURL->text(), QStringLiteral("http://alpha.example/"));
    const int before = store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten")).toInt();

    // Copying from the edit panel.
    copy(win->txtEditURL->text());
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten")).toInt(), before);
    // The tree's own Ctrl+C puts the address on the clipboard; the panel shows other texts here
    // so that only the tree's own switch keeps the copy out.
    QGuiApplication::clipboard()->clear();
    win->txtEditURL->setText(QStringLiteral("http://anders.example/"));
    win->txtEditTitel->setText(QStringLiteral("Anders"));
    QTest::keyClick(tree()->Treeview(), Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://alpha.example/"));
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten")).toInt(), before);
}

TEST_F(DesktopWindowTest, WatcherAndShortcutsFollowTheOptions) {
    cSettings->setBlnUseGlobalShortctuts(true);
    clsSettingsShortcut* clip = cSettings->cShortctus().Item(QStringLiteral("URLvClip"));
    clip->intKeyCode = 'V';
    clip->blnControl = clip->blnAlt = clip->blnActive = true;
    // Leaving the options dialog with Cancel reads the settings back from the store.
    cSettings->SaveSettings();
    open();
    activate();
    EXPECT_TRUE(cShortcuts->blnInstalled());
    ASSERT_EQ(backend->grabbed.size(), 1);

    bool installedWhileOpen = true;
    OnModal<frmOptionen>([&](frmOptionen* dlg) {
        installedWhileOpen = cShortcuts->blnInstalled() || !backend->grabbed.isEmpty();
        copy(QStringLiteral("http://waehrend.example/"));
        // A key that arrives all the same runs nothing while a dialog of the program is in front.
        cShortcuts->InstallShortCuts(true);
        backend->KeyPressed('V', false, true, true, false);
        cShortcuts->InstallShortCuts(false);
        cSettings->setBlnWatchClipboard(true);
        cSettings->SaveSettings();
        dlg->reject();
    });
    win->mnuEOptionen->trigger();
    EXPECT_FALSE(installedWhileOpen);
    EXPECT_EQ(count(QStringLiteral("http://waehrend.example/")), 0);
    EXPECT_TRUE(cShortcuts->blnInstalled());
    EXPECT_EQ(backend->grabbed.size(), 1);

    // The main window in front again: the same key adds the clipboard's address.
    activate();
    backend->KeyPressed('V', false, true, true, false);
    EXPECT_EQ(count(QStringLiteral("http://waehrend.example/")), 1);

    // Switched on in the options: copies count from now on.
    copy(QStringLiteral("http://danach.example/"));
    EXPECT_EQ(count(QStringLiteral("http://danach.example/")), 1);

    // Switched off again: the watcher lets go, and closing the window gives the keys back.
    OnModal<frmOptionen>([&](frmOptionen* dlg) {
        cSettings->setBlnWatchClipboard(false);
        cSettings->SaveSettings();
        dlg->reject();
    });
    win->mnuEOptionen->trigger();
    copy(QStringLiteral("http://aus.example/"));
    EXPECT_EQ(count(QStringLiteral("http://aus.example/")), 0);
    win->close();
    EXPECT_FALSE(cShortcuts->blnInstalled());
    EXPECT_TRUE(backend->grabbed.isEmpty());
}

// Which window of the program had the focus last does not matter: "Geänderte Dokumente" in front
// is no reason to let a global key go unanswered; a dialog waiting for an answer is.
TEST_F(DesktopWindowTest, ShortcutsActWhileASecondaryWindowOfTheProgramIsActive) {
    cSettings->setBlnUseGlobalShortctuts(true);
    clsSettingsShortcut* clip = cSettings->cShortctus().Item(QStringLiteral("URLvClip"));
    clip->intKeyCode = 'V';
    clip->blnControl = clip->blnAlt = clip->blnActive = true;
    open();
    activate();
    store()->cDatabaseBase().setLngSaveToShortcuts(folder);
    qint64 now = 1'000'000;
    cShortcuts->setClock([&now] { return now; });

    win->mnuEModifiedDocuments->trigger();
    QWidget* documents = win->ModifiedDocumentsWindow();
    ASSERT_NE(documents, nullptr);
    documents->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(documents));
    copy(QStringLiteral("http://geaendert.example/"));
    backend->KeyPressed('V', false, true, true, false);
    EXPECT_EQ(count(QStringLiteral("http://geaendert.example/")), 1);
    EXPECT_EQ(parentOf(QStringLiteral("http://geaendert.example/")), folder);
}

} // namespace
