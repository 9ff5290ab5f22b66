// What browsers keep beside titles and addresses in a bookmark file: the added, visited and
// modified dates and the tags. They come in as the entries' dates and keywords, go out again
// from the store, and files without them read as they always did.

#include "ExchangeTest.h"
#include "LocalZone.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "exchange/modExchangeDates.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
// Wraps entry markup in the bookmark file's doctype, title and one outer list, with no H1 heading,
// so each test writes only the entries it checks; the body must close every list it opens itself.
QByteArray netscape(const QByteArray& body) {
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n" + body + "</DL><p>\n";
}
} // namespace

// Test fixture that adds two helpers on top of ExchangeTest's store, folder and file helpers: one
// reads back the dates and keywords of a subtree, the other writes them straight into the table.
class NetscapeExtrasTest : public ExchangeTest {
protected:
    // "title | added | visited | edited | keywords" for every entry below a folder, by title.
    QString datesOf(long parent) {
        // Collects the folder and all its descendants with a recursive query, then drops the
        // folder itself through the second bound copy of its id; rows come out sorted by title. A
        // NULL and an empty value both print as "-", so "Bahn | 2021-03-28 03:00:00 | - | ... "
        // means no visit date is stored.
        QString out;
        auto rs = db()->OpenRecordset(
            QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub ON "
                           "f.Parent=sub.id) SELECT Titel, datAdded, LastAccess, datEdited, Stichworte FROM Favoriten "
                           "WHERE Id IN (SELECT id FROM sub) AND Id<>? ORDER BY Titel"),
            {qlonglong(parent), qlonglong(parent)});
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // Five cells, in the SELECT's order: title, added, visited, edited, keywords.
            for (int i = 0; i < 5; ++i)
                cells << (rs->Field(i).toString().isEmpty() ? QStringLiteral("-") : rs->Field(i).toString());
            out += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
        return out;
    }
    void setDates(long id, const QVariant& added, const QVariant& visited, const QVariant& edited,
                  const QString& keywords = QString()) {
        // Writes all four columns in one statement, so a null QVariant clears a date rather than
        // leaving the old one in place.
        db()->Execute(
            QStringLiteral("UPDATE Favoriten SET datAdded=?, LastAccess=?, datEdited=?, Stichworte=? WHERE Id=?"),
            {added, visited, edited, keywords, qlonglong(id)});
    }
};

// The conversions give exactly what QDateTime gives, also on the days the clocks change and in
// the hour that comes twice, while they ask the system only once a day.
TEST_F(NetscapeExtrasTest, DatesConvertAsTheLocalTimeZoneSays) {
    // The expected values come from QDateTime in the local zone, and this zone moves its clocks.
    // The first start's three days take in the spring change of 2026, the second's the autumn
    // change, the third crosses the Unix epoch into negative seconds, and the fourth crosses
    // 2038-01-19, where 32-bit seconds run out.
    LocalZone zone("Europe/Berlin");
    const QDateTime starts[] = {QDateTime(QDate(2026, 3, 28), QTime(0, 0)), QDateTime(QDate(2026, 10, 24), QTime(0, 0)),
                                QDateTime(QDate(1969, 12, 30), QTime(0, 0)),
                                QDateTime(QDate(2038, 1, 18), QTime(0, 0))};
    for (const QDateTime& start : starts) {
        SCOPED_TRACE(start.toString(Qt::ISODate).toStdString());
        const qint64 from = start.toSecsSinceEpoch();
        // A step of 599 seconds lands on ever different minutes and seconds; three days give 433
        // samples per start.
        for (qint64 secs = from; secs < from + 3 * 86400; secs += 599) {
            // The expected text is what DbDate makes of the same instant. The round trip compares
            // against QDateTime's own parse, not against secs, because in the autumn hour that
            // comes twice, two instants print as one text.
            const QString want = DbDate(QDateTime::fromSecsSinceEpoch(secs)).toString();
            ASSERT_EQ(UnixToDbDate(secs), want) << secs;
            qint64 back = 0;
            ASSERT_TRUE(DbDateToUnix(want.toUtf8(), back));
            ASSERT_EQ(back, QDateTime::fromString(want, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch())
                << want.toStdString();
        }
    }
    // The hour that does not exist in spring goes the way QDateTime takes it.
    qint64 secs = 0;
    // 02:30 on 2026-03-29 does not exist in this zone, so DbDateToUnix must succeed exactly when
    // QDateTime gives a valid result, and then agree with it.
    const QDateTime gap = DbParseDate(QStringLiteral("2026-03-29 02:30:00"));
    ASSERT_EQ(DbDateToUnix("2026-03-29 02:30:00", secs), gap.isValid());
    if (gap.isValid()) {
        EXPECT_EQ(secs, gap.toSecsSinceEpoch());
    }

    struct Row {
        const char* name;
        QByteArray text;
        bool set;
    };
    // Each row names an input and whether a Unix time comes out. "1800-01-01 00:00:00" counts as
    // no date, as does a day such as February 30; a bare date, the ISO "T" form and the years 1
    // and 9999 are all accepted.
    const Row rows[] = {
        {"empty", "", false},
        {"the store's no date", "1800-01-01 00:00:00", false},
        {"not a date", "gestern", false},
        {"no such day", "2026-02-30 10:00:00", false},
        {"date only", "2026-06-01", true},
        {"ISO with T", "2026-06-01T10:11:12", true},
        {"first year", "0001-01-01 00:00:00", true},
        {"last second", "9999-12-31 23:59:59", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        qint64 got = 0;
        EXPECT_EQ(DbDateToUnix(r.text, got), r.set);
        if (r.set) {
            // Where a time is set, it must match what DbParseDate reads from the same text.
            EXPECT_EQ(got, DbParseDate(QString::fromLatin1(r.text)).toSecsSinceEpoch());
        }
    }
}

TEST_F(NetscapeExtrasTest, AttributeValuesAndTags) {
    struct Date {
        const char* value;
        qint64 secs; // 0: no date
    };
    // A secs of 0 marks an input that must be rejected, so "0" itself is refused as a date. The
    // 13-digit value is read as milliseconds and the 16-digit one as microseconds, both giving
    // 1700000000. Blanks around the digits are ignored, negative seconds are kept, and the
    // exponent form, int64's minimum and a value past int64 are refused.
    const Date dates[] = {{"1700000000", 1700000000},
                          {" 1700000000 ", 1700000000},
                          {"1700000000123", 1700000000},
                          {"1700000000123456", 1700000000},
                          {"-86400", -86400},
                          {"0", 0},
                          {"", 0},
                          {"17e8", 0},
                          {"-9223372036854775808", 0},
                          {"99999999999999999999", 0}};
    for (const Date& d : dates) {
        SCOPED_TRACE(d.value);
        qint64 secs = 0;
        // The return value alone says whether a date was found; secs is only checked then.
        EXPECT_EQ(ParseUnixAttribute(QString::fromLatin1(d.value), secs), d.secs != 0);
        if (d.secs != 0) {
            EXPECT_EQ(secs, d.secs);
        }
    }
    // Twelve digits are read as milliseconds too: 999999999999 ms gives 999999999 seconds.
    EXPECT_EQ(DbDateOfAttribute(u"999999999999"), UnixToDbDate(999999999)); // milliseconds of 2001
    // Out of range gives a null string, not an empty one.
    EXPECT_TRUE(DbDateOfAttribute(u"-99999999999999").isNull());            // 1200 years before Christ

    struct Tags {
        const char* name;
        QString tags;
        QString keywords;
        QString back;
    };
    // Tags go in comma-separated, keywords come out joined by ", " and go back joined by ",".
    // Blanks around a tag are trimmed, empty tags are dropped and a blank inside a tag ("b c")
    // stays. Characters outside Latin-1, including one outside the BMP, pass unchanged.
    const Tags tags[] = {
        {"two tags", QStringLiteral("reise,bahn"), QStringLiteral("reise, bahn"), QStringLiteral("reise,bahn")},
        {"blanks and empty tags", QStringLiteral(" a ,, b c ,"), QStringLiteral("a, b c"), QStringLiteral("a,b c")},
        {"none", QString(), QString(), QString()},
        {"umlauts", QStringLiteral("Küche,😀"), QStringLiteral("Küche, 😀"), QStringLiteral("Küche,😀")},
    };
    for (const Tags& t : tags) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(KeywordsFromTags(t.tags), t.keywords);
        EXPECT_EQ(TagsFromKeywords(t.keywords), t.back);
    }
    // Keywords typed on several lines become one tag per line.
    EXPECT_EQ(TagsFromKeywords(u"eins\r\nzwei, drei\n"), QStringLiteral("eins,zwei,drei"));
}

// Our own file back into the store: every date and the keywords come back, for folders too;
// dates that are not set stay unset.
TEST_F(NetscapeExtrasTest, OwnExportRoundTripKeepsDatesAndKeywords) {
    // The Reisen added date lies on the autumn change day of 2019 but before the repeated hour.
    // The Bahn added date is 03:00 on the spring change day of 2021, the first valid time after
    // the jump.
    LocalZone zone("Europe/Berlin");
    const long x = folder(1, QStringLiteral("X"));
    const long reisen = folder(x, QStringLiteral("Reisen"));
    setDates(reisen, QStringLiteral("2019-10-27 01:30:00"), QVariant(), QStringLiteral("2020-01-02 03:04:05"),
             QStringLiteral("urlaub"));
    // Keywords with "&" and quotes check the escaping of TAGS; the ", " separators become ",".
    setDates(bookmark(reisen, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/")),
             QStringLiteral("2021-03-28 03:00:00"), QStringLiteral("2026-12-13 10:00:00"),
             QStringLiteral("2022-07-01 12:00:00"), QStringLiteral("reise, bahn & bus, \"zug\""));
    setDates(bookmark(x, QStringLiteral("Ohne"), QStringLiteral("https://ohne.example/")), QVariant(), QVariant(),
             QVariant());
    // The store's "no date" value and keywords that hold only empty tags: the export must write
    // neither dates nor TAGS.
    setDates(bookmark(x, QStringLiteral("Kein Datum"), QStringLiteral("https://kein.example/")),
             QStringLiteral("1800-01-01 00:00:00"), QStringLiteral("1800-01-01 00:00:00"), QVariant(),
             QStringLiteral(" , "));
    // A date before 1970 makes a negative ADD_DATE, which must survive the round trip.
    setDates(bookmark(x, QStringLiteral("Alt"), QStringLiteral("https://alt.example/")),
             QStringLiteral("1969-07-20 21:17:40"), QVariant(), QVariant());

    const QString file = tempPath(QStringLiteral("out.html"));
    ASSERT_TRUE(cExport->Netscape(x, file, true, true));
    const QString text = QString::fromUtf8(readAll(file));
    // The expected seconds come from QDateTime in the same zone, so the file's numbers follow the
    // local time, not UTC.
    const qint64 added = QDateTime(QDate(2021, 3, 28), QTime(3, 0)).toSecsSinceEpoch();
    // Attributes come in a fixed order: ADD_DATE, LAST_VISIT, LAST_MODIFIED, TAGS.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<DT><A HREF=\"https://bahn.example/\" ADD_DATE=\"%1\" LAST_VISIT=\"%2\" "
                                     "LAST_MODIFIED=\"%3\" TAGS=\"reise,bahn &amp; bus,&quot;zug&quot;\">Bahn</A>")
                          .arg(added)
                          .arg(QDateTime(QDate(2026, 12, 13), QTime(10, 0)).toSecsSinceEpoch())
                          .arg(QDateTime(QDate(2022, 7, 1), QTime(12, 0)).toSecsSinceEpoch())))
        << text.toStdString();
    // The folder has no visit date, so its H3 has no LAST_VISIT at all.
    EXPECT_TRUE(text.contains(QStringLiteral("<DT><H3 ADD_DATE=\"%1\" LAST_MODIFIED=\"%2\" TAGS=\"urlaub\">Reisen</H3>")
                                  .arg(QDateTime(QDate(2019, 10, 27), QTime(1, 30)).toSecsSinceEpoch())
                                  .arg(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)).toSecsSinceEpoch())));
    EXPECT_TRUE(text.contains(QStringLiteral("<DT><A HREF=\"https://ohne.example/\">Ohne</A>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DT><A HREF=\"https://kein.example/\">Kein Datum</A>")));

    const long back = folder(1, QStringLiteral("Zurück"));
    ASSERT_TRUE(cImport->Netscape(file, back, 0, false, false));
    // The original rows, taken before the import, are what the copy must match.
    QString want = datesOf(x);
    // What has no date in the file is dated by the import; the store's "no date" is no date.
    const QString now = datesOf(back);
    EXPECT_EQ(tree(back), tree(x));
    const QStringList lines = now.split(QLatin1Char('\n'));
    // Both entries without a date in the file get the import's time as added date and nothing
    // else; their keywords come back empty.
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Kein Datum")) || line.startsWith(QStringLiteral("Ohne"))) {
            EXPECT_TRUE(QRegularExpression(
                            QStringLiteral(" \\| 20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| - \\| - \\| -$"))
                            .match(line)
                            .hasMatch())
                << line.toStdString();
        }
    }
    // Those two lines differ by design, so they are cut from both sides; every other row, folder
    // dates and the 1969 date included, must match exactly.
    want.replace(QRegularExpression(QStringLiteral("(?m)^(Kein Datum|Ohne) \\|.*$")), QString());
    QString got = now;
    got.replace(QRegularExpression(QStringLiteral("(?m)^(Kein Datum|Ohne) \\|.*$")), QString());
    EXPECT_EQ(got, want);
}

// Files from browsers: a Firefox ESR export (dates and tags as that browser writes them), the
// other spellings that files carry, and a file without any of it, which reads as before.
TEST_F(NetscapeExtrasTest, BrowserFilesBringTheirDatesAndTags) {
    const long ff = folder(1, QStringLiteral("Firefox"));
    ASSERT_TRUE(
        cImport->Netscape(fixture(QStringLiteral("netscape/firefox-esr-tags-and-dates.html")), ff, 0, false, false));
    const QString firefox = datesOf(ff);
    // Shorthand for the store text of a Unix time in the current local zone.
    const auto at = [](qint64 secs) { return UnixToDbDate(secs); };
    EXPECT_TRUE(firefox.contains(
        QStringLiteral("Bahn & Bus | %1 | - | %2 | reise, bahn\n").arg(at(1700000000), at(1700003600))))
        << firefox.toStdString();
    EXPECT_TRUE(firefox.contains(QStringLiteral("Reisen | %1 | - | %2 | -\n").arg(at(1690000000), at(1710000000))))
        << firefox.toStdString();

    // The export that Firefox ESR wrote itself: every entry carries the same two dates.
    const long real = folder(1, QStringLiteral("Echt"));
    ASSERT_TRUE(cImport->Netscape(fixture(QStringLiteral("netscape/firefox-esr-export.html")), real, 0, false, false));
    // Id>? picks the rows made after the folder, which relies on ids growing; every one of them
    // must carry the same added and edited date.
    EXPECT_EQ(
        count(QStringLiteral("Id>? AND datAdded=? AND datEdited=?"), {qlonglong(real), at(1797135230), at(1797135230)}),
        count(QStringLiteral("Id>?"), {qlonglong(real)}));
    // At least eight rows, so the equality above cannot hold just because the import brought
    // nothing.
    EXPECT_GE(count(QStringLiteral("Id>?"), {qlonglong(real)}), 8);

    const long other = folder(1, QStringLiteral("Andere"));
    const QString file = tempPath(QStringLiteral("andere.html"));
    // Other spellings: lower-case names, single quotes, an unquoted value, milliseconds,
    // microseconds, a trailing empty tag, and for B a zero and a word as dates. C hides a second
    // href, a date and tags inside its ICON_URI value.
    ASSERT_TRUE(writeAll(file, netscape("<DT><H3 add_date='1600000000' last_modified=1600000100>Ordner</H3>\n"
                                        "<DL><p>\n"
                                        "<DT><A HREF=\"https://a.example/\" ADD_DATE=\"1600000000123\" "
                                        "LAST_VISIT=\"1600000200000000\" TAGS=\"x, y,\">A</A>\n"
                                        "<DT><A HREF=\"https://b.example/\" ADD_DATE=\"0\" LAST_VISIT=\"nie\">B</A>\n"
                                        // Names inside another attribute's value are part of that value.
                                        "<DT><A ICON_URI=\"https://c.example/i?x href=https://falsch.example/ "
                                        "add_date=1 tags=falsch\" HREF=\"https://c.example/\" ADD_DATE=\"1600000300\">C</A>\n"
                                        "</DL><p>\n")));
    ASSERT_TRUE(cImport->Netscape(file, other, 0, false, false));
    // Five seconds before the end of the import, in the store's text form; that fixed-width form
    // sorts as time does, so a plain string comparison below checks "not earlier than".
    const QString before = QDateTime::currentDateTime().addSecs(-5).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString got = datesOf(other);
    EXPECT_TRUE(got.contains(QStringLiteral("Ordner | %1 | - | %2 | -\n").arg(at(1600000000), at(1600000100))))
        << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("A | %1 | %2 | - | x, y\n").arg(at(1600000000), at(1600000200))));
    // No usable date: the entry is dated by the import, as entries of older files are.
    const QString b = got.section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(b.startsWith(QStringLiteral("B | "))) << got.toStdString();
    EXPECT_GE(b.section(QStringLiteral(" | "), 1, 1), before);
    EXPECT_TRUE(b.endsWith(QStringLiteral(" | - | - | -")));
    EXPECT_TRUE(got.contains(QStringLiteral("C | %1 | - | - | -\n").arg(at(1600000300)))) << got.toStdString();
    // C gets exactly one row with its real HREF, none with the address from inside ICON_URI.
    EXPECT_EQ(count(QStringLiteral("Id>? AND Titel='C' AND URL='https://c.example/'"), {qlonglong(other)}), 1);

    // A file of the old program carries none of it: dated now, no other date, no keywords.
    const long old = folder(1, QStringLiteral("Alt"));
    ASSERT_TRUE(cImport->Netscape(fixture(QStringLiteral("netscape/windows-1252.html")), old, 0, false, false));
    // Counts entries of the old file that have an added date before the import, any other date, or
    // keywords; there must be none.
    EXPECT_EQ(count(QStringLiteral("Id IN (SELECT Id FROM Favoriten WHERE Parent<>1 AND Id>?) AND (datAdded<? OR "
                                   "LastAccess IS NOT NULL OR datEdited IS NOT NULL OR Stichworte<>'')"),
                    {qlonglong(old), before}),
              0);
}

// An entry overwritten by an import takes the dates the file gives and keeps the others; a
// folder that is only reused (no overwrite) keeps all of its own.
TEST_F(NetscapeExtrasTest, OverwriteTakesTheFilesDatesReuseDoesNot) {
    // Target folder already holding a folder and a bookmark with their own dates and keywords,
    // both of which the file names again.
    const long to = folder(1, QStringLiteral("Ziel"));
    const long f = folder(to, QStringLiteral("Ordner"));
    setDates(f, QStringLiteral("2001-01-01 00:00:00"), QVariant(), QVariant());
    const long a = bookmark(f, QStringLiteral("A"), QStringLiteral("https://a.example/"));
    setDates(a, QStringLiteral("2001-01-01 00:00:00"), QStringLiteral("2002-02-02 00:00:00"), QVariant(),
             QStringLiteral("alt"));
    const QString file = tempPath(QStringLiteral("neu.html"));
    // The file's A has another address, so without overwrite it is added beside the old A rather
    // than replacing it.
    ASSERT_TRUE(writeAll(file, netscape("<DT><H3 ADD_DATE=\"1500000000\">Ordner</H3>\n<DL><p>\n"
                                        "<DT><A HREF=\"https://a.example/neu\" ADD_DATE=\"1600000000\" "
                                        "LAST_MODIFIED=\"1600000100\" TAGS=\"neu\">A</A>\n</DL><p>\n")));
    ASSERT_TRUE(cImport->Netscape(file, to, 0, false, false));
    // The old A and the reused folder keep their own dates; only the new A carries the file's
    // dates and tags.
    EXPECT_EQ(datesOf(to), QStringLiteral("A | 2001-01-01 00:00:00 | 2002-02-02 00:00:00 | - | alt\n"
                                          "A | %1 | - | %2 | neu\n"
                                          "Ordner | 2001-01-01 00:00:00 | - | - | -\n")
                               .arg(UnixToDbDate(1600000000), UnixToDbDate(1600000100)));

    // Drops the A just added, so the next import meets only the old one.
    db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Parent=? AND Stichworte='neu'"), {qlonglong(f)});
    // With the last argument true the old A takes the file's added date, modified date and tags,
    // but keeps its visit date because the file gives none.
    ASSERT_TRUE(cImport->Netscape(file, to, 0, false, true));
    const QStringList got = datesOf(to).split(QLatin1Char('\n'));
    // Two rows plus the empty string after the last line break.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got.at(0), QStringLiteral("A | %1 | 2002-02-02 00:00:00 | %2 | neu")
                             .arg(UnixToDbDate(1600000000), UnixToDbDate(1600000100)));
    // In this mode the folder takes the file's added date as well; its other cells are not
    // checked.
    EXPECT_TRUE(got.at(1).startsWith(QStringLiteral("Ordner | %1 | - | ").arg(UnixToDbDate(1500000000))))
        << got.at(1).toStdString();
}
