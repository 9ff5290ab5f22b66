// The exchange windows offscreen on a real store: one import and one export dialog end to end,
// the HTML wizard's page checks, the HTML import from a loopback server, and the dropped-file hook.

#include "../ExchangeTest.h"

#include "core/clsSettings.h"
#include "core/modSettingsStore.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "exchange/frmExportHTML.h"
#include "exchange/frmExportInternetExplorer.h"
#include "exchange/frmExportOpera.h"
#include "exchange/frmImportHTML.h"
#include "exchange/frmImportNetscape.h"
#include "exchange/gui/modExchangeGui.h"
#include "exchange/modDropImport.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Counts tree reloads and answers every file dialog with nextFile, keeping each request in
// fileRequests so that tests can check its kind and start folder.
class ExchangeWindowTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        MainWindow().needToReloadStruct = [this] { ++reloads; };
        SetFileDialogHook([this](const FileDialogRequest& r) {
            fileRequests.append(r);
            return nextFile;
        });
    }
    // Also clears the text input hook, which one test sets, so that no hook outlives its test.
    void TearDown() override {
        SetFileDialogHook({});
        SetTextInputHook({});
        MainWindow().needToReloadStruct = {};
        ExchangeTest::TearDown();
    }

    // Number of reloads the dialogs asked for; tests reset it before each run they check.
    int reloads = 0;
    // What the file dialog hook returns next; it stays empty unless a test sets it.
    QString nextFile;
    QList<FileDialogRequest> fileRequests;
};

// Each row imports into its own folder, named after the row. With the success message the dialog
// stays open for more imports; without it the dialog closes.
TEST_F(ExchangeWindowTest, NetscapeImportDialogImportsThenStaysOrCloses) {
    const struct {
        const char* name;
        bool blnMessageAfterImport;
        bool blnClosed;
    } rows[] = {{"success box, dialog stays for more", true, false}, {"no box, dialog closes", false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        reloads = 0;
        cSettings->setBlnMessageAfterImport(row.blnMessageAfterImport);
        const long target = folder(1, QString::fromUtf8(row.name));
        frmImportNetscape w;
        w.show();
        nextFile = fixture(QStringLiteral("netscape/nested-folders-utf8.html"));
        // Browse goes through the hook; blnSave false means an open dialog, and the chosen file
        // lands in the file box.
        w.cmdDurchsuchen->click();
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_FALSE(fileRequests.takeFirst().blnSave);
        EXPECT_EQ(w.txtFilename->text(), nextFile);
        w.ctlBaumstruktur->SelectEntry(target);
        // Confirms that the selection took effect before Import is clicked.
        ASSERT_EQ(w.ctlBaumstruktur->SelectedFolder(false), target);

        w.cmdImport->click();
        EXPECT_TRUE(tree(target).contains(QStringLiteral("[Küche]"))) << tree(target).toStdString();
        // A successful import asks for exactly one reload of the tree.
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(w.isVisible(), !row.blnClosed);
        EXPECT_EQ(prompts().texts().join(QLatin1Char('|')).contains(QStringLiteral("Der Import ist abgeschlossen.")),
                  row.blnMessageAfterImport);
        w.cmdSchliessen->click();
        // After Close, the imported file is remembered under inEx/ncIn.
        EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("ncIn")), nextFile);
    }
}

// Each refusal shows exactly one message, keeps the dialog open with its file box unchanged, and
// leaves the store as it was.
TEST_F(ExchangeWindowTest, ImportDialogRefusalsKeepTheDialogAndItsValues) {
    const long target = folder(1, QStringLiteral("Ziel"));
    const QString gone = tempPath(QStringLiteral("weg.html"));
    const struct {
        const char* name;
        bool blnSelect;
        QString file;
        QString message;
    } rows[] = {
        {"no folder chosen", false, fixture(QStringLiteral("netscape/nested-folders-utf8.html")),
         QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll.")},
        {"file deleted meanwhile", true, gone, QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!").arg(gone)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        const QString before = dump();
        frmImportNetscape w;
        w.show();
        // Clears any preselected item, so that no folder is chosen unless the row selects one.
        w.ctlBaumstruktur->Treeview()->setCurrentItem(nullptr);
        if (row.blnSelect)
            w.ctlBaumstruktur->SelectEntry(target);
        w.txtFilename->setText(row.file);
        w.cmdImport->click();
        EXPECT_EQ(prompts().texts(), QStringList{row.message});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.txtFilename->text(), row.file);
        EXPECT_EQ(dump(), before);
    }
}

// Return in the file box runs the export. The dialog stays open because the success message is on,
// and no reload is requested.
TEST_F(ExchangeWindowTest, OperaExportDialogWritesTheFolderOnEnter) {
    cSettings->setBlnMessageAfterExport(true);
    const long source = folder(1, QStringLiteral("Reisen"));
    bookmark(source, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/"));
    const QString out = tempPath(QStringLiteral("hotlist.adr"));
    frmExportOpera w;
    w.show();
    // The overwrite box opens ticked.
    EXPECT_TRUE(w.chkOverwrite->isChecked()); // remembered default
    w.ctlBaumstruktur->SelectEntry(source);
    w.txtFilename->setText(out);
    QTest::keyClick(w.txtFilename, Qt::Key_Return);

    const QString written = QString::fromUtf8(readAll(out));
    EXPECT_TRUE(written.contains(QStringLiteral("NAME=Bahn"))) << written.toStdString();
    EXPECT_TRUE(prompts().texts().value(0).startsWith(QStringLiteral("Der Export ist abgeschlossen.")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(reloads, 0);
    w.chkOverwrite->setChecked(false);
    // Escape closes the window and saves the file name together with the overwrite box as it
    // stands at closing, here unticked, stored as "0".
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("opEx")), out);
    EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("opExOver")), QStringLiteral("0"));
}

// Enter while the folder tree has the focus runs the dialog's action, as anywhere else in it.
TEST_F(ExchangeWindowTest, EnterInTheFolderTreeRunsTheDialog) {
    // Return in the tree runs the export, and keypad Enter in the tree runs the import.
    cSettings->setBlnMessageAfterExport(true);
    cSettings->setBlnMessageAfterImport(true);
    const long source = folder(1, QStringLiteral("Reisen"));
    bookmark(source, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/"));
    const QString out = tempPath(QStringLiteral("hotlist.adr"));
    {
        frmExportOpera w;
        w.show();
        w.ctlBaumstruktur->SelectEntry(source);
        w.txtFilename->setText(out);
        w.ctlBaumstruktur->Treeview()->setFocus();
        QTest::keyClick(w.ctlBaumstruktur->Treeview(), Qt::Key_Return);
        EXPECT_TRUE(QString::fromUtf8(readAll(out)).contains(QStringLiteral("NAME=Bahn")));
    }
    const long target = folder(1, QStringLiteral("Ziel"));
    frmImportNetscape w;
    w.show();
    w.txtFilename->setText(fixture(QStringLiteral("netscape/nested-folders-utf8.html")));
    w.ctlBaumstruktur->SelectEntry(target);
    w.ctlBaumstruktur->Treeview()->setFocus();
    QTest::keyClick(w.ctlBaumstruktur->Treeview(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(tree(target).contains(QStringLiteral("[Küche]"))) << tree(target).toStdString();
}

TEST_F(ExchangeWindowTest, FavoritesExportCreatesFoldersAndWritesShortcuts) {
    const long source = folder(1, QStringLiteral("Links"));
    bookmark(source, QStringLiteral("Beispiel"), QStringLiteral("https://example.org/"));
    // Preset so that the dialog starts in the test's folder; Dir1Path always ends with a slash.
    SaveSetting(QStringLiteral("inEx"), QStringLiteral("ieEx"), dir().path());
    frmExportInternetExplorer w;
    w.show();
    EXPECT_EQ(w.Dir1Path(), dir().path() + QLatin1Char('/'));

    // The name typed for a new folder may contain a slash. Both levels are created below the
    // current folder, and the dialog moves into the innermost one.
    SetTextInputHook([](const QString&) { return std::optional<QString>(QStringLiteral("Favoriten/Neu")); });
    w.mnuPNeuerOrdner->trigger();
    const QString created = dir().path() + QStringLiteral("/Favoriten/Neu/");
    EXPECT_EQ(w.Dir1Path(), created);

    cSettings->setBlnMessageAfterExport(false);
    w.ctlBaumstruktur->SelectEntry(source);
    // With the message off the dialog closes. The shortcut is named after the bookmark's title
    // with ".url", and the new folder is remembered for the next export.
    w.cmdExport->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFileInfo::exists(created + QStringLiteral("Beispiel.url")));
    EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("ieEx")), created);
}

// The scripted transport takes the place of the browser, so that opening the finished page is
// recorded instead of launched.
TEST_F(ExchangeWindowTest, WizardChecksEachPageAndExports) {
    auto transport = std::make_unique<ScriptedBrowserTransport>();
    ScriptedBrowserTransport* browser = transport.get();
    cExecuteBrowser->setTransport(std::move(transport));
    cSettings->setBlnMessageAfterExport(false);
    const long source = folder(1, QStringLiteral("Export"));
    bookmark(source, QStringLiteral("Beispiel"), QStringLiteral("https://example.org/"));
    const QString target = tempPath(QStringLiteral("seite.html"));
    const QString missingFolder = tempPath(QStringLiteral("fehlt")) + QStringLiteral("/seite.html");
    const QString missingTemplate = tempPath(QStringLiteral("keine-vorlage.htm"));
    const QString templ = ProgramTemplatesFolder() + QStringLiteral("einfach.htm");

    // Opened on a folder, the wizard shows its title on the folder page, and Back is off on the
    // first page.
    frmExportHTML w(nullptr, source);
    w.show();
    EXPECT_EQ(w.Step2_txtExportWhat->text(), QStringLiteral("Export"));
    EXPECT_FALSE(w.cmdZurück->isEnabled());
    // The rows run in order on one wizard, each asserting the page it starts on. A refused Next
    // keeps the page and shows one message; the missing folder is named with a trailing slash.
    const struct {
        const char* name;
        int step;
        QLineEdit* box;
        QString text;
        bool blnNextEnabled;
        int stepAfterNext;
        QString message;
    } rows[] = {
        {"static tree chosen", 0, nullptr, {}, true, 1, {}},
        {"folder page goes on with a folder", 1, nullptr, {}, true, 2, {}},
        {"empty target blocks", 2, w.Step3_File, QString(), false, 2, {}},
        {"target in a missing folder", 2, w.Step3_File, missingFolder, true, 2,
         QStringLiteral("Der Ordner \"%1\" wurde nicht gefunden!").arg(tempPath(QStringLiteral("fehlt")) + "/")},
        {"target accepted", 2, w.Step3_File, target, true, 3, {}},
        {"missing template", 3, w.Step4_File, missingTemplate, true, 3,
         QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!").arg(missingTemplate)},
        {"template accepted", 3, w.Step4_File, templ, true, 4, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        ASSERT_EQ(w.CurrentStep(), row.step);
        if (row.box)
            row.box->setText(row.text);
        EXPECT_EQ(w.cmdWeiter->isEnabled(), row.blnNextEnabled);
        if (row.blnNextEnabled)
            w.cmdWeiter->click();
        EXPECT_EQ(w.CurrentStep(), row.stepAfterNext);
        EXPECT_EQ(prompts().texts(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
    }
    // On the last page Next reads "Fertig". Back returns to the template page, and the two clicks
    // that follow go forward again and then finish.
    EXPECT_EQ(w.cmdWeiter->text(), QStringLiteral("&Fertig"));
    w.cmdZurück->click();
    EXPECT_EQ(w.CurrentStep(), 3);
    w.cmdWeiter->click();
    w.cmdWeiter->click();
    // Finishing closes the wizard, writes the page, opens it once through the system opener and
    // remembers the target under exHtmlSaveAs.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QString::fromUtf8(readAll(target)).contains(QStringLiteral("Beispiel")));
    EXPECT_EQ(browser->systemOpens(), QStringList{target});
    EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("exHtmlSaveAs")), target);

    // The file dialogs start among the templates.
    frmExportHTML again(nullptr, source);
    // A new wizard starts with the remembered target. On the template page, Browse with an empty
    // box starts in the program's templates folder.
    EXPECT_EQ(again.Step3_File->text(), target);
    again.ShowStep(3);
    again.Step4_File->clear();
    again.Step4_Durchsuchen->click();
    ASSERT_FALSE(fileRequests.isEmpty());
    EXPECT_EQ(fileRequests.constLast().strStartFolder, ProgramTemplatesFolder());
}

TEST_F(ExchangeWindowTest, WizardPassesSeveralPagesWithoutSubfolderChoice) {
    // An id that names no folder leaves lngFolder at 0. With choice index 2 the kind is 3, and on
    // the next page both the subfolder option and Next are disabled.
    frmExportHTML w(nullptr, 424242);
    EXPECT_EQ(w.lngFolder(), 0); // an id that names nothing is dropped
    w.Step1optChoice[2]->setChecked(true);
    w.cmdWeiter->click();
    EXPECT_FALSE(w.Step2_ChkSubfolders->isEnabled());
    EXPECT_FALSE(w.cmdWeiter->isEnabled());
    EXPECT_EQ(w.ExpType(), 3);
}

// Serves the test's folder over HTTP on a free loopback port.
class FolderServer {
public:
    // Starts python3's http.server on port 0, bound to loopback; -u makes its banner arrive
    // without buffering. Output is read until the banner's closing ") ..." appears, or until
    // nothing comes for 10 seconds. The port is the word after "port ": "... port 43521 (http..."
    // gives 43521. Start fails when no positive port is found.
    bool Start(const QString& folder) {
        m_process.setWorkingDirectory(folder);
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains(") ...") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        const qsizetype at = out.indexOf("port ");
        m_port = at < 0 ? 0 : out.mid(at + 5).split(' ').value(0).toInt();
        return m_port > 0;
    }
    // Kills the server and waits for it, so that no process outlives the test.
    ~FolderServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }

private:
    QProcess m_process;
    int m_port = 0;
};

// The page has one lowercase and one uppercase anchor, and both must be imported in page order.
TEST_F(ExchangeWindowTest, HtmlImportFetchesThePageFromTheWeb) {
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("links.html")),
                         "<html><body><a href=\"http://eins.example/\">Eins</a>\n"
                         "<A HREF=\"http://zwei.example/\">Zwei</A></body></html>"));
    FolderServer server;
    ASSERT_TRUE(server.Start(dir().path()));
    cSettings->setBlnMessageAfterImport(false);
    const long target = folder(1, QStringLiteral("Web"));
    frmImportHTML w;
    w.show();
    // The dialog opens on a local file. After switching to the web and importing, it closes
    // because the message is off, and it remembers htmlLocal as "False".
    EXPECT_TRUE(w.optLokaleDatei->isChecked());
    w.optInternet->setChecked(true);
    w.txtFilename->setText(server.Url(QStringLiteral("links.html")));
    w.ctlBaumstruktur->SelectEntry(target);
    w.cmdImport->click();
    EXPECT_EQ(tree(target), QStringLiteral("Eins <http://eins.example/>\nZwei <http://zwei.example/>\n"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(GetSetting(QStringLiteral("inEx"), QStringLiteral("htmlLocal")), QStringLiteral("False"));
}

// All rows drop into one folder, so each checks only that its own folder name appears. A
// Netscape-style page that holds no bookmarks returns false and, like every other row, shows no
// prompt.
TEST_F(ExchangeWindowTest, DroppedFilesGoThroughTheImporters) {
    const long target = folder(1, QStringLiteral("Drop"));
    const struct {
        const char* format;
        const char* file;
        bool blnImported;
        const char* shows;
    } rows[] = {
        {"netscape", "netscape/nested-folders-utf8.html", true, "[Küche]"},
        {"netscape", "netscape/not-a-bookmark-file.html", false, nullptr},
        {"opera", "opera/hotlist-with-descriptions.adr", true, "[Reisen]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        prompts().clear();
        EXPECT_EQ(ImportDroppedFile(QLatin1String(row.format), fixture(QLatin1String(row.file)), target),
                  row.blnImported);
        if (row.shows) {
            EXPECT_TRUE(tree(target).contains(QString::fromUtf8(row.shows)));
        }
        // A page that is no bookmark file stays silent: the tree keeps it as a link instead.
        EXPECT_TRUE(prompts().texts().isEmpty());
    }
}

} // namespace
