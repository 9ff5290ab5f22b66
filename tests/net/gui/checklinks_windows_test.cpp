// The link checker windows and the modified-documents window, offscreen, on a real store and
// the loopback scenario server.

#include "../NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/clsCheckLinks.h"
#include "net/clsCheckLinksStatus.h"
#include "net/clsHTTP.h"
#include "net/frmCheckLinks.h"
#include "net/frmCheckLinksDetails.h"
#include "net/frmCheckLinksLog.h"
#include "net/frmCheckLinksStats.h"
#include "net/frmModifiedDocuments.h"
#include "store/clsDbEngine.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Fixture: a scenario server serving the test's directory, and a main store holding one folder
// named Web that every test fills with links.
class CheckLinksWindowTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        ASSERT_TRUE(server.Start(dir().path(), false)) << server.Error().toStdString();
        store = MakeMainStore(tempPath(QStringLiteral("win.lkh")));
        ASSERT_TRUE(store);
        folder = store->cDatabaseData().AddFolderToDb(1, QStringLiteral("Web"), QString(), QString(), 0, true, false);
    }
    void TearDown() override {
        // The main store is unset before the store is destroyed, so the global never points at a
        // deleted store; the server stops last, after nothing can still reach it.
        SetMainStore(nullptr);
        store.reset();
        server.Stop();
        LkhTest::TearDown();
    }
    // Adds a bookmark to the Web folder whose URL is the given path on the scenario server and
    // returns its id.
    long Link(const QString& title, const QString& path) {
        return store->cDatabaseData().AddFileToDb(folder, title, server.Url(path), QString(), QString(), 0, true,
                                                  false);
    }
    // Closes the statistics window as soon as it is shown modally.
    void AutoCloseStats(frmCheckLinks& w) {
        // The statistics window is shown modally and blocks the test's own code, but its event
        // loop still runs timers; the timer belongs to the window and is destroyed with it.
        auto* timer = new QTimer(&w);
        // Polls every 20 ms; on each tick where the statistics window is visible it records the
        // counters and closes the window, so the modal call returns and the run can finish.
        QObject::connect(timer, &QTimer::timeout, &w, [&w, this] {
            if (w.StatsWindow()->isVisible()) {
                // Every number that is not 0, by its label's name, in the window's order.
                statsShown.clear();
                for (const QLabel* label : w.StatsWindow()->findChildren<QLabel*>()) {
                    const QString name = label->objectName();
                    // lblBez* labels hold descriptions, not counts, so they are skipped; mid(3)
                    // strips the lbl prefix, e.g. lblNotFound showing 1 becomes NotFound=1.
                    if (name.startsWith(QLatin1String("lbl")) && !name.startsWith(QLatin1String("lblBez")) &&
                        label->text() != QLatin1String("0"))
                        statsShown << name.mid(3) + QLatin1Char('=') + label->text();
                }
                w.StatsWindow()->cmdClose->click();
            }
        });
        timer->start(20);
    }

    ScenarioServer server;
    std::unique_ptr<clsStore> store;
    long folder = 0;
    // Filled by AutoCloseStats; once it is non-empty the statistics window has appeared, which
    // marks the end of a run.
    QStringList statsShown;
};

// The box clamps what is typed: 0 becomes 1, 25 becomes 20, 7 stays, and a non-number becomes 1.
TEST_F(CheckLinksWindowTest, ThreadsBoxKeepsOneToTwenty) {
    frmCheckLinks w(folder);
    const struct {
        const char* typed;
        const char* shown;
    } rows[] = {{"0", "1"}, {"25", "20"}, {"7", "7"}, {"x", "1"}};
    for (const auto& row : rows) {
        // Cleared first because keyClicks appends to what is already in the box.
        w.txtThreads->clear();
        QTest::keyClicks(w.txtThreads, QString::fromUtf8(row.typed));
        EXPECT_EQ(w.txtThreads->text(), QString::fromUtf8(row.shown)) << row.typed;
    }
}

// Three ways Start refuses to run; each case checks the first prompt and that no check was
// started.
TEST_F(CheckLinksWindowTest, StartRefusesMissingFolders) {
    const long bookmark = Link(QStringLiteral("a"), QStringLiteral("/ok"));
    {
        // Folder id 0 means no folder was chosen.
        frmCheckLinks w(0);
        w.cmdStart->click();
        EXPECT_EQ(prompts().texts().value(0),
                  QStringLiteral("Geben Sie bitte an, aus welchem Ordner die Links kontrolliert werden sollen."));
        EXPECT_FALSE(w.blnRunning());
    }
    prompts().clear();
    {
        // A bookmark id is not a folder id, so the folder to check counts as missing.
        frmCheckLinks w(bookmark);
        // SetTag sets the id the field stands for, not the text it shows.
        frmCheckLinks::SetTag(w.txtCheckFolder, bookmark);
        w.cmdStart->click();
        EXPECT_EQ(prompts().texts().value(0),
                  QStringLiteral("Der Ordner, dessen Links kontrolliert werden sollen, existiert nicht."));
    }
    prompts().clear();
    {
        frmCheckLinks w(folder);
        // Ticking the move option with no target leaves the placeholder text in the target field.
        w.chkMoveInvalid->setChecked(true);
        EXPECT_EQ(w.txtMoveTo->text(), QStringLiteral("(Kein Ordner angegeben)"));
        w.cmdStart->click();
        EXPECT_EQ(prompts().texts().value(0),
                  QStringLiteral("Sie haben keinen Ordner angegeben, in welchen die ungültigen Links verschoben werden "
                                 "sollen."));
        prompts().clear();
        // The move target is now an id that is no folder, which is refused with its own message.
        frmCheckLinks::SetTag(w.txtMoveTo, bookmark);
        w.cmdStart->click();
        EXPECT_EQ(
            prompts().texts().value(0),
            QStringLiteral("Der Ordner, in welchen die ungültigen Links verschoben werden sollen, existiert nicht."));
        EXPECT_FALSE(w.blnRunning());
    }
}

// Eight links, one for each outcome that the counters, the log and the details list must tell
// apart.
TEST_F(CheckLinksWindowTest, RunShowsLogCountersDetailsAndStatistics) {
    Link(QStringLiteral("fine"), QStringLiteral("/ok"));
    const long missing = Link(QStringLiteral("missing"), QStringLiteral("/status/404"));
    Link(QStringLiteral("exactly 400"), QStringLiteral("/status/400"));
    Link(QStringLiteral("broken"), QStringLiteral("/status/500"));
    // /silent never answers; with a one-second time-out it ends as a time-out.
    Link(QStringLiteral("silent"), QStringLiteral("/silent"));
    // A connection closed without any answer has no status, so it is counted as Unknown and shown
    // as unbekannt (0).
    Link(QStringLiteral("empty"), QStringLiteral("/close-empty"));
    Link(QStringLiteral("forbidden"), QStringLiteral("/status/403"));
    Link(QStringLiteral("gone"), QStringLiteral("/status/410"));

    frmCheckLinks w(folder);
    QStringList nodes;
    // NodeStatus is emitted once for each checked link, with its tree key and whether it was not
    // found.
    QObject::connect(&w, &frmCheckLinks::NodeStatus, &w, [&](const QString& key, bool notFound) {
        nodes << key + (notFound ? QStringLiteral(":not_found") : QStringLiteral(":file"));
    });
    AutoCloseStats(w);
    w.show();
    w.txtThreads->setText(QStringLiteral("5"));
    w.txtTimeout->setText(QStringLiteral("1"));
    w.cmdStart->click();
    EXPECT_TRUE(w.blnRunning());
    EXPECT_TRUE(w.progCheck->isVisible());
    EXPECT_EQ(w.cmdSchliessen->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(w.lblStat->text(), QStringLiteral("Überprüfung gestartet..."));
    // Waits up to 30 s for the statistics window, which appears only when the run is over.
    ASSERT_TRUE(WaitFor([&] { return !statsShown.isEmpty(); }, 30000));

    EXPECT_EQ(w.lblStat->text(), QStringLiteral("Überprüfung beendet"));
    EXPECT_FALSE(w.blnRunning());
    EXPECT_EQ(w.cmdSchliessen->text(), QStringLiteral("&Schliessen"));
    // Counted by what the status means: 403 and 410 are no server errors, a silent server is
    // a time-out on the network.
    EXPECT_EQ(
        statsShown,
        (QStringList{QStringLiteral("Checked=8"), QStringLiteral("Ok=1"), QStringLiteral("GroupClientError=4"),
                     QStringLiteral("NotFound=1"), QStringLiteral("Gone=1"), QStringLiteral("Forbidden=1"),
                     QStringLiteral("ClientError=1"), QStringLiteral("ServerError=1"), QStringLiteral("GroupNetwork=1"),
                     QStringLiteral("Timeout=1"), QStringLiteral("Unknown=1")}));
    // The window's own counter agrees with the number in the statistics window.
    EXPECT_EQ(w.lngCounter(LinkStatusKind::Ok), 1);
    // The description for Forbidden names 401 as well as 403, though only 403 is served here.
    EXPECT_EQ(w.StatsWindow()->lblBez(LinkStatusKind::Forbidden)->text(),
              QStringLiteral("Zugriff verweigert (401, 403):"));

    QStringList log;
    for (int i = 0; i < w.LogWindow()->lstLog->count(); ++i)
        log << w.LogWindow()->lstLog->item(i)->text();
    // One log line per link, whatever the outcome.
    EXPECT_EQ(log.size(), 8);
    // The log treats 400 as OK, although the statistics count it as ClientError.
    EXPECT_TRUE(log.contains(server.Url(QStringLiteral("/status/400")) + QStringLiteral(" (OK)")))
        << "400 is logged as OK";
    EXPECT_TRUE(log.contains(server.Url(QStringLiteral("/status/404")) + QStringLiteral(" (Fehler)")));
    EXPECT_TRUE(log.contains(server.Url(QStringLiteral("/silent")) + QStringLiteral(" (Zeitüberschreitung)")));

    QTreeWidget* details = w.DetailsWindow()->lstLinks;
    // Seven rows: every link except the one that answered 200.
    ASSERT_EQ(details->topLevelItemCount(), 7);
    QStringList statuses;
    for (int i = 0; i < details->topLevelItemCount(); ++i)
        statuses << details->topLevelItem(i)->text(2);
    statuses.sort();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Client-Fehler (400)"), QStringLiteral("Entfernt (410)"),
                                     QStringLiteral("Nicht gefunden (404)"), QStringLiteral("Server-Fehler (500)"),
                                     QStringLiteral("Zeitüberschreitung"), QStringLiteral("Zugriff verweigert (403)"),
                                     QStringLiteral("unbekannt (0)")}));
    // Detail rows are keyed fi_ followed by the bookmark id, the same key NodeStatus uses.
    QTreeWidgetItem* row = w.DetailsWindow()->RowWithKey(QStringLiteral("fi_%1").arg(missing));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), QStringLiteral("missing"));
    // The 404 link is reported as not found; eight reports in all, one per link.
    EXPECT_TRUE(nodes.contains(QStringLiteral("fi_%1:not_found").arg(missing)));
    EXPECT_EQ(nodes.size(), 8);

    // Reset status, then delete from the details list.
    details->clearSelection();
    // ResetHTTP acts on the selected rows, which is why the selection is cleared and set first.
    row->setSelected(true);
    w.DetailsWindow()->ResetHTTP();
    EXPECT_EQ(row->text(2), QStringLiteral("Ok"));
    // The reset shows Ok in the row and writes 0 to LastHTTPStatus in the store.
    EXPECT_EQ(store->db()
                  ->Scalar(QStringLiteral("SELECT LastHTTPStatus FROM Favoriten WHERE Id=?"), {qlonglong(missing)})
                  .toLongLong(),
              0);
    // Yes answers the confirmation that Loeschen asks before deleting.
    prompts().setFallbackAnswer(PromptAnswer::Yes);
    int reloads = 0;
    QObject::connect(&w, &frmCheckLinks::NeedToReloadStruct, &w, [&] { ++reloads; });
    // Deleting removes the row and asks the owner to reload its tree exactly once.
    w.DetailsWindow()->Loeschen();
    EXPECT_FALSE(w.DetailsWindow()->RowWithKey(QStringLiteral("fi_%1").arg(missing)));
    EXPECT_EQ(reloads, 1);
}

// Three silent links on one thread: cancelling ends the run at once. The one link already in
// progress still reports to the tree later, but it adds no log line, does not change the status
// text and does not open the statistics window.
TEST_F(CheckLinksWindowTest, CancelStopsTheRunAndLaterResultsOnlyTouchTheTree) {
    for (int i = 0; i < 3; ++i)
        Link(QStringLiteral("s%1").arg(i), QStringLiteral("/b/%1/silent").arg(i));
    frmCheckLinks w(folder);
    int nodes = 0;
    QObject::connect(&w, &frmCheckLinks::NodeStatus, &w, [&] { ++nodes; });
    w.txtThreads->setText(QStringLiteral("1"));
    w.txtTimeout->setText(QStringLiteral("1"));
    w.cmdStart->click();
    ASSERT_TRUE(w.blnRunning());
    w.cmdSchliessen->click();
    EXPECT_EQ(w.lblStat->text(), QStringLiteral("Überprüfung abgebrochen"));
    EXPECT_FALSE(w.blnRunning());
    EXPECT_EQ(w.cmdSchliessen->text(), QStringLiteral("&Schliessen"));
    // Waits for that one late result to arrive.
    ASSERT_TRUE(WaitFor([&] { return nodes == 1; }, 10000));
    // A further 300 ms gives any other late result time to show up, so the checks below would
    // catch it.
    Spin(300);
    EXPECT_EQ(w.LogWindow()->lstLog->count(), 0);
    EXPECT_EQ(w.lblStat->text(), QStringLiteral("Überprüfung abgebrochen"));
    EXPECT_FALSE(w.StatsWindow()->isVisible());
}

// With "Redirects anpassen" ticked and fewer slots than links, a slot takes its next link while
// the result of its last one is still being written: the address of that result must survive.
TEST_F(CheckLinksWindowTest, RedirectCorrectionWithMoreLinksThanSlots) {
    // Checked in title order: the moved link first, so that its slot goes on to another one.
    const long moved = Link(QStringLiteral("a moved"), QStringLiteral("/b/m/redirect/1?code=301"));
    // The two links that follow pass through the same single slot after the moved one.
    const long fine1 = Link(QStringLiteral("b fine"), QStringLiteral("/b/1/ok"));
    const long fine2 = Link(QStringLiteral("c fine"), QStringLiteral("/b/2/ok"));
    frmCheckLinks w(folder);
    AutoCloseStats(w);
    // With one thread and three links, the slot moves on to the next link while the redirect's
    // result is still being written back.
    w.chkRedirects->setChecked(true);
    w.txtThreads->setText(QStringLiteral("1"));
    w.txtTimeout->setText(QStringLiteral("5"));
    w.show();
    w.cmdStart->click();
    ASSERT_TRUE(WaitFor([&] { return !statsShown.isEmpty(); }, 30000));
    // All three are counted as Ok, the moved one included once its redirect is followed.
    EXPECT_EQ(statsShown, (QStringList{QStringLiteral("Checked=3"), QStringLiteral("Ok=3")}));
    const auto url = [&](long id) {
        return store->db()->Scalar(QStringLiteral("SELECT URL FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toString();
    };
    // The moved link now holds the address its 301 pointed to, and the two others keep their own,
    // so the rewrite used the moved link's result and not the next link's.
    EXPECT_EQ(url(moved), server.Url(QStringLiteral("/b/m/redirect/0?code=301")));
    EXPECT_EQ(url(fine1), server.Url(QStringLiteral("/b/1/ok")));
    EXPECT_EQ(url(fine2), server.Url(QStringLiteral("/b/2/ok")));
}

// Defaults are 1 thread, 60 s and the opening folder's name; the move target field stays disabled
// until moving invalid links is ticked.
TEST_F(CheckLinksWindowTest, SettingsAreRememberedAcrossOpenings) {
    const long target =
        store->cDatabaseData().AddFolderToDb(1, QStringLiteral("Tot"), QString(), QString(), 0, true, false);
    {
        frmCheckLinks w(folder);
        EXPECT_EQ(w.txtThreads->text(), QStringLiteral("1"));
        EXPECT_EQ(w.txtTimeout->text(), QStringLiteral("60"));
        EXPECT_EQ(w.txtCheckFolder->text(), QStringLiteral("Web"));
        EXPECT_FALSE(w.txtMoveTo->isEnabled());
        w.chkCheckSubfolders->setChecked(true);
        w.chkMoveInvalid->setChecked(true);
        EXPECT_TRUE(w.txtMoveTo->isEnabled());
        w.chkRedirects->setChecked(true);
        w.txtThreads->setText(QStringLiteral("12"));
        w.txtTimeout->setText(QStringLiteral("9"));
        frmCheckLinks::SetTag(w.txtMoveTo, target);
        int closed = 0;
        QObject::connect(&w, &frmCheckLinks::DialogClosed, &w, [&] { ++closed; });
        w.show();
        // Schliessen on an idle window saves the settings and emits DialogClosed.
        w.cmdSchliessen->click();
        EXPECT_EQ(closed, 1);
    }
    // The move target is stored as the folder's id, not as its name.
    EXPECT_EQ(GetSetting(QStringLiteral("chkLinks"), QStringLiteral("MoveTo")), QString::number(target));
    frmCheckLinks again(folder);
    EXPECT_TRUE(again.chkCheckSubfolders->isChecked());
    EXPECT_TRUE(again.chkMoveInvalid->isChecked());
    EXPECT_TRUE(again.chkRedirects->isChecked());
    EXPECT_EQ(again.txtThreads->text(), QStringLiteral("12"));
    EXPECT_EQ(again.txtTimeout->text(), QStringLiteral("9"));
    // On the next opening, the stored id is shown as the folder's name.
    EXPECT_EQ(again.txtMoveTo->text(), QStringLiteral("Tot"));
}

// A TLS scenario server whose certificate is trusted only through the certificate file named in
// the settings: without the file the link ends as 998, with it as 200.
TEST_F(CheckLinksWindowTest, ARunTrustsTheCertificateFileOfTheSettings) {
    ScenarioServer tls;
    ASSERT_TRUE(tls.Start(tempPath(QStringLiteral("tls-server")))) << tls.Error().toStdString();
    const long id = store->cDatabaseData().AddFileToDb(folder, QStringLiteral("tls"), tls.TlsUrl(QStringLiteral("/ok")),
                                                       QString(), QString(), 0, true, false);
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "with the file" : "without");
        // An empty string leaves no extra certificate file in the settings.
        cSettings->setStrCAFile(withFile ? tls.CaFile() : QString());
        frmCheckLinks w(folder);
        AutoCloseStats(w);
        w.show();
        w.txtTimeout->setText(QStringLiteral("5"));
        // Cleared so that WaitFor waits for this round's statistics and not the last round's.
        statsShown.clear();
        w.cmdStart->click();
        ASSERT_TRUE(WaitFor([&] { return !statsShown.isEmpty(); }, 30000));
        EXPECT_EQ(store->db()
                      ->Scalar(QStringLiteral("SELECT LastHTTPStatus FROM Favoriten WHERE Id=?"), {qlonglong(id)})
                      .toLongLong(),
                  withFile ? 200 : 998);
        // Closes the idle window before the next round builds a new one.
        w.cmdSchliessen->click();
    }
    // Certificates loaded by a run stay with clsHTTP until cleared, so later tests would trust
    // this server's certificate without this call.
    clsHTTP::ClearExtraCaCertificates();
}

// A log line ends with the outcome in parentheses; a double click opens the line with only that
// last part removed, so (y) stays in the address.
TEST_F(CheckLinksWindowTest, LogDoubleClickOpensTheAddress) {
    frmCheckLinksLog log;
    QStringList opened;
    QObject::connect(&log, &frmCheckLinksLog::OpenURL, &log, [&](const QString& url) { opened << url; });
    log.AddLine(QStringLiteral("http://a.example/x (y) (Fehler)"));
    Q_EMIT log.lstLog->itemDoubleClicked(log.lstLog->item(0));
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://a.example/x (y)")});
}

// add sets datLastModified to midnight daysBack days ago; -1 leaves it unset, and such a bookmark
// is never listed.
TEST_F(CheckLinksWindowTest, ModifiedDocumentsListsRecentChangesOnly) {
    const auto add = [&](const char* title, int daysBack) {
        const long id = store->cDatabaseData().AddFileToDb(
            folder, QString::fromUtf8(title), QStringLiteral("http://x/"), QString(), QString(), 0, true, false);
        if (daysBack >= 0)
            store->db()->Execute(
                QStringLiteral("UPDATE Favoriten SET datLastModified=? WHERE Id=?"),
                {DbDate(QDateTime(QDate::currentDate().addDays(-daysBack), QTime(0, 0))), qlonglong(id)});
    };
    {
        frmModifiedDocuments w;
        // An empty store shows a single placeholder row.
        ASSERT_EQ(w.lstEntries->topLevelItemCount(), 1);
        EXPECT_EQ(w.lstEntries->topLevelItem(0)->text(0), QStringLiteral("(keine Bookmarks gefunden)"));
    }
    add("three days", 3);
    add("ten days", 10);
    add("one day", 1);
    add("never checked", -1);
    frmModifiedDocuments w;
    // With the default of 7 days, one day and three days are listed, newest first; ten days and
    // the unset one are not.
    EXPECT_EQ(w.txtModifiedIn->text(), QStringLiteral("7"));
    ASSERT_EQ(w.lstEntries->topLevelItemCount(), 2);
    EXPECT_EQ(w.lstEntries->topLevelItem(0)->text(0), QStringLiteral("one day")) << "newest first";
    EXPECT_EQ(w.lstEntries->topLevelItem(1)->text(0), QStringLiteral("three days"));

    // 0 and negative numbers become 1; in 30 Tage only the leading number is kept, and the list
    // grows to three rows as ten days now falls within range.
    w.txtModifiedIn->setText(QStringLiteral("0"));
    EXPECT_EQ(w.txtModifiedIn->text(), QStringLiteral("1"));
    w.txtModifiedIn->setText(QStringLiteral("-4"));
    EXPECT_EQ(w.txtModifiedIn->text(), QStringLiteral("1"));
    w.txtModifiedIn->setText(QStringLiteral("30 Tage"));
    EXPECT_EQ(w.txtModifiedIn->text(), QStringLiteral("30"));
    EXPECT_EQ(w.lstEntries->topLevelItemCount(), 3);
    w.close();
    // Closing the window saves the day count.
    EXPECT_EQ(GetSetting(QStringLiteral("miscSavedSettings"), QStringLiteral("modified_day")), QStringLiteral("30"));
}

} // namespace
