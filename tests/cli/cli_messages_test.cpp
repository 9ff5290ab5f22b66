// What lkh tells when it stops: every command explains itself on stderr, in German and in one
// form of address, and a full disk reads the same in every command.

#include "LkhTest.h"
#include "SmallMount.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/file.h>

namespace {

// The phrase every command must use when the disk is full.
const QString kDiskFull = QStringLiteral("Der Datenträger ist voll");

// An unreadable file reads as empty, so a later comparison still runs.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Texts for the user use "Sie"; a "du" form anywhere is the mistake this looks for.
bool UsesDu(const QString& text) {
    // The lookarounds keep words whole: "Bitte wählen Sie" does not match, because "wähle" is
    // followed by the word character "n", while "prüfe die Datei" does.
    static const QRegularExpression du(
        QStringLiteral("(?<![\\w])(du|Du|dein\\w*|Dein\\w*|dich|dir|wähle|gib|prüfe|versuche)(?![\\w])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return du.match(text).hasMatch();
}

// Qt's own texts for file errors, and strerror's in the C locale, are English.
bool HasEnglishFileError(const QString& text) {
    // Case is ignored, so "Directory" and "FILENAME" match as well; the German messages must
    // contain none of these.
    static const QRegularExpression english(
        QStringLiteral("canceled|Unknown error|No such file|Permission denied|Read-only file system|No space left|"
                       "Is a directory|directory|Filename"),
        QRegularExpression::CaseInsensitiveOption);
    return english.match(text).hasMatch();
}

class CliMessagesTest : public LkhTest {
protected:
    // Creates a store in the temporary directory and, given a password, sets it through
    // LKH_NEW_PASSWORD. Failures are reported, but the path is returned anyway.
    QString NewStore(const QString& name, const QString& password = QString()) {
        const QString path = tempPath(name);
        CliResult r = RunLkh({QStringLiteral("new"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (!password.isEmpty()) {
            r = RunLkh({QStringLiteral("passwd"), path}, {QStringLiteral("LKH_NEW_PASSWORD=") + password});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        return path;
    }
};

// Each command gets the encrypted store without LKH_PASSWORD. It must exit with 1, name the
// password protection and the variable, leave the store byte for byte unchanged and create no
// export file.
TEST_F(CliMessagesTest, EveryCommandSaysWhyAnEncryptedStoreWasNotOpenedWithoutAPassword) {
    const QString store = NewStore(QStringLiteral("geheim.lkh"), QStringLiteral("geheim"));
    const QString netscape = tempPath(QStringLiteral("bookmarks.html"));
    // A one-bookmark import file, so that import has something to read.
    WriteFile(netscape,
              "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n</DL>\n");
    const QString target = tempPath(QStringLiteral("out.html"));
    struct Row {
        const char* name;
        QStringList args;
        QStringList env;
    };
    const QString s = store;
    // Read and write commands alike; passwd also gets the new password, so the only thing missing
    // is the old one.
    const Row rows[] = {
        {"tree", {"tree", s}, {}},
        {"info", {"info", s}, {}},
        {"add", {"add", s, "--folder", "1", "t", "http://t.example/"}, {}},
        {"mkdir", {"mkdir", s, "--folder", "1", "f"}, {}},
        {"rm", {"rm", s, "3"}, {}},
        {"mv", {"mv", s, "3", "1"}, {}},
        {"repair", {"repair", s, "--to", "1"}, {}},
        {"compact", {"compact", s}, {}},
        {"passwd", {"passwd", s}, {"LKH_NEW_PASSWORD=neu"}},
        {"export", {"export", "netscape", s, target, "--folder", "1"}, {}},
        {"import", {"import", "netscape", s, netscape, "--to", "1"}, {}},
        {"check", {"check", s}, {}},
        {"search", {"search", s, "A"}, {}},
        {"dupes", {"dupes", s}, {}},
        {"mail", {"mail", s, "1", "--from", "a@a.example", "--to", "b@b.example", "--server", "127.0.0.1:1"}, {}},
    };
    const QByteArray before = ReadAll(store);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = RunLkh(row.args, row.env);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("durch ein Kennwort geschützt")) &&
                    r.err.contains(QStringLiteral("LKH_PASSWORD")))
            << r.err.toStdString();
    }
    EXPECT_EQ(ReadAll(store), before);
    EXPECT_FALSE(QFile::exists(target));
}

// A path that was never created: each listed command exits with 1 and says the file was not found.
TEST_F(CliMessagesTest, EveryCommandSaysThatTheStoreFileIsMissing) {
    const QString s = tempPath(QStringLiteral("fehlt.lkh"));
    const struct {
        const char* name;
        QStringList args;
    } rows[] = {
        {"tree", {"tree", s}},
        {"compact", {"compact", s}},
        {"check", {"check", s}},
        {"search", {"search", s, "A"}},
        {"dupes", {"dupes", s}},
        {"export", {"export", "netscape", s, tempPath(QStringLiteral("o.html")), "--folder", "1"}},
        {"mail", {"mail", s, "1", "--from", "a@a.example", "--to", "b@b.example", "--server", "127.0.0.1:1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = RunLkh(row.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("wurde nicht gefunden"))) << r.err.toStdString();
    }
}

// An empty file is no store; the message asks for another file in the "Sie" form and has no "du"
// form anywhere.
TEST_F(CliMessagesTest, AFileThatIsNoStoreIsToldInTheFormalAddress) {
    const QString text = tempPath(QStringLiteral("leer.lkh"));
    WriteFile(text, QByteArray());
    const CliResult r = RunLkh({QStringLiteral("info"), text});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Bitte wählen Sie eine andere Datei aus."))) << r.err.toStdString();
    EXPECT_FALSE(UsesDu(r.err)) << r.err.toStdString();
}

TEST_F(CliMessagesTest, AFullDiskReadsTheSameInEveryCommandAndNewLeavesNothingBehind) {
    // A 512k tmpfs; without root it cannot be mounted, and the test is skipped.
    SmallMount disk(tempPath(QStringLiteral("klein")), "512k");
    if (!disk.ok())
        GTEST_SKIP() << "needs root for a tmpfs";
    const QString store = disk.path() + QStringLiteral("/a.lkh");
    ASSERT_EQ(RunLkh({QStringLiteral("new"), store}).exitCode, 0);
    // Twenty entries with titles of about 2000 characters use up part of the small disk before
    // leaveFree(0) is called.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(RunLkh({QStringLiteral("add"), store, QStringLiteral("--folder"), QStringLiteral("1"),
                          QStringLiteral("Eintrag %1 ").arg(i) + QString(2000, QLatin1Char('x')),
                          QStringLiteral("http://example.org/%1").arg(i)})
                      .exitCode,
                  0);
    ASSERT_TRUE(disk.leaveFree(0));
    const QByteArray before = ReadAll(store);
    const QString fresh = disk.path() + QStringLiteral("/neu.lkh");

    const struct {
        const char* name;
        QStringList args;
        QStringList env;
    } rows[] = {
        {"add", {"add", store, "--folder", "1", "t", "http://t.example/" + QString(3000, QLatin1Char('y'))}, {}},
        {"compact", {"compact", store}, {}},
        {"passwd", {"passwd", store}, {"LKH_NEW_PASSWORD=geheim"}},
        {"new", {"new", fresh}, {}},
        {"export", {"export", "netscape", store, disk.path() + "/out.html", "--folder", "1"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = RunLkh(row.args, row.env);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(kDiskFull)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("3000"))) << r.err.toStdString();
    }
    // Every failure leaves the store's bytes as they were.
    EXPECT_EQ(ReadAll(store), before);
    // Nothing half-made stays beside the store.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.lkh")});

    // With room again, the name is free for a new store.
    disk.release();
    const CliResult again = RunLkh({QStringLiteral("new"), fresh});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(RunLkh({QStringLiteral("info"), fresh}).exitCode, 0);
}

TEST_F(CliMessagesTest, NewKeepsAFileItDidNotMake) {
    // A file held by another session is not replaced, and a failed "new" must not delete it.
    const QString store = NewStore(QStringLiteral("offen.lkh"));
    // The test holds a shared flock on the store; new --force must then exit with 1, give some
    // message and keep the bytes.
    QFile held(store);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_SH | LOCK_NB), 0);
    const QByteArray before = ReadAll(store);
    const CliResult r = RunLkh({QStringLiteral("new"), store, QStringLiteral("--force")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_EQ(ReadAll(store), before);
}

TEST_F(CliMessagesTest, ExportWriteErrorsAreGivenInGerman) {
    const QString store = NewStore(QStringLiteral("s.lkh"));
    // One bookmark, so the export has content.
    ASSERT_EQ(RunLkh({QStringLiteral("add"), store, QStringLiteral("--folder"), QStringLiteral("1"),
                      QStringLiteral("A"), QStringLiteral("http://a.example/")})
                  .exitCode,
              0);
    const QString folderTarget = tempPath(QStringLiteral("ordner.html"));
    // A directory named like the target makes the write fail for every format.
    ASSERT_TRUE(QDir().mkpath(folderTarget));
    SmallMount readOnly(tempPath(QStringLiteral("nurlesen")), "64k");
    // The read-only rows are added only when the small mount can be made and made read-only.
    const bool haveReadOnly = readOnly.ok() && readOnly.makeReadOnly();
    struct Row {
        const char* name;
        QString format;
        QString target;
        QString reason;
    };
    QList<Row> rows{
        {"a folder in the way", QStringLiteral("netscape"), folderTarget, QStringLiteral("einen Ordner")},
        {"a folder in the way", QStringLiteral("xbel"), folderTarget, QStringLiteral("einen Ordner")},
    };
    if (haveReadOnly) {
        for (const QString& format : {QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("xbel")})
            rows.append({"read-only medium", format, readOnly.path() + QStringLiteral("/out"),
                         QStringLiteral("Der Datenträger ist schreibgeschützt.")});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " / " + row.format.toStdString());
        const CliResult r = RunLkh({QStringLiteral("export"), row.format, store, row.target, QStringLiteral("--folder"),
                                    QStringLiteral("1"), QStringLiteral("--overwrite")});
        // Each export must fail with exit 1 and the German sentence that the file could not be
        // written, with no English system text.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("konnte nicht geschrieben werden"))) << r.err.toStdString();
        EXPECT_FALSE(HasEnglishFileError(r.err)) << r.err.toStdString();
        // Every row shown sets a reason; an empty one would check only the common sentence.
        if (!row.reason.isEmpty()) {
            EXPECT_TRUE(r.err.contains(row.reason)) << r.err.toStdString();
        }
    }
}

TEST_F(CliMessagesTest, ControlCharactersInTitlesKeepOneEntryPerLine) {
    const QString store = NewStore(QStringLiteral("s.lkh"));
    // The title mixes a line feed, a tab, a carriage return, an escape sequence and DEL. The tree
    // and search output must show each as a backslash escape, as in shown.
    const QString title = QStringLiteral("Zeile eins\nZeile\tzwei\r\x1b[2J\x7f Ende");
    const QString shown = QStringLiteral("Zeile eins\\nZeile\\tzwei\\r\\x1b[2J\\x7f Ende");
    const CliResult add = RunLkh({QStringLiteral("add"), store, QStringLiteral("--folder"), QStringLiteral("1"),
                                  QStringLiteral("--"), title, QStringLiteral("http://a.example/")});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    const QString folder = QStringLiteral("Ordner\nmit Umbruch");
    const CliResult mkdir =
        RunLkh({QStringLiteral("mkdir"), store, QStringLiteral("--folder"), QStringLiteral("1"), folder});
    ASSERT_EQ(mkdir.exitCode, 0) << mkdir.err.toStdString();
    // mkdir prints the new folder's id on stdout, which becomes the --folder of the next add.
    ASSERT_EQ(RunLkh({QStringLiteral("add"), store, QStringLiteral("--folder"), mkdir.out.trimmed(),
                      QStringLiteral("Innen"), QStringLiteral("http://b.example/")})
                  .exitCode,
              0);

    const CliResult tree = RunLkh({QStringLiteral("tree"), store});
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    const QStringList treeLines = tree.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Entries directly in folder 1 appear with two leading spaces.
    EXPECT_TRUE(treeLines.contains(QStringLiteral("  ") + shown)) << tree.out.toStdString();
    EXPECT_TRUE(treeLines.contains(QStringLiteral("  Ordner\\nmit Umbruch"))) << tree.out.toStdString();
    // No raw escape byte may reach the terminal.
    EXPECT_FALSE(tree.out.contains(QChar(0x1b)));

    struct Row {
        const char* name;
        QString text;
        QString title;
        QString position;
    };
    // The first row finds the bookmark by a word of its title; its position field only has to
    // contain the empty string. The second finds the entry inside the folder whose name has a line
    // break, which must show escaped in the position.
    const Row rows[] = {
        {"title with line breaks", QStringLiteral("Ende"), shown, QString()},
        {"folder path with a line break", QStringLiteral("Innen"), QStringLiteral("Innen"),
         QStringLiteral("Ordner\\nmit Umbruch")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = RunLkh({QStringLiteral("search"), store, row.text});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
        // A search hit is one line of four tab-separated fields, with the title second and the
        // position third; a raw tab in a title would add a field.
        const QStringList fields = lines.first().split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << lines.first().toStdString();
        EXPECT_EQ(fields.at(1), row.title);
        EXPECT_TRUE(fields.at(2).contains(row.position)) << fields.at(2).toStdString();
    }
}

TEST_F(CliMessagesTest, UsageLinesListOnlyOptionsTheCommandTakes) {
    const CliResult help = RunLkh({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    // Usage lines of the form "  lkh <command> <rest>"; every --option in the rest is run on its
    // own with its command.
    static const QRegularExpression commandLine(QStringLiteral("^  lkh (\\S+) (.*)$"),
                                                QRegularExpression::MultilineOption);
    static const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    int checked = 0;
    for (auto m = commandLine.globalMatch(help.out); m.hasNext();) {
        const auto line = m.next();
        const QString command = line.captured(1);
        for (auto o = option.globalMatch(line.captured(2)); o.hasNext();) {
            const QString opt = o.next().captured();
            SCOPED_TRACE((command + QLatin1Char(' ') + opt).toStdString());
            const CliResult r = RunLkh({command, opt});
            // Only an "unknown option" message fails the check; other errors from the missing
            // arguments are not checked.
            EXPECT_FALSE(r.err.contains(QStringLiteral("unknown option"))) << r.err.toStdString();
            ++checked;
        }
    }
    // More than 20 checks guard against a help text the pattern no longer matches, which would
    // otherwise pass with nothing tested.
    EXPECT_GT(checked, 20) << help.out.toStdString();
}

} // namespace
