// The main window's menus: switched off while the link check window is open and given back
// however it goes, the question about an unsaved edit when the program ends, and an access key
// for every item.

#include "mainwindow_fixture.h"

#include "core/clsPrompts.h"
#include "core/modLanguage.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"
#include "net/frmCheckLinks.h"

#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QWindow>
#include <functional>

namespace {

// A close the window manager asks for, as the close box does: through the platform window,
// so that the widget gets a spontaneous close event and goes when it accepts it.
void closeBox(QWidget* window) {
    ASSERT_NE(window->windowHandle(), nullptr);
    window->windowHandle()->close();
    QCoreApplication::processEvents();
}

void runDeferredDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MenuTest : public MainWindowTest {
protected:
    // The three menus a link check switches off, "an" or "aus" each.
    QString menuStates() {
        QStringList out;
        for (QMenu* m : {win->mnuDatei, win->mnuExtras, win->mnuHelp})
            out << (m->menuAction()->isEnabled() ? QStringLiteral("an") : QStringLiteral("aus"));
        return out.join(QLatin1Char(' '));
    }
    long folderId() { return idOf(QStringLiteral("Nachrichten")); }
};

TEST_F(MenuTest, MenusComeBackHoweverTheCheckWindowGoes) {
    create();
    ASSERT_TRUE(win->LoadDatabase(makeStore(QStringLiteral("a.lkh"))));
    activate();
    tree()->SelectEntry(folderId());

    struct Opening {
        const char* name;
        std::function<void()> open;
    };
    const Opening openings[] = {
        {"Extras menu", [this] { win->mnuECheckLinks->trigger(); }},
        {"tree, check of a folder",
         [this] {
             tree()->SelectEntry(folderId());
             tree()->mnuPCheckLink->trigger();
         }},
    };
    struct Leaving {
        const char* name;
        std::function<void(frmCheckLinks*)> leave;
    };
    const Leaving leavings[] = {
        {"Esc",
         [](frmCheckLinks* w) {
             QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
             QTest::keyClick(focus, Qt::Key_Escape);
         }},
        {"Schliessen button", [](frmCheckLinks* w) { w->cmdSchliessen->click(); }},
        {"window manager", [](frmCheckLinks* w) { closeBox(w); }},
        {"hidden by the program", [](frmCheckLinks* w) { w->hide(); }},
        {"deleted", [](frmCheckLinks* w) { delete w; }},
    };
    for (const Opening& opening : openings) {
        for (const Leaving& leaving : leavings) {
            SCOPED_TRACE(std::string(opening.name) + ", " + leaving.name);
            opening.open();
            QPointer<frmCheckLinks> w = win->CheckLinksWindow();
            ASSERT_TRUE(w);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            EXPECT_EQ(menuStates(), QStringLiteral("aus aus aus"));
            EXPECT_EQ(w->txtCheckFolder->text(), QStringLiteral("Nachrichten"));

            leaving.leave(w);
            runDeferredDeletes();
            EXPECT_EQ(menuStates(), QStringLiteral("an an an"));

            // The window comes again (the same one when it was only hidden) and takes the menus
            // again; its own button ends it for the next row.
            opening.open();
            w = win->CheckLinksWindow();
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(menuStates(), QStringLiteral("aus aus aus"));
            w->cmdSchliessen->click();
            runDeferredDeletes();
            EXPECT_FALSE(win->CheckLinksWindow());
            EXPECT_EQ(menuStates(), QStringLiteral("an an an"));
        }
    }

    // Strg+Q works again after all of this.
    activate();
    QTest::keyClick(win.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(win->isVisible());
}

TEST_F(MenuTest, QuittingWithAnUnsavedEditAsksWithCancel) {
    cSettings->setBlnAskWhenChanged(true);
    cSettings->setBlnCloseToTray(false);
    struct Way {
        const char* name;
        std::function<void()> quit;
    };
    const Way ways[] = {
        {"Strg+Q", [this] { QTest::keyClick(win->txtEditTitel, Qt::Key_Q, Qt::ControlModifier); }},
        {"close box", [this] { closeBox(win.get()); }},
        {"tray menu Beenden",
         [this] {
             QMenu* menu = win->TrayWindow()->cM();
             Q_EMIT menu->aboutToShow();
             QAction* end = nullptr;
             for (QAction* a : menu->actions())
                 if (a->iconText() == QLatin1String("Beenden"))
                     end = a;
             ASSERT_NE(end, nullptr);
             end->trigger();
             QCoreApplication::processEvents();
         }},
    };
    struct Answer {
        const char* name;
        PromptAnswer answer;
        bool running;
        const char* stored;
    };
    const Answer answers[] = {
        {"Abbrechen goes back to the edit", PromptAnswer::Cancel, true, "Alpha"},
        {"Ja saves and ends", PromptAnswer::Yes, false, "Alpha neu"},
        {"Nein drops the edit and ends", PromptAnswer::No, false, "Alpha"},
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(way.name) + ": " + a.name);
            const QString path = makeStore(QStringLiteral("q%1.lkh").arg(++n));
            create();
            ASSERT_TRUE(win->LoadDatabase(path));
            activate();
            const long alpha = idOf(QStringLiteral("Alpha"));
            clickNode(alpha);
            // Typed and not yet left: the field still has the focus.
            win->txtEditTitel->setFocus();
            win->txtEditTitel->setText(QStringLiteral("Alpha neu"));
            prompts().clear();
            prompts().setNextAnswer(a.answer);

            way.quit();

            ASSERT_EQ(prompts().requests().size(), 1) << prompts().texts().join('|').toStdString();
            const PromptRequest asked = prompts().requests().constFirst();
            EXPECT_EQ(asked.strText, GetLanguageText(QStringLiteral("AskSaveEntry")));
            EXPECT_EQ(asked.strCaption, QStringLiteral("Speichern?"));
            EXPECT_EQ(asked.buttons, PromptButtons::YesNoCancel);
            EXPECT_EQ(win->isVisible(), a.running);
            if (a.running) {
                // Back at the edit: the store open, the text in the field, nothing written.
                ASSERT_TRUE(store()->db());
                EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha"));
                EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha neu"));
                EXPECT_EQ(tree()->SelectedId(), alpha);
                // Leaving the entry later still offers to save it.
                prompts().clear();
                prompts().setNextAnswer(PromptAnswer::Yes);
                clickNode(idOf(QStringLiteral("Beta")));
                EXPECT_EQ(prompts().requests().size(), 1);
                EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha neu"));
            } else {
                EXPECT_FALSE(store()->db());
                clsStore s;
                ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
                EXPECT_EQ(s.db()
                              ->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(alpha)})
                              .toString(),
                          QString::fromUtf8(a.stored));
            }
            win.reset();
        }
    }
}

// The key of a menu text in lower case, a null character without one.
QChar keyOf(const QString& text) {
    const QString label = text.section(QLatin1Char('\t'), 0, 0);
    for (qsizetype i = 0; i + 1 < label.size(); ++i) {
        if (label.at(i) != QLatin1Char('&'))
            continue;
        if (label.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return label.at(i + 1).toLower();
    }
    return QChar();
}

// "where: text" for every shown item of the menu and its submenus that has no key, or the key
// of an item shown before it in the same menu.
QStringList keyProblems(QMenu* menu, const QString& where) {
    QStringList problems;
    Q_EMIT menu->aboutToShow();
    QMap<QChar, QString> seen;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QChar key = keyOf(a->text());
        if (key.isNull())
            problems << where + QStringLiteral(": no key in \"") + a->text() + QLatin1Char('"');
        else if (seen.contains(key))
            problems << where + QStringLiteral(": \"") + a->text() + QStringLiteral("\" and \"") + seen.value(key) +
                            QStringLiteral("\" share ") + key;
        else
            seen.insert(key, a->text());
        if (a->menu())
            problems << keyProblems(a->menu(), where + QStringLiteral(" > ") + a->text());
    }
    Q_EMIT menu->aboutToHide();
    return problems;
}

TEST_F(MenuTest, EveryMenuItemHasItsOwnAccessKey) {
    // Two stores opened: the recent list shows entries in the File menu.
    const QString first = makeStore(QStringLiteral("erste.lkh"));
    const QString second = makeStore(QStringLiteral("zweite.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(first));
    ASSERT_TRUE(win->LoadDatabase(second));
    activate();

    QStringList problems = keyProblems(win->mnuDatei, QStringLiteral("Datei"));
    problems << keyProblems(win->mnuExtras, QStringLiteral("Extras"));
    problems << keyProblems(win->mnuHelp, QStringLiteral("?"));
    QMap<QChar, QString> bar;
    for (QAction* a : win->menuBar()->actions()) {
        const QChar key = keyOf(a->text());
        if (key.isNull() || bar.contains(key))
            problems << QStringLiteral("menu bar: ") + a->text();
        bar.insert(key, a->text());
    }

    // The tree's menu for a bookmark, a folder and the trash, with every browser slot filled.
    cSettings->setStrInstallierteInternetExplorer(QStringLiteral("/usr/bin/true"));
    cSettings->setStrInstallierteNetscape(QStringLiteral("/usr/bin/true"));
    cSettings->setStrInstallierteOpera(QStringLiteral("/usr/bin/true"));
    const struct {
        const char* name;
        long id;
    } entries[] = {
        {"bookmark", idOf(QStringLiteral("Alpha"))},
        {"folder", idOf(QStringLiteral("Nachrichten"))},
        {"trash", store()->cDatabaseRead().GetTrashId()},
    };
    for (const auto& e : entries) {
        ASSERT_GT(e.id, 0) << e.name;
        tree()->SelectEntry(e.id);
        ASSERT_EQ(tree()->SelectedId(), e.id) << e.name;
        tree()->ShowPopupMenu();
        problems << keyProblems(tree()->mnuPopup, QStringLiteral("tree menu, ") + QString::fromUtf8(e.name));
        tree()->mnuPopup->close();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // A caption of the user's own for "Aktuelle Datei klonen" gets a key no other item has.
    cSettings->setStrSaveAsCaption(QStringLiteral("Kopie"));
    win->InitLanguage();
    EXPECT_EQ(win->mnuDSpeichernUnter->iconText(), QStringLiteral("Kopie"));
    EXPECT_TRUE(keyProblems(win->mnuDatei, QStringLiteral("Datei")).isEmpty());
}

} // namespace
