// The browser formats written out and read back: exact file texts, round trips, the merge
// step with an existing target file, and the same-title rules of repeated imports.

#include "ExchangeTest.h"
#include "LocalZone.h"

#include "core/modFunctions.h"
#include "exchange/clsExport.h"
#include "exchange/clsExportNetscape.h"
#include "exchange/clsImport.h"
#include "exchange/modExchangeText.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>

namespace {
enum class Format { Netscape, Opera, Favorites };

const char* name(Format f) {
    switch (f) {
    case Format::Netscape:
        return "netscape";
    case Format::Opera:
        return "opera";
    case Format::Favorites:
        return "favorites";
    }
    return "";
}
} // namespace

class WritersTest : public ExchangeTest {
protected:
    // The small tree of the writer tests, in folder "X".
    long smallTree() {
        const long x = folder(1, QStringLiteral("X"));
        folder(x, QStringLiteral("Leer"));
        const long reisen = folder(x, QStringLiteral("Reisen & \"mehr\""), QStringLiteral("Zeile 1\r\n Zeile 2"));
        bookmark(reisen, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/?a=1&b=2"),
                 QStringLiteral("x<y>"));
        bookmark(x, QStringLiteral("A"), QStringLiteral("http://a.example/"));
        return x;
    }
    bool exportTo(Format f, long from, const QString& target, bool overwrite) {
        switch (f) {
        case Format::Netscape:
            return cExport->Netscape(from, target, true, overwrite);
        case Format::Opera:
            return cExport->Opera(from, target, true, overwrite);
        case Format::Favorites:
            return cExport->InternetExplorer(from, target, true, overwrite);
        }
        return false;
    }
    bool importFrom(Format f, const QString& source, long to, bool overwrite, int rating = 0) {
        switch (f) {
        case Format::Netscape:
            return cImport->Netscape(source, to, rating, false, overwrite);
        case Format::Opera:
            return cImport->Opera(source, to, rating, overwrite);
        case Format::Favorites:
            return cImport->InternetExplorer(source, to, true, overwrite);
        }
        return false;
    }
    QString target(Format f) {
        const QString path = tempPath(QString::fromLatin1(name(f)) + (f == Format::Opera ? ".adr" : ".html"));
        if (f == Format::Favorites) {
            QDir().mkpath(tempPath(QStringLiteral("favorites")));
            return tempPath(QStringLiteral("favorites"));
        }
        return path;
    }
};

TEST_F(WritersTest, NetscapeAndOperaFileTexts) {
    const long x = smallTree();
    // Entries without dates: the file is the same whenever the test runs.
    db()->Execute(QStringLiteral("UPDATE Favoriten SET datAdded=NULL"));
    // Neither the exported folder's own trash-free walk nor the order depends on creation order.
    const QString netscape = tempPath(QStringLiteral("out.html"));
    ASSERT_TRUE(cExport->Netscape(x, netscape, true, true));
    EXPECT_EQ(
        QString::fromUtf8(readAll(netscape)),
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                       "<!-- This is an automatically generated file.\r\n"
                       "It will be read and overwritten.\r\n"
                       "Do Not Edit! -->\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                       "\r\n"
                       "\r\n"
                       "<title>Exportierte Bookmarks. Erstellt mit Linkhort (https://linkhort.example)</title>\r\n"
                       "<h1>Exportierte Bookmarks. Erstellt mit Linkhort (https://linkhort.example)</h1>\r\n"
                       "\r\n"
                       "<DL><p>\r\n"
                       "\t\t<DT><H3>Leer</H3>\r\n"
                       "\t\t<DL><P>\r\n"
                       "\t</DL><p>\r\n"
                       "\t\t<DT><H3>Reisen &amp; &quot;mehr&quot;</H3>\r\n"
                       "<DD>Zeile 1<br>\r\n"
                       "&#32;Zeile 2\r\n"
                       "\t\t<DL><P>\r\n"
                       "\t\t<DT><A HREF=\"https://bahn.example/?a=1&amp;b=2\">Bahn</A>\r\n"
                       "<DD>x&lt;y&gt;\r\n"
                       "\t</DL><p>\r\n"
                       "\t<DT><A HREF=\"http://a.example/\">A</A>\r\n"
                       "</DL><p>\r\n"));

    const QString opera = tempPath(QStringLiteral("out.adr"));
    ASSERT_TRUE(cExport->Opera(x, opera, true, true));
    EXPECT_EQ(QString::fromUtf8(readAll(opera)), QStringLiteral("Opera Hotlist version 2.0\r\n"
                                                                "\r\n"
                                                                "#FOLDER\r\n"
                                                                "\tNAME=Leer\r\n"
                                                                "\tDESCRIPTION=\r\n"
                                                                "\r\n"
                                                                "-\r\n"
                                                                "#FOLDER\r\n"
                                                                "\tNAME=Reisen & \"mehr\"\r\n"
                                                                "\tDESCRIPTION=Zeile 1  Zeile 2\r\n"
                                                                "\r\n"
                                                                "#URL\r\n"
                                                                "\tNAME=Bahn\r\n"
                                                                "\tURL=https://bahn.example/?a=1&b=2\r\n"
                                                                "\tDESCRIPTION=x<y>\r\n"
                                                                "\r\n"
                                                                "-\r\n"
                                                                "#URL\r\n"
                                                                "\tNAME=A\r\n"
                                                                "\tURL=http://a.example/\r\n"
                                                                "\tDESCRIPTION=\r\n"
                                                                "\r\n"));
}

// The Netscape writer puts out the store's bytes without making texts of them. Its file must be
// exactly what writing each entry's texts gives, in the order the store's own title sort gives,
// on a tree of many levels with every kind of awkward title: markup characters, line breaks,
// leading blanks, letters that fold (umlauts, sharp s, dotted I, decomposed accents), characters
// outside the basic plane, case twins, numbers, bytes that are no valid UTF-8, a byte-order mark;
// with dates of every kind (unset, the store's "no date", around the changes of summer time, not
// a date) and keywords that become tags.
TEST_F(WritersTest, NetscapeFileIsWhatWritingTheTextsGives) {
    LocalZone zone("Europe/Berlin");
    const QStringList titles{
        QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("ALPHA"), QStringLiteral("Äpfel & Birnen"),
        QStringLiteral("apfel"), QStringLiteral("Straße"), QStringLiteral("strasse"), QStringLiteral("İstanbul"),
        QStringLiteral("istanbul"), QStringLiteral("Cafe\u0301"), QStringLiteral("Café"), QStringLiteral("😀 Lachen"),
        QStringLiteral("\uFFFD"), QStringLiteral("<b>\"fett\"</b>"), QStringLiteral("Tab\there"),
        QStringLiteral("Zeile\r\nzwei"), QStringLiteral("  eingerückt"), QStringLiteral("Z"), QStringLiteral("zz"),
        QStringLiteral("Ωmega"), QStringLiteral("ångström"), QStringLiteral("Œuvre"), QStringLiteral("ǅ"),
        QStringLiteral("ﬁ ligature"), QString()};
    const QStringList descriptions{QString(),
                                   QStringLiteral("eine Zeile"),
                                   QStringLiteral("Zeile 1\r\n Zeile 2\r\n\r\n  drei"),
                                   QStringLiteral("am Ende\r\n"),
                                   QStringLiteral("<i>&amp;</i> \"x\"\t\ry\nz"),
                                   QStringLiteral("\r\n vorne")};
    QRandomGenerator rng(20261213);
    const auto pick = [&rng](const QStringList& from) { return from.at(int(rng.bounded(int(from.size())))); };
    const long x = folder(1, QStringLiteral("X"));
    QList<long> folders{x};
    for (int i = 0; i < 60; ++i)
        folders << folder(folders.at(int(rng.bounded(int(folders.size())))), pick(titles), pick(descriptions));
    for (int i = 0; i < 600; ++i)
        bookmark(folders.at(int(rng.bounded(int(folders.size())))), pick(titles) + QString::number(rng.bounded(3)),
                 QStringLiteral("https://h%1.example/?a=1&b=\"%2\"").arg(i % 7).arg(pick(titles)),
                 pick(descriptions));
    // What other programs may have left in the file: bytes that are no valid UTF-8, a leading
    // byte-order mark, a NUL, a title stored as a number, a surrogate written as UTF-8.
    const char* raw[] = {"X'4B61707574740A20FF'", "X'EFBBBF42726F6D'", "X'61006200'", "12345", "X'EDA080'",
                         "X'C3'"};
    for (const char* value : raw)
        for (long parent : {x, folders.at(5)}) {
            db()->Execute(QStringLiteral("INSERT INTO Favoriten (Titel, URL, Beschreibung, Stichworte, Ordner, Trash, "
                                         "Parent) VALUES (CAST(%1 AS TEXT), CAST(%1 AS TEXT), CAST(%1 AS TEXT), "
                                         "CAST(%1 AS TEXT), 0, 0, ?)")
                              .arg(QLatin1String(value)),
                          {qlonglong(parent)});
            db()->Execute(QStringLiteral("INSERT INTO Favoriten (Titel, Beschreibung, Ordner, Trash, Parent) "
                                         "VALUES (CAST(%1 AS TEXT), CAST(%1 AS TEXT), -1, 0, ?)")
                              .arg(QLatin1String(value)),
                          {qlonglong(parent)});
        }
    bookmark(store().cDatabaseRead().GetTrashId(), QStringLiteral("Alpha"), QStringLiteral("http://trash/"));
    const QVariant dates[] = {QVariant(),
                              QStringLiteral(""),
                              QStringLiteral("1800-01-01 00:00:00"),
                              QStringLiteral("2026-03-29 01:59:59"),
                              QStringLiteral("2026-03-29 02:30:00"),
                              QStringLiteral("2026-03-29 03:00:00"),
                              QStringLiteral("2026-10-25 02:30:00"),
                              QStringLiteral("2026-10-25 03:00:00"),
                              QStringLiteral("2024-02-29 23:59:59"),
                              QStringLiteral("2024-02-30 10:00:00"),
                              QStringLiteral("gestern"),
                              QStringLiteral("2021-06-01"),
                              QStringLiteral("1969-07-20 21:17:40"),
                              QStringLiteral("0001-01-01 00:00:00"),
                              QStringLiteral("9999-12-31 23:59:59")};
    const QStringList keywords{QString(),
                               QStringLiteral("a, b"),
                               QStringLiteral(" ,x,,y\r\nz "),
                               QStringLiteral("<b>&\"</b>"),
                               QStringLiteral("Ümlaut,😀"),
                               QStringLiteral(","),
                               QStringLiteral("\t")};
    const auto pickDate = [&rng, &dates] { return dates[rng.bounded(int(std::size(dates)))]; };
    for (const QVariant& id : [this] {
             QVariantList ids;
             for (auto rs = db()->OpenRecordset(QStringLiteral("SELECT Id FROM Favoriten WHERE Stichworte IS NULL OR "
                                                               "Stichworte=''"));
                  !rs->EOF_(); rs->MoveNext())
                 ids << rs->Field(0);
             return ids;
         }())
        db()->Execute(QStringLiteral("UPDATE Favoriten SET datAdded=?, LastAccess=?, datEdited=?, Stichworte=? "
                                     "WHERE Id=?"),
                      {pickDate(), pickDate(), pickDate(), pick(keywords), id});
    // The attributes as a browser reads them: the dates that are set as seconds, the keywords as tags.
    const auto extras = [](const QVariantList& r, int from) {
        QString out;
        const char* names[] = {" ADD_DATE=\"", " LAST_VISIT=\"", " LAST_MODIFIED=\""};
        for (int i = 0; i < 3; ++i) {
            const QDateTime d = DbParseDate(r.at(from + i));
            if (d.isValid() && d.date() != QDate(1800, 1, 1))
                out += QLatin1String(names[i]) + QString::number(d.toSecsSinceEpoch()) + QLatin1Char('"');
        }
        QStringList tags;
        for (const QString& part : r.at(from + 3).toString().split(QRegularExpression(QStringLiteral("[,\r\n]"))))
            if (!part.trimmed().isEmpty())
                tags << part.trimmed();
        if (!tags.isEmpty())
            out += QStringLiteral(" TAGS=\"") + EscapeMarkup(tags.join(QLatin1Char(','))) + QLatin1Char('"');
        return out;
    };

    // The expected file, entry by entry through texts; each folder's entries in the order the
    // store's connection sorts them.
    QString expected = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                                      "<!-- This is an automatically generated file.\r\n"
                                      "It will be read and overwritten.\r\n"
                                      "Do Not Edit! -->\r\n"
                                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                                      "\r\n"
                                      "\r\n"
                                      "<title>Exportierte Bookmarks. Erstellt mit Linkhort (https://linkhort.example)</title>\r\n"
                                      "<h1>Exportierte Bookmarks. Erstellt mit Linkhort (https://linkhort.example)</h1>\r\n"
                                      "\r\n");
    const std::function<void(long, int)> write = [&](long parent, int level) {
        QList<QVariantList> rows;
        {
            auto rs = db()->OpenRecordset(QStringLiteral("SELECT Id, Titel, URL, Beschreibung, Ordner, datAdded, "
                                                         "LastAccess, datEdited, Stichworte FROM Favoriten "
                                                         "WHERE Parent=? AND Trash=0 ORDER BY Ordner=0, Titel, Id"),
                                          {qlonglong(parent)});
            for (; !rs->EOF_(); rs->MoveNext())
                rows.append({rs->Field(0), rs->Field(1), rs->Field(2), rs->Field(3), rs->Field(4), rs->Field(5),
                             rs->Field(6), rs->Field(7), rs->Field(8)});
        }
        for (const QVariantList& r : rows) {
            const QString tabs(std::min(r.at(4).toLongLong() != 0 ? level + 2 : level + 1, 32), QLatin1Char('\t'));
            const QString description = r.at(3).toString();
            if (r.at(4).toLongLong() != 0) {
                expected += tabs + QStringLiteral("<DT><H3") + extras(r, 5) + QLatin1Char('>') +
                            EscapeMarkup(r.at(1).toString()) + QStringLiteral("</H3>\r\n");
                if (!description.isEmpty())
                    expected += QStringLiteral("<DD>") + clsExportNetscape::DescriptionText(description) + QStringLiteral("\r\n");
                expected += tabs + QStringLiteral("<DL><P>\r\n");
                write(long(r.at(0).toLongLong()), level + 1);
                expected += QString(std::min(level + 1, 32), QLatin1Char('\t')) + QStringLiteral("</DL><p>\r\n");
            } else {
                expected += tabs + QStringLiteral("<DT><A HREF=\"") + EscapeMarkup(r.at(2).toString()) +
                            QLatin1Char('"') + extras(r, 5) + QLatin1Char('>') + EscapeMarkup(r.at(1).toString()) +
                            QStringLiteral("</A>\r\n");
                if (!description.isEmpty())
                    expected += QStringLiteral("<DD>") + clsExportNetscape::DescriptionText(description) + QStringLiteral("\r\n");
            }
        }
    };
    for (long from : {x, 1L}) {
        SCOPED_TRACE(from == 1 ? "whole store" : "one folder");
        const qsizetype header = expected.indexOf(QStringLiteral("<h1>"));
        expected.truncate(expected.indexOf(QStringLiteral("\r\n"), header) + 4);
        expected += QStringLiteral("<DL><p>\r\n");
        write(from, 0);
        expected += QStringLiteral("</DL><p>\r\n");
        const QString file = tempPath(QStringLiteral("generated.html"));
        ASSERT_TRUE(cExport->Netscape(from, file, true, true));
        const QByteArray got = readAll(file);
        const QByteArray want = expected.toUtf8();
        EXPECT_EQ(got.size(), want.size());
        // The first difference, with some context, rather than two files of 100 KB.
        qsizetype at = 0;
        while (at < std::min(got.size(), want.size()) && got.at(at) == want.at(at))
            ++at;
        EXPECT_EQ(got.mid(std::max<qsizetype>(0, at - 80), 160), want.mid(std::max<qsizetype>(0, at - 80), 160));
    }
}

TEST_F(WritersTest, RoundTripGivesBackTheTree) {
    const long x = folder(1, QStringLiteral("X"));
    const long a = folder(x, QStringLiteral("Grüße & <Küsse>"), QStringLiteral("zwei\r\nZeilen"));
    folder(a, QStringLiteral("leer"));
    const long deep = folder(a, QStringLiteral("tiefer \"Ordner\""));
    bookmark(deep, QStringLiteral("Tom's \"Seite\" & mehr"), QStringLiteral("https://t.example/?a=1&b=\"2\""),
             QStringLiteral("<b>fett</b> & €"));
    bookmark(a, QStringLiteral("a < b > c"), QStringLiteral("http://ab.example/"));
    bookmark(x, QStringLiteral("Ärger ÖL ß"), QStringLiteral("http://umlaut.example/ä"),
             QStringLiteral("  eingerückt"));
    // The trash is never exported, even when the exported folder is the root.
    bookmark(store().cDatabaseRead().GetTrashId(), QStringLiteral("im Papierkorb"), QStringLiteral("http://trash/"));
    const QString all = tempPath(QStringLiteral("all.html"));
    ASSERT_TRUE(cExport->Netscape(1, all, true, true));
    EXPECT_TRUE(readAll(all).contains("\">X</H3>"));
    EXPECT_FALSE(readAll(all).contains("Papierkorb"));

    struct Row {
        Format format;
        QString tree;
    };
    const Row rows[] = {
        {Format::Netscape, tree(x)},
        {Format::Opera, "[Grüße & <Küsse>] | zwei Zeilen\n"
                        "  [leer]\n"
                        "  [tiefer \"Ordner\"]\n"
                        "    Tom's \"Seite\" & mehr <https://t.example/?a=1&b=\"2\"> | <b>fett</b> & €\n"
                        "  a < b > c <http://ab.example/>\n"
                        "Ärger ÖL ß <http://umlaut.example/ä> |   eingerückt\n"},
        {Format::Favorites, "[Grüße & _Küsse_]\n"
                            "  [leer]\n"
                            "  [tiefer _Ordner_]\n"
                            "    Tom's _Seite_ & mehr <https://t.example/?a=1&b=\"2\">\n"
                            "  a _ b _ c <http://ab.example/>\n"
                            "Ärger ÖL ß <http://umlaut.example/ä>\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(name(r.format));
        const QString file = target(r.format);
        ASSERT_TRUE(exportTo(r.format, x, file, true));
        const long back = folder(1, QStringLiteral("zurück ") + QLatin1String(name(r.format)));
        ASSERT_TRUE(importFrom(r.format, file, back, false));
        EXPECT_EQ(tree(back, r.format != Format::Favorites), r.tree);
    }
}

TEST_F(WritersTest, MergeStepKeepsTheOldEntriesAndLeavesTheStoreAsItWas) {
    for (const Format f : {Format::Netscape, Format::Opera}) {
        SCOPED_TRACE(name(f));
        const QString file = target(f);
        // An old file: a folder that the store has too, a bookmark it has too, and one it has not.
        const long old = folder(1, QStringLiteral("alt ") + QLatin1String(name(f)));
        const long oldTravel = folder(old, QStringLiteral("Reisen"));
        bookmark(oldTravel, QStringLiteral("Flug"), QStringLiteral("http://flug/"));
        bookmark(old, QStringLiteral("A"), QStringLiteral("http://a-alt/"));
        bookmark(old, QStringLiteral("B"), QStringLiteral("http://b/"));
        ASSERT_TRUE(exportTo(f, old, file, true));

        const long x = folder(1, QStringLiteral("neu ") + QLatin1String(name(f)));
        bookmark(folder(x, QStringLiteral("Reisen")), QStringLiteral("Bahn"), QStringLiteral("http://bahn/"));
        bookmark(x, QStringLiteral("A"), QStringLiteral("http://a/"));
        const QString before = dump();
        ASSERT_TRUE(exportTo(f, x, file, false));
        EXPECT_EQ(dump(), before);

        const long back = folder(1, QStringLiteral("zurück ") + QLatin1String(name(f)));
        ASSERT_TRUE(importFrom(f, file, back, false));
        EXPECT_EQ(tree(back), QStringLiteral("[Reisen]\n"
                                             "  Bahn <http://bahn/>\n"
                                             "  Flug <http://flug/>\n"
                                             "A <http://a-alt/>\n"
                                             "A <http://a/>\n"
                                             "B <http://b/>\n"));
    }
    // A target that is no bookmark file is reported by the merge step and then replaced.
    const QString foreign = tempPath(QStringLiteral("foreign.html"));
    ASSERT_TRUE(writeAll(foreign, "just text\n"));
    prompts().clear();
    ASSERT_TRUE(cExport->Netscape(1, foreign, true, false));
    EXPECT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(readAll(foreign).startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));

    // A target whose entries cannot be read (here: above 50 MB, sparse) is not replaced, as
    // that would lose them: the export says why and fails, the file stays as it was.
    for (const Format f : {Format::Netscape, Format::Opera}) {
        SCOPED_TRACE(name(f));
        const QString huge = tempPath(QStringLiteral("riesig-") + QLatin1String(name(f)));
        {
            QFile file(huge);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f == Format::Netscape ? "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" : "Opera Hotlist version 2.0\n");
            ASSERT_TRUE(file.resize(51LL * 1024 * 1024));
        }
        const QString before = dump();
        prompts().clear();
        EXPECT_FALSE(exportTo(f, 1, huge, false));
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("Die Datei \"%1\" ist größer als 50 MB und wurde übersprungen.").arg(huge)});
        EXPECT_EQ(QFileInfo(huge).size(), 51LL * 1024 * 1024);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(WritersTest, RepeatedImportsFollowTheSameTitleRules) {
    // Two versions of one source: the same titles, other addresses and descriptions.
    const long v1 = folder(1, QStringLiteral("v1"));
    bookmark(folder(v1, QStringLiteral("F"), QStringLiteral("alt")), QStringLiteral("in F"),
             QStringLiteral("http://1/"));
    bookmark(v1, QStringLiteral("oben"), QStringLiteral("http://1/"), QStringLiteral("eins"));
    const long v2 = folder(1, QStringLiteral("v2"));
    bookmark(folder(v2, QStringLiteral("F"), QStringLiteral("neu")), QStringLiteral("in F"),
             QStringLiteral("http://2/"));
    bookmark(v2, QStringLiteral("oben"), QStringLiteral("http://2/"), QStringLiteral("zwei"));

    struct Row {
        Format format;
        bool overwrite;
        QString tree;
    };
    const Row rows[] = {
        {Format::Netscape, false,
         "[F] | alt\n  in F <http://1/>\n  in F <http://2/>\noben <http://1/> | eins\noben <http://2/> | zwei\n"},
        {Format::Netscape, true, "[F] | neu\n  in F <http://2/>\noben <http://2/> | zwei\n"},
        {Format::Opera, false,
         "[F] | alt\n  in F <http://1/>\n  in F <http://2/>\noben <http://1/> | eins\noben <http://2/> | zwei\n"},
        {Format::Opera, true, "[F] | neu\n  in F <http://2/>\noben <http://2/> | zwei\n"},
        // Favorites: the top folder's shortcuts follow the flag, subfolders always overwrite.
        {Format::Favorites, false, "[F]\n  in F <http://2/>\noben <http://1/>\noben <http://2/>\n"},
        {Format::Favorites, true, "[F]\n  in F <http://2/>\noben <http://2/>\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(name(r.format)) + (r.overwrite ? " overwrite" : ""));
        const QString first = tempPath(QStringLiteral("v1-") + QLatin1String(name(r.format)));
        const QString second = tempPath(QStringLiteral("v2-") + QLatin1String(name(r.format)));
        QDir().mkpath(first);
        QDir().mkpath(second);
        const QString f1 = r.format == Format::Favorites ? first : first + QStringLiteral("/file");
        const QString f2 = r.format == Format::Favorites ? second : second + QStringLiteral("/file");
        ASSERT_TRUE(exportTo(r.format, v1, f1, true));
        ASSERT_TRUE(exportTo(r.format, v2, f2, true));
        const long to = folder(1, QStringLiteral("ziel"));
        ASSERT_TRUE(importFrom(r.format, f1, to, false, 2));
        ASSERT_TRUE(importFrom(r.format, f2, to, r.overwrite, 3));
        EXPECT_EQ(tree(to), r.tree);
        // New entries take the given rating; an update with a rating above 0 takes it over.
        if (r.format == Format::Netscape) {
            EXPECT_EQ(count(QStringLiteral("Parent=? AND bytBewertung=?"), {qlonglong(to), r.overwrite ? 3 : 2}), 2);
        }
    }
}

TEST_F(WritersTest, FavoritesNamesStayInsideTheTargetFolder) {
    const long x = folder(1, QStringLiteral("X"));
    struct Row {
        const char* title;
        const char* file;
    };
    const Row rows[] = {
        {"../x", ".._x.url"}, {"a/b", "a_b.url"},
        {"..", "_.url"},      {".", "_.url"},
        {"", "_.url"},        {"News: Sport", "News_ Sport.url"},
        {"A/B?", "A_B_.url"}, {"C:\\win", "C__win.url"},
    };
    for (const Row& r : rows)
        bookmark(x, QString::fromUtf8(r.title), QStringLiteral("http://") + QString::fromUtf8(r.file));
    const long dir = folder(x, QStringLiteral("../.."));
    bookmark(dir, QStringLiteral("in"), QStringLiteral("http://in/"));
    bookmark(x, QString(300, QChar(u'ä')), QStringLiteral("http://long/"));

    const QString out = tempPath(QStringLiteral("fav/ziel"));
    QDir().mkpath(out);
    ASSERT_TRUE(cExport->InternetExplorer(x, out, true, false));
    QStringList inside;
    QDirIterator it(tempPath(QStringLiteral("fav")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_TRUE(path.startsWith(out + QLatin1Char('/'))) << path.toStdString();
        inside << QDir(out).relativeFilePath(path);
    }
    inside.sort();
    QStringList expected{QStringLiteral(".._../in.url"), QString(125, QChar(u'ä')) + QStringLiteral(".url")};
    for (const Row& r : rows)
        expected << QString::fromUtf8(r.file);
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(inside, expected);
    EXPECT_EQ(readAll(out + QStringLiteral("/a_b.url")), QByteArray("[InternetShortcut]\r\nURL=http://a_b.url\r\n"));
}

TEST_F(WritersTest, FavoritesOverwriteClearsShortcutsAndSubfolders) {
    const QString out = tempPath(QStringLiteral("fav"));
    ASSERT_TRUE(writeAll(out + QStringLiteral("/alt.url"), "[InternetShortcut]\r\nURL=x\r\n"));
    ASSERT_TRUE(writeAll(out + QStringLiteral("/notiz.txt"), "bleibt"));
    ASSERT_TRUE(writeAll(out + QStringLiteral("/Unterordner/bild.png"), "weg"));
    const long x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("doppelt"), QStringLiteral("http://erster/"));
    bookmark(x, QStringLiteral("doppelt"), QStringLiteral("http://zweiter/"));
    ASSERT_TRUE(cExport->InternetExplorer(x, out, true, true));
    QStringList names = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("doppelt.url"), QStringLiteral("notiz.txt")}));
    // Two bookmarks of one title share one file; both were written, one after the other.
    EXPECT_TRUE(readAll(out + QStringLiteral("/doppelt.url")).contains("URL=http://"));
}
