#include "mainwindow_fixture.h"

#include "tree/ctlBaumFilter.h"

#include <QLineEdit>

namespace {

class FilterBoxTest : public MainWindowTest {
protected:
    // The sample store with a second folder two levels deep.
    void open() {
        const QString path = makeStore(QStringLiteral("filter.lkh"));
        {
            clsStore s;
            ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
            clsDatabaseData& data = s.cDatabaseData();
            const long sport = data.AddFolderToDb(1, QStringLiteral("Sport"), QString(), QString(), 0, true, false);
            const long ball =
                data.AddFolderToDb(sport, QStringLiteral("Fußball"), QString(), QString(), 0, true, false);
            data.AddFileToDb(ball, QStringLiteral("Bundesliga"), QStringLiteral("http://liga.example/"), QString(),
                             QString(), 0, true, false);
            data.AddFileToDb(sport, QStringLiteral("Tennis"), QStringLiteral("http://tennis.example/"), QString(),
                             QStringLiteral("ball"), 0, true, false);
        }
        create();
        activate();
        ASSERT_TRUE(win->LoadDatabase(path));
    }
    QLineEdit* box() { return win->findChild<QLineEdit*>(QStringLiteral("txtFilter")); }
    // The shown nodes' titles, each level indented, only the expanded folders' children.
    QStringList shown() {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            if (item->isExpanded())
                for (int i = 0; i < item->childCount(); ++i)
                    walk(item->child(i), depth + 1);
        };
        QTreeWidget* t = tree()->Treeview();
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            walk(t->topLevelItem(i), 0);
        return out;
    }
};

TEST_F(FilterBoxTest, TypingNarrowsAndEscapeRestoresFoldersAndSelection) {
    open();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->placeholderText(), QStringLiteral("Filter"));
    // The user's tree: "Nachrichten" open with "Beta" selected, "Sport" closed.
    clickNode(idOf(QStringLiteral("Beta")));
    ASSERT_EQ(win->txtEditTitel->text(), QStringLiteral("Beta"));
    const QStringList before = shown();
    ASSERT_FALSE(before.contains(QStringLiteral("    Tennis")));

    // Ctrl+L from the tree.
    QTest::keyClick(tree()->Treeview(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(box()->hasFocus());

    struct Step {
        const char* name;
        QString keys;
        QStringList expected;
    };
    const QString main = tree()->Treeview()->topLevelItem(0)->text(0);
    const std::vector<Step> steps = {
        {"a folder's title and a keyword: a matching folder shows without its content",
         QStringLiteral("BALL"),
         {main, QStringLiteral("  Sport"), QStringLiteral("    Fußball"), QStringLiteral("    Tennis")}},
        {"a second word narrows", QStringLiteral(" tennis"), {main, QStringLiteral("  Sport"), QStringLiteral("    Tennis")}},
        {"nothing matches", QStringLiteral("x"), {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClicks(box(), step.keys);
        EXPECT_EQ(shown(), step.expected);
    }
    // Backspace widens again; the first match is selected and shown in the panel.
    QTest::keyClick(box(), Qt::Key_Backspace);
    EXPECT_EQ(shown().size(), 3);
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Tennis"));
    // Opening a folder in the filtered tree does not load the rest of it.
    const QString sportKey = clsBaumstruktLoadStruct::FolderKey(idOf(QStringLiteral("Sport")));
    tree()->CollapseNode(sportKey);
    tree()->ExpandNode(sportKey);
    EXPECT_EQ(shown().size(), 3);

    QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_TRUE(box()->text().isEmpty());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(tree()->SelectedKey(), clsBaumstruktLoadStruct::BookmarkKey(idOf(QStringLiteral("Beta"))));
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Beta"));
    // Folders open normally again.
    tree()->ExpandNode(sportKey);
    EXPECT_TRUE(shown().contains(QStringLiteral("    Tennis")));

    // The box kept the focus. A store change makes the index old; it is read again before the
    // next letter is typed (at 100,000 entries that takes longer than a keystroke may), also
    // when Ctrl+L finds the box already focused.
    auto* filter = static_cast<ctlBaumFilter*>(box());
    ASSERT_TRUE(box()->hasFocus());
    Q_EMIT tree()->Changed();
    QTest::qWait(10);
    EXPECT_TRUE(filter->Engine().Built());
    filter->Engine().Invalidate();
    QTest::keyClick(win.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(filter->Engine().Built());
}

TEST_F(FilterBoxTest, TheSelectionStaysOnAMatchOrMovesToTheFirstShown) {
    open();
    // "Sport" is only shown because matches lie in it: the first match shown takes its place.
    clickNode(idOf(QStringLiteral("Sport")), true);
    QTest::keyClick(win.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClicks(box(), QStringLiteral("ball"));
    EXPECT_EQ(tree()->SelectedKey(), clsBaumstruktLoadStruct::FolderKey(idOf(QStringLiteral("Fußball"))));
    // A selected match stays selected while it keeps matching.
    clickNode(idOf(QStringLiteral("Tennis")));
    box()->setFocus();
    QTest::keyClicks(box(), QStringLiteral(" ten"));
    EXPECT_EQ(tree()->SelectedKey(), clsBaumstruktLoadStruct::BookmarkKey(idOf(QStringLiteral("Tennis"))));
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Tennis"));
}

TEST_F(FilterBoxTest, AReloadUnderTheFilterKeepsItApplied) {
    open();
    QTest::keyClick(win.get(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(box()->hasFocus());
    QTest::keyClicks(box(), QStringLiteral("tennis"));
    ASSERT_EQ(shown().size(), 3);
    // F5 in the tree reloads it; the filter still holds and applies to what was loaded.
    QTest::keyClick(tree()->Treeview(), Qt::Key_F5);
    QTest::qWait(20);
    EXPECT_EQ(shown().size(), 3);
    EXPECT_EQ(box()->text(), QStringLiteral("tennis"));
    box()->setFocus();
    QTest::keyClick(box(), Qt::Key_Escape);
    const QStringList all = shown();
    EXPECT_TRUE(all.contains(QStringLiteral("  Nachrichten")));
    EXPECT_TRUE(all.contains(QStringLiteral("    Tennis"))) << "the entry selected in the filter stays selected";
}

} // namespace
