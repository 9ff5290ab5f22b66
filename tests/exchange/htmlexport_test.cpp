// HTML export: escaping, template parameters and markers, the three outputs, and the pages as
// the command-line tool writes them, byte for byte.

#include "ExchangeTest.h"

#include "exchange/clsExport.h"
#include "exchange/clsExportHTML.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// Fixture on top of ExchangeTest. It adds a fixed sample tree, a helper that writes a template
// file, and helpers that read a file as UTF-8 or list a directory. The directory listing is
// sorted, so comparisons do not depend on the order the file system returns.
class HtmlExportTest : public ExchangeTest {
protected:
    // Ids are fixed by creation order: X 3, Reisen 4, Europa 5, Paris 6, Leer 7.
    long sampleTree() {
        // Each entry covers one escaping case: a folder description with "&", a bookmark
        // description with CR LF, a title with quotes and an ampersand, and umlauts in a title and
        // in an address.
        const long x = folder(1, QStringLiteral("X"));
        const long reisen = folder(x, QStringLiteral("Reisen"), QStringLiteral("Bahn & Flug"));
        const long europa = folder(reisen, QStringLiteral("Europa"));
        const long paris = folder(europa, QStringLiteral("Paris"));
        // Leer has no children, so the static page must still give it an opening and closing list.
        folder(x, QStringLiteral("Leer"));
        bookmark(paris, QStringLiteral("Louvre"), QStringLiteral("https://louvre.example/"), QStringLiteral("Museum"));
        // The CR LF stays inside the static page's description, as withDesc shows. The outline
        // item in OutlineItemsAndPages drops it instead.
        bookmark(reisen, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/?a=1&b=2"),
                 QStringLiteral("Tickets\r\nund mehr"));
        bookmark(x, QStringLiteral("Tom's \"Seite\" & mehr"), QStringLiteral("http://tom.example/"));
        bookmark(x, QStringLiteral("Grüße"), QStringLiteral("http://gruesse.example/ö"));
        return x;
    }
    // Every call writes to the same file name, so each template replaces the one before it.
    QString writeTemplate(const QString& text) {
        const QString path = tempPath(QStringLiteral("vorlage.htm"));
        writeAll(path, text.toUtf8());
        return path;
    }
    static QString text(const QString& path) { return QString::fromUtf8(readAll(path)); }
    // Only files are listed, not subdirectories. Sorting makes the expected lists in the tests
    // order-independent.
    static QStringList filesIn(const QString& dir) {
        QStringList names = QDir(dir).entryList(QDir::Files);
        names.sort();
        return names;
    }
};

// Double quote, ampersand, < and > become named references, and the apostrophe stays. An existing
// reference is escaped again: "&amp;" becomes "&amp;amp;". German umlauts and ß get named
// references. Other non-ASCII characters get a decimal reference per code point, so the emoji
// gives one reference, 128512, not two for its surrogate halves.
TEST_F(HtmlExportTest, EscapeHTML) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"Tom's \"Seite\" & mehr", "Tom's &quot;Seite&quot; &amp; mehr"},
        {"<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
        {"äÄöÖüÜß", "&auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig;"},
        {"é € \xF0\x9F\x98\x80", "&#233; &#8364; &#128512;"},
        {"plain ascii / 'quote'", "plain ascii / 'quote'"},
    };
    // The input is streamed after each failure so a failing row can be told apart.
    for (const Row& r : rows)
        EXPECT_EQ(clsExportHTML::EscapeHTML(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}

// A parameter is a comment of the form <!--NAME=value-->. The rows show five rules. The name
// matches regardless of case. Surrounding quotes are dropped from the value. The first occurrence
// wins, and only that one is cut out. A missing parameter gives nullopt. A comment without a
// closing "-->" ends at the line break. Cutting also removes the blank lines that follow the
// parameter, as the first row's "\r\n\r\n" shows.
TEST_F(HtmlExportTest, TemplateParameters) {
    struct Row {
        const char* templ;
        const char* name;
        std::optional<QString> value;
        const char* rest; // the template once the parameters are cut out
    };
    const Row rows[] = {
        {"<!--DEFAULT_SITE_TITLE=\"In Anführung\"-->\r\n\r\n<html>", "DEFAULT_SITE_TITLE", "In Anführung", "<html>"},
        {"<html><!--default_site_title=ohne-->x", "DEFAULT_SITE_TITLE", "ohne", "<html>x"},
        {"<!--ICON_FILE=a/b.png-->\n<!--ICON_FILE=zweiter-->", "ICON_FILE", "a/b.png", "<!--ICON_FILE=zweiter-->"},
        {"<html>", "ICON_EXPLODED", std::nullopt, "<html>"},
        {"<!--ICON_COLLAPSED=zu.png\r\n<html>", "ICON_COLLAPSED", "zu.png", "<html>"},
    };
    // Both the lookup and the removal run on the same template, so each row checks that the value
    // read and the text cut out belong to the same comment.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.templ);
        EXPECT_EQ(clsExportHTML::TemplateParameter(QString::fromUtf8(r.templ), QLatin1String(r.name)), r.value);
        EXPECT_EQ(clsExportHTML::RemoveTemplateParameters(QString::fromUtf8(r.templ)), QString::fromUtf8(r.rest));
    }
}

// Type 1 writes one static page. Three things depend on the template. A desc marker, in any case,
// turns descriptions on. The site title marker, also in any case, takes the DEFAULT_SITE_TITLE
// parameter, or "Meine Bookmarks!" without one. The HEADER marker vanishes.
TEST_F(HtmlExportTest, StaticPageMarkers) {
    const long x = sampleTree();
    struct Row {
        const char* name;
        QString templ;
        QString page;
    };
    // Expected tree of X. On each level, folders come before bookmarks and both are sorted by
    // title: Leer precedes Reisen although it was created later, and Grüße precedes Tom's. Each
    // level of depth adds one leading blank. Addresses are escaped like titles: "&" becomes
    // "&amp;" and ö becomes "&ouml;".
    const QString tree =
        QStringLiteral("<b>Leer</b><br><ul>\r\n"
                       "</ul><br>\r\n"
                       "<b>Reisen</b><br>%1<ul>\r\n"
                       "<b> Europa</b><br><ul>\r\n"
                       "<b>  Paris</b><br><ul>\r\n"
                       "   <a href=\"https://louvre.example/\">Louvre</a>%2<br>\r\n"
                       "</ul><br>\r\n"
                       "</ul><br>\r\n"
                       " <a href=\"https://bahn.example/?a=1&amp;b=2\">Bahn</a>%3<br>\r\n"
                       "</ul><br>\r\n"
                       "<a href=\"http://gruesse.example/&ouml;\">Gr&uuml;&szlig;e</a><br>\r\n"
                       "<a href=\"http://tom.example/\">Tom's &quot;Seite&quot; &amp; mehr</a><br>\r\n");
    // A folder description follows the folder's bold title, and is closed with its own <br>. A
    // bookmark description follows the link, after a <br>.
    const QString withDesc = tree.arg(QStringLiteral("Bahn &amp; Flug<br>"), QStringLiteral("<br>Museum"),
                                      QStringLiteral("<br>Tickets\r\nund mehr"));
    // Without a desc marker all three placeholders stay empty, but the surrounding structure is
    // identical.
    const QString withoutDesc = tree.arg(QString(), QString(), QString());
    // In every expected page, the inserted tree begins with a CR LF and the written page ends with
    // one more CR LF. For example, the third template yields "\r\n" + tree + "\r\n" + "\r\n".
    const Row rows[] = {
        {"descriptions by a lower-case marker, default site title",
         "<!--desc--><title><!--SITE_TITLE--></title><!--HEADER-->\r\n<!--INSERT_TREE-->\r\n",
         "<title>Meine Bookmarks!</title>\r\n\r\n" + withDesc + "\r\n\r\n"},
        {"quoted site title parameter, no descriptions",
         "<!--DEFAULT_SITE_TITLE=\"Liste\"-->\r\n<h1><!--site_title--></h1><!--INSERT_TREE--><p>\r\n",
         "<h1>Liste</h1>\r\n" + withoutDesc + "<p>\r\n\r\n"},
        {"no site title marker", "<!--DEFAULT_SITE_TITLE=Liste--><!--INSERT_TREE-->\r\n",
         "\r\n" + withoutDesc + "\r\n\r\n"},
    };
    // Prompts are cleared per row, so the final check sees only the messages of this export.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString out = tempPath(QStringLiteral("static.html"));
        prompts().clear();
        ASSERT_TRUE(cExport->HTML(1, x, true, out, QString(), writeTemplate(r.templ)));
        EXPECT_EQ(text(out), r.page);
        EXPECT_TRUE(prompts().texts().isEmpty());
    }
}

// When the template has no INSERT_TREE marker, a prompt is shown and its whole text is discarded.
// The built-in page has the title Bookmarks. It shows the description "d" even though the given
// template had no desc marker.
TEST_F(HtmlExportTest, TemplateWithoutTreeMarkerFallsBackToTheBuiltInOne) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("A"), QStringLiteral("http://a/"), QStringLiteral("d"));
    const QString out = tempPath(QStringLiteral("p.html"));
    ASSERT_TRUE(cExport->HTML(1, x, true, out, QString(), writeTemplate(QStringLiteral("<html>kein Platz</html>"))));
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral("Das Template enthält keine Informationen, wo der Tree "
                                         "dargestellt werden soll. Das Standard-Template wird verwendet.")});
    EXPECT_EQ(text(out), QStringLiteral("<html><head><title>Bookmarks</title></head><body>\r\n"
                                        "<a href=\"http://a/\">A</a><br>d<br>\r\n"
                                        "</body></html>\r\n"));
}

// Type 2 writes the outline script; type 3 writes one page per folder. Each outline item carries
// three things: whether it is a folder, its HTML and its depth below the chosen folder. The chosen
// folder itself is not an item.
TEST_F(HtmlExportTest, OutlineItemsAndPages) {
    const long x = folder(1, QStringLiteral("X"));
    const long onlyFolders = folder(x, QStringLiteral("nur Ordner"));
    const long inner = folder(onlyFolders, QStringLiteral("innen"));
    bookmark(inner, QStringLiteral("I"), QStringLiteral("http://i/"));
    bookmark(x, QStringLiteral("Tom's \"Seite\" & mehr"), QStringLiteral("http://t/"),
             QStringLiteral("zwei\r\nZeilen"));
    bookmark(x, QStringLiteral("C:\\"), QStringLiteral("http://c/"));
    const QString templ =
        writeTemplate(QStringLiteral("<!--DESC--><html><head></head><body><!--INSERT_TREE--></body></html>"));

    const QString dir = tempPath(QStringLiteral("tree"));
    QDir().mkpath(dir);
    // The output name has no extension, so the "_tree" suffix is followed by a bare dot
    // ("liste_tree.") while the script file still ends in ".js".
    ASSERT_TRUE(cExport->HTML(2, x, true, dir + QStringLiteral("/liste"), QString(), templ));
    EXPECT_EQ(filesIn(dir),
              (QStringList{QStringLiteral("liste"), QStringLiteral("liste_script.js"), QStringLiteral("liste_tree.")}));
    const QString outline = text(dir + QStringLiteral("/liste_tree."));
    // Inside the JavaScript string literal the backslash is doubled and the apostrophe is escaped
    // with a backslash. HTML escaping still applies. A description follows " - " with its CR LF
    // removed. "C:\" precedes "Tom's" because bookmarks are sorted by title.
    EXPECT_TRUE(
        outline.contains(QStringLiteral("\t\t\t\r\noutline[0] = new item(true, 'nur Ordner', 0)\r\n"
                                        "outline[1] = new item(true, 'innen', 1)\r\n"
                                        "outline[2] = new item(false, '<a href=\"http://i/\">I</a>', 2)\r\n"
                                        "outline[3] = new item(false, '<a href=\"http://c/\">C:\\\\</a>', 0)\r\n"
                                        "outline[4] = new item(false, '<a href=\"http://t/\">Tom\\'s &quot;Seite&quot; "
                                        "&amp; mehr</a> - zweiZeilen', 0)\r\n\r\n\t\t\tsetStates()")))
        << outline.toStdString();
    EXPECT_TRUE(outline.startsWith(QStringLiteral("<html><head>\r\n\t<script language=\"JavaScript1.1\">")));

    const QString pages = tempPath(QStringLiteral("pages"));
    QDir().mkpath(pages);
    // Pages output: besides the frame page, script and outline, there is a blank page and one
    // "_fol_<id>" page per folder that holds bookmarks. Here that is X and innen, but not "nur
    // Ordner".
    ASSERT_TRUE(cExport->HTML(3, x, true, pages + QStringLiteral("/liste.htm"), QString(), templ));
    EXPECT_EQ(filesIn(pages),
              (QStringList{QStringLiteral("liste.htm"), QStringLiteral("liste_blank.htm"),
                           QStringLiteral("liste_fol_%1.htm").arg(x), QStringLiteral("liste_fol_%1.htm").arg(inner),
                           QStringLiteral("liste_script.js"), QStringLiteral("liste_tree.htm")}));
    // A folder that holds only subfolders gets no page and no link.
    EXPECT_TRUE(text(pages + QStringLiteral("/liste_tree.htm"))
                    .contains(QStringLiteral("outline[0] = new item(true, 'nur Ordner', 0, 0)\r\n"
                                             "outline[1] = new item(true, 'innen', 1, %1)\r\n\r\n")
                                  .arg(inner)));
    // A folder page fills the template's tree marker with only that folder's bookmarks. Subfolders
    // are not included.
    EXPECT_EQ(
        text(pages + QStringLiteral("/liste_fol_%1.htm").arg(inner)),
        QStringLiteral("<html><head></head><body>\r\n  <a href=\"http://i/\">I</a><br>\r\n</body></html>\r\n\r\n"));

    // Without subfolders the outline is empty and only the chosen folder's page holds links.
    const QString flat = tempPath(QStringLiteral("flat"));
    QDir().mkpath(flat);
    // With subfolders off, the outline has no items and X's page is the only folder page.
    ASSERT_TRUE(cExport->HTML(3, x, false, flat + QStringLiteral("/l.htm"), QString(), templ));
    EXPECT_EQ(filesIn(flat), (QStringList{QStringLiteral("l.htm"), QStringLiteral("l_blank.htm"),
                                          QStringLiteral("l_fol_%1.htm").arg(x), QStringLiteral("l_script.js"),
                                          QStringLiteral("l_tree.htm")}));
    EXPECT_FALSE(text(flat + QStringLiteral("/l_tree.htm")).contains(QStringLiteral("new item(")));
}

// ICON_ parameters name pictures relative to the template's directory. Quotes are stripped and a
// backslash is accepted as the separator. The picture is copied beside the output under its bare
// file name. A missing picture is skipped without a prompt.
TEST_F(HtmlExportTest, PicturesAreCopiedBesideTheOutput) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(folder(x, QStringLiteral("F")), QStringLiteral("A"), QStringLiteral("http://a/"));
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("vorlage/bilder/zu.png")), "ZU"));
    const QString templ = tempPath(QStringLiteral("vorlage/t.htm"));
    ASSERT_TRUE(writeAll(templ, "<!--ICON_COLLAPSED=\"bilder\\zu.png\"-->\r\n<!--ICON_EXPLODED=fehlt.png-->\r\n"
                                "<html><head></head><body><!--INSERT_TREE--></body></html>\r\n"));
    const QString out = tempPath(QStringLiteral("out"));
    QDir().mkpath(out);
    ASSERT_TRUE(cExport->HTML(2, x, true, out + QStringLiteral("/index.html"), QString(), templ));
    EXPECT_EQ(readAll(out + QStringLiteral("/zu.png")), QByteArray("ZU"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/fehlt.png")));
    const QString js = text(out + QStringLiteral("/index_script.js"));
    // The collapsed icon becomes an img tag inside the toggle link.
    EXPECT_TRUE(js.contains(QStringLiteral("toggle(' + i + ')\"><img src=\"zu.png\" border=0></A>'")));
    // The exploded icon is missing, so its toggle link holds no image at all.
    EXPECT_TRUE(js.contains(QStringLiteral("toggle(' + i + ')\"></A>'")));
    EXPECT_TRUE(prompts().texts().isEmpty());
    // Exporting next to the template leaves its pictures as they are.
    ASSERT_TRUE(cExport->HTML(2, x, true, tempPath(QStringLiteral("vorlage/bilder/index.html")), QString(), templ));
    EXPECT_EQ(readAll(tempPath(QStringLiteral("vorlage/bilder/zu.png"))), QByteArray("ZU"));
}

// Every shipped template has a place for the tree and gives all three outputs.
TEST_F(HtmlExportTest, ShippedTemplatesServeAllOutputs) {
    // Every *.htm in the shipped templates directory is run with all three types. At least two
    // templates must exist, so an empty or misconfigured directory fails instead of passing
    // silently.
    const long x = sampleTree();
    const QDir templates(QStringLiteral(LKH_SOURCE_SHARE_DIR "/templates"));
    const QStringList files = templates.entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_GE(files.size(), 2);
    for (const QString& file : files) {
        for (const int type : {1, 2, 3}) {
            SCOPED_TRACE(file.toStdString() + " " + std::to_string(type));
            const QString out = tempPath(QStringLiteral("shipped/%1/%2").arg(file).arg(type));
            QDir().mkpath(out);
            // An empty prompt list proves that each template has an INSERT_TREE marker; otherwise
            // the built-in fallback prompt would appear.
            prompts().clear();
            ASSERT_TRUE(
                cExport->HTML(type, x, true, out + QStringLiteral("/index.html"), QString(), templates.filePath(file)));
            EXPECT_TRUE(prompts().texts().isEmpty());
            // For types 2 and 3 the heading is checked in index_tree.html, the outline page,
            // rather than in the frame page.
            const QString page =
                text(out + (type == 1 ? QStringLiteral("/index.html") : QStringLiteral("/index_tree.html")));
            EXPECT_TRUE(page.contains(QStringLiteral("<h1>Meine Bookmarks")));
            // The static page keeps no marker or parameter comment.
            if (type == 1) {
                EXPECT_FALSE(page.contains(QStringLiteral("<!--")));
            }
        }
    }
}

// The three outputs of a small store, written by the command-line tool with a shipped template.
TEST_F(HtmlExportTest, CommandLineOutputsMatchTheFixtures) {
    const long x = sampleTree();
    const QString templ = QStringLiteral(LKH_SOURCE_SHARE_DIR "/templates/beschreibungen.htm");
    // When LKH_UPDATE_FIXTURES is set, each produced file is first copied over its fixture. The
    // comparison then passes by construction, so this only regenerates the fixtures.
    const bool update = qEnvironmentVariableIsSet("LKH_UPDATE_FIXTURES");
    for (const char* type : {"static", "tree", "pages"}) {
        SCOPED_TRACE(type);
        const QString out = tempPath(QLatin1String(type));
        QDir().mkpath(out);
        const CliResult r =
            RunLkh({QStringLiteral("export"), QStringLiteral("html"), storePath(), out + QStringLiteral("/liste.html"),
                    QStringLiteral("--folder"), QString::number(x), QStringLiteral("--type"), QLatin1String(type),
                    QStringLiteral("--template"), templ});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString expectedDir = fixture(QStringLiteral("htmlexport/") + QLatin1String(type));
        QStringList produced;
        // PNG files are compared with the template's picture directory instead of the fixtures.
        // They are also left out of the produced list, so the fixture directories hold no
        // pictures.
        for (const QString& name : filesIn(out)) {
            if (name.endsWith(QLatin1String(".png"))) {
                EXPECT_EQ(readAll(out + QLatin1Char('/') + name),
                          readAll(QStringLiteral(LKH_SOURCE_SHARE_DIR "/templates/bilder/") + name));
                continue;
            }
            produced << name;
            if (update)
                writeAll(expectedDir + QLatin1Char('/') + name, readAll(out + QLatin1Char('/') + name));
            EXPECT_EQ(readAll(out + QLatin1Char('/') + name), readAll(expectedDir + QLatin1Char('/') + name))
                << name.toStdString();
        }
        EXPECT_EQ(produced, filesIn(expectedDir));
        // The static page copies no pictures, so only tree and pages are counted: tree expects 3
        // PNGs, pages expects 2.
        if (QByteArrayView(type) != "static") {
            EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size(),
                      QByteArrayView(type) == "tree" ? 3 : 2);
        }
    }
}

// The scripted outputs open in a real browser without script errors, also when the outline
// ends with a folder or is empty.
TEST_F(HtmlExportTest, ScriptedOutputsRunInHeadlessChromium) {
    // The first of the three executable names that is found wins; later names are only tried while
    // none has been found.
    QString browser;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (browser.isEmpty())
            browser = QStandardPaths::findExecutable(QLatin1String(name));
    if (browser.isEmpty())
        GTEST_SKIP() << "no Chromium installed";
    const long x = sampleTree();
    // Y holds A, which holds B, and Z. The outline therefore ends with the folder Z, and B stays
    // hidden while the outline is folded.
    const long lastIsFolder = folder(1, QStringLiteral("Y"));
    folder(folder(lastIsFolder, QStringLiteral("A")), QStringLiteral("B"));
    folder(lastIsFolder, QStringLiteral("Z"));
    const QString templ = QStringLiteral(LKH_SOURCE_SHARE_DIR "/templates/beschreibungen.htm");
    struct Row {
        const char* name;
        int type;
        long folder;
        bool subfolders;
        QStringList shown;
        QStringList hidden;
    };
    // "shown" strings must appear and "hidden" strings must not. Depth-0 items are visible and
    // deeper ones such as Louvre and Europa are not, because the outline starts folded. With
    // subfolders off, not even Reisen appears.
    const Row rows[] = {
        {"tree", 2, x, true, {"Reisen - Bahn &amp; Flug", "Tom's"}, {"Louvre", "Europa"}},
        {"pages", 3, x, true, {"Reisen - Bahn &amp; Flug</a>", "Leer"}, {"Europa"}},
        {"tree ending with a folder", 2, lastIsFolder, true, {"A<br>", "Z<br>"}, {"B<br>"}},
        {"pages ending with a folder", 3, lastIsFolder, true, {"A<br>", "Z<br>"}, {"B<br>"}},
        {"pages with an empty outline", 3, x, false, {}, {"Reisen"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString out = tempPath(QStringLiteral("browser/") + QLatin1String(r.name));
        QDir().mkpath(out);
        ASSERT_TRUE(
            cExport->HTML(r.type, r.folder, r.subfolders, out + QStringLiteral("/liste.html"), QString(), templ));
        // The outline page itself: the frame set only loads it, the script runs in it.
        QProcess p;
        // --dump-dom prints the DOM once the page's scripts have run. The virtual-time budget lets
        // timers fire. Logging to stderr exposes "Uncaught" script errors. A separate user-data
        // directory keeps any installed profile out of the run.
        p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                          QStringLiteral("--user-data-dir=") + tempPath(QStringLiteral("chromium")),
                          QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"),
                          QStringLiteral("file://") + out + QStringLiteral("/liste_tree.html")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString dom = QString::fromUtf8(p.readAllStandardOutput());
        const QString log = QString::fromUtf8(p.readAllStandardError());
        EXPECT_FALSE(log.contains(QStringLiteral("Uncaught"))) << log.toStdString();
        // What the script drew stands after the script element; the outline starts folded.
        const qsizetype at = dom.lastIndexOf(QStringLiteral("</script>"));
        ASSERT_GE(at, 0) << dom.toStdString();
        const QString drawn = dom.mid(at);
        EXPECT_TRUE(drawn.contains(QStringLiteral("<pre><h5>"))) << drawn.toStdString();
        for (const QString& s : r.shown)
            EXPECT_TRUE(drawn.contains(s)) << s.toStdString() << "\n" << drawn.toStdString();
        for (const QString& s : r.hidden)
            EXPECT_FALSE(drawn.contains(s)) << s.toStdString();
    }
}

// Opened from disk, as the wizard's "Ergebnis im Browser öffnen" does: through the frame set,
// where the pages count as foreign to each other, with a name that holds an apostrophe and a
// blank, and with two exports in one folder. No script error, and the outline is drawn.
TEST_F(HtmlExportTest, FrameSetsOpenedFromDiskShowTheTree) {
    QString browser;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (browser.isEmpty())
            browser = QStandardPaths::findExecutable(QLatin1String(name));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (browser.isEmpty() || convert.isEmpty())
        GTEST_SKIP() << "no Chromium or ImageMagick installed";
    const long x = sampleTree();
    const QString templ = QStringLiteral(LKH_SOURCE_SHARE_DIR "/templates/beschreibungen.htm");
    // The blank in the directory name, and the apostrophe and blank in the second file name, must
    // survive the file URL. QUrl::fromLocalFile percent-encodes the blank.
    const QString out = tempPath(QStringLiteral("ein Ordner"));
    QDir().mkpath(out);
    struct Row {
        const char* name;
        int type;
        const char* file;
    };
    const Row rows[] = {
        {"dynamic tree", 2, "liste.html"},
        {"several pages", 3, "Tom's liste.html"},
    };
    // Both exports first, into the same folder: neither may break the other.
    for (const Row& r : rows)
        ASSERT_TRUE(cExport->HTML(r.type, x, true, out + QLatin1Char('/') + QLatin1String(r.file), QString(), templ));
    // Each export type gets its own browser profile directory, derived from the type.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString shot = tempPath(QStringLiteral("bild.png"));
        // Removing the old screenshot makes the existence check prove that this run wrote one.
        QFile::remove(shot);
        QProcess p;
        p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                          QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                          QStringLiteral("--user-data-dir=") + tempPath(QStringLiteral("chromium-%1").arg(r.type)),
                          QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--window-size=800,600"),
                          QStringLiteral("--screenshot=") + shot,
                          QUrl::fromLocalFile(out + QLatin1Char('/') + QLatin1String(r.file)).toString()});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString log = QString::fromUtf8(p.readAllStandardError());
        EXPECT_FALSE(log.contains(QStringLiteral("Uncaught"))) << log.toStdString();
        ASSERT_TRUE(QFileInfo::exists(shot)) << log.toStdString();
        // Below the template's heading the page is blank unless the outline was drawn: the
        // share of dark pixels there tells.
        QProcess measure;
        // The crop drops the top 50 rows, where the heading sits. Converting to gray and
        // thresholding at 50% leaves black or white pixels, and 1 - mean gives the share of black
        // ones. For example, 800×550 = 440000 pixels, so the bound 0.0005 needs more than 220 dark
        // pixels.
        measure.start(convert, {shot, QStringLiteral("-crop"), QStringLiteral("800x550+0+50"),
                                QStringLiteral("+repage"), QStringLiteral("-colorspace"), QStringLiteral("Gray"),
                                QStringLiteral("-threshold"), QStringLiteral("50%"), QStringLiteral("-format"),
                                QStringLiteral("%[fx:1-mean]"), QStringLiteral("info:")});
        ASSERT_TRUE(measure.waitForFinished(60000));
        const double dark = QString::fromLatin1(measure.readAllStandardOutput()).toDouble();
        EXPECT_GT(dark, 0.0005) << "nothing drawn below the heading";
    }
}
