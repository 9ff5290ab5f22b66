// Measures the tree's filter box on a store of 100,000 bookmarks: building the folded index once,
// each keystroke of a few typed texts in the index alone (matching and the folders to show), and
// each keystroke in the main window offscreen until the tree shows the result. Each figure is
// the best and the median over the runs, wall time with the processor time beside it.

#include "benchStore.h"

#include "app/frmMain.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "tree/clsBaumFilter.h"
#include "tree/ctlBaumFilter.h"
#include "tree/ctlBaumstruktur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <time.h>

namespace {
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Sample {
    double wall = 0, cpu = 0;
};

class Clock {
public:
    Clock() { restart(); }
    void restart() {
        m_timer.start();
        m_cpu = CpuMs();
    }
    Sample take() const { return {m_timer.nsecsElapsed() / 1e6, CpuMs() - m_cpu}; }

private:
    QElapsedTimer m_timer;
    double m_cpu = 0;
};

// Best and median of samples, and the worst keystroke.
QString Summary(QList<Sample> s) {
    if (s.isEmpty())
        return QStringLiteral("-");
    std::sort(s.begin(), s.end(), [](const Sample& a, const Sample& b) { return a.wall < b.wall; });
    const Sample& best = s.first();
    const Sample& median = s.at(s.size() / 2);
    const Sample& worst = s.last();
    return QStringLiteral("best %1 (%2)  median %3 (%4)  worst %5 (%6)")
        .arg(best.wall, 0, 'f', 1)
        .arg(best.cpu, 0, 'f', 1)
        .arg(median.wall, 0, 'f', 1)
        .arg(median.cpu, 0, 'f', 1)
        .arg(worst.wall, 0, 'f', 1)
        .arg(worst.cpu, 0, 'f', 1);
}

void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Typed one character at a time (plain letters: the test library types only those); the first narrows to a few hundred entries, the second matches
// every bookmark (the tree then shows the first ctlBaumFilter::kMaxShown), the third nothing.
const char* const kTexts[] = {"garten seite-12", "example", "kein treffer xyz"};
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
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: filter-bench STORE [--runs N]\n");
        return 2;
    }
    const QString file = args.constFirst();
    BenchInit();
    cExecuteBrowser->setTransport(std::make_unique<ScriptedBrowserTransport>());
    cSettings->setBlnAutoUpdate(false);
    const QString copy = file + QStringLiteral(".bench.lkh");
    QFile::remove(copy);
    if (!QFile::copy(file, copy)) {
        std::fprintf(stderr, "%s: cannot copy\n", qUtf8Printable(file));
        return 1;
    }

    auto win = std::make_unique<frmMain>();
    win->show();
    if (!win->LoadDatabase(copy) || !QTest::qWaitForWindowExposed(win.get())) {
        std::fprintf(stderr, "%s: the store did not open\n", qUtf8Printable(file));
        return 1;
    }
    Settle();
    clsStore* store = win->Store();
    const qint64 entries = store->db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten")).toLongLong();

    QList<Sample> build;
    QList<QList<Sample>> engine(std::size(kTexts));
    QList<QList<Sample>> window(std::size(kTexts));
    QList<int> matches(std::size(kTexts), 0);
    for (int run = 0; run < runs; ++run) {
        clsBaumFilter index;
        Clock t;
        index.Build(store->db());
        build << t.take();
        for (size_t k = 0; k < std::size(kTexts); ++k) {
            const QString text = QString::fromUtf8(kTexts[k]);
            for (qsizetype n = 1; n <= text.size(); ++n) {
                t.restart();
                const QList<int>& hits = index.Match(text.left(n));
                const auto shown =
                    index.Shown(hits.size() > ctlBaumFilter::kMaxShown ? hits.mid(0, ctlBaumFilter::kMaxShown) : hits);
                engine[k] << t.take();
                matches[k] = int(hits.size());
                Q_UNUSED(shown);
            }
            index.Match(QString());
        }

        // The same texts typed into the window's box; the index is built when the box gets the
        // focus, as Ctrl+L does, outside the measurement.
        ctlBaumFilter* box = win->txtFilter;
        for (size_t k = 0; k < std::size(kTexts); ++k) {
            box->Engine().Invalidate();
            QTest::keyClick(win.get(), Qt::Key_L, Qt::ControlModifier);
            Settle();
            if (!box->hasFocus()) {
                std::fprintf(stderr, "Ctrl+L did not reach the filter box\n");
                return 1;
            }
            const QString text = QString::fromUtf8(kTexts[k]);
            for (const QChar c : text) {
                t.restart();
                QTest::keyClicks(box, QString(c));
                Settle();
                window[k] << t.take();
            }
            QTest::keyClick(box, Qt::Key_Escape);
            Settle();
        }
    }
    win->close();
    win.reset();
    Settle();
    QFile::remove(copy);

    std::printf("%s: %s entries, %d runs; wall ms (processor ms) per keystroke\n",
                qUtf8Printable(QFileInfo(file).fileName()), qUtf8Printable(FormatCount(entries)), runs);
    std::printf("%-44s %s\n", "index build (once per store or change)", qUtf8Printable(Summary(build)));
    for (size_t k = 0; k < std::size(kTexts); ++k) {
        std::printf("\"%s\" (%s matches)\n", kTexts[k], qUtf8Printable(FormatCount(matches[k])));
        std::printf("  %-42s %s\n", "index: match + folders to show", qUtf8Printable(Summary(engine[k])));
        std::printf("  %-42s %s\n", "window: keystroke until the tree is shown", qUtf8Printable(Summary(window[k])));
    }
    std::printf("%-44s %s\n", "aim", "50 per keystroke");
    BenchDone();
    return 0;
}
