/*
 * Exercises clsBookmark and the store's read and data layers through the StoreTest fixture. It
 * covers property rules and change tracking, when Save writes and raises its signals, tree queries
 * on ancestry, paths and the trash, same-title handling when adding, deletion through the trash,
 * and emptying and merging folders. It also checks that CompareTitles and the sorted queries
 * follow one title order. Most tests call openNew, build rows with the fixture's folder and
 * bookmark helpers, then check the table Favoriten directly through db(), parentOf, exists and
 * count. Prompt answers are queued in order with prompts().setNextAnswer, and each question asked
 * is recorded for later checks.
 */
#include "StoreFixture.h"

#include <QSignalSpy>

TEST_F(StoreTest, RecordPropertyRulesAndChangeTracking) {
    clsBookmark r;
    EXPECT_FALSE(r.Changed());
    struct Row {
        QString in, stored;
    };
    for (const Row& row :
         {Row{"WWW.Example.org", "http://WWW.Example.org"}, Row{"http://www.a.de", "http://www.a.de"},
          Row{"ftp://x", "ftp://x"}, Row{"www." + QString(300, 'a'), "http://www." + QString(300, 'a')}}) {
        // Changed is cleared before each row, so the check below sees only this setter's effect.
        r.setChanged(false);
        r.setStrURL(row.in);
        EXPECT_EQ(r.strURL(), row.stored);
        EXPECT_TRUE(r.Changed());
    }
    r.setChanged(false);
    r.setStrURL(r.strURL());
    EXPECT_FALSE(r.Changed()) << "same value leaves Changed alone";
    // Titles are cut to 255 characters, so 300 't' come back as 255.
    r.setStrTitel(QString(300, QLatin1Char('t')));
    EXPECT_EQ(r.strTitel().size(), 255);
    r.setChanged(false);
    // These equal the values the record already holds, so neither marks Changed, while
    // setDatLastModified marks even then.
    r.setIntBewertung(0);
    r.setStrBeschreibung(QString());
    EXPECT_FALSE(r.Changed());
    r.setDatLastModified(clsBookmark::NoDate());
    EXPECT_TRUE(r.Changed()) << "last-modified always marks";

    r.FillData(12, "T", "www.x.de", "", "", true, false, 1, "", "kaputt", "", "", 0, 0, "");
    EXPECT_EQ(r.strKey(), QStringLiteral("fo_12"));
    EXPECT_EQ(r.strURL(), QStringLiteral("http://www.x.de"));
    EXPECT_TRUE(clsBookmark::IsNoDate(r.datAdded()));
    EXPECT_EQ(r.datAdded().date(), QDate(1800, 1, 1));
    EXPECT_FALSE(r.Changed());
    // A false sixth argument gives the prefix "fi_", and this row comes out deletable.
    r.FillData(7, "T", "", "", "", false, false, 3, "", "", "", "", 0, 0, "");
    EXPECT_EQ(r.strKey(), QStringLiteral("fi_7"));
    EXPECT_TRUE(r.blnCanDelete());
}

// The events come once the row is written: a save that fails (a busy or read-only store) must
// not show a title the store does not hold.
TEST_F(StoreTest, SaveRaisesEventsAfterWritingAndTouchesOnlyEditableFields) {
    openNew();
    const long f = folder(1, QStringLiteral("Ordner"));
    const long id = bookmark(f, QStringLiteral("Alt"));
    // LastAccess and the rating are set behind the record's back, so the later read can show that
    // Save leaves LastAccess as it was.
    db().Execute(QStringLiteral("UPDATE Favoriten SET LastAccess='2020-05-06 07:08:09', bytBewertung=1 WHERE Id=?"),
                 {qlonglong(id)});
    auto r = read().GetBookmarkWithId(id);
    QString titleInStoreWhenRaised;
    // The slot reads the title straight from the table while the signal is handled, which proves
    // the row is written before TitleChanged fires.
    QObject::connect(r.get(), &clsBookmark::TitleChanged, [&](const QString& key, const QString& title) {
        EXPECT_EQ(key, QStringLiteral("fi_%1").arg(id));
        EXPECT_EQ(title, QStringLiteral("Neu"));
        titleInStoreWhenRaised =
            db().Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toString();
    });
    // RatingChanged carries the new rating as its second argument, read below at index 1.
    QSignalSpy rating(r.get(), &clsBookmark::RatingChanged);
    r->setStrTitel(QStringLiteral("Neu"));
    r->setIntBewertung(4);
    r->Save();
    EXPECT_EQ(titleInStoreWhenRaised, QStringLiteral("Neu"));
    ASSERT_EQ(rating.count(), 1);
    EXPECT_EQ(rating.at(0).at(1).toInt(), 4);
    EXPECT_FALSE(r->Changed());

    // A fresh read shows what reached the store: the new title, the same parent and LastAccess,
    // and a datEdited that Save set.
    auto again = read().GetBookmarkWithId(id);
    EXPECT_EQ(again->strTitel(), QStringLiteral("Neu"));
    EXPECT_EQ(again->lngParent(), f);
    EXPECT_EQ(again->datLastAccess(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    EXPECT_FALSE(clsBookmark::IsNoDate(again->datEdited()));

    // again holds no edits, so Save neither writes nor signals.
    QSignalSpy title(again.get(), &clsBookmark::TitleChanged);
    again->Save();
    EXPECT_EQ(title.count(), 0) << "saving unchanged raises nothing";

    QSignalSpy moved(again.get(), &clsBookmark::HasMoved);
    // setLngParent, setLngHTTPStatus and setDatLastAccess write their column at once without Save.
    // The third read shows the new values with Changed still false.
    again->setLngParent(1);
    EXPECT_EQ(parentOf(id), 1) << "parent is written at once";
    ASSERT_EQ(moved.count(), 1);
    again->setLngHTTPStatus(404);
    again->setDatLastAccess(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    auto third = read().GetBookmarkWithId(id);
    EXPECT_EQ(third->lngHTTPStatus(), 404);
    EXPECT_EQ(third->datLastAccess(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(third->Changed());
}

TEST_F(StoreTest, QueriesAnswerAncestryPathsAndTrash) {
    openNew();
    const long reisen = folder(1, QStringLiteral("Reisen"));
    const long bahn = folder(reisen, QStringLiteral("Bahn"));
    const long link = bookmark(bahn, QStringLiteral("Fahrplan"));
    // The new store already has a trash folder; the next two rows build a two-level subtree inside
    // it.
    const long trash = read().GetTrashId();
    const long t1 = folder(trash, QStringLiteral("alt"));
    const long t2 = bookmark(folder(t1, QStringLiteral("älter")), QStringLiteral("x"));

    // An unknown id yields a record with lngId 0, not null. GetBookmarkFromQuery returns nullptr
    // when the query finds no row, and otherwise takes the first Id, here the root 1.
    EXPECT_EQ(read().GetBookmarkWithId(99999)->lngId(), 0);
    EXPECT_EQ(
        read().GetBookmarkFromQuery(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel=?"), {QStringLiteral("nix")}),
        nullptr);
    EXPECT_EQ(
        read().GetBookmarkFromQuery(QStringLiteral("SELECT Id FROM Favoriten WHERE Ordner<>0 ORDER BY Id"))->lngId(),
        1);

    struct Child {
        long child, parent;
        bool expected;
    };
    // EntryIsChild holds for any ancestor, the root and the trash included. It is false for the
    // entry itself, for the reverse direction and for an unknown id.
    for (const Child& c : {Child{link, reisen, true}, Child{link, 1, true}, Child{link, link, false},
                           Child{reisen, bahn, false}, Child{t2, trash, true}, Child{99999, 1, false}})
        EXPECT_EQ(read().EntryIsChild(c.child, c.parent), c.expected) << c.child << " under " << c.parent;

    // The folders above the entry are listed from the top, joined by " / ", with the root shown as
    // "Bookmarks". The root itself and an unknown id give an empty string.
    EXPECT_EQ(read().GetOrdnerStruktur(link), QStringLiteral("Bookmarks / Reisen / Bahn"));
    EXPECT_EQ(read().GetOrdnerStruktur(reisen), QStringLiteral("Bookmarks"));
    EXPECT_EQ(read().GetOrdnerStruktur(1), QString());
    EXPECT_EQ(read().GetOrdnerStruktur(99999), QString());
    EXPECT_TRUE(read().HasSubitems(1));
    EXPECT_FALSE(read().HasSubitems(link));
    EXPECT_TRUE(read().GetBookmarkWithId(reisen)->blnHasChildren());

    // Long paths keep the nearest folders.
    long deep = 1;
    // Twelve nested folders of 101 or more characters each give a path too long to keep whole. The
    // end with the deepest folder "11xxx…" is kept and the leading "Bookmarks" is dropped.
    for (int i = 0; i < 12; ++i)
        deep = folder(deep, QStringLiteral("%1").arg(i) + QString(100, QLatin1Char('x')));
    const QString path = read().GetOrdnerStruktur(bookmark(deep, QStringLiteral("tief")));
    EXPECT_TRUE(path.endsWith(QStringLiteral("11") + QString(100, QLatin1Char('x'))));
    EXPECT_FALSE(path.startsWith(QStringLiteral("Bookmarks")));

    // Once every row flagged Trash is removed, GetTrashId gives 0.
    db().Execute(QStringLiteral("DELETE FROM Favoriten WHERE Trash<>0"));
    EXPECT_EQ(read().GetTrashId(), 0);
}

TEST_F(StoreTest, SameTitleRulesWhenAdding) {
    openNew();
    const long f = folder(1, QStringLiteral("Ziel"));
    const long first = data().AddFileToDb(f, QStringLiteral("Titel"), QStringLiteral("http://a/"),
                                          QStringLiteral("Beschreibung"), QStringLiteral("k"), 2, false, false);
    struct Row {
        const char* name;
        bool force, overwrite;
        QString desc;
        bool sameId;
        QString url, descAfter;
    };
    // Rows run in order, each on the state the row before left. Without force or overwrite, the
    // existing id is reused untouched. Overwrite replaces the URL and takes a new description only
    // when one is given. Overwrite wins even with force set. Force alone adds a second entry and
    // leaves the first as it was.
    const Row rows[] = {
        {"reuse", false, false, "neu", true, "http://a/", "Beschreibung"},
        {"overwrite keeps description when new is empty", false, true, "", true, "http://b/", "Beschreibung"},
        {"overwrite wins over force", true, true, "anders", true, "http://b/", "anders"},
        {"force adds a second", true, false, "", false, "http://b/", "anders"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const long id = data().AddFileToDb(f, QStringLiteral("Titel"), QStringLiteral("http://b/"), r.desc, {}, 0,
                                           r.force, r.overwrite);
        EXPECT_EQ(id == first, r.sameId);
        auto rec = read().GetBookmarkWithId(first);
        EXPECT_EQ(rec->strURL(), r.url);
        EXPECT_EQ(rec->strBeschreibung(), r.descAfter);
        EXPECT_EQ(rec->intBewertung(), 2) << "rating 0 never overwrites";
    }

    // Folders: force wins over overwrite.
    const long sub = folder(f, QStringLiteral("Sub"));
    // Adding a same-titled folder returns the existing one. With the last argument true, its
    // description is replaced. A true sixth argument makes a new folder even with the last one
    // set.
    EXPECT_EQ(folder(f, QStringLiteral("Sub")), sub);
    EXPECT_EQ(data().AddFolderToDb(f, QStringLiteral("Sub"), QStringLiteral("d"), {}, 0, false, true), sub);
    EXPECT_EQ(read().GetBookmarkWithId(sub)->strBeschreibung(), QStringLiteral("d"));
    EXPECT_NE(data().AddFolderToDb(f, QStringLiteral("Sub"), {}, {}, 0, true, true), sub);
    EXPECT_NE(bookmark(f, QStringLiteral("Sub")), sub) << "a bookmark never matches a folder";

    // Awkward titles are stored and found as they are.
    for (const QString& title :
         {QStringLiteral("O'Neil|x"), QStringLiteral("100% _echt_"), QStringLiteral("C:\\pfad\\"),
          QStringLiteral("Ärger über Öl"), QStringLiteral("日本語 Ελληνικά"), QString(300, QLatin1Char('L'))}) {
        // Quotes, pipes, percent and underscore signs, backslashes and non-Latin letters match
        // literally, so adding a title twice returns the same id. The 300-character title comes
        // back cut to 255 and still matches itself, and a folder of that title is kept apart from
        // the bookmark.
        const long id = bookmark(f, title);
        EXPECT_EQ(bookmark(f, title), id) << qPrintable(title);
        EXPECT_EQ(read().GetBookmarkWithId(id)->strTitel(), title.left(255));
        EXPECT_EQ(read().GetBookmarkWithId(folder(f, title))->strTitel(), title.left(255));
    }
}

TEST_F(StoreTest, DeletingThroughTheTrashAndForGood) {
    openNew();
    const long trash = read().GetTrashId();
    const long f = folder(1, QStringLiteral("Ordner"));
    const long inside = bookmark(f, QStringLiteral("drin"));

    // Outside the trash, DeleteEntry moves the entry into the trash with its contents and returns
    // the trash id.
    EXPECT_EQ(data().DeleteEntry(f, false, false), trash);
    EXPECT_TRUE(prompts().requests().isEmpty()) << "moving to the trash asks nothing";
    EXPECT_EQ(parentOf(f), trash);
    EXPECT_EQ(parentOf(inside), f);

    // From inside the trash: both questions, No stops.
    prompts().setNextAnswer(PromptAnswer::No);
    // From inside the trash, AskDelete comes first, and a folder with entries then gets
    // AskDeleteWithSubitems. A No to either returns -1 and keeps everything, and the first
    // question defaults to No.
    EXPECT_EQ(data().DeleteEntry(f, false, false), -1);
    prompts().setNextAnswer(PromptAnswer::Yes);
    prompts().setNextAnswer(PromptAnswer::No);
    EXPECT_EQ(data().DeleteEntry(f, false, false), -1);
    EXPECT_EQ(prompts().texts(),
              (QStringList{GetLanguageText(QStringLiteral("AskDelete")), GetLanguageText(QStringLiteral("AskDelete")),
                           GetLanguageText(QStringLiteral("AskDeleteWithSubitems"))}));
    EXPECT_EQ(prompts().requests().first().defaultAnswer, PromptAnswer::No);
    prompts().setNextAnswer(PromptAnswer::Yes);
    prompts().setNextAnswer(PromptAnswer::Yes);
    // Two Yes answers delete the folder for good and return 0.
    EXPECT_EQ(data().DeleteEntry(f, false, false), 0);
    EXPECT_FALSE(exists(f));
    EXPECT_FALSE(exists(inside)) << "the subtree goes with it";

    // Trash off: always for good; never-ask skips the questions.
    cSettings->setBlnUseTrash(false);
    prompts().clear();
    const long b = bookmark(1, QStringLiteral("weg"));
    EXPECT_EQ(data().DeleteEntry(b, true, false), 0);
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(prompts().requests().isEmpty());
    // The trash is switched back on so the last case runs with it in use.
    cSettings->setBlnUseTrash(true);

    // No trash folder: one is made at the first deletion.
    db().Execute(QStringLiteral("DELETE FROM Favoriten WHERE Trash<>0"));
    const long c = bookmark(1, QStringLiteral("c"));
    // With no trash row, the first deletion makes a trash folder and returns its id, which
    // GetTrashId then gives. Id 0 deletes nothing and returns 0.
    const long newTrash = data().DeleteEntry(c, false, false);
    EXPECT_GT(newTrash, 0);
    EXPECT_EQ(read().GetTrashId(), newTrash);
    EXPECT_EQ(parentOf(c), newTrash);
    EXPECT_EQ(data().DeleteEntry(0, false, false), 0);
}

TEST_F(StoreTest, EmptyingFolders) {
    openNew();
    const long trash = read().GetTrashId();
    const long a = bookmark(1, QStringLiteral("a"));
    const long f = folder(1, QStringLiteral("f"));
    bookmark(f, QStringLiteral("b"));
    // Emptying the root moves every entry but the trash into the trash, asks nothing and returns
    // true.
    EXPECT_TRUE(data().EmptyFolder(1));
    EXPECT_TRUE(exists(trash)) << "emptying the root leaves the trash in place";
    EXPECT_EQ(parentOf(trash), 1);
    EXPECT_EQ(parentOf(a), trash);
    EXPECT_EQ(parentOf(f), trash);
    EXPECT_TRUE(prompts().requests().isEmpty());
    EXPECT_TRUE(data().EmptyFolder(trash));
    EXPECT_EQ(count(), 2) << "entries of the trash go for good";
    // Id 0 gives false.
    EXPECT_FALSE(data().EmptyFolder(0));
}

TEST_F(StoreTest, MovingFoldersMergesOneLevel) {
    openNew();
    const long target = folder(1, QStringLiteral("Ziel"));
    const long existing = folder(target, QStringLiteral("A"));
    const long existingSub = folder(existing, QStringLiteral("Sub"));

    // askSetting is passed to setBlnAskObZusammenführen. The answer, when present, is queued for
    // the merge question.
    struct Row {
        const char* name;
        bool askSetting;
        std::optional<PromptAnswer> answer;
        bool merged;
    };
    const Row rows[] = {
        {"setting off merges", false, std::nullopt, true},
        {"asked, Yes merges", true, PromptAnswer::Yes, true},
        {"asked, No moves beside", true, PromptAnswer::No, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cSettings->setBlnAskObZusammenführen(r.askSetting);
        prompts().clear();
        if (r.answer)
            prompts().setNextAnswer(*r.answer);
        // Each row moves a new folder "A" from the root into target, where a folder "A" already
        // exists.
        const long moved = folder(1, QStringLiteral("A"));
        const long child = bookmark(moved, QStringLiteral("kind"), QStringLiteral("http://kind/") + r.name);
        const long sub = folder(moved, QStringLiteral("Sub"));
        EXPECT_TRUE(data().MoveEntry(moved, target));
        // A merge removes the moved folder and puts its direct entries into the existing "A". Its
        // "Sub" moves as it is instead of merging into existingSub, so existing ends up holding
        // two folders named Sub.
        if (r.merged) {
            EXPECT_FALSE(exists(moved));
            EXPECT_EQ(parentOf(child), existing);
            EXPECT_EQ(parentOf(sub), existing) << "one level deep: a second Sub";
            EXPECT_NE(sub, existingSub);
        } else {
            EXPECT_EQ(parentOf(moved), target);
            EXPECT_EQ(parentOf(child), moved);
        }
        // The question comes only when the setting is on. Its text names the folder, and it
        // defaults to Yes.
        EXPECT_EQ(prompts().requests().size(), r.askSetting ? 1 : 0);
        if (r.askSetting) {
            EXPECT_EQ(prompts().texts().first(),
                      GetLanguageText(QStringLiteral("AskMerge"), QString(), QStringLiteral("A")));
            EXPECT_EQ(prompts().requests().first().defaultAnswer, PromptAnswer::Yes);
        }
    }
    const long b = bookmark(1, QStringLiteral("A"));
    EXPECT_TRUE(data().MoveEntry(b, target));
    EXPECT_EQ(parentOf(b), target) << "a bookmark is simply moved";
}

TEST_F(StoreTest, TemporaryEntriesAndGermanTitleOrder) {
    openNew();
    for (const char* t : {"Zebra", "Birne", "Äpfel", "apfel", "Ölkanne", "ober"})
        bookmark(1, QString::fromUtf8(t));
    // An entry added with rating 255 is removed by DeleteTemporaryItems, which leaves no row with
    // bytBewertung 255.
    data().AddFileToDb(1, QStringLiteral("temp"), QStringLiteral("http://t/"), {}, {}, 255, true, false);
    data().DeleteTemporaryItems();
    EXPECT_EQ(count(QStringLiteral("bytBewertung=255")), 0);
    QStringList titles;
    // strSortSQL from the settings supplies the ordering. The expected list ignores case and
    // umlaut dots, and puts "apfel" before "Äpfel" because their letters otherwise match.
    auto rs = db().OpenRecordset(QStringLiteral("SELECT Titel FROM Favoriten WHERE Parent=1 AND Ordner=0") +
                                 cSettings->strSortSQL());
    for (; !rs->EOF_(); rs->MoveNext())
        titles << rs->Text(QStringLiteral("Titel"));
    EXPECT_EQ(titles, (QStringList{"apfel", "Äpfel", "Birne", "ober", "Ölkanne", "Zebra"}));
}

// The rule the title order follows, written out plainly: lower case, the accent of a composed
// letter dropped and sharp s read as "ss" decide first; the lower-cased texts decide between
// otherwise equal titles.
static int ReferenceTitleOrder(const QString& a, const QString& b) {
    // Each character is lower-cased, ß becomes "ss" and a canonical decomposition keeps only its
    // first character. So "Äpfel" becomes "apfel" and "Straße" becomes "strasse".
    const auto primary = [](const QString& s) {
        QString out;
        for (QChar c : s) {
            const QChar lower = c.toLower();
            if (lower == QChar(0x00DF))
                out += QLatin1String("ss");
            else if (lower.decompositionTag() == QChar::Canonical && !lower.decomposition().isEmpty())
                out += lower.decomposition().at(0);
            else
                out += lower;
        }
        return out;
    };
    // Any compare result is folded to -1, 0 or 1, the form CompareTitles is checked against.
    const auto sign = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
    if (const int r = sign(primary(a).compare(primary(b))))
        return r;
    // Only when the primary forms are equal do the lower-cased originals decide, so "apfel"
    // against "Äpfel" gives -1 because 'a' sorts before 'ä'.
    return sign(a.toLower().compare(b.toLower()));
}

TEST_F(StoreTest, TitleOrderOfTheEngineFollowsTheRuleForAnyText) {
    // The hand-picked titles cover sharp s, composed and decomposed accents, dotted capital I,
    // non-Latin scripts, a surrogate pair, a byte order mark and the empty string.
    QStringList titles = {QStringLiteral("Straße"),     QStringLiteral("Strasse"),  QStringLiteral("STRASSE"),
                          QStringLiteral("straßen"),    QStringLiteral("Stras"),    QStringLiteral("ß"),
                          QStringLiteral("ss"),         QStringLiteral("sß"),       QStringLiteral("Äpfel"),
                          QStringLiteral("apfel"),      QStringLiteral("Apfel"),    QStringLiteral("Àpfel"),
                          QStringLiteral("İstanbul"),   QStringLiteral("istanbul"), QStringLiteral("Ölkanne"),
                          QStringLiteral("Oel"),        QStringLiteral("élan"),     QStringLiteral("Elan"),
                          QStringLiteral("e\u0301lan"), QStringLiteral("日本"),     QStringLiteral("😀 Gesicht"),
                          QStringLiteral("\uFEFFBOM"),  QStringLiteral(""),         QStringLiteral("Ω"),
                          QStringLiteral("ω")};
    // Generated titles from a small alphabet of letters that differ only in case and accents,
    // so that the ties and the second step are reached often.
    const QString alphabet = QStringLiteral("aAäÄsSßoOöÖeéE ");
    // A linear congruential step from seed 7 makes the 400 generated titles the same on every run.
    // Their lengths cycle from 1 to 6 by i % 6.
    quint32 seed = 7;
    for (int i = 0; i < 400; ++i) {
        QString t;
        for (int n = 1 + i % 6; n > 0; --n) {
            seed = seed * 1664525u + 1013904223u;
            // The state shifted right by 8, modulo the alphabet size, picks each letter.
            t += alphabet.at(int((seed >> 8) % alphabet.size()));
        }
        titles << t;
    }
    // Every ordered pair is compared, equal pairs included, so CompareTitles must agree in both
    // directions. ASSERT stops at the first mismatch.
    for (const QString& a : titles)
        for (const QString& b : titles)
            ASSERT_EQ(CompareTitles(a, b), ReferenceTitleOrder(a, b)) << a.toStdString() << " / " << b.toStdString();

    // The same order comes out of the store's sorted queries, which compare the stored UTF-8.
    openNew();
    // The true force argument gives each equal title its own row, so the count check below holds.
    for (const QString& t : titles)
        data().AddFileToDb(1, t, QStringLiteral("http://t/"), {}, {}, 0, true, false);
    QStringList stored;
    auto rs = db().OpenRecordset(QStringLiteral("SELECT Titel FROM Favoriten WHERE Parent=1 AND Ordner=0 "
                                                "ORDER BY Titel COLLATE NOCASE, Id"));
    for (; !rs->EOF_(); rs->MoveNext())
        stored << rs->Text(QStringLiteral("Titel"));
    ASSERT_EQ(stored.size(), titles.size());
    // Only neighbouring rows are checked, so titles of equal rank may come in either order, held
    // fixed by Id.
    for (qsizetype i = 1; i < stored.size(); ++i)
        EXPECT_LE(ReferenceTitleOrder(stored.at(i - 1), stored.at(i)), 0)
            << stored.at(i - 1).toStdString() << " before " << stored.at(i).toStdString();
}
