// What the readers make of real files: browser exports of today, files of the old Windows
// program, damaged and foreign files.

#include "ExchangeTest.h"

#include "core/modLanguage.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportHTML.h"
#include "exchange/clsImportInternetExplorer.h"
#include "exchange/modExchangeText.h"

using ReadersTest = ExchangeTest;

namespace {
// The exact prompt a failed Netscape or Opera read must leave. Rows that read successfully expect
// no prompt at all.
const QString kNoValid =
    QStringLiteral("Die angegebene Datei ist keine gültige Bookmark-Datei. Bitte wählen Sie eine andere Datei aus.");
}

// Each fixture goes into a fresh folder under folder 1, so the expected tree of one row never sees
// entries of another. The trees use the format seen throughout: "[folder]", two spaces of indent
// per level, "title <url>" and " | description".
TEST_F(ReadersTest, NetscapeFiles) {
    struct Row {
        const char* fixture;
        bool valid;
        QString tree;
    };
    // A truncated file still counts as valid and keeps what stood before the cut. Only a file that
    // is no bookmark file at all returns false and leaves an empty tree.
    const Row rows[] = {
        {"nested-folders-utf8.html", true,
         "[Lesezeichen-Symbolleiste]\n"
         "  [Küche] | Rezepte & mehr\n"
         "    Äpfel & Birnen – Obst <https://kochen.example/%C3%A4pfel>\n"
         "  Tom & Jerry <Klassiker> <https://www.example.org/?a=1&b=2> | Zeichentrick \"für\" alle\n"
         "Nachrichten <https://news.example/>\n"},
        {"windows-1252.html", true,
         "[Grüße]\n"
         "  Köln – Preise in € <http://koeln.example/> | Schöne „Stadt“\n"},
        {"tolerant-reader.html", true,
         "[Sub]\n"
         "  Two <http://two.example/>\n"
         "http://empty.example/ <http://empty.example/>\n"
         "No quoted href <http://unquoted.example/>\n"
         "One <http://one.example/> | first line\r\nsecond\r\n more\n"},
        // A separator shares its line with the next entry; a description runs over several lines.
        {"firefox-separators.html", true,
         "[Erster Ordner]\n"
         "  Eins <https://eins.example/>\n"
         "[Ordner nach Trenner]\n"
         "  Innen <https://innen.example/>\n"
         "Danach <https://danach.example/?a=1&b=2>\n"
         "Mit br <https://br.example/> | Zeile eins\r\nZeile zwei\n"
         "Nach dem Trenner <https://nach-trenner.example/> | Liste:\r\n- Punkt 1\r\n- Punkt 2\n"},
        // One byte that is no UTF-8 spoils nothing else; NUL bytes are dropped.
        {"utf8-with-stray-byte.html", true,
         "[Grüße]\n"
         "  Ein verirrtes Byte: ü und € <https://stray.example/>\n"
         "  NUL im Titel <https://nul.example/>\n"},
        {"truncated.html", true,
         "[Offen]\n"
         "  A <http://a.example/>\n"
         "  B <http://b.example/> | bis zum Ende\n"},
        {"not-a-bookmark-file.html", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const long target = folder(1, QString::fromLatin1(r.fixture));
        // Prompts are cleared per row, so the comparison below sees only this row's messages.
        prompts().clear();
        // With the fourth argument false the reader is not silent, so an invalid file must produce
        // the prompt checked below.
        EXPECT_EQ(
            cImport->Netscape(fixture(QStringLiteral("netscape/") + QLatin1String(r.fixture)), target, 0, false, false),
            r.valid);
        EXPECT_EQ(tree(target), r.tree);
        // A valid row must produce no prompt. An invalid row must produce kNoValid exactly once.
        EXPECT_EQ(prompts().texts(), r.valid ? QStringList() : QStringList{kNoValid});
    }
    // Silent mode, as used to find out whether a dropped file is a bookmark file at all.
    prompts().clear();
    // Target 1 with the fourth argument true: the read fails, and the prompt list stays empty.
    EXPECT_FALSE(cImport->Netscape(fixture(QStringLiteral("netscape/not-a-bookmark-file.html")), 1, 0, true, false));
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// Same pattern as the Netscape rows. "Oben <>" shows that an entry without a URL is kept with an
// empty address rather than dropped.
TEST_F(ReadersTest, OperaHotlists) {
    struct Row {
        const char* fixture;
        bool valid;
        QString tree;
    };
    const Row rows[] = {
        {"hotlist-with-descriptions.adr", true,
         "[Reisen] | Urlaub & Ferien\n"
         "  [Städte]\n"
         "    Köln <https://koeln.example/>\n"
         "  Bahn <Tickets> <https://bahn.example/?a=1&b=2> | Fahrkarten \"online\"\n"
         "Im namenlosen Ordner <https://nameless.example/>\n"
         "Letzter <https://last.example/>\n"
         "Oben <>\n"},
        {"other-version-without-closing.adr", true,
         "[Erster]\n"
         "  [Zweiter]\n"
         "    Zwei <http://zwei.example/>\n"
         "  Eins <http://eins.example/>\n"},
        {"not-a-hotlist.adr", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const long target = folder(1, QString::fromLatin1(r.fixture));
        prompts().clear();
        // Opera takes one flag fewer than Netscape and has no silent mode in this call, so invalid
        // rows must prompt.
        EXPECT_EQ(cImport->Opera(fixture(QStringLiteral("opera/") + QLatin1String(r.fixture)), target, 0, false),
                  r.valid);
        EXPECT_EQ(tree(target), r.tree);
        EXPECT_EQ(prompts().texts(), r.valid ? QStringList() : QStringList{kNoValid});
    }
}

// The same favorites tree is imported twice. The third argument decides whether the walk goes
// below the first level. With true, Europa, Paris and Bahn arrive. With false, Reisen arrives as
// an empty folder, and only the top-level files come along.
TEST_F(ReadersTest, FavoritesFolder) {
    const QString source = fixture(QStringLiteral("favorites/tree"));
    const long with = folder(1, QStringLiteral("mit"));
    ASSERT_TRUE(cImport->InternetExplorer(source, with, true, false));
    EXPECT_EQ(tree(with), QStringLiteral("[Leer]\n"
                                         "[Reisen]\n"
                                         "  [Europa]\n"
                                         "    Paris <https://paris.example/>\n"
                                         "  Bahn <https://bahn.example/>\n"
                                         "Großes Kino <https://kino.example/>\n"
                                         "Nachrichten.de <https://nachrichten.example/>\n"
                                         "Ohne Adresse <>\n"));
    const long without = folder(1, QStringLiteral("ohne"));
    ASSERT_TRUE(cImport->InternetExplorer(source, without, false, false));
    EXPECT_EQ(tree(without), QStringLiteral("[Leer]\n"
                                            "[Reisen]\n"
                                            "Großes Kino <https://kino.example/>\n"
                                            "Nachrichten.de <https://nachrichten.example/>\n"
                                            "Ohne Adresse <>\n"));

    struct Title {
        const char* file;
        const char* title;
    };
    // strFavoriteTitle drops the directory and one trailing ".url" in any case. So "Kino.URL"
    // gives "Kino", "Nachrichten.de.url" keeps its inner dot, a name without the suffix stays as
    // it is, and a bare ".url" gives an empty title.
    for (const Title& t : {Title{"Nachrichten.de.url", "Nachrichten.de"}, Title{"/a/b/Kino.URL", "Kino"},
                           Title{"ohne", "ohne"}, Title{".url", ""}})
        EXPECT_EQ(clsImportInternetExplorer::strFavoriteTitle(QString::fromUtf8(t.file)), QString::fromUtf8(t.title));
    // A .url file that does not exist yields an empty address, not an error.
    EXPECT_EQ(clsImportInternetExplorer::strGetFavoriteURL(source + QStringLiteral("/fehlt.url")), QString());
}

TEST_F(ReadersTest, HtmlLinks) {
    struct Row {
        const char* name;
        QString page;
        // Each expected link is written as title and URL joined by "|", matching how the loop
        // builds found.
        QStringList links; // title|url
    };
    // These rows pin down the finder's quirks as they stand. Inner markup stays in the title. An
    // empty link text runs on to the next closing tag. A single-quoted href is not found. An
    // unquoted href runs to the tag end, so following attributes become part of it. Character
    // references stay raw at this level.
    const Row rows[] = {
        {"plain and nested markup",
         "<p><a href=\"https://a.example/\">A</a> <A HREF=\"rel/b.html\">B <b>fett</b></A></p>",
         {"A|https://a.example/", "B <b>fett</b>|rel/b.html"}},
        {"empty link text takes the text up to the next closing tag",
         "<a href=\"https://x.example/\"></a><a href=\"https://y.example/\">Y</a>",
         {"</a><a href=\"https://y.example/\">Y|https://x.example/", "Y|https://y.example/"}},
        {"single quotes are not found when no quoted href follows", "<a href='https://x.example/'>X</a>", {}},
        {"unquoted href ends at the tag end, further attributes included",
         "<a href=https://x.example/ class=k>X</a> <a href=\"q\">Q</a>",
         {"X|https://x.example/ class=k", "Q|q"}},
        {"abbr and area tags start a search too",
         "<abbr href=\"x.html\">T</abbr> <area href=\"m.html\">M</a>",
         {"T|x.html", "M|m.html"}},
        {"a link that is never closed is left out", "<a href=\"u\">offen", {}},
        {"references stay as they are", "<a href=\"/?a=1&amp;b\">Tom &amp; Jerry</a>", {"Tom &amp; Jerry|/?a=1&amp;b"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList found;
        for (const auto& l : clsImportHTML::FindLinks(r.page))
            found << l.strTitle + QLatin1Char('|') + l.strURL;
        EXPECT_EQ(found, r.links);
    }

    // A local file: its line breaks are dropped; every link is added even when it exists already.
    const long target = folder(1, QStringLiteral("html"));
    const QString page = fixture(QStringLiteral("htmlimport/links.html"));
    // The HTML import does no duplicate check, so importing twice doubles every link. For a local
    // file the line breaks are removed, so the title reads "ErsterLink".
    ASSERT_TRUE(cImport->HTML(page, target, QString()));
    ASSERT_TRUE(cImport->HTML(page, target, QString()));
    EXPECT_EQ(tree(target), QStringLiteral("ErsterLink <https://one.example/>\n"
                                           "ErsterLink <https://one.example/>\n"
                                           "Zweiter <b>fett</b> <relative/page.html>\n"
                                           "Zweiter <b>fett</b> <relative/page.html>\n"));
    // A downloaded page comes as text, with its line breaks.
    const long web = folder(1, QStringLiteral("web"));
    // The page text is passed as the third argument. Its line break survives into the title
    // "A\nB", unlike the local file above.
    ASSERT_TRUE(cImport->HTML(QStringLiteral("https://kein.example/"), web, QStringLiteral("<a href=\"u\">A\nB</a>")));
    EXPECT_EQ(tree(web), QStringLiteral("A\nB <u>\n"));
    // Character references in titles and addresses are decoded as the bookmark-file reader does.
    const long refs = folder(1, QStringLiteral("refs"));
    // FindLinks keeps references raw, but the import decodes them. "&amp;" becomes "&", "&#8211;"
    // becomes an en dash, and "&uuml;" becomes ü, in both title and address.
    ASSERT_TRUE(cImport->HTML(QStringLiteral("https://kein.example/"), refs,
                              QStringLiteral("<a href=\"/?a=1&amp;b=2\">Tom &amp; Jerry &#8211; &uuml;</a>")));
    EXPECT_EQ(tree(refs), QStringLiteral("Tom & Jerry – ü </?a=1&b=2>\n"));
    // A page from the web may carry NUL characters; they never reach a title or an address.
    const long nul = folder(1, QStringLiteral("nul"));
    // QChar(0) is placed inside both the address and the title. The expected "NUL" and "/ab" prove
    // it is removed from both.
    ASSERT_TRUE(cImport->HTML(QStringLiteral("https://kein.example/"), nul,
                              QStringLiteral("<a href=\"/a%1b\">N%1UL</a>").arg(QChar(0))));
    EXPECT_EQ(tree(nul), QStringLiteral("NUL </ab>\n"));
}

// Damaged and foreign input must neither crash nor hang, and imports what can be read.
TEST_F(ReadersTest, JunkInputIsHandled) {
    // 200,000 bytes of varying values with no text structure; every reader is run on them.
    QByteArray binary;
    for (int i = 0; i < 200000; ++i)
        binary.append(char((i * 7919) % 256));
    // One mebibyte of 'x', used both for over-long titles and for tags that never close.
    const QByteArray mega(1 << 20, 'x');
    QByteArray deepNetscape = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
    QByteArray deepOpera = "Opera Hotlist version 2.0\n\n";
    // 10,000 nested folders named "L" in each format, with one link at the very bottom. The
    // expected count of 1 means the reader reached the bottom of the nesting.
    for (int i = 0; i < 10000; ++i) {
        deepNetscape += "<DT><H3>L</H3>\n<DL><p>\n";
        deepOpera += "#FOLDER\n\tNAME=L\n\n";
    }
    deepNetscape += "<DT><A HREF=\"http://deep.example/\">tief</A>\n";
    deepOpera += "#URL\n\tNAME=tief\n\tURL=http://deep.example/\n";
    // 100,000 abbr tags without an href, then an a tag that never closes. The finder must give up
    // with no links.
    QByteArray manyTags;
    for (int i = 0; i < 100000; ++i)
        manyTags += "<abbr>x";
    manyTags += "<a href=\"u\">";

    // All runs every reader on the same file. The others run only the reader they name.
    enum Reader { All, Netscape, Opera, Html };
    struct Row {
        const char* name;
        Reader reader;
        QByteArray data;
        // Binary junk may yield any number of entries, so -1 turns off the count check for that
        // row.
        qint64 bookmarks; // below the target afterwards; -1: any
    };
    const Row rows[] = {
        {"binary junk", All, binary, -1},
        {"netscape: 1 MB title", Netscape, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"u\">" + mega + "</A>\n",
         1},
        {"netscape: tag never closed", Netscape, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"u" + mega, 0},
        {"netscape: 10,000 levels", Netscape, deepNetscape, 1},
        {"netscape: mixed line ends", Netscape,
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r<DT><A HREF=\"http://a/\">A</A>\r\n<DT><A HREF=\"http://b/\">B</A>\n\n\r"
         "<DT><A HREF=\"http://c/\">C</A>",
         3},
        {"opera: 1 MB title", Opera, "Opera Hotlist\n#URL\nNAME=" + mega + "\nURL=uu\n", 1},
        {"opera: 10,000 levels", Opera, deepOpera, 1},
        {"html: 100,000 tags without a link", Html, manyTags, 0},
        {"html: 1 MB link never closed", Html, "<a href=\"" + mega + "\">" + mega, 0},
    };
    // One file is overwritten for each row. writeAll failing stops the test, since later rows
    // would otherwise read stale data.
    const QString file = tempPath(QStringLiteral("junk.txt"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(writeAll(file, r.data));
        const long target = folder(1, QString::fromLatin1(r.name));
        // Netscape runs in silent mode, so junk raises no prompt. None of the readers' return
        // values are checked. Only that each call returns, and what lands under the target, matter
        // here.
        if (r.reader == All || r.reader == Netscape)
            cImport->Netscape(file, target, 0, true, false);
        if (r.reader == All || r.reader == Opera)
            cImport->Opera(file, target, 0, false);
        if (r.reader == All || r.reader == Html)
            cImport->HTML(file, target, QString());
        // Counts non-folder entries anywhere below the target, through all levels. UNION rather
        // than UNION ALL keeps each id once.
        const qint64 below =
            db()->Scalar(
                    QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub "
                                   "ON f.Parent=sub.id) SELECT count(*) FROM Favoriten WHERE Ordner=0 AND Id IN "
                                   "(SELECT id FROM sub)"),
                    {qlonglong(target)})
                .toLongLong();
        if (r.bookmarks >= 0) {
            EXPECT_EQ(below, r.bookmarks);
        }
    }
    // Long titles are kept as far as the store holds them.
    EXPECT_EQ(count(QStringLiteral("length(Titel)=255")), 2);
    // 20,000 is the 10,000 nested "L" folders from the deep Netscape file plus the 10,000 from the
    // deep Opera file.
    EXPECT_EQ(count(QStringLiteral("Titel='L' AND Ordner<>0")), 20000);
}
