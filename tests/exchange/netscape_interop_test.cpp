// The Netscape bookmark file as other programs write and read it: entries without a title, the
// file's own list, the toolbar folder, the browsers' keywords, deep trees and the order of a
// source whose entries are not sorted.

#include "ExchangeTest.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "store/clsBookmark.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Unlike the other test file's helper, this wrapper writes an H1 heading before the outer list, as
// browser exports do.
QByteArray netscape(const QByteArray& body) {
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n" + body +
           "</DL><p>\n";
}
} // namespace

// Fixture with helpers to export a folder to text, import a body into a folder, and read back the
// order in which entries were stored.
class NetscapeInteropTest : public ExchangeTest {
protected:
    QString exported(long folder) {
        // One counter for exports and imports gives each temporary file a name of its own within a
        // test.
        const QString file = tempPath(QStringLiteral("export-%1.html").arg(++m_exports));
        EXPECT_TRUE(cExport->Netscape(folder, file, true, true));
        return QString::fromUtf8(readAll(file));
    }
    // Failures are reported with EXPECT, so a test goes on to compare what did arrive; returns the
    // file's path.
    QString importFile(const QByteArray& body, long to) {
        const QString file = tempPath(QStringLiteral("import-%1.html").arg(++m_exports));
        EXPECT_TRUE(writeAll(file, netscape(body)));
        EXPECT_TRUE(cImport->Netscape(file, to, 0, false, false));
        return file;
    }
    // The titles below a folder in the store's own order (as added), depth first.
    QString addedOrder(long parent, int depth = 0) {
        // Lists titles by ascending id, so in the order rows were stored, skipping trashed rows;
        // each level adds one space, as in "Mitte\n C\n A\n".
        QString out;
        QList<std::pair<long, QString>> rows;
        {
            // All rows are read and the recordset closed at the end of this block before the
            // recursion opens recordsets of its own.
            auto rs = db()->OpenRecordset(
                QStringLiteral("SELECT Id, Titel, Ordner FROM Favoriten WHERE Parent=? AND Trash=0 ORDER BY Id"),
                {qlonglong(parent)});
            for (; !rs->EOF_(); rs->MoveNext())
                rows.append(
                    {rs->Field(2).toLongLong() != 0 ? long(rs->Field(0).toLongLong()) : 0L, rs->Field(1).toString()});
        }
        for (const auto& [folderId, title] : rows) {
            out += QString(depth, QLatin1Char(' ')) + title + QLatin1Char('\n');
            if (folderId)
                out += addedOrder(folderId, depth + 1);
        }
        return out;
    }
    int m_exports = 0;
};

TEST_F(NetscapeInteropTest, EntriesWithoutATitleAreKept) {
    // As a browser writes an icon-only toolbar entry and a folder it lost the name of.
    struct Row {
        const char* name;
        QByteArray body;
        const char* tree;
    };
    // A bookmark without a title takes its address as title, a folder without a name gets "(ohne
    // Titel)" and keeps its children, and a link with neither address nor title is dropped.
    const Row rows[] = {
        {"bookmark without title", "<DT><A HREF=\"https://icon.example/\" ADD_DATE=\"1700000000\"></A>\n",
         "https://icon.example/ <https://icon.example/>\n"},
        {"untitled folder keeps its entries together",
         "<DT><H3></H3>\n<DL><p>\n<DT><A HREF=\"https://a.example/\">A</A>\n</DL><p>\n"
         "<DT><A HREF=\"https://b.example/\">B</A>\n",
         "[(ohne Titel)]\n  A <https://a.example/>\nB <https://b.example/>\n"},
        {"link without address or title", "<DT><A></A>\n<DT><A HREF=\"https://c.example/\">C</A>\n",
         "C <https://c.example/>\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One folder per row, named after the row, so the cases do not mix.
        const long to = folder(1, QString::fromLatin1(r.name));
        importFile(r.body, to);
        EXPECT_EQ(tree(to), QString::fromLatin1(r.tree));
    }
}

TEST_F(NetscapeInteropTest, TheExportIsOneListThatAnotherReaderTakesWhole) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("Oben"), QStringLiteral("https://oben.example/"));
    const long sub = folder(x, QStringLiteral("Unterordner"));
    const long b = bookmark(sub, QStringLiteral("Größe & Maß"), QStringLiteral("https://mass.example/?a=1&b=2"));
    db()->Execute(QStringLiteral("UPDATE Favoriten SET Stichworte=? WHERE Id=?"),
                  {QStringLiteral("Einheit, Küche"), qlonglong(b)});

    const QString text = exported(x);
    // The file's own list follows the heading and closes the file.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("</h1>\\r\\n\\r\\n<DL><p>\\r\\n\\t+<DT>"))));
    // The last entry is followed only by the outer list's end, which closes the file.
    EXPECT_TRUE(text.endsWith(QStringLiteral("</A>\r\n</DL><p>\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<DL>"), Qt::CaseInsensitive),
              text.count(QStringLiteral("</DL>"), Qt::CaseInsensitive));

    // A second program that reads bookmark files (with its own idea of the file's shape).
    const QString buku = QStandardPaths::findExecutable(QStringLiteral("buku"));
    if (buku.isEmpty())
        GTEST_SKIP() << "buku is not installed";
    const QString file = tempPath(QStringLiteral("for-buku.html"));
    ASSERT_TRUE(writeAll(file, text.toUtf8()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_DATA_HOME point into the temporary folder, so buku's database lives there and
    // both runs share it.
    env.insert(QStringLiteral("HOME"), tempPath(QStringLiteral("buku-home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tempPath(QStringLiteral("buku-home/data")));
    QDir().mkpath(tempPath(QStringLiteral("buku-home/data")));
    p.setProcessEnvironment(env);
    // No standard input and --nostdin, so buku cannot wait for input; --tacit keeps it from asking
    // for confirmation.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(buku, {QStringLiteral("--nostdin"), QStringLiteral("--tacit"), QStringLiteral("--import"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Second run on the same environment prints what the import stored, as JSON.
    p.start(buku, {QStringLiteral("--nostdin"), QStringLiteral("--print"), QStringLiteral("--json")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString json = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(json.contains(QStringLiteral("\"uri\": \"https://oben.example/\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"uri\": \"https://mass.example/?a=1&b=2\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("Gr\\u00f6\\u00dfe & Ma\\u00df"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("k\\u00fcche"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("einheit"))) << json.toStdString();
}

TEST_F(NetscapeInteropTest, DeepTreesAreIndentedOnlySoFar) {
    const long x = folder(1, QStringLiteral("X"));
    long parent = x;
    // Two hundred nested folders, far deeper than the indentation is allowed to go.
    for (int i = 0; i < 200; ++i)
        parent = folder(parent, QStringLiteral("Ebene %1").arg(i));
    bookmark(parent, QStringLiteral("Ganz unten"), QStringLiteral("https://unten.example/"));

    const QString text = exported(x);
    qsizetype widest = 0;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
            ++tabs;
        widest = std::max(widest, tabs);
    }
    // Indentation stops at 32 tabs however deep the tree.
    EXPECT_EQ(widest, 32);
    // The nesting is in the lists, not in the blanks: read back, the tree is as deep as before.
    const long back = folder(1, QStringLiteral("Zurück"));
    const QString file = tempPath(QStringLiteral("deep.html"));
    ASSERT_TRUE(writeAll(file, text.toUtf8()));
    ASSERT_TRUE(cImport->Netscape(file, back, 0, false, false));
    const QVariant depth = db()->Scalar(
        QStringLiteral("WITH RECURSIVE sub(id, d) AS (SELECT ?, 0 UNION ALL SELECT f.Id, d+1 FROM Favoriten f JOIN sub "
                       "ON f.Parent=sub.id) SELECT max(d) FROM sub"),
        {qlonglong(back)});
    // The export holds X's contents, not X: Ebene 0 comes back at depth 1, Ebene 199 at 200 and
    // the bookmark at 201.
    EXPECT_EQ(depth.toInt(), 201);
}

TEST_F(NetscapeInteropTest, TheToolbarFolderIsMarkedForTheBrowser) {
    const long x = folder(1, QStringLiteral("X"));
    // Only this folder, directly under the exported folder, is marked for the toolbar.
    const long bar = folder(x, QStringLiteral("Lesezeichen-Symbolleiste"));
    bookmark(bar, QStringLiteral("Auf der Leiste"), QStringLiteral("https://leiste.example/"));
    // A folder of that name further down is an ordinary folder, and so is a second one on top.
    folder(folder(x, QStringLiteral("Archiv")), QStringLiteral("Lesezeichenleiste"));
    folder(x, QStringLiteral("Lesezeichenleiste"));

    const QString text = exported(x);
    // Exactly one mark, and it is the H3's last attribute.
    EXPECT_EQ(text.count(QStringLiteral("PERSONAL_TOOLBAR_FOLDER")), 1);
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("<DT><H3[^>]* PERSONAL_TOOLBAR_FOLDER=\"true\">Lesezeichen-Symbolleiste</H3>"))))
        << text.toStdString();
}

TEST_F(NetscapeInteropTest, BrowserKeywordsTravelWithTheBookmark) {
    const long to = folder(1, QStringLiteral("Import"));
    // SHORTCUTURL fills the shortcut field and TAGS the keywords; the "%s" in the address must
    // stay as it is.
    importFile("<DT><A HREF=\"https://wiki.example/?q=%s\" SHORTCUTURL=\"w\" TAGS=\"nachschlagen\">Wiki</A>\n"
               "<DT><A HREF=\"https://ohne.example/\">Ohne</A>\n",
               to);
    const QVariant wiki =
        db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Wiki' AND Parent=?"), {qlonglong(to)});
    auto record = store().cDatabaseRead().GetBookmarkWithId(long(wiki.toLongLong()));
    EXPECT_EQ(record->strKurzwort(), QStringLiteral("w"));
    EXPECT_EQ(record->strStichworte(), QStringLiteral("nachschlagen"));

    // Edited like any other field, written back as the browsers read it.
    record->setStrKurzwort(QStringLiteral("wk"));
    record->Save();
    const QString text = exported(to);
    EXPECT_TRUE(text.contains(QStringLiteral("HREF=\"https://wiki.example/?q=%s\"")));
    EXPECT_TRUE(text.contains(QStringLiteral(" SHORTCUTURL=\"wk\"")));
    // Only Wiki has a shortcut, so the attribute appears once; Ohne gets none.
    EXPECT_EQ(text.count(QStringLiteral("SHORTCUTURL")), 1);

    // A copy into another store and back keeps it.
    const QString copy = tempPath(QStringLiteral("kopie.lkh"));
    // Copies the folder into a store file of the program's own format, opened below as a second
    // store.
    ASSERT_TRUE(cExport->Linkhort(to, copy, true, true));
    clsStore other;
    ASSERT_TRUE(other.cDatabaseBase().OpenDB(copy, QString(), false));
    const long back = folder(1, QStringLiteral("Zurück"));
    // Imports from the copy's folder 1, the same top id the tests build under, into a new folder
    // of the open store.
    ASSERT_TRUE(cImport->Linkhort(&other, 1, back));
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT Kurzwort FROM Favoriten WHERE Titel='Wiki' AND Parent=?"),
                           {qlonglong(back)})
                  .toString(),
              QStringLiteral("wk"));
}

TEST_F(NetscapeInteropTest, AStoreWithoutTheKeywordColumnGetsItOnOpen) {
    // A store as the versions before wrote it: the same table without the last column.
    store().cDatabaseBase().CloseDB();
    const QString old = tempPath(QStringLiteral("alt.lkh"));
    {
        clsStore s;
        s.cDatabaseDefinition().CreateDB(old);
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(old, QString(), false));
        s.cDatabaseData().AddFileToDb(1, QStringLiteral("Alt"), QStringLiteral("https://alt.example/"), {}, {}, 0, true,
                                      false);
        QStringList columns;
        // Every column of the table but the shortcut, in the table's order.
        for (const DbField& f : clsDatabaseDefinition::FavoritenFields())
            if (f.strName != QLatin1String("Kurzwort"))
                columns << f.strName;
        // Rebuilds the table without the shortcut column inside one transaction, so the swap takes
        // place whole or not at all.
        auto t = s.db()->BeginTrans();
        s.db()->Execute(QStringLiteral("CREATE TABLE Alt AS SELECT %1 FROM Favoriten").arg(columns.join(u',')));
        s.db()->Execute(QStringLiteral("DROP TABLE Favoriten"));
        s.db()->Execute(QStringLiteral("ALTER TABLE Alt RENAME TO Favoriten"));
        t->Commit();
        ASSERT_FALSE(s.db()->FieldExists(QStringLiteral("Favoriten"), QStringLiteral("Kurzwort")));
    }
    clsStore s;
    ASSERT_TRUE(s.cDatabaseBase().OpenDB(old, QString(), false));
    // Opening the old file adds the missing column and keeps the rows.
    EXPECT_TRUE(s.db()->FieldExists(QStringLiteral("Favoriten"), QStringLiteral("Kurzwort")));
    EXPECT_EQ(s.db()->Scalar(QStringLiteral("SELECT URL FROM Favoriten WHERE Titel='Alt'")).toString(),
              QStringLiteral("https://alt.example/"));
    // The new column is the table's last: programs that read columns by position see them as before.
    const QList<DbColumnInfo> columns = s.db()->Columns(QStringLiteral("Favoriten"));
    // The added column comes last, after all the old ones.
    EXPECT_EQ(columns.last().strName, QStringLiteral("Kurzwort"));
}

TEST_F(NetscapeInteropTest, WithoutSortingAFileKeepsItsSourceOrder) {
    // The titles are deliberately out of order, and the folder lies between two bookmarks.
    const QByteArray body = "<DT><A HREF=\"https://z.example/\">Zebra</A>\n"
                            "<DT><H3>Mitte</H3>\n<DL><p>\n"
                            "<DT><A HREF=\"https://c.example/\">C</A>\n<DT><A HREF=\"https://a.example/\">A</A>\n"
                            "</DL><p>\n"
                            "<DT><A HREF=\"https://b.example/\">Affe</A>\n";
    // The order of the body, with one space for each level of depth.
    const QString sourceOrder = QStringLiteral("Zebra\nMitte\n C\n A\nAffe\n");

    // With sort key 0 the import must store entries in source order, as the next check shows.
    cSettings->setIntSortKey(0, 0);
    const long to = folder(1, QStringLiteral("Import"));
    importFile(body, to);
    EXPECT_EQ(addedOrder(to), sourceOrder);

    // Out in each file format and back: the file holds them in the same order.
    struct Row {
        const char* name;
        std::function<bool(const QString&)> out;
        std::function<bool(const QString&, long)> in;
    };
    // Each format writes the folder out and reads it back into a new folder; the lambdas capture
    // the folder id by reference.
    const Row rows[] = {
        {"netscape", [&](const QString& f) { return cExport->Netscape(to, f, true, true); },
         [](const QString& f, long t) { return cImport->Netscape(f, t, 0, false, false); }},
        {"opera", [&](const QString& f) { return cExport->Opera(to, f, true, true); },
         [](const QString& f, long t) { return cImport->Opera(f, t, 0, false); }},
        {"xbel", [&](const QString& f) { return cExport->XBEL(to, f, true, true); },
         [](const QString& f, long t) { return cImport->XBEL(f, t, 0, false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = tempPath(QStringLiteral("order-") + QLatin1String(r.name));
        ASSERT_TRUE(r.out(file));
        const long back = folder(1, QStringLiteral("Zurück ") + QLatin1String(r.name));
        ASSERT_TRUE(r.in(file, back));
        EXPECT_EQ(addedOrder(back), sourceOrder);
    }

    // Sorted as the tree shows it otherwise: folders first, then by title.
    cSettings->setIntSortKey(0, 5);
    const QString sorted = exported(to);
    EXPECT_LT(sorted.indexOf(QStringLiteral(">Mitte<")), sorted.indexOf(QStringLiteral(">Affe<")));
    EXPECT_LT(sorted.indexOf(QStringLiteral(">Affe<")), sorted.indexOf(QStringLiteral(">Zebra<")));
}
