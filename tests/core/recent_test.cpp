/*
 * Checks clsRecent, which keeps recently opened stores in ten numbered slots of the "Recent"
 * settings section, newest in slot 1. Each slot holds a Position, a display text (Datei) and an
 * FTP user. The helpers read the raw Position keys back, so tests compare what is really stored,
 * with expected lists padded by empty strings for free slots. Further tests cover menu captions,
 * the limit on shown entries, the Changed signal, deletion and choosing an entry.
 */
#include "LkhTest.h"

#include "core/clsRecent.h"
#include "core/modSettingsStore.h"

#include <QFile>
#include <QSignalSpy>

namespace {
const QString kRecent = QStringLiteral("Recent");

// Builds numbered setting keys such as "Position3".
QString slotKey(const char* name, int n) {
    return QLatin1String(name) + QString::number(n);
}

// The "Position" of every slot, "" for free ones.
QStringList positions() {
    QStringList list;
    for (int n = 1; n <= clsRecent::kSlots; ++n)
        list << GetSetting(kRecent, slotKey("Position", n));
    return list;
}

QStringList padded(QStringList list) {
    while (list.size() < clsRecent::kSlots)
        list << QString();
    return list;
}

// Maps a letter to a store path, so stores("ab") gives /data/a.lkh and /data/b.lkh.
QString store(char letter) {
    return QStringLiteral("/data/%1.lkh").arg(QLatin1Char(letter));
}

QStringList stores(const char* letters) {
    QStringList list;
    for (const char* c = letters; *c; ++c)
        list << store(*c);
    return list;
}
} // namespace

class RecentTest : public LkhTest {
protected:
    void openAll(clsRecent& recent, const QStringList& targets) {
        for (const QString& t : targets)
            recent.RecentSet(t);
    }
};

TEST_F(RecentTest, RecentSetKeepsTheMostRecentFirst) {
    struct Row {
        const char* name;
        QStringList opened;
        QStringList expected;
    };
    // Traced for the second row: after a to j, the slots hold j down to a, with g in slot 4.
    // Reopening g puts it first and pushes j, i and h down one, so slots 5 to 10 keep f to a.
    const Row rows[] = {
        {"same store twice keeps one entry", stores("aa"), stores("a")},
        {"store in slot 4 moves up, slots 5 to 10 stay", stores("abcdefghijg"), stores("gjihfedcba")},
        {"eleventh store drops the oldest", stores("abcdefghijk"), stores("kjihgfedcb")},
        {"letter case makes two entries",
         {QStringLiteral("/x/A.lkh"), QStringLiteral("/x/a.lkh")},
         {QStringLiteral("/x/a.lkh"), QStringLiteral("/x/A.lkh")}},
        {"empty name records nothing", {QString(), store('a'), QString()}, stores("a")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearAllSettings();
        clsRecent recent;
        openAll(recent, row.opened);
        EXPECT_EQ(positions(), padded(row.expected));
    }
}

TEST_F(RecentTest, SlotsHoldDisplayTextAndFtpUser) {
    struct Row {
        const char* target;
        const char* user;
        const char* shown;
    };
    // Local files show only their file name. FTP targets show the scheme, host, ".." and file
    // name, with the scheme lower-cased, the host's case kept and a trailing slash dropped.
    // Nothing is shortened when the file sits directly under the host or there is no path.
    const Row rows[] = {
        {"/home/anna/Links.lkh", "", "Links.lkh"},
        {"/home/anna/Ohne Endung", "", "Ohne Endung"},
        {"ftp://host/a/b/links.lkh", "anna", "ftp://host/../links.lkh"},
        {"FTP://Host/dir/x.lkh/", "bert", "ftp://Host/../x.lkh"},
        {"ftp://host/links.lkh", "anna", "ftp://host/links.lkh"},
        {"ftp://host", "anna", "ftp://host"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        ClearAllSettings();
        clsRecent recent;
        recent.RecentSet(QString::fromUtf8(row.target), QString::fromUtf8(row.user));
        // Moved up from slot 2, the entry keeps the same text.
        recent.RecentSet(store('z'));
        recent.RecentSet(QString::fromUtf8(row.target), QString::fromUtf8(row.user));
        EXPECT_EQ(GetSetting(kRecent, QStringLiteral("Datei1")), QString::fromUtf8(row.shown));
        EXPECT_EQ(recent.RecentDisplayText(1), QString::fromUtf8(row.shown));
        // The display text is what Datei holds, while RecentFilename still returns the full
        // target.
        EXPECT_EQ(recent.RecentFilename(1), QString::fromUtf8(row.target));
        EXPECT_EQ(GetSetting(kRecent, QStringLiteral("FTPUser1")), QString::fromUtf8(row.user));
        EXPECT_EQ(recent.RecentUsername(1), QString::fromUtf8(row.user));
    }
}

TEST_F(RecentTest, MenuEntriesFollowTheLimit) {
    struct Row {
        const char* name;
        int limit;
        QStringList captions;
    };
    const Row rows[] = {
        {"default four", 4, {"&1 f.lkh", "&2 e.lkh", "&3 d.lkh", "&4 c.lkh"}},
        {"two", 2, {"&1 f.lkh", "&2 e.lkh"}},
        {"0 counts as 1", 0, {"&1 f.lkh"}},
        {"15 counts as 9, only used slots",
         15,
         {"&1 f.lkh", "&2 e.lkh", "&3 d.lkh", "&4 c.lkh", "&5 b.lkh", "&6 a.lkh"}},
    };
    // Set once before the loop: ClearAllSettings does not reset this in-memory value, so each new
    // clsRecent starts at 4.
    cSettings->setIntRecentEntries(4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearAllSettings();
        clsRecent recent;
        EXPECT_EQ(recent.intRecentEntries(), 4) << "starts from the settings";
        openAll(recent, stores("abcdef"));
        // Six stores are recorded, and the limit then decides how many captions RecentGet returns,
        // newest first, capped by the slots actually used.
        recent.setIntRecentEntries(row.limit);
        QStringList captions;
        for (const clsRecent::Entry& e : recent.RecentGet()) {
            captions << e.strCaption;
            // Each entry's strPosition is the full target of its own slot number.
            EXPECT_EQ(e.strPosition, recent.RecentFilename(e.Nummer));
        }
        EXPECT_EQ(captions, row.captions);
    }
}

TEST_F(RecentTest, LimitChangeAndStoreTellTheMenu) {
    clsRecent recent;
    QSignalSpy changed(&recent, &clsRecent::Changed);
    recent.RecentSet(store('a'));
    recent.RecentSet(store('a'));
    EXPECT_EQ(changed.count(), 2) << "the menu is rebuilt after every store, known or not";
    // Setting the unchanged limit emits nothing, while a different limit emits once.
    recent.setIntRecentEntries(recent.intRecentEntries());
    EXPECT_EQ(changed.count(), 2);
    recent.setIntRecentEntries(7);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(RecentTest, AmpersandInFileNameIsNoAccessKey) {
    clsRecent recent;
    recent.RecentSet(QStringLiteral("/data/Tom & Jerry.lkh"));
    ASSERT_EQ(recent.RecentGet().size(), 1);
    // The ampersand is doubled so the menu shows it literally; only the "&1" prefix is an access
    // key.
    EXPECT_EQ(recent.RecentGet().first().strCaption, QStringLiteral("&1 Tom && Jerry.lkh"));
}

TEST_F(RecentTest, DeleteMovesLaterSlotsUpAndFreesTheLast) {
    clsRecent recent;
    openAll(recent, stores("abcdefghij"));
    QSignalSpy changed(&recent, &clsRecent::Changed);
    // Slot 2 holds i, so h to a each move up one slot, slot 10 becomes free, and one Changed
    // signal is emitted.
    recent.RecentDelete(2);
    EXPECT_EQ(positions(), padded(stores("jhgfedcba")));
    EXPECT_EQ(recent.RecentDisplayText(2), QStringLiteral("h.lkh"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RecentTest, ChoosingAnEntry) {
    struct Row {
        const char* name;
        QString target;
        QString user;
        bool fileExists;
        const char* opened; // "file", "ftp" or "" for none
        QString message;    // the error box, "" for none
        bool staysInList;
    };
    // Both paths lie in the test's temp folder. Only the first row creates a file there, and each
    // row starts by removing it.
    const QString existing = tempPath(QStringLiteral("Links.lkh"));
    const QString missing = tempPath(QStringLiteral("Weg.lkh"));
    const Row rows[] = {
        {"existing file is opened", existing, QString(), true, "file", QString(), true},
        {"missing file is reported and leaves the list", missing, QString(), false, "",
         QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!").arg(missing), false},
        {"ftp entry with user is opened from the server", QStringLiteral("ftp://host/x/links.lkh"),
         QStringLiteral("anna"), false, "ftp", QString(), true},
        {"ftp entry without user is invalid", QStringLiteral("ftp://host/x/links.lkh"), QString(), false, "",
         QStringLiteral("Dies ist kein gültiger Recent-Eintrag"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearAllSettings();
        prompts().clear();
        QFile::remove(existing);
        if (row.fileExists) {
            QFile f(row.target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        clsRecent recent;
        // Recording the target and then store b puts the target in slot 2, which RecentChoose(2)
        // then picks.
        recent.RecentSet(row.target, row.user);
        recent.RecentSet(store('b'));
        QSignalSpy file(&recent, &clsRecent::OpenStore);
        QSignalSpy ftp(&recent, &clsRecent::OpenFtpStore);
        recent.RecentChoose(2);

        EXPECT_EQ(file.count(), QLatin1String(row.opened) == QLatin1String("file") ? 1 : 0);
        EXPECT_EQ(ftp.count(), QLatin1String(row.opened) == QLatin1String("ftp") ? 1 : 0);
        if (file.count() == 1) {
            EXPECT_EQ(file.first().at(0).toString(), row.target);
        }
        if (ftp.count() == 1) {
            EXPECT_EQ(ftp.first().at(0).toString(), row.target);
            EXPECT_EQ(ftp.first().at(1).toString(), row.user);
        }
        if (row.message.isEmpty()) {
            EXPECT_TRUE(prompts().requests().isEmpty());
        } else {
            ASSERT_EQ(prompts().requests().size(), 1);
            EXPECT_EQ(prompts().requests().first().strText, row.message);
            EXPECT_EQ(prompts().requests().first().strCaption, QStringLiteral("Fehler"));
            EXPECT_EQ(prompts().requests().first().icon, PromptIcon::Warning);
        }
        // A missing file is dropped from the list, while an FTP entry without a user gets an error
        // box yet stays.
        EXPECT_EQ(positions(), padded(row.staysInList ? QStringList{store('b'), row.target} : QStringList{store('b')}));
    }
}
