// Addresses into the tree (Ctrl+V), entries out of it (a drag leaving the window) and "Alle
// öffnen" of a folder, on the tree control with a real store.

#include "../../net/NetTestSupport.h"
#include "../TreeTestSupport.h"

#include "core/clsSettings.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsDDE.h"
#include "desktop/clsExecuteBrowser.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/modAddresses.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Each test gets a store, a browser transport installed before any tree exists, and a folder
// "Ziel" under the main folder as the target. The control is made only by create(), so a test can
// write entries first and have the tree load them.
class TreeAddressesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cExecuteBrowser->setTransport(std::make_unique<ScriptedBrowserTransport>());
        target = folder(1, QStringLiteral("Ziel"));
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests that never call create() end without any
        // special handling.
        delete ctl;
        StoreTest::TearDown();
    }
    void create() {
        ctl = new ctlBaumstruktur;
        ctl->resize(320, 400);
        ctl->show();
        // A failed ASSERT here only leaves create(). The test then goes on with a control that may
        // not be usable.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
        ASSERT_TRUE(ctl->LoadTree());
    }
    void select(long id, bool isFolder) {
        ctl->SelectEntry(id);
        // fo and fi give the node keys for a folder and a bookmark. Comparing with them checks
        // both the selection and the kind of node selected.
        ASSERT_EQ(ctl->SelectedKey(), isFolder ? fo(id) : fi(id));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(ctl->trvBaumstruktur, k, m); }
    // Titles and addresses of the bookmarks in a folder, by id.
    QStringList inFolder(long id) {
        QStringList out;
        // Ordner=0 leaves subfolders out. ORDER BY Id lists the bookmarks in the order they were
        // made.
        for (auto rs = db()->OpenRecordset(
                 QStringLiteral("SELECT Titel, URL FROM Favoriten WHERE Parent=? AND Ordner=0 ORDER BY Id"),
                 {qlonglong(id)});
             !rs->EOF_(); rs->MoveNext())
            out << rs->Field(0).toString() + QStringLiteral(" | ") + rs->Field(1).toString();
        return out;
    }

    ctlBaumstruktur* ctl = nullptr;
    long target = 0;
};

TEST_F(TreeAddressesTest, CtrlVAddsTheClipboardsAddressesToTheSelectedFolder) {
    create();
    struct Row {
        const char* name;
        std::function<QMimeData*()> clip;
        QStringList added;
        QStringList messages;
    };
    // Each row gets a fresh QMimeData from a factory, because the clipboard takes ownership of
    // what setMimeData is given.
    const auto text = [](const char* t) {
        return [t] {
            auto* d = new QMimeData;
            d->setText(QString::fromUtf8(t));
            return d;
        };
    };
    const std::vector<Row> rows = {
        {"one address",
         text("https://eins.example/"),
         {QStringLiteral("https://eins.example/ | https://eins.example/")},
         {}},
        {"several lines",
         text("http://a.example/\nwww.b.example\n"),
         {QStringLiteral("http://a.example/ | http://a.example/"),
          QStringLiteral("http://www.b.example | http://www.b.example")},
         {}},
        {"a URI list",
         [] {
             auto* d = new QMimeData;
             d->setData(QStringLiteral("text/uri-list"), "https://u.example/1\r\nhttps://u.example/2\r\n");
             return d;
         },
         {QStringLiteral("https://u.example/1 | https://u.example/1"),
          QStringLiteral("https://u.example/2 | https://u.example/2")},
         {}},
        {"garbage lines are skipped with a message",
         text("Notiz\nhttp://gut.example/\nnoch was"),
         {QStringLiteral("http://gut.example/ | http://gut.example/")},
         {QStringLiteral("2 Zeilen der Zwischenablage sind keine Adressen und wurden übergangen.")}},
        {"only garbage", text("Notiz"), {}, {QStringLiteral("Die Zwischenablage enthält keine Adresse.")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The target is emptied and the tree reloaded before each row, so inFolder shows only this
        // row's paste.
        db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Parent=?"), {qlonglong(target)});
        ctl->LoadTree();
        // Only the messages after this count belong to this row, hence the later mid(asked).
        const qsizetype asked = prompts().texts().size();
        select(target, true);
        QGuiApplication::clipboard()->setMimeData(row.clip());
        key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(inFolder(target), row.added);
        EXPECT_EQ(prompts().texts().mid(asked), row.messages);
        // The new bookmarks are shown, the first one selected.
        QStringList shown;
        // Every new bookmark must have a node, and the one with the lowest id must be the
        // selection.
        for (auto rs = db()->OpenRecordset(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? ORDER BY Id"),
                                           {qlonglong(target)});
             !rs->EOF_(); rs->MoveNext()) {
            const long id = long(rs->Field(0).toLongLong());
            EXPECT_TRUE(ctl->HasNode(fi(id)));
            if (shown.isEmpty())
                EXPECT_EQ(ctl->SelectedKey(), fi(id));
            shown << fi(id);
        }
        // One paste is one step: undone, the folder is empty again; redone, it holds them again.
        if (!row.added.isEmpty()) {
            // UndoStep(false) undoes and UndoStep(true) redoes. A single step must take away or
            // bring back every address of the paste.
            EXPECT_TRUE(ctl->Core().UndoStep(false));
            EXPECT_TRUE(inFolder(target).isEmpty());
            EXPECT_TRUE(ctl->Core().UndoStep(true));
            EXPECT_EQ(inFolder(target), row.added);
        }
    }
}

TEST_F(TreeAddressesTest, CtrlVOfAnEntryTheTreeCopiedStillPastesTheEntry) {
    const long other = folder(1, QStringLiteral("Quelle"));
    const long b = bookmark(other, QStringLiteral("Mein Titel"), QStringLiteral("http://eintrag.example/"));
    setField(b, QStringLiteral("Beschreibung"), QStringLiteral("bleibt"));
    create();
    select(b, false);
    key(Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C puts only the address on the clipboard as text.
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://eintrag.example/"));
    select(target, true);
    // While the clipboard still holds exactly that text, Ctrl+V pastes the copied entry itself,
    // with its title and description.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(inFolder(target), QStringList{QStringLiteral("Mein Titel | http://eintrag.example/")});
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT Beschreibung FROM Favoriten WHERE Parent=?"), {qlonglong(target)})
                  .toString(),
              QStringLiteral("bleibt"));

    // An address copied elsewhere afterwards is what the user means now.
    QGuiApplication::clipboard()->setText(QStringLiteral("http://neu.example/"));
    // Replacing the clipboard text makes the next paste a plain address, titled with itself.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(inFolder(target), QStringList({QStringLiteral("Mein Titel | http://eintrag.example/"),
                                             QStringLiteral("http://neu.example/ | http://neu.example/")}));
}

TEST_F(TreeAddressesTest, PastedAddressesGetTheirPagesTitleWhenTitelHolenIsOn) {
    ScenarioServer server;
    ASSERT_TRUE(server.Start(dir().path(), false)) << server.Error().toStdString();
    create();
    // The test expects the page at this address to supply the value of t as its title.
    const QString url = server.Url(QStringLiteral("/page?t=Geholter%20Titel"));
    const QString other = server.Url(QStringLiteral("/page?t=Nicht%20geholt"));

    select(target, true);
    QGuiApplication::clipboard()->setText(other);
    key(Qt::Key_V, Qt::ControlModifier);
    // The pause gives a title fetch time to happen, so an empty request list means none was made.
    Spin(300);
    EXPECT_EQ(inFolder(target), QStringList{other + QStringLiteral(" | ") + other}) << "off by default";
    EXPECT_TRUE(server.Requests().isEmpty());

    cSettings->setBlnFetchTitle(true);
    select(target, true);
    QGuiApplication::clipboard()->setText(url);
    key(Qt::Key_V, Qt::ControlModifier);
    const long id = db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE URL=?"), {url}).toInt();
    // The title arrives later than the paste, so the test waits for the node to show it before
    // checking the record.
    ASSERT_TRUE(WaitFor([&] { return ctl->NodeText(fi(id)) == QStringLiteral("Geholter Titel"); }));
    EXPECT_EQ(field(id, QStringLiteral("Titel")).toString(), QStringLiteral("Geholter Titel"));
    // The new bookmark is selected: its record shows the new title too.
    EXPECT_EQ(ctl->lkhSelectedBookmark()->strTitel(), QStringLiteral("Geholter Titel"));
}

TEST_F(TreeAddressesTest, ADragLeavingTheWindowOffersTheEntryAsAddress) {
    const long b = bookmark(target, QStringLiteral("Seite"), QStringLiteral("http://ziehen.example/"));
    create();
    // The folder is expanded so the bookmark has a row to press on.
    ctl->ExpandNode(fo(target));
    std::unique_ptr<QMimeData> dragged;
    // The hook takes the data of a drag leaving the window, and the unique_ptr takes it over so it
    // is freed when the test ends.
    ctl->fnExternalDrag = [&dragged](QMimeData* data) { dragged.reset(data); };
    QWidget* viewport = ctl->trvBaumstruktur->viewport();
    const QRect r = ctl->trvBaumstruktur->visualItemRect(ctl->Item(fi(b)));
    const QPoint from(r.left() + 20, r.center().y());
    const auto mouse = [&](QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move one pixel beyond startDragDistance starts the drag inside the tree.
    mouse(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(ctl->Dragging());
    // Inside the window it stays a move within the tree.
    mouse(QEvent::MouseMove, from + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dragged, nullptr);
    // A point far outside the window turns it into a drag for other programs: the internal drag
    // ends and the hook gets the address as URL, text and text/x-moz-url.
    mouse(QEvent::MouseMove, QPoint(-2000, -2000), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(ctl->Dragging());
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl(QStringLiteral("http://ziehen.example/"))});
    EXPECT_EQ(dragged->text(), QStringLiteral("http://ziehen.example/"));
    EXPECT_TRUE(dragged->hasFormat(QStringLiteral("text/x-moz-url")));
    mouse(QEvent::MouseButtonRelease, QPoint(-2000, -2000), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(field(b, QStringLiteral("Parent")).toLongLong(), target) << "nothing moved in the store";
}

// "Alle öffnen" with a browser slot whose program is a script that logs the addresses it gets.
class OpenAllTest : public TreeAddressesTest {
protected:
    // The script appends each argument it gets as one line to the log, so every address handed to
    // the browser program becomes one line. The process transport runs it for real, in the Opera
    // slot with new windows off.
    void SetUp() override {
        TreeAddressesTest::SetUp();
        log = tempPath(QStringLiteral("browser.log"));
        const QString script = tempPath(QStringLiteral("browser"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log).toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        cExecuteBrowser->setTransport(std::make_unique<clsProcessBrowserTransport>());
        cSettings->setStrInstallierteOpera(script);
        cSettings->setBlnStarteMitOpera(true);
        cSettings->setBlnUseNewWindow(false);
    }
    // Polls the log for up to 10000 ms until it has the expected number of lines, and returns what
    // is there even if there are fewer.
    QStringList logged(int expected) {
        QStringList lines;
        WaitFor(
            [&] {
                QFile f(log);
                lines = f.open(QIODevice::ReadOnly)
                            ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                            : QStringList();
                return lines.size() >= expected;
            },
            10000);
        return lines;
    }
    void openAll(long folderId) {
        select(folderId, true);
        // Opening the menu for the selected folder is what decides whether "Alle öffnen" is shown
        // and enabled. The menu is hidden again before the action is triggered directly.
        ctl->ShowPopupMenuAt(QPoint(10, 10));
        EXPECT_TRUE(ctl->mnuPAlleÖffnen->isVisible());
        EXPECT_TRUE(ctl->mnuPAlleÖffnen->isEnabled());
        ctl->mnuPopup->hide();
        ctl->mnuPAlleÖffnen->trigger();
    }
    QString log;
};

TEST_F(OpenAllTest, OpensTheFoldersBookmarksNotThoseOfSubfolders) {
    const long a = bookmark(target, QStringLiteral("A"), QStringLiteral("http://a.example/"));
    bookmark(target, QStringLiteral("B"), QStringLiteral("http://b.example/"));
    bookmark(target, QStringLiteral("Ohne Adresse"), QString());
    const long sub = folder(target, QStringLiteral("Unterordner"));
    bookmark(sub, QStringLiteral("C"), QStringLiteral("http://c.example/"));
    create();
    openAll(target);
    // The lines are sorted before comparing, so the check does not depend on the order the two
    // calls wrote them.
    QStringList lines = logged(2);
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}));
    EXPECT_TRUE(prompts().requests().isEmpty());
    // Opening also records the access time of each opened bookmark.
    EXPECT_FALSE(field(a, QStringLiteral("LastAccess")).isNull());
    Spin(200);
    // After a further pause there are still two lines: the bookmark without an address and the one
    // in the subfolder were not opened.
    EXPECT_EQ(logged(2).size(), 2) << "the subfolder's bookmark stays closed";
}

// With eleven bookmarks, one more than ten, "Alle öffnen" asks first.
TEST_F(OpenAllTest, MoreThanTenAskFirst) {
    for (int i = 0; i < 11; ++i)
        bookmark(target, QStringLiteral("Seite %1").arg(i), QStringLiteral("http://s%1.example/").arg(i));
    create();
    prompts().setNextAnswer(PromptAnswer::No);
    openAll(target);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().at(0).strCaption, QStringLiteral("Alle öffnen"));
    EXPECT_EQ(prompts().requests().at(0).strText,
              QStringLiteral("Sollen alle 11 Bookmarks dieses Ordners im Browser geöffnet werden?"));
    Spin(300);
    // Answering No starts nothing, so the script never creates the log.
    EXPECT_FALSE(QFile::exists(log));

    prompts().setNextAnswer(PromptAnswer::Yes);
    openAll(target);
    EXPECT_EQ(logged(11).size(), 11);
}

} // namespace
