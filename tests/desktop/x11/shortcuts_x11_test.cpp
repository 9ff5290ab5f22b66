#include "../../tree/gui/ModalDriver.h"
#include "../../tree/gui/mainwindow_fixture.h"
#include "XServer.h"

#include "core/clsSettingsShortcuts.h"
#include "core/frmOptionen.h"
#include "desktop/clsShortcuts.h"
#include "net/frmModifiedDocuments.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Whether a second X client may take the key now (it gives it back at once).
bool OtherClientCanGrab(uint32_t keysym, uint16_t modifiers) {
    xcb_connection_t* other = xcb_connect(TestDisplay().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(other))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym);
    bool free = false;
    if (codes && codes[0] != XCB_NO_SYMBOL) {
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 0, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free = error == nullptr;
        std::free(error);
    }
    std::free(codes);
    xcb_key_symbols_free(syms);
    xcb_disconnect(other);
    return free;
}

class X11ShortcutsTest : public MainWindowTest {
protected:
    void SetUp() override {
        if (TestDisplay().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        MainWindowTest::SetUp();
        cSettings->setBlnUseGlobalShortctuts(true);
    }
    void TearDown() override {
        if (TestDisplay().isEmpty())
            return;
        MainWindowTest::TearDown();
    }
    void shortcut(const char* key, int code, bool shift, bool control, bool alt) {
        clsSettingsShortcut* s = cSettings->cShortctus().Item(QLatin1String(key));
        s->intKeyCode = code;
        s->blnShift = shift;
        s->blnControl = control;
        s->blnAlt = alt;
        s->blnActive = true;
    }
    void open() {
        // The options dialog reads the settings back when it is cancelled.
        cSettings->SaveSettings();
        create();
        ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
        folder = idOf(QStringLiteral("Nachrichten"));
        activate();
    }
    void key(const QString& keys) { ASSERT_TRUE(RunX(QStringLiteral("xdotool"), {QStringLiteral("key"), keys})); }
    void clip(const QString& text) {
        ASSERT_TRUE(RunX(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")},
                         text.toUtf8()));
        // The program owns nothing now; wait until the clipboard reads the new text.
        QElapsedTimer t;
        t.start();
        while (QGuiApplication::clipboard()->text() != text && t.elapsed() < 5000)
            QTest::qWait(20);
    }
    int count(const QString& url) {
        return store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten WHERE URL=?"), {url}).toInt();
    }
    long parentOf(const QString& url) {
        return store()->db()->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE URL=?"), {url}).toInt();
    }
    // Lets events run until the address is stored or the time is up.
    bool waitFor(const QString& url, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (count(url) == 0 && t.elapsed() < ms)
            QTest::qWait(20);
        return count(url) > 0;
    }
    long folder = 0;
};

TEST_F(X11ShortcutsTest, ClipboardCombinationAddsTheCopiedAddressOnceASecond) {
    shortcut("URLvClip", 'V', false, true, true);
    open();
    store()->cDatabaseBase().setLngSaveToShortcuts(folder);
    ASSERT_TRUE(cShortcuts->blnAvailable());
    ASSERT_TRUE(cShortcuts->blnInstalled());

    // The gap is measured on a clock of the test's own, so a slow machine cannot stretch it.
    qint64 now = 1'000'000;
    cShortcuts->setClock([&now] { return now; });
    clip(QStringLiteral("https://erste.example/"));
    key(QStringLiteral("ctrl+alt+v"));
    ASSERT_TRUE(waitFor(QStringLiteral("https://erste.example/")));
    EXPECT_EQ(parentOf(QStringLiteral("https://erste.example/")), folder);
    // Within the second after the first: nothing.
    clip(QStringLiteral("https://zweite.example/"));
    key(QStringLiteral("ctrl+alt+v"));
    EXPECT_FALSE(waitFor(QStringLiteral("https://zweite.example/"), 500));
    now += 1000;
    // Num Lock and Caps Lock do not get in the way.
    key(QStringLiteral("Num_Lock"));
    key(QStringLiteral("Caps_Lock"));
    key(QStringLiteral("ctrl+alt+v"));
    EXPECT_TRUE(waitFor(QStringLiteral("https://zweite.example/")));
    key(QStringLiteral("Num_Lock"));
    key(QStringLiteral("Caps_Lock"));
}

TEST_F(X11ShortcutsTest, CtrlCombinationDoesNotFireWithCtrlShiftNorWhileTheOptionsAreOpen) {
    shortcut("URLvClip", 120 /* F9 */, false, true, false);
    open();
    clip(QStringLiteral("http://ctrl.example/"));
    key(QStringLiteral("ctrl+shift+F9"));
    EXPECT_FALSE(waitFor(QStringLiteral("http://ctrl.example/"), 500));

    OnModal<frmOptionen>([&](frmOptionen* dlg) {
        key(QStringLiteral("ctrl+F9"));
        QTest::qWait(500);
        dlg->reject();
    });
    win->mnuEOptionen->trigger();
    EXPECT_FALSE(waitFor(QStringLiteral("http://ctrl.example/"), 300));

    activate();
    key(QStringLiteral("ctrl+F9"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://ctrl.example/")));

    // Closed, the program gives the key back: another program can take it now.
    EXPECT_FALSE(OtherClientCanGrab(0xffc6, XCB_MOD_MASK_CONTROL));
    win->close();
    EXPECT_FALSE(cShortcuts->blnInstalled());
    EXPECT_TRUE(OtherClientCanGrab(0xffc6, XCB_MOD_MASK_CONTROL));
}

TEST_F(X11ShortcutsTest, CombinationAnotherProgramHoldsIsReportedOnceAndTheOthersWork) {
    // Another client takes Alt+F5 first.
    xcb_connection_t* other = xcb_connect(TestDisplay().toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(other);
    xcb_keycode_t* f5 = xcb_key_symbols_get_keycode(syms, 0xffc2);
    ASSERT_NE(f5, nullptr);
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_1, f5[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    shortcut("ActivateLKH", 116, false, false, true);
    shortcut("URLvClip", 'V', false, true, true);
    open();
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_TRUE(prompts().texts().at(0).contains(QStringLiteral("\"Alt + F5\""))) << prompts().texts().at(0).toStdString();
    OnModal<frmOptionen>([](frmOptionen* dlg) { dlg->reject(); });
    win->mnuEOptionen->trigger();
    EXPECT_EQ(prompts().requests().size(), 1) << "told once";

    activate();
    clip(QStringLiteral("http://trotzdem.example/"));
    key(QStringLiteral("ctrl+alt+v"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://trotzdem.example/")));
    std::free(f5);
    xcb_key_symbols_free(syms);
    xcb_disconnect(other);
}

// The keys are global: they act whichever window of the program had the focus last, and when
// none of them has it.
TEST_F(X11ShortcutsTest, CombinationActsWhicheverWindowOfTheProgramWasActiveLastOrNone) {
    shortcut("URLvClip", 'V', false, true, true);
    open();
    store()->cDatabaseBase().setLngSaveToShortcuts(folder);
    qint64 now = 1'000'000;
    cShortcuts->setClock([&now] { return now; });

    win->mnuEModifiedDocuments->trigger();
    QWidget* documents = win->ModifiedDocumentsWindow();
    ASSERT_NE(documents, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(documents));
    documents->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(documents));
    clip(QStringLiteral("http://geaendert.example/"));
    key(QStringLiteral("ctrl+alt+v"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://geaendert.example/")));

    // Another client puts the focus on the root window: no window of the program has it.
    now += 2000;
    xcb_connection_t* other = xcb_connect(TestDisplay().toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    xcb_flush(other);
    QElapsedTimer t;
    t.start();
    while (QGuiApplication::focusWindow() && t.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    clip(QStringLiteral("http://ohne-fokus.example/"));
    key(QStringLiteral("ctrl+alt+v"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://ohne-fokus.example/")));
    xcb_disconnect(other);
}

// Super alone is modifier enough: the logo key with a letter is taken and acts.
TEST_F(X11ShortcutsTest, SuperCombinationIsTakenAndActs) {
    shortcut("URLvClip", 'V', false, false, false);
    cSettings->cShortctus().Item(QStringLiteral("URLvClip"))->blnSuper = true;
    open();
    store()->cDatabaseBase().setLngSaveToShortcuts(folder);
    EXPECT_FALSE(OtherClientCanGrab('v', XCB_MOD_MASK_4));
    EXPECT_TRUE(OtherClientCanGrab('v', 0)) << "the bare key stays with the other programs";
    clip(QStringLiteral("http://super.example/"));
    key(QStringLiteral("super+v"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://super.example/")));
}

// Esc pressed in the shortcut box is no combination: after OK the program has not taken Esc
// from the other programs, and the earlier combination holds.
TEST_F(X11ShortcutsTest, EscInTheShortcutBoxLeavesEscToTheOtherPrograms) {
    shortcut("URLvIE", 'I', false, true, true);
    open();
    ASSERT_FALSE(OtherClientCanGrab('i', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    OnModal<frmOptionen>([&](frmOptionen* dlg) {
        dlg->ShowCategory(QStringLiteral("addbookmarks"));
        dlg->chkAddBookmarksGlobalKeys->setChecked(true);
        dlg->cboAddBookmarksGlobalKeysAktion->setCurrentIndex(0);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->txtAddBookmarksGlobalKeysShortcut->setFocus();
        // Without a window manager the X focus may stay on the main window: put it on the dialog.
        ASSERT_TRUE(RunX(QStringLiteral("xdotool"),
                         {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dlg->winId())}));
        key(QStringLiteral("Escape"));
        QTest::qWait(200);
        EXPECT_TRUE(dlg->isVisible());
        dlg->cmdOK->click();
    });
    win->mnuEOptionen->trigger();
    EXPECT_TRUE(cShortcuts->blnInstalled());
    EXPECT_TRUE(OtherClientCanGrab(0xff1b, 0)) << "Esc taken from every program";
    EXPECT_FALSE(OtherClientCanGrab('i', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_EQ(GetSetting(QStringLiteral("shortcuts"), QStringLiteral("URLvIE1")), QStringLiteral("73"));
}

TEST_F(X11ShortcutsTest, WatcherOnTheRealClipboard) {
    cSettings->setBlnUseGlobalShortctuts(false);
    cSettings->setBlnWatchClipboard(true);
    open();
    store()->cDatabaseBase().setLngSaveToClipboard(folder);
    clip(QStringLiteral("http://a.example/\nText dazwischen\nhttp://b.example/\n"));
    EXPECT_TRUE(waitFor(QStringLiteral("http://b.example/")));
    EXPECT_EQ(count(QStringLiteral("http://a.example/")), 1);
    EXPECT_EQ(parentOf(QStringLiteral("http://a.example/")), folder);

    const long beta = idOf(QStringLiteral("Beta"));
    clickNode(beta);
    const int before = store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten")).toInt();
    clip(win->txtEditURL->text());
    QTest::qWait(300);
    // The tree's own Ctrl+C, with other texts in the panel so that only the tree's switch counts.
    win->txtEditURL->setText(QStringLiteral("http://anders.example/"));
    win->txtEditTitel->setText(QStringLiteral("Anders"));
    QTest::keyClick(tree()->Treeview(), Qt::Key_C, Qt::ControlModifier);
    QTest::qWait(500);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://beta.example/"));
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten")).toInt(), before);
}

} // namespace
