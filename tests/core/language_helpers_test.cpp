/*
 * Checks the built-in German text table and the shared helpers. It covers lookups by key and
 * section, with missing-key markers and placeholder filling; path and file-name helpers; folder
 * creation and deletion; the error and question boxes; and window positions kept in the settings.
 * Boxes are never shown: the fixture's scripted prompts() records them, and the tests inspect
 * those records and the default answers.
 */
#include "LkhTest.h"

#include "core/clsWindows.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"

#include <QDir>
#include <QFile>

using LanguageTest = LkhTest;

TEST_F(LanguageTest, LookupsAndMarkers) {
    struct Row {
        const char* name;
        QString key, section;
        QStringList values;
        QString expected;
    };
    // An empty section stands for "misc", keys and sections match regardless of case, and an
    // unknown key comes back as "**** key ****". Values fill numbered placeholders, as 3021 does
    // in the numbered error.
    const Row rows[] = {
        {"misc by empty section", "ButtonOK", "", {}, "&OK"},
        {"misc by name", "ButtonOK", "misc", {}, "&OK"},
        {"case-insensitive key", "buttonok", "", {}, "&OK"},
        {"case-insensitive section", "CAPTION", "CERRORS", {}, "Fehler"},
        {"missing key", "Foo", "frmMain", {}, "**** Foo ****"},
        {"numbered error",
         "WithNumber",
         "cErrors",
         {"3021"},
         "Es ist der Fehler mit der Nummer 3021 aufgetreten. Bitte verständigen Sie den Programm-Autor."},
        {"merge question",
         "AskMerge",
         "",
         {"Reisen"},
         "In dem Zielordner existiert bereits ein Ordner mit dem Titel 'Reisen'. Wollen Sie die beiden Ordner "
         "zusammenführen?"},
        {"main caption", "Caption", "frmMain", {}, "Linkhort 3.0"},
        {"new store root", "DBMainFolder", "", {}, "Bookmarks"},
        {"trash", "DBTrash", "", {}, "Papierkorb"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GetLanguageTextList(r.key, r.section, r.values), r.expected);
    }
}

TEST_F(LanguageTest, PlaceholdersAreReplacedInOrderIncludingInsertedOnes) {
    ClearLanguageTable();
    AddLanguageText(QStringLiteral("%1 und %2, %10"), QStringLiteral("T"), QString());
    // Traced: %1 becomes "a%2" everywhere, also inside %10, giving "a%2 und %2, a%20". Then %2
    // becomes "b" in every place, including the inserted one, giving "ab und b, ab0".
    EXPECT_EQ(GetLanguageText(QStringLiteral("T"), QString(), QStringLiteral("a%2"), QStringLiteral("b")),
              QStringLiteral("ab und b, ab0"));
    // This is rejected as a duplicate, because "t" matches "T" regardless of case and the empty
    // section "T" was added under is misc. The first text stays.
    EXPECT_FALSE(AddLanguageText(QStringLiteral("other"), QStringLiteral("t"), QStringLiteral("misc")));
    EXPECT_EQ(GetLanguageText(QStringLiteral("T")), QStringLiteral("%1 und %2, %10"));
}

TEST_F(LanguageTest, TableHoldsAllBuiltInTextsAndOnlyVersionZeroLoads) {
    // 233 of the first version, the XBEL dialogs' two captions and their file filter, the 28 texts
    // of the link check's status table, 3 of the send window and 10 about a store whose upload to
    // its FTP server failed, 4 of the FTP progress bar and 6 of the connection options.
    EXPECT_EQ(LanguageTableCount(), 287);
    ClearLanguageTable();
    // After clearing, loading version 1.0 adds nothing, so lookups fall back to the missing-key
    // marker.
    LoadLanguage(QStringLiteral("1.0"));
    EXPECT_EQ(LanguageTableCount(), 0);
    EXPECT_EQ(GetLanguageText(QStringLiteral("ButtonOK")), QStringLiteral("**** ButtonOK ****"));
}

using HelpersTest = LkhTest;

TEST_F(HelpersTest, TextAndPathHelpers) {
    const QChar sep = QDir::separator();
    // A separator is appended only when the path does not already end in '/'; an empty path stays
    // empty.
    EXPECT_EQ(AddBackslash(QStringLiteral("/daten")), QStringLiteral("/daten") + sep);
    EXPECT_EQ(AddBackslash(QStringLiteral("/daten/")), QStringLiteral("/daten/"));
    EXPECT_EQ(AddBackslash(QString()), QString());

    EXPECT_TRUE(IsURL(QStringLiteral("FTP://host/x")));
    EXPECT_TRUE(IsURL(QStringLiteral("WWW.example.org")));
    EXPECT_TRUE(IsURL(QStringLiteral("http://example.org")));
    EXPECT_FALSE(IsURL(QStringLiteral("mailto:a@b.c")));
    EXPECT_TRUE(IsURL(QStringLiteral("https://example.org")));
    EXPECT_TRUE(IsURL(QStringLiteral("HTTPS://example.org/x")));

    EXPECT_EQ(TrimControl(QStringLiteral(" \t\r\n inner text \n\t ")), QStringLiteral("inner text"));

    struct Safe {
        QString in, out;
    };
    // Path characters, reserved characters and the control characters 1 and 31 each become one
    // '_', while tab, CR and LF are kept. A name of only "." or ".." becomes a single '_', but
    // dots inside a name stay.
    for (const Safe& s : {Safe{"a:b?c", "a_b_c"}, Safe{"tab\there", "tab\there"}, Safe{"x/y\\z|\"<>*", "x_y_z_____"},
                          Safe{QString(QChar(1)) + "a" + QChar(31), "_a_"}, Safe{".", "_"}, Safe{"..", "_"},
                          Safe{"a..b", "a..b"}, Safe{"line\r\nbreak", "line\r\nbreak"}})
        EXPECT_EQ(SafeFileName(s.in), s.out) << qPrintable(s.in);

    struct Split {
        QString in, path, name, ext, file;
    };
    // The extension is taken after the last dot of the file name only, so "/a.d/name" has none,
    // yet its strFile still ends in a dot.
    for (const Split& s : {Split{"/a/b.c.lkh", "/a/", "b.c", "lkh", "b.c.lkh"}, Split{"/a.d/name", "/a.d/", "name", "", "name."},
                           Split{"file.txt", "", "file", "txt", "file.txt"}}) {
        const FileParts p = SplitPath(s.in);
        EXPECT_EQ(p.strPath, s.path) << qPrintable(s.in);
        EXPECT_EQ(p.strName, s.name) << qPrintable(s.in);
        EXPECT_EQ(p.strExt, s.ext) << qPrintable(s.in);
        EXPECT_EQ(p.strFile, s.file) << qPrintable(s.in);
    }
}

TEST_F(HelpersTest, FileAndFolderHelpers) {
    // CreateFolderPath makes all missing levels of x/y/z inside the test's temp folder in one
    // call.
    const QString deep = tempPath(QStringLiteral("x/y/z"));
    CreateFolderPath(deep);
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_TRUE(FolderExists(deep + QLatin1Char('/')));
    EXPECT_FALSE(FolderExists(QString()));
    EXPECT_FALSE(FileExists(deep)) << "a folder is not a file";
    EXPECT_FALSE(FileExists(QStringLiteral("  ")));
    QFile f(deep + QStringLiteral("/a.url"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile keep(tempPath(QStringLiteral("x/keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_TRUE(FileExists(f.fileName()));

    DeleteFolderTree(tempPath(QStringLiteral("x")), QStringLiteral("*.url"));
    EXPECT_FALSE(FolderExists(tempPath(QStringLiteral("x/y")))) << "subfolders go with all their content";
    EXPECT_TRUE(FileExists(keep.fileName())) << "files of the top folder not matching the pattern stay";
    EXPECT_TRUE(FolderExists(tempPath(QStringLiteral("x"))));
}

TEST_F(HelpersTest, ErrorBoxAndQuestions) {
    // Error number 0 with no text asks nothing, while a number alone gives a text that names it.
    cErrors->ErrorMsg(QString(), 0);
    EXPECT_TRUE(prompts().requests().isEmpty());
    cErrors->ErrorMsg(QString(), 3021);
    cErrors->ErrorMsg(QStringLiteral("Kaputt"));
    ASSERT_EQ(prompts().requests().size(), 2);
    EXPECT_TRUE(prompts().requests().at(0).strText.contains(QStringLiteral("3021")));
    EXPECT_EQ(prompts().requests().at(1).strText, QStringLiteral("Kaputt"));
    for (const PromptRequest& r : prompts().requests()) {
        EXPECT_EQ(r.strCaption, QStringLiteral("Fehler"));
        EXPECT_EQ(r.icon, PromptIcon::Warning);
    }
    EXPECT_FALSE(cErrors->Ask(QStringLiteral("Wirklich?"), QStringLiteral("LKH3"))) << "No is the default";
    prompts().setNextAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(cErrors->Ask(QStringLiteral("Wirklich?"), QStringLiteral("LKH3")));
    EXPECT_EQ(prompts().requests().last().icon, PromptIcon::Question);
    {
        // clsSanduhr raises the busy depth for its lifetime and lowers it again when the block
        // ends.
        clsSanduhr busy;
        EXPECT_EQ(prompts().busyDepth(), 1);
    }
    EXPECT_EQ(prompts().busyDepth(), 0);
}

TEST_F(HelpersTest, WindowPlacementInTwips) {
    clsWindows w;
    const WindowPlacement initial{0, 0, 400, 300, 0};
    // With nothing stored, the window is centred: left is (1000 - 400) / 2 = 300 and top is (800 -
    // 300) / 2 = 250.
    WindowPlacement p = w.LoadPos(QStringLiteral("frmTest"), initial, 1000, 800);
    EXPECT_EQ(p.left, 300) << "first opening is centred";
    EXPECT_EQ(p.top, 250);

    w.SavePos(QStringLiteral("frmTest"), {10, 20, 500, 350, 0});
    // Stored values are 15 times the given ones: left 10 becomes 150 and width 500 becomes 7500.
    // Loading divides back, and the minimum size passed as 3000 by 1500 comes out as 200 by 100.
    EXPECT_EQ(GetSetting(QStringLiteral("positions"), QStringLiteral("Test_Left")), QStringLiteral("150"));
    EXPECT_EQ(GetSetting(QStringLiteral("positions"), QStringLiteral("Test_Width")), QStringLiteral("7500"));
    p = w.LoadPos(QStringLiteral("frmTest"), initial, 1000, 800, 3000, 1500);
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.top, 20);
    EXPECT_EQ(p.width, 500);
    EXPECT_EQ(p.height, 350);
    EXPECT_EQ(w.MinSize().MinX, 200);
    EXPECT_EQ(w.MinSize().MinY, 100);

    // Maximised: only the state is stored unless the normal placement is passed in.
    w.SavePos(QStringLiteral("frmTest"), {0, 0, 1000, 800, 2});
    p = w.LoadPos(QStringLiteral("frmTest"), initial, 1000, 800);
    EXPECT_EQ(p.windowState, 2);
    EXPECT_EQ(p.width, 500);
    // Passing the normal placement 30, 40, 600, 450 stores it alongside the maximised state.
    w.SavePos(QStringLiteral("frmTest"), {0, 0, 1000, 800, 2}, 30, 40, 600, 450);
    p = w.LoadPos(QStringLiteral("frmTest"), initial, 1000, 800, 0, 0, true);
    EXPECT_EQ(p.left, 30);
    EXPECT_EQ(p.width, 400) << "size ignored on request";

    SaveSetting(QStringLiteral("positions"), QStringLiteral("Test_Top"), QStringLiteral("0"));
    // Height 450 comes from the normal placement saved above, and with a stored top of 0 the
    // window is centred in 800.
    p = w.LoadPos(QStringLiteral("frmTest"), initial, 1000, 800);
    EXPECT_EQ(p.top, (800 - 450) / 2) << "a stored 0 centres";
}
