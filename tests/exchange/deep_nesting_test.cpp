// Folders nested thousands deep: exports stay in proportion to the entries (indentation is
// capped), and a favorites tree deeper than the longest path the system takes is read whole
// and written as far as the system allows, without hanging.

#include "ExchangeTest.h"
#include "SmallMount.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"

#include <climits>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The longest run of blanks and tabs that starts a line.
qsizetype deepestIndent(const QByteArray& text) {
    qsizetype deepest = 0;
    for (const QByteArray& line : text.split('\n')) {
        qsizetype i = 0;
        while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
            ++i;
        deepest = std::max(deepest, i);
    }
    return deepest;
}

// The name of every folder of the deep favorites tree: long, so that paths outgrow what the
// system takes after a few levels.
const QByteArray kLongName(200, 'd');

// A chain of depth folders below dir, each with one shortcut: built through descriptors, as
// its paths are longer than the system takes.
bool makeDeepFavorites(const QString& dir, int depth) {
    QDir().mkpath(dir);
    int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; fd >= 0 && i < depth; ++i) {
        const int f = ::openat(fd, "l.url", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const QByteArray body = "[InternetShortcut]\r\nURL=http://tief/" + QByteArray::number(i) + "\r\n";
        const bool written = f >= 0 && ::write(f, body.constData(), size_t(body.size())) == body.size();
        if (f >= 0)
            ::close(f);
        if (!written || ::mkdirat(fd, kLongName.constData(), 0755) != 0)
            break;
        const int sub = ::openat(fd, kLongName.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = sub;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Removes that tree from the bottom up, through descriptors again.
void removeDeepFavorites(const QString& dir) {
    int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    int depth = 0;
    for (int sub; fd >= 0 && (sub = ::openat(fd, kLongName.constData(), O_RDONLY | O_DIRECTORY)) >= 0; ++depth) {
        ::close(fd);
        fd = sub;
    }
    for (; fd >= 0; --depth) {
        ::unlinkat(fd, "l.url", 0);
        if (depth == 0)
            break;
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = up;
        if (fd >= 0)
            ::unlinkat(fd, kLongName.constData(), AT_REMOVEDIR);
    }
    if (fd >= 0)
        ::close(fd);
}


// Fewer descriptors than the tree has levels, so that a walk holding one per level fails.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }

private:
    rlimit m_old{};
};
} // namespace

class DeepNestingTest : public ExchangeTest {
protected:
    // A chain of depth folders below the root, each with one bookmark; returns the chain's top.
    long deepChain(int depth) {
        auto t = db()->BeginTrans();
        const long top = folder(1, QStringLiteral("Ebene 0"));
        db()->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                     "INSERT INTO Favoriten (Id, Parent, Titel, Ordner, Trash) "
                                     "SELECT ?+i, ?+i-1, 'Ebene ' || i, -1, 0 FROM n"),
                      {qlonglong(depth - 1), qlonglong(top), qlonglong(top)});
        db()->Execute(QStringLiteral("INSERT INTO Favoriten (Parent, Titel, URL, Ordner, Trash) "
                                     "SELECT Id, 'Link ' || Id, 'http://tief/' || Id, 0, 0 FROM Favoriten "
                                     "WHERE Id>=? AND Ordner<>0"),
                      {qlonglong(top)});
        t->Commit();
        return top;
    }
};

// Every entry of a 20,000 deep chain is written, and no line is indented further than the
// first 32 levels are.
TEST_F(DeepNestingTest, ExportsOfDeepChainsStayInProportion) {
    constexpr int kDepth = 20000;
    deepChain(kDepth);
    struct Row {
        const char* name;
        const char* file;
        std::function<bool(const QString&)> run;
        const char* folderMark;
        const char* bookmarkMark;
        qsizetype maxIndent;
    };
    const Row rows[] = {
        {"xbel", "tief.xbel", [](const QString& f) { return cExport->XBEL(1, f, true, true); }, "<folder", "<bookmark",
         2 * 33},
        {"opera", "tief.adr", [](const QString& f) { return cExport->Opera(1, f, true, true); }, "#FOLDER", "#URL", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = tempPath(QLatin1String(r.file));
        ASSERT_TRUE(r.run(file)) << prompts().texts().join(QLatin1Char('\n')).toStdString();
        const QByteArray text = readAll(file);
        EXPECT_EQ(text.count(r.folderMark), kDepth);
        EXPECT_EQ(text.count(r.bookmarkMark), kDepth);
        EXPECT_TRUE(text.contains("Ebene 19999")) << "the deepest folder is there";
        EXPECT_LE(deepestIndent(text), r.maxIndent);
        EXPECT_LT(text.size(), qsizetype(kDepth) * 600);
    }
}

// A favorites tree deeper than the longest path: the import reads every level, also with fewer
// descriptors than levels; the export writes the levels whose paths the system takes and names
// the folder where it had to stop.
TEST_F(DeepNestingTest, FavoritesDeeperThanTheLongestPath) {
    // 600 KB of path at the bottom.
    constexpr int kDepth = 3000;
    const QString source = tempPath(QStringLiteral("tief/quelle"));
    const SmallMount scratch(tempPath(QStringLiteral("tief")), "64m");
    ASSERT_TRUE(makeDeepFavorites(source, kDepth));
    const long into = folder(1, QStringLiteral("Import"));
    {
        DescriptorLimit few(200);
        ASSERT_TRUE(cImport->InternetExplorer(source, into, true, false));
    }
    EXPECT_EQ(count(QStringLiteral("Ordner<>0 AND Id>?"), {qlonglong(into)}), kDepth);
    EXPECT_EQ(count(QStringLiteral("Ordner=0 AND URL LIKE 'http://tief/%'")), kDepth);
    EXPECT_EQ(count(QStringLiteral("URL='http://tief/2999'")), 1) << "the deepest shortcut";
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(QLatin1Char('\n')).toStdString();

    const QString target = tempPath(QStringLiteral("aus"));
    QDir().mkpath(target);
    prompts().clear();
    EXPECT_FALSE(cExport->InternetExplorer(into, target, true, false));
    const QString shown = prompts().texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(QStringLiteral("liegt zu tief"))) << shown.left(300).toStdString();
    // Level by level down to where the paths end, nothing beyond.
    int levels = 0;
    QString dir = target;
    while (QFileInfo::exists(dir + QStringLiteral("/l.url"))) {
        ++levels;
        dir += QLatin1Char('/') + QString::fromLatin1(kLongName);
    }
    EXPECT_GE(levels, PATH_MAX / (kLongName.size() + 1) - 2);
    EXPECT_LT(levels, kDepth);
    EXPECT_LT(QFile::encodeName(dir).size(), PATH_MAX);
    // The temporary folder's own clean-up goes by paths, too long for this tree.
    if (!scratch.ok())
        removeDeepFavorites(source);
}
