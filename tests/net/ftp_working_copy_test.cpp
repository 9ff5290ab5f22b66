// The working copy of a store from a server: when it holds changes the server has not received,
// and how such a copy is set aside without replacing anything.

#include "FtpTestSupport.h"
#include "net/FtpClient.h"
#include "net/modFtpWorkingCopy.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixture whose SetUp deletes every file named ftpfile* in the working copy's folder, so that each
// test and each table row starts from the same empty folder.
class FtpWorkingCopyTest : public ::testing::Test {
protected:
    // gtest calls this before each test, and the table test calls it again before every row, so
    // one row's copy, state or kept copies never reach the next row.
    void SetUp() override {
        // The working copy's folder is shared by every test of this program.
        for (const QString& name : QDir(folder()).entryList({QStringLiteral("ftpfile*")}, QDir::Files))
            QFile::remove(folder() + QLatin1Char('/') + name);
    }
    // Kept copies are written beside the working copy, so the expected paths below are built from
    // the folder of FtpLocalCopyPath.
    static QString folder() { return QFileInfo(FtpLocalCopyPath()).absolutePath(); }
    static QString inFolder(const QString& name) { return folder() + QLatin1Char('/') + name; }
};

// The address a copy is settled against; a kept copy reports it back as strAddress once it has
// been recorded.
const QString kAddress = QStringLiteral("ftp://127.0.0.1:2121/stores/links.lkh");

// Each row builds one situation from an empty folder and states whether
// FtpWorkingCopyHasUnsentChanges must report changes. A copy with no record behind it counts as
// unsent, so nothing that might differ from the server is taken as sent.
TEST_F(FtpWorkingCopyTest, UnsentChangesFollowTheCopyOnDisk) {
    struct Row {
        const char* name;
        std::function<void()> steps;
        bool unsent;
    };
    // ASSERT_TRUE inside a lambda returns only from the lambda: a failed write is reported, but
    // the row still runs to its EXPECT.
    const auto copy = [](const char* content) { ASSERT_TRUE(WriteAll(FtpLocalCopyPath(), content)); };
    const QList<Row> rows = {
        {"no copy", [] {}, false},
        {"a copy nobody recorded (older version, lost state)", [&] { copy("alt"); }, true},
        {"as downloaded",
         [&] {
             copy("vom Server");
             // Settling with no fingerprint records the copy as it now stands as the server's
             // content.
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
         },
         false},
        {"edited after the download",
         [&] {
             copy("vom Server");
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
             // Rewriting after the settle makes the file differ from what was recorded, so the row
             // expects unsent changes.
             copy("bearbeitet");
         },
         true},
        {"uploaded after the edit",
         [&] {
             copy("vom Server");
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
             copy("bearbeitet");
             // The fingerprint of the edited file is passed in, so the edited content is recorded
             // as sent.
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress, FtpFileFingerprint(FtpLocalCopyPath())));
         },
         false},
        {"edited while an older snapshot went up",
         [&] {
             ASSERT_TRUE(WriteAll(FtpUploadSnapshotPath(), "Stand beim Hochladen"));
             // The recorded fingerprint belongs to the upload snapshot and not to the working
             // copy, so a copy written afterwards still differs from what the server received.
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress, FtpFileFingerprint(FtpUploadSnapshotPath())));
             copy("danach bearbeitet");
         },
         true},
        {"state file lost after the download",
         [&] {
             copy("vom Server");
             ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
             // Once the state file is gone, the downloaded copy is treated like one nobody
             // recorded.
             QFile::remove(FtpWorkingCopyStatePath());
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp is called by hand because gtest runs it only once for the whole test; SCOPED_TRACE
        // adds the row's name to any failure.
        SetUp();
        row.steps();
        EXPECT_EQ(FtpWorkingCopyHasUnsentChanges(), row.unsent);
    }
}

// The kept name is ftpfile- followed by the moment's date and time; a name that is already taken
// gets -2, then -3, so earlier kept copies are never overwritten.
TEST_F(FtpWorkingCopyTest, AChangedCopyIsKeptUnderADatedNameThatIsFree) {
    // A fixed moment makes the expected names exact.
    const QDateTime when(QDate(2026, 12, 13), QTime(22, 15, 30));
    ASSERT_TRUE(WriteAll(FtpLocalCopyPath(), "erste Änderung"));

    // The copy was never settled, so it counts as unsent and is kept, and no address can be
    // reported.
    const FtpKeptCopy first = FtpKeepUnsentWorkingCopy(when);
    EXPECT_TRUE(first.blnKept);
    EXPECT_FALSE(first.blnFailed);
    EXPECT_EQ(first.strPath, inFolder(QStringLiteral("ftpfile-20261213-221530.lkh")));
    EXPECT_TRUE(first.strAddress.isEmpty()) << "nobody recorded where it came from";
    EXPECT_EQ(ReadAll(first.strPath), QByteArray("erste Änderung"));
    // Keeping makes a copy; the working copy stays where it is with its content.
    EXPECT_EQ(ReadAll(FtpLocalCopyPath()), QByteArray("erste Änderung")) << "the copy itself stays";

    // The same second again, twice: new names beside the earlier ones, which stay as they were.
    ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
    // Changing the copy after the settle makes it unsent again, and the settle recorded kAddress,
    // so this kept copy reports it.
    ASSERT_TRUE(WriteAll(FtpLocalCopyPath(), "zweite Änderung"));
    const FtpKeptCopy second = FtpKeepUnsentWorkingCopy(when);
    EXPECT_EQ(second.strPath, inFolder(QStringLiteral("ftpfile-20261213-221530-2.lkh")));
    EXPECT_EQ(second.strAddress, kAddress);
    ASSERT_TRUE(WriteAll(FtpLocalCopyPath(), "dritte Änderung"));
    // The same second once more: -2 is taken, so -3 is chosen.
    EXPECT_EQ(FtpKeepUnsentWorkingCopy(when).strPath, inFolder(QStringLiteral("ftpfile-20261213-221530-3.lkh")));
    EXPECT_EQ(ReadAll(first.strPath), QByteArray("erste Änderung"));
    EXPECT_EQ(ReadAll(second.strPath), QByteArray("zweite Änderung"));

    // A copy as the server has it is not worth keeping.
    ASSERT_TRUE(FtpWorkingCopySettled(kAddress));
    // After the settle the copy matches the record, so nothing is kept and no file is added.
    EXPECT_FALSE(FtpKeepUnsentWorkingCopy(when).blnKept);
    // The ftpfile-* pattern counts only the dated names; three means the three earlier kept copies
    // and no fourth.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("ftpfile-*")}, QDir::Files).size(), 3);
}

} // namespace
