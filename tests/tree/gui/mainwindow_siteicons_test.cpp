// Site icons that a link check fetches show in the main window's tree when the check ends, for
// a check of a folder in the check window and for the single check of a link, against the
// loopback scenario server.

#include "../../net/NetTestSupport.h"
#include "mainwindow_fixture.h"

#include "net/clsSiteIcons.h"
#include "net/frmCheckLinks.h"
#include "net/frmCheckLinksStats.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QRgb centre(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

class CheckedIconsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        clsSiteIcons::setCacheDir(tempPath(QStringLiteral("icons")));
        // Host 0 has a red icon, host 1 a blue one, host 2 none.
        ASSERT_TRUE(server.Start(dir().path(), false,
                                 {QStringLiteral("--hosts"), QStringLiteral("3"), QStringLiteral("--favicons"),
                                  QStringLiteral("png16,big,404")}))
            << server.Error().toStdString();
    }
    void TearDown() override {
        win.reset();
        server.Stop();
        clsSiteIcons::setCacheDir(QString());
        MainWindowTest::TearDown();
    }
    // A store with the folder "Web" holding one link to each host.
    QString makeWebStore() {
        const QString path = tempPath(QStringLiteral("web.lkh"));
        clsStore s;
        s.cDatabaseDefinition().CreateDB(path);
        EXPECT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        clsDatabaseData& data = s.cDatabaseData();
        web = data.AddFolderToDb(1, QStringLiteral("Web"), QString(), QString(), 0, true, false);
        for (int h = 0; h < 3; ++h)
            links << data.AddFileToDb(web, QStringLiteral("Host %1").arg(h), server.HostUrl(h, QStringLiteral("/ok")),
                                      QString(), QString(), 0, true, false);
        return path;
    }
    QString iconOf(long id) { return tree()->NodeIcon(clsBaumstruktLoadStruct::BookmarkKey(id)); }
    QRgb shownColour(long id) {
        QTreeWidgetItem* item = tree()->Item(clsBaumstruktLoadStruct::BookmarkKey(id));
        return item ? centre(item->data(0, Qt::DecorationRole).value<QIcon>()) : 0;
    }
    QString siteKey(int host) const { return QStringLiteral("site:127.0.0.1_%1").arg(server.hosts.value(host)); }

    ScenarioServer server;
    long web = 0;
    QList<long> links;
};

TEST_F(CheckedIconsTest, IconsFetchedByACheckShowWhenItEnds) {
    struct Check {
        const char* name;
        std::function<bool()> run; // false when the check did not end
    };
    const Check checks[] = {
        {"window check of the folder",
         [this] {
             tree()->SelectEntry(web);
             win->mnuECheckLinks->trigger();
             frmCheckLinks* w = win->CheckLinksWindow();
             if (!w)
                 return false;
             // The statistics come up modally at the end; they are closed as soon as they show.
             QTimer closer;
             QObject::connect(&closer, &QTimer::timeout, w, [w] {
                 if (w->StatsWindow()->isVisible())
                     w->StatsWindow()->cmdClose->click();
             });
             closer.start(20);
             w->txtThreads->setText(QStringLiteral("3"));
             w->txtTimeout->setText(QStringLiteral("5"));
             w->cmdStart->click();
             const bool ended =
                 WaitFor([&] { return !w->blnRunning() && w->cCheckLinks()->intIconJobs() == 0; }, 30000);
             Spin(200);
             w->cmdSchliessen->click();
             return ended;
         }},
        {"single check of each link",
         [this] {
             for (long id : links) {
                 tree()->SelectEntry(id);
                 tree()->mnuPCheckLink->trigger();
             }
             const bool ended = WaitFor(
                 [&] {
                     for (int h = 0; h < 3; ++h)
                         if (clsSiteIcons::NeedsFetch(siteKey(h).mid(5)))
                             return false;
                     return true;
                 },
                 30000);
             Spin(300);
             return ended;
         }},
    };
    const QRgb generic = centre(ctlBaumstruktur::IconForKey(QStringLiteral("file")));
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        clsSiteIcons::setCacheDir(tempPath(QStringLiteral("icons-%1").arg(check.name)));
        links.clear();
        create();
        ASSERT_TRUE(win->LoadDatabase(makeWebStore()));
        tree()->ExpandNode(clsBaumstruktLoadStruct::FolderKey(web));
        for (long id : links)
            ASSERT_EQ(iconOf(id), QStringLiteral("file")) << "no icon is known before the check";

        ASSERT_TRUE(check.run());

        EXPECT_EQ(iconOf(links[0]), siteKey(0));
        EXPECT_EQ(shownColour(links[0]), qRgb(255, 0, 0));
        EXPECT_EQ(iconOf(links[1]), siteKey(1));
        EXPECT_EQ(shownColour(links[1]), qRgb(0, 0, 255));
        // A host without an icon keeps the generic one.
        EXPECT_EQ(shownColour(links[2]), generic);
        win.reset();
        QFile::remove(tempPath(QStringLiteral("web.lkh")));
    }
}

} // namespace
