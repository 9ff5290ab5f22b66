/*
 * Drives clsRecentMenu, which mirrors a clsRecent list into a QMenu. Entries are inserted before
 * the given action, and the given separator is shown only while entries are. Triggering an entry
 * hands it back to clsRecent to open or drop. Each test builds the menu and then checks it through
 * caption lists.
 */
#include "LkhTest.h"

#include "core/clsRecent.h"
#include "core/gui/clsRecentMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>

namespace {
// Renders each action as its text, or "--" for a separator, plus " (hidden)" when it is invisible,
// so one list checks order and visibility together.
QStringList captions(const QMenu& menu) {
    QStringList list;
    for (const QAction* a : menu.actions())
        list << (a->isSeparator() ? QStringLiteral("--") : a->text()) + (a->isVisible() ? "" : " (hidden)");
    return list;
}
} // namespace

class RecentMenuTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        m_open = m_menu.addAction(QStringLiteral("Öffnen"));
        m_separator = m_menu.addSeparator();
        m_quit = m_menu.addAction(QStringLiteral("Beenden"));
    }
    QMenu m_menu;
    QAction* m_open = nullptr;
    QAction* m_separator = nullptr;
    QAction* m_quit = nullptr;
};

TEST_F(RecentMenuTest, EntriesStandBeforeTheGivenActionAndFollowTheList) {
    clsRecent recent;
    recent.setIntRecentEntries(2);
    clsRecentMenu glue(&recent, &m_menu, m_quit, m_separator);
    // With an empty list no entries appear and the separator stays hidden.
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "-- (hidden)", "Beenden"}));

    recent.RecentSet(QStringLiteral("/data/a.lkh"));
    recent.RecentSet(QStringLiteral("/data/b.lkh"));
    recent.RecentSet(QStringLiteral("ftp://host/x/c.lkh"), QStringLiteral("anna"));
    // The limit of 2 leaves out the oldest store, a.lkh, and the FTP entry's middle folders are
    // shortened to "..".
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "--", "&1 ftp://host/../c.lkh", "&2 b.lkh", "Beenden"}));

    glue.setShowEntries(false);
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "-- (hidden)", "Beenden"}));
    // While entries are hidden, a new store changes nothing visible; turning them back on rebuilds
    // from the current list, with d first.
    recent.RecentSet(QStringLiteral("/data/d.lkh"));
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "-- (hidden)", "Beenden"}));
    glue.setShowEntries(true);
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "--", "&1 d.lkh", "&2 ftp://host/../c.lkh", "Beenden"}));
}

TEST_F(RecentMenuTest, ChoosingEntriesOpensOrDropsThem) {
    const QString existing = tempPath(QStringLiteral("Da.lkh"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString missing = tempPath(QStringLiteral("Weg.lkh"));
    clsRecent recent;
    clsRecentMenu glue(&recent, &m_menu, m_quit, m_separator);
    recent.RecentSet(missing);
    // Recorded last, the existing file becomes entry 0, shown as "&1".
    recent.RecentSet(existing);
    QSignalSpy opened(&recent, &clsRecent::OpenStore);

    ASSERT_EQ(glue.entries().size(), 2);
    glue.entries().at(0)->trigger();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().at(0).toString(), existing);

    glue.entries().at(1)->trigger();
    // Any action released with deleteLater is destroyed here, before the menu's captions are
    // compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().first().strText,
              QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!").arg(missing));
    EXPECT_EQ(captions(m_menu), (QStringList{"Öffnen", "--", "&1 Da.lkh", "Beenden"}));
}
