// Every text the user reads, from the language table and from the windows themselves, is
// German and spelled right: the windows are built offscreen and all their visible texts are
// read, then searched for English words and misspellings that have crept in before.

#include "LkhTest.h"

#include "app/frmMain.h"
#include "app/frmMainDocked.h"
#include "core/frmAbout.h"
#include "core/frmOptionen.h"
#include "core/gui/frmGetPassword.h"
#include "core/modLanguage.h"
#include "exchange/frmExportHTML.h"
#include "exchange/frmExportInternetExplorer.h"
#include "exchange/frmExportNetscape.h"
#include "exchange/frmExportOpera.h"
#include "exchange/frmExportXBEL.h"
#include "exchange/frmImportHTML.h"
#include "exchange/frmImportInternetExplorer.h"
#include "exchange/frmImportLinkhort.h"
#include "exchange/frmImportNetscape.h"
#include "exchange/frmImportOpera.h"
#include "exchange/frmImportXBEL.h"
#include "exchange/frmSynchronize.h"
#include "exchange/frmSynchronizeAddRule.h"
#include "exchange/frmSynchronizeProgress.h"
#include "mail/frmSendMail.h"
#include "net/frmCheckLinks.h"
#include "net/frmCheckLinksDetails.h"
#include "net/frmCheckLinksLog.h"
#include "net/frmCheckLinksStats.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"
#include "net/frmModifiedDocuments.h"
#include "search/frmDublettenkontrolle.h"
#include "search/frmFind.h"
#include "store/frmPasswortschutz.h"
#include "store/frmRepairDB.h"
#include "tree/frmBookmarkEigenschaften.h"
#include "tree/frmDateiEigenschaften.h"
#include "tree/frmMove.h"
#include "tree/frmSelectFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {
// One forbidden pattern, and the reason printed when it matches.
struct WrongWord {
    const char* pattern; // a regular expression, matched case-sensitively
    const char* why;
};

// Words and spellings that do not belong in the German interface. Program names and the
// English words German users read every day (Browser, Online, Link, Bookmark, E-Mail, FTP,
// HTML, URL, Update, Shortcut) are not listed.
const WrongWord kWrongWords[] = {
    {R"(\bAlway\b|\bon top\b)", "English; German: \"Immer im Vordergrund\""},
    {R"(\bAuto ?hide\b)", "English; German: \"Automatisch ausblenden\""},
    {R"(\bAuto ?Update\b)", "English; German: \"Automatische Updates\""},
    {R"(\bClick\b)", "English spelling; German: \"Klick\""},
    {R"(\bUpload(en)?\b)", "English; German: \"Hochladen\""},
    {R"(\bRecent\b)", "English; German: \"zuletzt geöffnet\" / \"zuletzt verwendet\""},
    {R"(\bAuthentication\b)", "English; German: \"Anmeldung\""},
    {R"(\bHeaders?\b)", "English; German: \"Kopfzeilen\""},
    {R"(\bCheck\b)", "English; German: \"Prüfung\" / \"Überprüfung\""},
    {R"(\bModified\b|\bLast\b)", "English; German: \"Zuletzt geändert\""},
    {R"(\bRedirects?\b)", "English; German: \"Weiterleitungen\""},
    {R"(\bTimeout\b)", "English; German: \"Zeitlimit\""},
    {R"(\bCredits\b)", "English; German: \"Dank\""},
    {R"(\b(Error|Warning|Please|Settings|Cancel|Close|Save|Title|Search|Delete|Sending|Connecting|Closing|Missing|Invalid)\b)",
     "English word"},
    {R"(\bMail Server\b)", "German writes the compound in one word: \"Mailserver\""},
    {R"(\bEmpänger)", "misspelt; \"Empfänger\""},
    {R"(\bSendern der\b)", "wrong word; \"Beim Senden der Mail\""},
    {R"(\bWieviele\b)", "old spelling; \"Wie viele\""},
    {R"(\bkeine vertrauliche Daten\b)", "wrong ending; \"keine vertraulichen Daten\""},
    {R"(\bkeine passende Einträge\b)", "wrong ending; \"keine passenden Einträge\""},
    {R"(\bUntereintrage\b)", "misspelt; \"Untereinträge\""},
    {R"(\bDokumente an, welche .* geändert wurde\b)", "plural subject; \"geändert wurden\""},
    {R"(\bSychronisieren\b)", "misspelt; \"synchronisieren\""},
    {R"(\bklicken wird\b)", "a comma ends the clause: \"klicken, wird\""},
};

// The text as the user reads it: access-key marks are not letters of the word.
QString Readable(QString text) {
    // In Qt texts "&&" is a literal ampersand and a single "&" marks the access key. "&&" is
    // parked as a control character first so the removal of single marks spares it; for example
    // "&Speichern && Schließen" becomes "Speichern & Schließen".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// One collected text and its place, "window/object" plus a suffix such as " tip" or " title"; the
// place only appears in the failure message.
struct Seen {
    QString where;
    QString text;
};

// Collects the text and tooltip of each action; for an action that opens a submenu it adds the
// menu's title and then walks that menu's actions in turn, the place growing by each menu's object
// name.
void AddActions(const QString& where, const QList<QAction*>& actions, QList<Seen>& out) {
    for (QAction* a : actions) {
        // Separators and other actions without text add empty strings, which no pattern in
        // kWrongWords matches.
        out.append({where + QLatin1Char('/') + a->objectName(), a->text()});
        out.append({where + QLatin1Char('/') + a->objectName() + QStringLiteral(" tip"), a->toolTip()});
        if (QMenu* sub = a->menu()) {
            out.append({where + QLatin1Char('/') + sub->objectName(), sub->title()});
            AddActions(where + QLatin1Char('/') + sub->objectName(), sub->actions(), out);
        }
    }
}

// Adds the text of every column of the item, then descends into each child depth first; all of
// them share one place.
void AddTreeItems(const QString& where, QTreeWidgetItem* item, QList<Seen>& out) {
    for (int c = 0; c < item->columnCount(); ++c)
        out.append({where, item->text(c)});
    for (int i = 0; i < item->childCount(); ++i)
        AddTreeItems(where, item->child(i), out);
}

// Every text a window shows, with the object it comes from.
QList<Seen> VisibleTexts(QWidget* window) {
    QList<Seen> out;
    // findChildren searches the whole tree of descendants, so nested widgets and the menus and
    // dialogs the window owns are covered; the window is not its own child, hence the prepend.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : std::as_const(widgets)) {
        const QString where = window->objectName() + QLatin1Char('/') + w->objectName();
        // Only top-level widgets show a title, so a child's windowTitle is not collected.
        if (w->isWindow())
            out.append({where + QStringLiteral(" title"), w->windowTitle()});
        out.append({where + QStringLiteral(" tip"), w->toolTip()});
        if (auto* l = qobject_cast<QLabel*>(w))
            out.append({where, l->text()});
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            out.append({where, b->text()});
        if (auto* g = qobject_cast<QGroupBox*>(w))
            out.append({where, g->title()});
        if (auto* e = qobject_cast<QLineEdit*>(w))
            out.append({where + QStringLiteral(" placeholder"), e->placeholderText()});
        // Only read-only editors are read: an editable one holds the user's input, not interface
        // text.
        if (auto* e = qobject_cast<QTextEdit*>(w); e && e->isReadOnly())
            out.append({where, e->toPlainText()});
        if (auto* e = qobject_cast<QPlainTextEdit*>(w); e && e->isReadOnly())
            out.append({where, e->toPlainText()});
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                out.append({where, c->itemText(i)});
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                out.append({where, t->tabText(i)});
        if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            // The header item holds the column captions and is walked like a row.
            AddTreeItems(where + QStringLiteral(" header"), t->headerItem(), out);
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                AddTreeItems(where, t->topLevelItem(i), out);
        }
        if (auto* m = qobject_cast<QMenu*>(w))
            out.append({where, m->title()});
        // Actions belong to any widget, for example tool bars and context menus, not only to
        // menus.
        AddActions(where, w->actions(), out);
    }
    return out;
}

class GermanTextsTest : public LkhTest {};

TEST_F(GermanTextsTest, TheTableAndEveryWindowSpeakGermanSpelledRight) {
    QList<Seen> texts;
    for (const QString& t : LanguageTableTexts())
        texts.append({QStringLiteral("language table"), t});
    // An almost empty table would let the spelling check pass with nothing to check, so at least
    // 101 entries are required.
    ASSERT_GT(texts.size(), 100);

    // Each lambda builds one window when called, so the windows are made and destroyed one at a
    // time.
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"frmMain", [] { return new frmMain; }},
        {"frmMainDocked", [] { return new frmMainDocked; }},
        {"frmAbout", [] { return new frmAbout; }},
        {"frmOptionen", [] { return new frmOptionen; }},
        {"frmGetPassword", [] { return new frmGetPassword; }},
        {"frmExportHTML", [] { return new frmExportHTML; }},
        {"frmExportInternetExplorer", [] { return new frmExportInternetExplorer; }},
        {"frmExportNetscape", [] { return new frmExportNetscape; }},
        {"frmExportOpera", [] { return new frmExportOpera; }},
        {"frmExportXBEL", [] { return new frmExportXBEL; }},
        {"frmImportHTML", [] { return new frmImportHTML; }},
        {"frmImportInternetExplorer", [] { return new frmImportInternetExplorer; }},
        {"frmImportLinkhort", [] { return new frmImportLinkhort; }},
        {"frmImportNetscape", [] { return new frmImportNetscape; }},
        {"frmImportOpera", [] { return new frmImportOpera; }},
        {"frmImportXBEL", [] { return new frmImportXBEL; }},
        {"frmSynchronize", [] { return new frmSynchronize; }},
        {"frmSynchronizeAddRule", [] { return new frmSynchronizeAddRule; }},
        {"frmSynchronizeProgress", [] { return new frmSynchronizeProgress; }},
        {"frmSendMail", [] { return new frmSendMail; }},
        {"frmCheckLinks", [] { return new frmCheckLinks; }},
        {"frmCheckLinksDetails", [] { return new frmCheckLinksDetails; }},
        {"frmCheckLinksLog", [] { return new frmCheckLinksLog; }},
        {"frmCheckLinksStats", [] { return new frmCheckLinksStats; }},
        {"frmFTPLogin", [] { return new frmFTPLogin; }},
        {"frmFTPProgress", [] { return new frmFTPProgress; }},
        {"frmModifiedDocuments", [] { return new frmModifiedDocuments; }},
        {"frmDublettenkontrolle", [] { return new frmDublettenkontrolle; }},
        {"frmFind", [] { return new frmFind; }},
        {"frmPasswortschutz", [] { return new frmPasswortschutz; }},
        {"frmRepairDB", [] { return new frmRepairDB; }},
        {"frmBookmarkEigenschaften", [] { return new frmBookmarkEigenschaften; }},
        {"frmDateiEigenschaften", [] { return new frmDateiEigenschaften; }},
        {"frmMove", [] { return new frmMove; }},
        {"frmSelectFolder", [] { return new frmSelectFolder; }},
    };
    for (const auto& [name, make] : windows) {
        // The unique_ptr deletes the window at the end of each iteration, and Qt deletes its
        // children with it.
        std::unique_ptr<QWidget> w(make());
        // A window without an object name gets the table's name, so each place in a failure
        // message starts with a known window.
        if (w->objectName().isEmpty())
            w->setObjectName(QLatin1String(name));
        const QList<Seen> shown = VisibleTexts(w.get());
        EXPECT_GT(shown.size(), 1) << name;
        texts += shown;
    }

    QStringList wrong;
    for (const WrongWord& w : kWrongWords) {
        // No pattern options are set, so matching is case-sensitive; \b keeps "\bCheck\b" from
        // matching inside "Checkbox".
        const QRegularExpression re(QString::fromUtf8(w.pattern));
        // ASSERT stops the test at once if a pattern cannot be compiled.
        ASSERT_TRUE(re.isValid()) << w.pattern;
        for (const Seen& s : std::as_const(texts)) {
            // Matching runs on the readable form, so "&Close" still matches "\bClose\b", and the
            // message shows the text as the user reads it.
            const QString text = Readable(s.text);
            const QRegularExpressionMatch m = re.match(text);
            if (m.hasMatch())
                wrong << QStringLiteral("%1: \"%2\" has \"%3\" (%4)")
                             .arg(s.where, text, m.captured(0), QString::fromUtf8(w.why));
        }
    }
    // Several entries share one place, such as the items of one combo box or tree, so identical
    // report lines are dropped before printing.
    wrong.removeDuplicates();
    // All findings go into one message, one per line.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}
} // namespace
