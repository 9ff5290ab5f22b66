// Times the tray menu on a folder of many bookmarks: building the menu's items from the store,
// and opening the folder's submenu in a real menu (offscreen), with the cut the program makes and
// without it.

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"
#include "desktop/modGlobalObjects.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Figures {
    double best = 0;
    double median = 0;
};

template <class F> Figures Measure(int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    InitGlobalObjects();
    LoadLanguage(QStringLiteral("0.0"));
    cSettings->setBlnShowInTray(true);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tray.lkh"));
    clsStore store;
    store.cDatabaseDefinition().CreateDB(path);
    store.cDatabaseBase().OpenDB(path, QString(), false);
    long folder = 0;
    {
        auto t = store.db()->BeginTrans();
        folder = store.cDatabaseData().AddFolderToDb(1, QStringLiteral("Groß"), QString(), QString(), 0, true, false);
        for (int i = 0; i < count; ++i)
            store.cDatabaseData().AddFileToDb(folder, QStringLiteral("Lesezeichen Nummer %1 mit einem Titel").arg(i),
                                              QStringLiteral("https://example.com/%1").arg(i), QString(), QString(),
                                              0, true, false);
        t->Commit();
    }
    const QString key = QStringLiteral("fo_%1").arg(folder);
    std::printf("tray menu, one folder of %d bookmarks, %d runs (best / median, ms)\n", count, runs);

    for (const int cap : {clsMenuLoadStruct::kDefaultMaxEntries, count + 1}) {
        clsMenuLoadStruct menu;
        menu.setIntMaxEntries(cap);
        menu.setDatabaseSource([&store] { return store.db(); });
        const Figures items = Measure(runs, [&] {
            menu.LoadTree();
            menu.MenuOpened(menu.lngGeneration(), menu.FindKey(key), key);
        });
        frmSysTrayIconMenu window(&menu);
        int subItems = 0;
        const Figures shown = Measure(runs, [&] {
            window.cM()->popup(QPoint(0, 0));
            QMenu* sub = window.cM()->findChild<QMenu*>(QStringLiteral("mnu_") + key);
            sub->popup(QPoint(100, 0));
            QCoreApplication::processEvents();
            subItems = int(sub->actions().size());
            sub->hide();
            window.cM()->hide();
        });
        std::printf("%-28s items %8.1f / %8.1f   menu opened and shown %8.1f / %8.1f   (%d entries shown)\n",
                    cap == clsMenuLoadStruct::kDefaultMaxEntries ? "cut at 500 (the program)" : "not cut",
                    items.best, items.median, shown.best, shown.median, subItems);
    }
    store.cDatabaseBase().CloseDB();
    FreeGlobalObjects();
    return 0;
}
