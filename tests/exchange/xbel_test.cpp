// XBEL files: what we write is valid against the XBEL 1.0 DTD and reads back into the same tree
// with its descriptions and dates; files of other programs read with their folders, titles,
// addresses, descriptions and dates; broken files change nothing and say why.

#include "ExchangeTest.h"
#include "LocalZone.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportXBEL.h"
#include "exchange/modExchangeDates.h"

#include <QDateTime>
#include <QProcess>

namespace {
// xmllint's verdict on a file against the DTD of the fixtures; empty when it is valid.
QString dtdErrors(const QString& file) {
    // The --nonet option keeps xmllint from fetching anything over the network, so the DTD comes
    // only from the fixtures folder.
    QProcess p;
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--dtdvalid"),
             QStringLiteral(LKH_FIXTURES_DIR "/xbel/xbel-1.0.dtd"), file});
    // Waits up to 60000 ms; waitForFinished also returns false when xmllint could not be started,
    // so a missing tool reads as an error, not as a valid file.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not run");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Only a normal exit with code 0 counts as valid; otherwise the text of standard error gets
    // the exit code appended.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
               ? QString()
               : err + QStringLiteral(" (exit %1)").arg(p.exitCode());
}
} // namespace

class XbelTest : public ExchangeTest {
protected:
    // "title | added | visited | edited" of every entry below a folder, by title.
    QString datesOf(long parent) {
        QString out;
        // The recursive query gathers the folder and every descendant through Parent, with UNION
        // dropping repeated ids. Id<>? then removes the folder itself, which is why parent is
        // bound twice.
        auto rs = db()->OpenRecordset(
            QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub ON "
                           "f.Parent=sub.id) SELECT Titel, datAdded, LastAccess, datEdited FROM Favoriten "
                           "WHERE Id IN (SELECT id FROM sub) AND Id<>? ORDER BY Titel"),
            {qlonglong(parent), qlonglong(parent)});
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // The columns are Titel, datAdded, LastAccess, datEdited; a NULL becomes "-", so a
            // missing date shows in the compared text.
            for (int i = 0; i < 4; ++i)
                cells << (rs->Field(i).isNull() ? QStringLiteral("-") : rs->Field(i).toString());
            out += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
        return out;
    }
    // Writes the three date columns of one entry straight into Favoriten, so a test can give exact
    // dates before exporting.
    void setDates(long id, const QVariant& added, const QVariant& visited, const QVariant& edited) {
        db()->Execute(QStringLiteral("UPDATE Favoriten SET datAdded=?, LastAccess=?, datEdited=? WHERE Id=?"),
                      {added, visited, edited, qlonglong(id)});
    }
};

TEST_F(XbelTest, OwnFileIsValidAndReadsBackTheSame) {
    // With Europe/Berlin, 2021-03-28 03:00 is the first local time after the spring clock change
    // and 2019-10-27 01:30 lies just before the autumn one, so the dates below sit at the edges of
    // daylight saving time.
    LocalZone zone("Europe/Berlin");
    const long x = folder(1, QStringLiteral("X"));
    // Title and description carry characters that XML must escape and a CRLF line break, all of
    // which the round trip must keep.
    const long reisen = folder(x, QStringLiteral("Reisen & <Urlaub>"), QStringLiteral("zwei\r\nZeilen"));
    setDates(reisen, QStringLiteral("2019-10-27 01:30:00"), QVariant(), QVariant());
    folder(reisen, QStringLiteral("leer"));
    // The address holds &, quotes and a trailing tab, and the description leading spaces and an
    // empty line; all must survive escaping.
    const long bahn =
        bookmark(reisen, QStringLiteral("Bahn \"Fern\" & Nah"), QStringLiteral("https://bahn.example/?a=1&b=\"2\"\t"),
                 QStringLiteral("  eingerückt\r\n\r\nEnde"));
    setDates(bahn, QStringLiteral("2021-03-28 03:00:00"), QStringLiteral("2026-12-13 10:00:00"),
             QStringLiteral("2022-07-01 12:00:00"));
    setDates(bookmark(x, QStringLiteral("Köln 😀"), QStringLiteral("https://köln.example/")), QVariant(), QVariant(),
             QVariant());
    // An entry with an empty address and a date in 1800; the checks below require the address to
    // come back empty and the 1800 date not to come back.
    setDates(bookmark(x, QStringLiteral("Kein Datum"), QStringLiteral("")), QStringLiteral("1800-01-01 00:00:00"),
             QVariant(), QVariant());
    // A control character has no place in XML; the rest of the title stays.
    bookmark(x, QStringLiteral("Glocke\u0007!"), QStringLiteral("https://glocke.example/"));

    const QString file = tempPath(QStringLiteral("out.xbel"));
    ASSERT_TRUE(cExport->XBEL(x, file, true, true));
    EXPECT_EQ(dtdErrors(file), QString());
    const QString text = QString::fromUtf8(readAll(file));
    // The DOCTYPE must carry the public identifier of XBEL 1.0.
    EXPECT_TRUE(text.contains(QStringLiteral("<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange "
                                             "Language 1.0//EN//XML\"")));
    // Turns a local time into the ISO text in UTC that the export should write; 2022-07-01 12:00
    // in Berlin summer time becomes 10:00 UTC.
    const auto utc = [](const QDateTime& local) { return local.toUTC().toString(Qt::ISODate); };
    // The three attributes must appear together in this order on the Bahn bookmark, each converted
    // from local time to UTC.
    EXPECT_TRUE(text.contains(QStringLiteral("added=\"%1\" visited=\"%2\" modified=\"%3\"")
                                  .arg(utc(QDateTime(QDate(2021, 3, 28), QTime(3, 0))),
                                       utc(QDateTime(QDate(2026, 12, 13), QTime(10, 0))),
                                       utc(QDateTime(QDate(2022, 7, 1), QTime(12, 0))))))
        << text.toStdString();

    const long back = folder(1, QStringLiteral("Zurück"));
    // The third argument is the value stored as bytBewertung, as the later tests show with 2 and
    // 3.
    ASSERT_TRUE(cImport->XBEL(file, back, 0, false));
    QString want = tree(x);
    // The bell character is dropped on export and the rest of the title stays, so the expected
    // tree is the source tree with that one title changed.
    want.replace(QStringLiteral("Glocke\u0007!"), QStringLiteral("Glocke!"));
    EXPECT_EQ(tree(back), want);
    // Dates come back where the file has a place for them; entries without one are dated by the import.
    const QString dates = datesOf(back);
    // Bahn carries all three dates, and they come back as the same local times.
    EXPECT_TRUE(dates.contains(QStringLiteral("Bahn \"Fern\" & Nah | 2021-03-28 03:00:00 | 2026-12-13 10:00:00 | "
                                              "2022-07-01 12:00:00\n")))
        << dates.toStdString();
    // XBEL gives a folder only an added date, so its visited and edited stay empty.
    EXPECT_TRUE(dates.contains(QStringLiteral("Reisen & <Urlaub> | 2019-10-27 01:30:00 | - | -\n")));
    EXPECT_FALSE(dates.contains(QStringLiteral("1800-01-01")));
}

// A file that GLib's bookmark file writer made (the recent files of GNOME programs): bookmarks
// at the top with program data in <info>, dates in UTC, one entry without a title.
TEST_F(XbelTest, ReadsAFileOfGLib) {
    const long to = folder(1, QStringLiteral("GLib"));
    // The rating 2 given here is checked below on the imported entries.
    ASSERT_TRUE(cImport->XBEL(fixture(QStringLiteral("xbel/glib-bookmark-file.xbel")), to, 2, false));
    // The entry without a title takes its address as title.
    EXPECT_EQ(tree(to),
              QStringLiteral("Bahn & Fahrplan <neu> <https://bahn.example/fahrplan?von=K%C3%B6ln&nach=Berlin> "
                             "| Verbindungen\r\nmit Umstieg\n"
                             "file:///home/anna/Dokumente/Reise.pdf <file:///home/anna/Dokumente/Reise.pdf>\n"
                             "Wetter – Köln 😀 <https://wetter.example/>\n"));
    // All three top-level entries carry bytBewertung 2.
    EXPECT_EQ(count(QStringLiteral("Parent=? AND bytBewertung=2"), {qlonglong(to)}), 3);
    const QString dates = datesOf(to);
    // The expected texts come from UnixToDbDate of the fixture's times, in the order added,
    // visited, edited.
    EXPECT_TRUE(dates.contains(QStringLiteral("Bahn & Fahrplan <neu> | %1 | %2 | %3\n")
                                   .arg(UnixToDbDate(1700000000), UnixToDbDate(1700007200), UnixToDbDate(1700003600))))
        << dates.toStdString();
}

// The layout of the file managers' and browsers' XBEL files: nested folders with titles and
// descriptions, separators, aliases, program data of other vocabularies.
TEST_F(XbelTest, FoldersSeparatorsAndAliases) {
    const QString file = tempPath(QStringLiteral("orte.xbel"));
    // The top-level title and info, the separators, the alias and the metadata of other
    // vocabularies must leave no entry behind; only folders and bookmarks, with their titles and
    // descriptions, appear.
    ASSERT_TRUE(writeAll(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xbel>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:kde="http://www.kde.org">
  <title>Lesezeichen</title>
  <info><metadata owner="http://www.kde.org"><kde:title>nicht hier</kde:title></metadata></info>
  <folder id="f1" folded="no" added="2020-01-02T03:04:05+01:00">
    <title>Technik &amp; Wissen</title>
    <desc>Zeile 1
Zeile 2</desc>
    <bookmark id="b1" href="https://kde.example/" visited="2021-05-06T07:08:09.123Z">
      <info><metadata owner="http://freedesktop.org"><bookmark:icon name="x"/></metadata></info>
      <title>KDE</title>
    </bookmark>
    <separator/>
    <folder>
      <title>Innen</title>
      <bookmark href="https://innen.example/"><title>Innen 1</title></bookmark>
    </folder>
    <folder>
      <bookmark href="https://ohne-ordnertitel.example/"><title>Im Ordner ohne Titel</title></bookmark>
    </folder>
  </folder>
  <alias ref="b1"/>
  <separator/>
  <bookmark href="https://oben.example/" added="1600000000"><title>Oben</title><desc/></bookmark>
</xbel>
)"));
    const long to = folder(1, QStringLiteral("Orte"));
    ASSERT_TRUE(cImport->XBEL(file, to, 0, false));
    // The untitled folder leaves no folder of its own, so its bookmark sits directly in Technik &
    // Wissen. The alias adds no second KDE entry, the LF of desc comes back as CRLF, and the empty
    // desc of Oben gives no description.
    EXPECT_EQ(tree(to), QStringLiteral("[Technik & Wissen] | Zeile 1\r\nZeile 2\n"
                                       "  [Innen]\n"
                                       "    Innen 1 <https://innen.example/>\n"
                                       "  Im Ordner ohne Titel <https://ohne-ordnertitel.example/>\n"
                                       "  KDE <https://kde.example/>\n"
                                       "Oben <https://oben.example/>\n"));
    const QString dates = datesOf(to);
    // The folder's added 2020-01-02T03:04:05+01:00 is 02:04:05 UTC, 1577930645 seconds.
    EXPECT_TRUE(dates.contains(QStringLiteral("Technik & Wissen | %1 | - | -\n").arg(UnixToDbDate(1577930645))))
        << dates.toStdString();
    // The visited time 07:08:09.123Z of the KDE bookmark loses its milliseconds and is stored as
    // 1620284889; this pattern checks only visited and edited.
    EXPECT_TRUE(dates.contains(QStringLiteral("| %1 | -\n").arg(UnixToDbDate(1620284889))));
    // A bare number in added is read as Unix seconds.
    EXPECT_TRUE(dates.contains(QStringLiteral("Oben | %1 | - | -\n").arg(UnixToDbDate(1600000000))));
    // Text that is no date gives an empty result.
    EXPECT_EQ(clsImportXBEL::DateOfAttribute(QStringLiteral("gestern")), QString());
    // Without an offset the time counts as UTC: 1577934245 is 3600 more than the same clock time
    // at +01:00 above.
    EXPECT_EQ(clsImportXBEL::DateOfAttribute(QStringLiteral("2020-01-02T03:04:05")), UnixToDbDate(1577934245));
}

// Broken files import nothing, not even the entries before the fault, and the message names the
// file and where it broke.
TEST_F(XbelTest, BrokenFilesChangeNothing) {
    struct Row {
        const char* name;
        QByteArray content;
        const char* reason;
    };
    // good ends inside an open folder, so each row decides how the document goes on after entries
    // that would import on their own.
    const QByteArray good = "<bookmark href='https://a.example/'><title>A</title></bookmark>"
                            "<folder><title>F</title><bookmark href='https://b.example/'><title>B</title></bookmark>";
    const Row rows[] = {
        {"not well-formed", "<xbel version='1.0'>" + good + "</folder><bookmark></folder></xbel>", "nicht wohlgeformt"},
        {"cut off", "<xbel version='1.0'>" + good, "endet mitten im XML"},
        {"another XML document", "<?xml version='1.0'?><html><body/></html>", "nicht <xbel>"},
        {"a Netscape file", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>", "nicht <xbel>"},
        {"empty", "", "endet mitten im XML"},
        {"entities that grow without end",
         "<?xml version='1.0'?><!DOCTYPE xbel [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
         "<xbel>" +
             good + "<bookmark href='x'><title>&f;</title></bookmark></folder></xbel>",
         "XBEL-Datei"},
    };
    const long to = folder(1, QStringLiteral("Ziel"));
    // The whole store as text before any attempt; every row must leave it unchanged, with Ziel
    // still empty.
    const QString before = dump();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All rows reuse one file name; writeAll replaces the content each time.
        const QString file = tempPath(QStringLiteral("kaputt.xbel"));
        ASSERT_TRUE(writeAll(file, r.content));
        // Prompts are emptied per row, so exactly one message, the one for this file, is counted.
        prompts().clear();
        EXPECT_FALSE(cImport->XBEL(file, to, 0, false));
        EXPECT_EQ(dump(), before);
        ASSERT_EQ(prompts().texts().size(), 1);
        const QString msg = prompts().texts().first();
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Die Datei \"%1\" ist keine gültige XBEL-Datei: ").arg(file)))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(QLatin1String(r.reason))) << msg.toStdString();
        // Every message names the line of the fault.
        EXPECT_TRUE(msg.contains(QStringLiteral("(Zeile "))) << msg.toStdString();
    }
}

TEST_F(XbelTest, CommandLineRoundTrip) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(folder(x, QStringLiteral("Ordner")), QStringLiteral("A & B"), QStringLiteral("https://ab.example/"),
             QStringLiteral("Beschreibung"));
    const QString file = tempPath(QStringLiteral("cli.xbel"));
    // The export runs in a separate lkh process on the store file, limited to folder x by
    // --folder.
    CliResult r = RunLkh({QStringLiteral("export"), QStringLiteral("xbel"), storePath(), file,
                          QStringLiteral("--folder"), QString::number(x)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(dtdErrors(file), QString());
    const long back = folder(1, QStringLiteral("Zurück"));
    // The import with --rating 3 must give the same tree, with bytBewertung 3 on its one top-level
    // entry, Ordner.
    r = RunLkh({QStringLiteral("import"), QStringLiteral("xbel"), storePath(), file, QStringLiteral("--to"),
                QString::number(back), QStringLiteral("--rating"), QStringLiteral("3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(tree(back), tree(x));
    EXPECT_EQ(count(QStringLiteral("Parent=? AND bytBewertung=3"), {qlonglong(back)}), 1);

    // A cut-off file must end the command with exit code 1 and the German reason on standard
    // error.
    ASSERT_TRUE(writeAll(file, "<xbel><bookmark"));
    r = RunLkh({QStringLiteral("import"), QStringLiteral("xbel"), storePath(), file, QStringLiteral("--to"),
                QString::number(back)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine gültige XBEL-Datei"))) << r.err.toStdString();
}
