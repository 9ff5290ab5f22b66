// Imports keep what the file holds: every text decoded as written, every address whole, every
// bookmark of a source kept apart from its namesakes.

#include "ExchangeTest.h"

#include "exchange/clsImport.h"
#include "exchange/modExchangeText.h"
#include "store/clsBookmark.h"

using LosslessTest = ExchangeTest;

namespace {
// Wraps the given DT lines in the Netscape bookmark header and one top-level list, so each test
// supplies only its entries.
QByteArray netscape(const QByteArray& body) {
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n" + body + "</DL><p>\n";
}
} // namespace

// Valid UTF-8 sequences are kept. Each byte that belongs to no valid sequence is read as
// Windows-1252 on its own, so both can mix in one text. Overlong and surrogate encodings and a
// sequence cut at the end count as invalid. NUL bytes are dropped. A byte-order mark selects the
// encoding and is removed. A charset declared in a meta tag overrides what the bytes look like.
TEST_F(LosslessTest, DecodingKeepsEveryValidSequence) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Row rows[] = {
        {"valid UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x98\x80",
         QStringLiteral("Grüße 😀")},
        {"UTF-8 with one stray byte",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xFC",
         QStringLiteral("Grüße ü")},
        {"pure Windows-1252",
         "Gr\xFC\xDF"
         "e \x80 \x84x\x93",
         QStringLiteral("Grüße \u20AC \u201Ex\u201C")},
        {"overlong and surrogate forms are single bytes", "\xC0\xAF\xED\xA0\x80", QStringLiteral("À¯í\u00A0€")},
        {"sequence cut at the end", "a\xE2\x82", QStringLiteral("a\u00E2\u201A")},
        {"NUL bytes are dropped", QByteArray("a\0b", 3), QStringLiteral("ab")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFK\xC3\xB6ln", QStringLiteral("Köln")},
        {"UTF-16LE byte-order mark", QByteArray("\xFF\xFEK\0\xF6\0", 6), QStringLiteral("Kö")},
        {"declared Windows-1252 wins over valid UTF-8",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\xC3\xBC",
         QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">Ã¼")},
        {"declared UTF-8 with a stray byte", "<meta charset=\"utf-8\">\xC3\xBC\xE4",
         QStringLiteral("<meta charset=\"utf-8\">üä")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DecodeText(r.bytes), r.text);
    }
}

// Files are decoded piece by piece (a megabyte at a time); the text must be what decoding the
// whole file at once gives, also where a piece ends inside a character.
TEST_F(LosslessTest, ReadingAFileGivesWhatDecodingItWholeGives) {
    // Each piece is 1048576 bytes. The filler of piece-1 bytes puts the next byte last in the
    // first piece: "\xC3" ends piece one and "\xBC" starts piece two.
    const qsizetype piece = 1 << 20;
    const QByteArray filler(piece - 1, 'a');
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // The four-byte row uses piece-2 filler bytes, so the emoji straddles the boundary with two
    // bytes on each side. The "three pieces" row puts the euro sequence right at the end of the
    // second piece.
    const Row rows[] = {
        {"empty", QByteArray()},
        {"small mixed", "Gr\xC3\xBC\xC3\x9F" "e \xFC \xF0\x9F\x98\x80 \x80"},
        {"two-byte character across the end of a piece", filler + "\xC3\xBC" + "b"},
        {"four-byte character across the end of a piece", filler.left(piece - 2) + "\xF0\x9F\x98\x80" + "b"},
        {"cut-off sequence at the end of a piece, then ASCII", filler + "\xC3" + "bc"},
        {"cut-off sequence at the very end", filler + "\xE2\x82"},
        {"stray byte at the end of a piece", filler + "\xFC" + "x"},
        {"NUL bytes in both pieces", QByteArray("a\0b", 3) + filler + QByteArray("c\0", 2)},
        {"byte-order mark and a long text", "\xEF\xBB\xBF" + filler + "\xC3\xBC\xC3\xBC"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFx"},
        {"declared Windows-1252", "<meta charset=\"windows-1252\">" + filler + "\xFC"},
        {"UTF-16", QByteArray("\xFF\xFEK\0\xF6\0", 6)},
        {"three pieces", filler + filler + "\xE2\x82\xAC" + filler},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = tempPath(QStringLiteral("piece.html"));
        ASSERT_TRUE(writeAll(file, r.bytes));
        QString text;
        ASSERT_EQ(ReadTextFile(file, text), FileRead::Ok);
        // EXPECT_TRUE with == avoids printing two megabyte-long texts on failure, which EXPECT_EQ
        // would do.
        EXPECT_TRUE(text == DecodeText(r.bytes));
    }
    // The limit holds for a file read in pieces, too.
    const QString big = tempPath(QStringLiteral("big.html"));
    // The file holds exactly 2*piece-2 bytes. A limit one byte lower is refused and a limit equal
    // to the size is accepted, so the limit is inclusive. All bytes are ASCII, so the text has one
    // character per byte.
    ASSERT_TRUE(writeAll(big, filler + filler));
    QString text;
    EXPECT_EQ(ReadTextFile(big, text, 2 * piece - 3), FileRead::TooLarge);
    EXPECT_EQ(ReadTextFile(big, text, 2 * piece - 2), FileRead::Ok);
    EXPECT_EQ(text.size(), 2 * piece - 2);
}

// Named, decimal and hexadecimal references decode, with either x or X, including code points
// above U+FFFF. Unknown names, zero, surrogates, values beyond U+10FFFF and empty numbers stay as
// written. So does an "&" without a nearby ";". The 40-letter row shows that a far-away semicolon
// does not end a reference, yet the following "&amp;" still decodes. Each "&" starts a new
// candidate.
TEST_F(LosslessTest, CharacterReferencesAreDecodedWhereTheyAreWhole) {
    struct Row {
        const char* name;
        QString text;
        QString decoded;
    };
    const Row rows[] = {
        {"named", QStringLiteral("a &amp; b &lt;c&gt; &quot;d&quot; &auml;"), QStringLiteral("a & b <c> \"d\" ä")},
        {"numeric", QStringLiteral("&#228;&#xE4;&#XE4;&#128512;&#x1F600;"), QStringLiteral("äää😀😀")},
        {"unknown or invalid stay", QStringLiteral("&bogus; &#0; &#xD800; &#x110000; &#; &#x;"),
         QStringLiteral("&bogus; &#0; &#xD800; &#x110000; &#; &#x;")},
        {"no semicolon", QStringLiteral("Tom & Jerry &amp"), QStringLiteral("Tom & Jerry &amp")},
        {"semicolon too far", QStringLiteral("&") + QString(40, QLatin1Char('x')) + QStringLiteral(";&amp;"),
         QStringLiteral("&") + QString(40, QLatin1Char('x')) + QStringLiteral(";&")},
        {"ampersands in a row", QStringLiteral("&&amp;&&lt;&"), QStringLiteral("&&&<&")},
        {"none", QStringLiteral("nichts"), QStringLiteral("nichts")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DecodeEntities(r.text), r.decoded);
    }
}

// Overwriting takes each target bookmark once per import: two source bookmarks of one title
// keep two addresses, also over repeated synchronisation cycles.
TEST_F(LosslessTest, SameTitledBookmarksKeepTheirOwnAddresses) {
    // Three bookmarks share one title but differ in address. The expected listing shows one line
    // per address, ordered by address.
    const QString file = tempPath(QStringLiteral("same.html"));
    ASSERT_TRUE(writeAll(file, netscape("<DT><A HREF=\"https://eins.example/\">Gleich</A>\n"
                                        "<DT><A HREF=\"https://zwei.example/\">Gleich</A>\n"
                                        "<DT><A HREF=\"https://drei.example/\">Gleich</A>\n")));
    const QString expected = QStringLiteral("Gleich <https://drei.example/>\n"
                                            "Gleich <https://eins.example/>\n"
                                            "Gleich <https://zwei.example/>\n");
    // Into an empty folder, twice (a synchronisation with overwriting, run again).
    const long empty = folder(1, QStringLiteral("leer"));
    // The final argument is the overwrite flag; it is the one the trash test varies. The second
    // identical import must neither add copies nor merge the namesakes.
    ASSERT_TRUE(cImport->Netscape(file, empty, 0, false, true));
    EXPECT_EQ(tree(empty), expected);
    ASSERT_TRUE(cImport->Netscape(file, empty, 0, false, true));
    EXPECT_EQ(tree(empty), expected);
    // Over two older namesakes: both are updated, the third is added.
    const long old = folder(1, QStringLiteral("alt"));
    bookmark(old, QStringLiteral("Gleich"), QStringLiteral("https://alt1.example/"));
    bookmark(old, QStringLiteral("Gleich"), QStringLiteral("https://alt2.example/"));
    // The two old namesakes take two of the imported addresses and the third is added, so none of
    // the old addresses remain.
    ASSERT_TRUE(cImport->Netscape(file, old, 0, false, true));
    EXPECT_EQ(tree(old), expected);
    // Outside an import, overwriting still updates the first namesake.
    store().cDatabaseData().AddFileToDb(old, QStringLiteral("Gleich"), QStringLiteral("https://neu.example/"),
                                        QString(), QString(), 0, true, true);
    EXPECT_EQ(count(QStringLiteral("Parent=? AND URL=?"), {qlonglong(old), QStringLiteral("https://neu.example/")}), 1);
    EXPECT_EQ(count(QStringLiteral("Parent=?"), {qlonglong(old)}), 3);
}

TEST_F(LosslessTest, AddressesStayWholeAndTitlesAreCutBetweenCharacters) {
    const QString longUrl = QStringLiteral("https://lang.example/?q=") + QString(400, QLatin1Char('a'));
    const QString tooLong = QStringLiteral("https://zulang.example/?q=") + QString(70000, QLatin1Char('b'));
    // 254 letters and an emoji: cutting at 255 units would split the emoji's surrogate pair.
    const QString emojiTitle = QString(254, QLatin1Char('t')) + QStringLiteral("😀 Ende");
    const QString file = tempPath(QStringLiteral("long.html"));
    ASSERT_TRUE(writeAll(file, netscape("<DT><A HREF=\"" + longUrl.toUtf8() + "\">Lang</A>\n" + "<DT><A HREF=\"" +
                                        tooLong.toUtf8() + "\">Zu lang</A>\n" +
                                        "<DT><A HREF=\"https://emoji.example/\">" + emojiTitle.toUtf8() + "</A>\n")));
    const long target = folder(1, QStringLiteral("lang"));
    prompts().clear();
    // The 400-character address is stored whole. The one of 70000 characters exceeds 64 KB, so it
    // is skipped with a single prompt and does not fail the import.
    ASSERT_TRUE(cImport->Netscape(file, target, 0, false, false));
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT URL FROM Favoriten WHERE Titel='Lang' AND Ordner=0")).toString(),
              longUrl);
    EXPECT_EQ(count(QStringLiteral("Titel='Zu lang'")), 0);
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                  "Der Eintrag \"Zu lang\" wurde nicht übernommen: seine Adresse ist länger als 64 KB.")});
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE URL='https://emoji.example/'")).toString(),
              QString(254, QLatin1Char('t')));

    // A bookmark edited through its record keeps a long address too.
    auto b = store().cDatabaseRead().GetBookmarkWithId(
        long(db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Lang' AND Ordner=0")).toLongLong()));
    ASSERT_TRUE(b);
    // Saving through the bookmark record applies the same rules: the longer address stays whole
    // and the title is cut before the surrogate pair.
    b->setStrURL(longUrl + QStringLiteral("x"));
    b->setStrTitel(emojiTitle);
    b->Save();
    EXPECT_EQ(db()->Scalar(QStringLiteral("SELECT URL FROM Favoriten WHERE Id=?"), {qlonglong(b->lngId())}).toString(),
              longUrl + QStringLiteral("x"));
    EXPECT_EQ(
        db()->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(b->lngId())}).toString(),
        QString(254, QLatin1Char('t')));
}

// An export that Firefox ESR wrote itself: separators share their line with the next bookmark
// or folder, the long address is escaped, the last list ends without "<p>".
TEST_F(LosslessTest, RealFirefoxExportImportsEveryEntry) {
    // The expected address has 30 parameters joined by "&". For example, i=0 gives "p0=xxxxxxxxxx"
    // and i=1 gives "&p1=xxxxxxxxxx".
    QString longUrl = QStringLiteral("https://lang.example/pfad?");
    for (int i = 0; i < 30; ++i)
        longUrl += QStringLiteral("%1p%2=xxxxxxxxxx").arg(i ? QStringLiteral("&") : QString()).arg(i);
    const long target = folder(1, QStringLiteral("firefox"));
    prompts().clear();
    ASSERT_TRUE(cImport->Netscape(fixture(QStringLiteral("netscape/firefox-esr-export.html")), target, 0, false, true));
    // Every entry of the fixture appears once. Entity-escaped text arrives decoded, as in "Bahn &
    // Bus", and the fixture's non-ASCII characters, including an emoji, arrive intact. No prompt
    // is shown.
    EXPECT_EQ(tree(target), QStringLiteral("[Nach dem Trenner]\n"
                                           "  Innen <https://innen.example/>\n"
                                           "[Reisen]\n"
                                           "  [Städte]\n"
                                           "    Köln – Dom 😀 <https://koeln.example/>\n"
                                           "  Bahn & Bus <https://bahn.example/>\n"
                                           "  Flug <https://flug.example/>\n"
                                           "  Lange Adresse <%1>\n"
                                           "Zuletzt <https://zuletzt.example/>\n")
                                .arg(longUrl));
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// A folder of the source that shares its title with the store's trash stays an ordinary folder.
TEST_F(LosslessTest, AFolderTitledLikeTheTrashIsNoMergeIntoIt) {
    // The store must have a trash with the title Papierkorb, or the test would prove nothing about
    // namesakes.
    const long trash = store().cDatabaseRead().GetTrashId();
    ASSERT_NE(trash, 0);
    const QString trashTitle =
        db()->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(trash)}).toString();
    ASSERT_EQ(trashTitle, QStringLiteral("Papierkorb"));
    const QString file = tempPath(QStringLiteral("papierkorb.html"));
    ASSERT_TRUE(writeAll(file, netscape("<DT><H3>Papierkorb</H3>\n<DL><p>\n"
                                        "<DT><A HREF=\"https://weg.example/\">Weg</A>\n</DL><p>\n")));
    // The file is imported into the root twice, first without and then with overwriting. Neither
    // run puts anything into the trash.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        ASSERT_TRUE(cImport->Netscape(file, 1, 0, false, overwrite));
        EXPECT_EQ(count(QStringLiteral("Parent=?"), {qlonglong(trash)}), 0);
    }
    // After both runs there is exactly one non-trash Papierkorb under the root, holding one Weg.
    // The overwriting run therefore reuses what the first run created instead of adding a second
    // copy.
    EXPECT_EQ(count(QStringLiteral("Titel='Papierkorb' AND Trash=0 AND Parent=1")), 1);
    EXPECT_EQ(count(QStringLiteral("Titel='Weg'")), 1);
}
