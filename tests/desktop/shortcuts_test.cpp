/*
 * Tests the global shortcut dispatcher without a display or real browsers. SetUp plugs a recording
 * key backend, a recording host and a scripted browser transport into the shared cShortcuts and
 * cExecuteBrowser, and gives the dispatcher a clock that reads the fixture's `now`, so the test
 * alone decides how much time passes between presses. Each test edits shortcut records with set(),
 * switches the keys on with InstallShortCuts, and sends presses straight to KeyPressed. It then
 * checks what the backend grabbed and what the host was asked to do. TearDown unsets the host
 * before the fixture that owns it is destroyed.
 */
#include "LkhTest.h"

#include "core/clsSettings.h"
#include "core/clsSettingsShortcuts.h"
#include "core/modSettingsStore.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "desktop/clsShortcuts.h"

#include <QDateTime>
#include <QFile>

namespace {

// Takes what it is given and reports the combinations it is told another program holds.
class RecordingBackend : public GlobalShortcutBackend {
public:
    bool Available() const override { return true; }
    // Splits the request in two: combinations listed in heldElsewhere are refused and returned as
    // busy, the rest land in grabbed. grabbed is cleared first, so it shows only the latest call,
    // and grabs counts the calls so a test can see that a second install took nothing again.
    QList<ShortcutCombination> Grab(const QList<ShortcutCombination>& combinations) override {
        grabbed.clear();
        QList<ShortcutCombination> busy;
        for (const ShortcutCombination& c : combinations)
            (heldElsewhere.contains(c) ? busy : grabbed) << c;
        ++grabs;
        return busy;
    }
    // Gives back every key at once, as the display would, and counts the calls.
    void Release() override {
        grabbed.clear();
        ++releases;
    }
    QList<ShortcutCombination> grabbed;
    QList<ShortcutCombination> heldElsewhere;
    int grabs = 0;
    int releases = 0;
};

// Stands in for the main window: the dispatcher's questions are answered from plain fields a test
// sets, and added bookmarks and activate/search calls are recorded in the order they arrive.
class RecordingHost : public ShortcutHost {
public:
    struct Added {
        QString url;
        long parent;
        QString title;
    };
    bool ModalDialogOpen() override { return modal; }
    bool StoreOpen() override { return storeOpen; }
    // Folder id the dispatcher gets as the target; the clipboard test expects nothing to be added
    // when it is -1.
    long SaveToShortcuts() override { return saveTo; }
    void NewBookmark(const QString& u, long p, const QString& t) override { added.append({u, p, t}); }
    QString ClipboardText() override { return clipboard; }
    void Activate() override { calls << QStringLiteral("activate"); }
    void ShowSearch() override { calls << QStringLiteral("search"); }

    bool modal = false;
    bool storeOpen = true;
    long saveTo = 0;
    QString clipboard;
    QList<Added> added;
    QStringList calls;
};

class ShortcutsTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        auto b = std::make_unique<RecordingBackend>();
        // The pointer is taken before ownership moves, so tests can still read grabbed and the
        // counters afterwards.
        backend = b.get();
        cShortcuts->setBackend(std::move(b));
        cShortcuts->setHost(&host);
        // The lambda captures this, so assigning to now in a test changes the dispatcher's time at
        // once.
        cShortcuts->setClock([this] { return now; });
        auto t = std::make_unique<ScriptedBrowserTransport>();
        browsers = t.get();
        cExecuteBrowser->setTransport(std::move(t));
        cSettings->setBlnUseGlobalShortctuts(true);
    }
    void TearDown() override {
        // host is a member of this fixture, so the shared cShortcuts must not keep pointing at it
        // once the test ends.
        cShortcuts->setHost(nullptr);
        LkhTest::TearDown();
    }
    // An ASSERT inside a void helper returns only from the helper: with an unknown key the test
    // carries on and the record is left unchanged.
    void set(const char* key, int code, bool shift, bool control, bool alt, bool active = true) {
        clsSettingsShortcut* s = cSettings->cShortctus().Item(QLatin1String(key));
        ASSERT_NE(s, nullptr) << key;
        s->intKeyCode = code;
        s->blnShift = shift;
        s->blnControl = control;
        s->blnAlt = alt;
        s->blnActive = active;
    }
    // Creates an empty file in the test's temp directory and returns its path, so a browser slot
    // can be set to a file that exists.
    QString program(const QString& name) {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    // Presses and lets the gap pass afterwards.
    void press(int code, bool shift, bool control, bool alt) {
        cShortcuts->KeyPressed(code, shift, control, alt);
        // 5000 ms is well past the one-second gap, so the next press is never swallowed as a
        // repeat.
        now += 5000;
    }

    RecordingBackend* backend = nullptr;
    ScriptedBrowserTransport* browsers = nullptr;
    RecordingHost host;
    qint64 now = 1'000'000;
};

TEST_F(ShortcutsTest, FirstActiveRecordWithExactlyTheseModifiersMatches) {
    set("URLvIE", 'K', false, true, false);
    set("URLvClip", 'K', false, true, false);
    set("ActivateLKH", 'L', true, true, false, false);
    set("Search", 'L', true, true, false);
    const clsSettingsShortcuts& all = cSettings->cShortctus();
    // The positions of URLvIE and Search among the records, which is what MatchShortcut is
    // expected to return; -1 means that nothing matched.
    const int ie = 0, search = 5;
    struct Row {
        const char* name;
        int code;
        bool shift, control, alt;
        int expected;
    } rows[] = {
        {"two records with one combination: the first", 'K', false, true, false, ie},
        {"Ctrl combination does not fire with Ctrl+Shift", 'K', true, true, false, -1},
        {"Ctrl combination does not fire with Ctrl+Alt", 'K', false, true, true, -1},
        {"an inactive record is passed over", 'L', true, true, false, search},
        {"another key", 'M', false, true, false, -1},
        {"no key", 0, false, false, false, -1},
    };
    // Modifiers must match exactly. For example, Ctrl+Shift+K gives -1 although a Ctrl+K record
    // exists, and Ctrl+Shift+L skips the inactive ActivateLKH and finds Search at index 5.
    for (const Row& r : rows)
        EXPECT_EQ(clsShortcuts::MatchShortcut(all, r.code, r.shift, r.control, r.alt), r.expected) << r.name;
}

TEST_F(ShortcutsTest, OnlyTheActiveCombinationsAreTakenAndAllAreGivenBack) {
    set("URLvNS", 'N', false, true, true);
    set("URLvClip", 'N', false, true, true);
    set("ActivateLKH", 'A', false, true, true, false);
    set("Search", 0, false, true, true);
    // URLvNS and URLvClip share Ctrl+Alt+N, ActivateLKH is inactive and Search has key 0, so
    // exactly one combination is grabbed.
    cShortcuts->InstallShortCuts(true);
    ASSERT_EQ(backend->grabbed.size(), 1);
    EXPECT_EQ(backend->grabbed.at(0).intKeyCode, 'N');
    cShortcuts->InstallShortCuts(true);
    EXPECT_EQ(backend->grabs, 1) << "switching on twice takes the keys once";
    cShortcuts->InstallShortCuts(false);
    EXPECT_TRUE(backend->grabbed.isEmpty());
    // The first press meets an empty clipboard. The second comes 5000 ms later with an address on
    // the clipboard and must still add nothing, because the keys are off.
    press('N', false, true, true);
    host.clipboard = QStringLiteral("http://a.example/");
    press('N', false, true, true);
    EXPECT_TRUE(host.added.isEmpty()) << "switched off, nothing runs";
}

TEST_F(ShortcutsTest, CombinationHeldByAnotherProgramIsToldOnceByNameAndTheOthersWork) {
    set("URLvClip", 'V', true, true, false);
    set("ActivateLKH", 116, false, false, true);
    // The backend will refuse Alt with key 116; the test expects this to appear in the prompt as
    // "Alt + F5".
    backend->heldElsewhere << ShortcutCombination{QString(), 116, false, false, true};
    cShortcuts->InstallShortCuts(true);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_TRUE(prompts().texts().at(0).contains(QStringLiteral("\"Alt + F5\""))) << prompts().texts().at(0).toStdString();
    EXPECT_EQ(backend->grabbed.size(), 1);
    cShortcuts->InstallShortCuts(false);
    // Switching off and on again must not raise a second prompt.
    cShortcuts->InstallShortCuts(true);
    EXPECT_EQ(prompts().requests().size(), 1) << "told once, not at every re-installation";
    host.clipboard = QStringLiteral("http://frei.example/");
    press('V', true, true, false);
    ASSERT_EQ(host.added.size(), 1);
}

TEST_F(ShortcutsTest, OneSecondGapIsMeasuredAcrossMidnight) {
    set("URLvClip", 'V', false, true, true);
    cShortcuts->InstallShortCuts(true);
    host.clipboard = QStringLiteral("http://a.example/");
    const QDate day(2026, 12, 13);
    struct Row {
        const char* name;
        QDateTime first, second;
        int expected;
    } rows[] = {
        {"twice within a second adds one", QDateTime(day, QTime(12, 0, 0, 100)), QDateTime(day, QTime(12, 0, 0, 900)),
         1},
        {"a second later adds again", QDateTime(day, QTime(12, 0, 0)), QDateTime(day, QTime(12, 0, 1)), 2},
        {"just before and well after midnight", QDateTime(day, QTime(23, 59, 59, 500)),
         QDateTime(day.addDays(1), QTime(0, 0, 1)), 2},
        {"a clock set back does not block", QDateTime(day, QTime(12, 0, 0)), QDateTime(day, QTime(11, 0, 0)), 2},
    };
    for (const Row& r : rows) {
        host.added.clear();
        // A non-matching press ten seconds before each pair; the expected counts show that it
        // neither adds anything nor starts the gap.
        now = r.first.toMSecsSinceEpoch() - 10'000;
        cShortcuts->KeyPressed('X', false, false, false); // no match: does not count
        now = r.first.toMSecsSinceEpoch();
        cShortcuts->KeyPressed('V', false, true, true);
        // Gaps are epoch milliseconds. Row one: 900 - 100 = 800 ms < 1000, so the second press is
        // dropped (count 1). Across midnight: 23:59:59.500 to 00:00:01 the next day is 1500 ms, so
        // both presses count (count 2). A second press that is earlier than the first gives a
        // negative gap, and it is expected not to block.
        now = r.second.toMSecsSinceEpoch();
        cShortcuts->KeyPressed('V', false, true, true);
        EXPECT_EQ(host.added.size(), r.expected) << r.name;
    }
}

TEST_F(ShortcutsTest, NothingRunsWhileAModalDialogOfTheProgramIsOpen) {
    set("URLvClip", 'V', false, true, true);
    set("ActivateLKH", 'A', false, true, true);
    cShortcuts->InstallShortCuts(true);
    host.clipboard = QStringLiteral("http://a.example/");
    host.modal = true;
    // Neither press may act while the host reports a modal dialog; after that is cleared, A alone
    // must activate.
    press('V', false, true, true);
    press('A', false, true, true);
    EXPECT_TRUE(host.added.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    host.modal = false;
    press('A', false, true, true);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("activate")});
}

// A settings file written before combinations needed Ctrl or Alt may hold a bare key: taking it
// would take Esc (or F5, or Shift+A) away from every program on the display.
TEST_F(ShortcutsTest, StoredCombinationsWithoutCtrlAltOrSuperAreNeverTakenNorRun) {
    // Older files have no sixth value (Super); files of today have it.
    const struct {
        const char* key;
        const char* code;
        bool shift, control, alt;
        const char* super;
    } stored[] = {
        {"URLvIE", "27", false, false, false, nullptr},     // Esc
        {"URLvNS", "116", true, false, false, nullptr},     // Shift+F5
        {"URLvOP", "65", false, false, false, "False"},     // A
        {"URLvClip", "86", false, false, false, "True"},    // Super+V
        {"ActivateLKH", "27", false, false, true, nullptr}, // Alt+Esc
        {"Search", "0", false, true, false, nullptr},       // Ctrl without a key
    };
    // Stored booleans are the texts "True" and "False".
    const auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    for (const auto& s : stored) {
        const QString k = QLatin1String(s.key);
        // Each record is written under its name plus a digit: 1 key code, 2 Shift, 3 Ctrl, 4 Alt,
        // 5 active, and 6 Super only when the row gives one.
        SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('1'), QLatin1String(s.code));
        SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('2'), b(s.shift));
        SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('3'), b(s.control));
        SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('4'), b(s.alt));
        SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('5'), b(true));
        if (s.super)
            SaveSetting(QStringLiteral("shortcuts"), k + QLatin1Char('6'), QLatin1String(s.super));
    }
    cSettings->LoadSettings(false);
    // The bare Esc value loads as it was stored; it is only refused later, when the keys are
    // taken.
    ASSERT_EQ(cSettings->cShortctus().Item(QStringLiteral("URLvIE"))->intKeyCode, 27);

    cShortcuts->InstallShortCuts(true);
    QList<int> taken;
    for (const ShortcutCombination& c : backend->grabbed)
        taken << c.intKeyCode;
    // Only Super+V (86) and Alt+Esc (27) carry Ctrl, Alt or Super, and they are expected in this
    // order.
    EXPECT_EQ(taken, (QList<int>{86, 27}));
    ASSERT_EQ(backend->grabbed.size(), 2);
    EXPECT_TRUE(backend->grabbed.at(0).blnSuper);

    host.clipboard = QStringLiteral("http://a.example/");
    // Bare presses that match stored records must do nothing at all.
    press(27, false, false, false);
    press(116, true, false, false);
    press('A', false, false, false);
    press('V', false, false, false);
    EXPECT_TRUE(host.added.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    // The fifth argument carries Super. press() has no such argument, so the clock is advanced by
    // hand afterwards.
    cShortcuts->KeyPressed('V', false, false, false, true);
    EXPECT_EQ(host.added.size(), 1);
    now += 5000;
    press(27, false, false, true);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("activate")});
    // What is stored stays as it was: the rule is applied when keys are taken, not by rewriting.
    cSettings->SaveSettings();
    // Saving writes back the bare Esc and the Super flag unchanged.
    EXPECT_EQ(GetSetting(QStringLiteral("shortcuts"), QStringLiteral("URLvIE1")), QStringLiteral("27"));
    EXPECT_EQ(GetSetting(QStringLiteral("shortcuts"), QStringLiteral("URLvClip6")), QStringLiteral("True"));
}

TEST_F(ShortcutsTest, ClipboardActionAddsOnlyAddressesIntoTheTargetFolder) {
    set("URLvClip", 'V', false, true, true);
    cShortcuts->InstallShortCuts(true);
    struct Row {
        const char* name;
        QString clipboard;
        long saveTo;
        bool storeOpen;
        QString url;
        long parent;
    } rows[] = {
        {"http into the selected folder", QStringLiteral("http://a.example/"), 0, true,
         QStringLiteral("http://a.example/"), 0},
        {"https into a fixed folder", QStringLiteral("https://b.example/x"), 42, true,
         QStringLiteral("https://b.example/x"), 42},
        {"upper-case WWW.", QStringLiteral("WWW.c.example"), 0, true, QStringLiteral("WWW.c.example"), 0},
        {"blanks and further lines are not part of the address",
         QStringLiteral("  ftp://d.example/f  \nrest of the text"), 0, true, QStringLiteral("ftp://d.example/f"), 0},
        {"plain text", QStringLiteral("Hallo Welt"), 0, true, QString(), 0},
        {"negative folder: nothing is added", QStringLiteral("http://e.example/"), -1, true, QString(), 0},
        {"no store open", QStringLiteral("http://f.example/"), 0, false, QString(), 0},
    };
    for (const Row& r : rows) {
        host.added.clear();
        host.clipboard = r.clipboard;
        host.saveTo = r.saveTo;
        host.storeOpen = r.storeOpen;
        // Each press moves the clock 5000 ms on, so no row is blocked by the gap from the row
        // before it.
        press('V', false, true, true);
        if (r.url.isEmpty()) {
            EXPECT_TRUE(host.added.isEmpty()) << r.name;
            continue;
        }
        ASSERT_EQ(host.added.size(), 1) << r.name;
        EXPECT_EQ(host.added.at(0).url, r.url) << r.name;
        // The title is expected to be the address itself.
        EXPECT_EQ(host.added.at(0).title, r.url) << r.name;
        EXPECT_EQ(host.added.at(0).parent, r.parent) << r.name;
    }
}

TEST_F(ShortcutsTest, BrowserActionsStoreTheShownPageAndNeverStartTheBrowser) {
    const QString netscape = program(QStringLiteral("netscape"));
    const QString opera = program(QStringLiteral("opera"));
    cSettings->setStrInstallierteNetscape(netscape);
    cSettings->setStrInstallierteOpera(opera);
    set("URLvNS", 'N', false, true, true);
    set("URLvOP", 'O', false, true, true);
    set("URLvIE", 'I', false, true, true);
    cShortcuts->InstallShortCuts(true);
    // A start would make the browser show as running, so an accidental start could not hide behind
    // a failed capture; starts() must stay empty.
    browsers->setStartMakesRunning(true);
    browsers->setRunning(netscape, true);
    browsers->setPage(netscape, {QStringLiteral("http://seite.example/a,b"), QStringLiteral("Eine, Seite")});
    browsers->setRunning(opera, true);
    browsers->setPage(opera, {QStringLiteral("http://ohne-titel.example/"), QString()});

    press('N', false, true, true);
    press('O', false, true, true);
    // URLvIE has no program set, so this press is expected to add nothing.
    press('I', false, true, true); // slot without program: nothing
    ASSERT_EQ(host.added.size(), 2);
    EXPECT_EQ(host.added.at(0).url, QStringLiteral("http://seite.example/a,b"));
    EXPECT_EQ(host.added.at(0).title, QStringLiteral("Eine, Seite"));
    EXPECT_EQ(host.added.at(1).title, QStringLiteral("http://ohne-titel.example/")) << "no title: the address";
    EXPECT_TRUE(browsers->starts().isEmpty());

    browsers->setRunning(netscape, false);
    host.added.clear();
    press('N', false, true, true);
    EXPECT_TRUE(host.added.isEmpty());
    EXPECT_TRUE(browsers->starts().isEmpty()) << "a browser that does not run is never started";
    // LastURL is expected to be empty after the failed capture, even though earlier presses stored
    // pages.
    EXPECT_TRUE(cShortcuts->LastURL().strURL().isEmpty());
}

TEST_F(ShortcutsTest, ActivateAndSearchBringTheMainWindowToTheFront) {
    set("ActivateLKH", 'A', false, true, true);
    set("Search", 'S', false, true, true);
    cShortcuts->InstallShortCuts(true);
    press('A', false, true, true);
    press('S', false, true, true);
    // Search is expected to activate the window first and then show the search.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("activate"), QStringLiteral("activate"), QStringLiteral("search")}));
}

} // namespace
