// Measures the main window on real store files, offscreen: how long opening a store takes until
// the window shows its tree, expanding the fullest folder, and Ctrl+N in that folder until the
// new bookmark is selected. Each figure is the best of a few runs.

#include "benchStore.h"

#include "app/frmMain.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/ctlBaumstruktur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <time.h>

namespace {
// Wall time and the process's processor time of one step: on a busy machine the wall time
// includes waiting for a processor, the processor time does not.
struct Step {
    double wall = 1e9, cpu = 1e9;
};

struct Figures {
    Step open, expand, newBookmark;
    long folder = 0;
    qint64 entries = 0;
    bool ok = true;
};

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class Clock {
public:
    Clock() { restart(); }
    void restart() {
        m_timer.start();
        m_cpu = CpuMs();
    }
    void keepBest(Step& step) const {
        step.wall = std::min(step.wall, m_timer.nsecsElapsed() / 1e6);
        step.cpu = std::min(step.cpu, CpuMs() - m_cpu);
    }

private:
    QElapsedTimer m_timer;
    double m_cpu = 0;
};

void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// One run on one store: a fresh window each time, as at a program start.
void Run(const QString& file, Figures& f) {
    Clock t;
    auto win = std::make_unique<frmMain>();
    win->show();
    if (!win->LoadDatabase(file) || !QTest::qWaitForWindowExposed(win.get())) {
        f.ok = false;
        return;
    }
    Settle();
    t.keepBest(f.open);

    clsStore* store = win->Store();
    if (!f.folder) {
        f.folder = store->db()
                       ->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Ordner=0 GROUP BY Parent "
                                               "ORDER BY count(*) DESC LIMIT 1"))
                       .toInt();
        f.entries = store->db()
                        ->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Parent=?"), {qlonglong(f.folder)})
                        .toLongLong();
    }
    ctlBaumstruktur* tree = win->ctlBaumstruktur;
    const QString key = clsBaumstruktLoadStruct::FolderKey(f.folder);
    // The folder's parents are opened first, outside the measurement, as a user would have them.
    QList<long> chain;
    for (auto rs = store->db()->OpenRecordset(
             QStringLiteral("WITH RECURSIVE up(id) AS (SELECT Parent FROM Favoriten WHERE Id=? "
                            "UNION ALL SELECT Parent FROM Favoriten, up WHERE Favoriten.Id=up.id AND Parent<>0) "
                            "SELECT id FROM up"),
             {qlonglong(f.folder)});
         !rs->EOF_(); rs->MoveNext())
        chain.append(rs->Field(0).toInt());
    for (qsizetype i = chain.size() - 1; i >= 0; --i)
        tree->ExpandNode(clsBaumstruktLoadStruct::FolderKey(chain.at(i)));
    Settle();
    QTreeWidgetItem* item = tree->Item(key);
    if (!item) {
        f.ok = false;
        return;
    }
    tree->Treeview()->setCurrentItem(item);
    Settle();

    t.restart();
    item->setExpanded(true);
    Settle();
    t.keepBest(f.expand);

    tree->Treeview()->setCurrentItem(tree->Item(key));
    tree->Treeview()->setFocus();
    Settle();
    const QString before = tree->Treeview()->currentItem() ? tree->Treeview()->currentItem()->text(0) : QString();
    t.restart();
    QTest::keyClick(tree->Treeview(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    t.keepBest(f.newBookmark);
    QTreeWidgetItem* now = tree->Treeview()->currentItem();
    if (!now || now->text(0) == before)
        f.ok = false;
    win->close();
    win.reset();
    Settle();
}
} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tree-bench STORE... [--runs N]\n");
        return 2;
    }
    BenchInit();
    cExecuteBrowser->setTransport(std::make_unique<ScriptedBrowserTransport>());
    cSettings->setBlnAutoUpdate(false);
    int rc = 0;
    std::printf("best of %d runs; wall ms (processor ms)\n", runs);
    std::printf("%-30s %-14s %-14s %-14s\n", "store (bookmarks in folder)", "open", "expand", "Ctrl+N");
    for (const QString& file : args) {
        // Each run works on a copy, so that Ctrl+N leaves the given store as it was.
        const QString copy = file + QStringLiteral(".bench.lkh");
        Figures f;
        for (int i = 0; i < runs && f.ok; ++i) {
            QFile::remove(copy);
            if (!QFile::copy(file, copy)) {
                f.ok = false;
                break;
            }
            Run(copy, f);
        }
        QFile::remove(copy);
        if (!f.ok) {
            std::fprintf(stderr, "%s: the run failed\n", qUtf8Printable(file));
            rc = 1;
            continue;
        }
        const QString name = QStringLiteral("%1 (%2)").arg(QFileInfo(file).fileName(), FormatCount(f.entries));
        const auto cell = [](const Step& st) {
            return QStringLiteral("%1 (%2)").arg(st.wall, 0, 'f', 0).arg(st.cpu, 0, 'f', 0);
        };
        std::printf("%-30s %-14s %-14s %-14s\n", qUtf8Printable(name), qUtf8Printable(cell(f.open)),
                    qUtf8Printable(cell(f.expand)), qUtf8Printable(cell(f.newBookmark)));
    }
    std::printf("%-30s %-14s %-14s %-14s\n", "aim (100,000 in one folder)", "1000", "500", "200");
    BenchDone();
    return rc;
}
