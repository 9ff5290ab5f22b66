// The store password in memory: a process that holds one writes no core dump, and a closed store
// leaves no copy of it behind. Memory is looked at as an attacker with a dump would see it: every
// writable mapping of this process, read through /proc/self/mem.

#include "StoreFixture.h"

#include "core/modSecretMemory.h"
#include "store/modStoreMaintenance.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
// The searched-for bytes are kept scrambled, so that the search itself plants no copy of what it
// looks for.
constexpr unsigned char kScramble = 0x5A;

// The text as it lies in a QString's buffer, scrambled on the way (a plain copy would be one more
// copy to find).
QByteArray ScrambledUtf16(const QString& s) {
    QByteArray out(s.size() * 2, '\0');
    const char* p = reinterpret_cast<const char*>(s.utf16());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(p[i] ^ kScramble);
    return out;
}

// How often the bytes occur in the writable memory of this process, apart from the buffer the
// search reads into (which would otherwise meet earlier chunks of itself).
int CountInMemory(const QByteArray& scrambled) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return -1;
    std::vector<char> buf(1 << 20);
    const auto own = reinterpret_cast<quintptr>(buf.data());
    const size_t n = size_t(scrambled.size());
    const char first = char(scrambled.at(0) ^ kScramble);
    int hits = 0;
    auto scan = [&](quint64 from, quint64 to) {
        // Chunks overlap by the needle's length, so nothing is missed at a chunk's edge.
        while (from < to) {
            const size_t want = size_t(std::min<quint64>(buf.size(), to - from));
            const ssize_t got = ::pread(mem, buf.data(), want, off_t(from));
            if (got <= 0)
                return;
            for (size_t i = 0; i + n <= size_t(got); ++i) {
                if (buf[i] != first)
                    continue;
                size_t j = 1;
                while (j < n && buf[i + j] == char(scrambled.at(qsizetype(j)) ^ kScramble))
                    ++j;
                if (j == n)
                    ++hits;
            }
            ::explicit_bzero(buf.data(), buf.size());
            if (size_t(got) < want || from + quint64(got) >= to || size_t(got) < n)
                return;
            from += quint64(got) - (n - 1);
        }
    };
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2 || !f.at(1).startsWith("rw") || line.contains("[vvar") || line.contains("[vsyscall"))
            continue;
        const QList<QByteArray> range = f.at(0).split('-');
        const quint64 from = range.at(0).toULongLong(nullptr, 16);
        const quint64 to = range.at(1).toULongLong(nullptr, 16);
        const quint64 ownFrom = own, ownTo = own + buf.size();
        if (ownTo <= from || ownFrom >= to) {
            scan(from, to);
        } else {
            scan(from, ownFrom);
            scan(ownTo, to);
        }
    }
    ::close(mem);
    return hits;
}

// A password that occurs nowhere in the program: made at run time, in one buffer.
QString FreshPassword() {
    return QStringLiteral("Kw-") + QString::number(QRandomGenerator::global()->generate64(), 36) +
           QStringLiteral("-Wipe");
}
} // namespace

using SecretMemoryTest = StoreTest;

TEST_F(SecretMemoryTest, WipeOverwritesOwnBuffersAndLeavesSharedOnes) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow mappings are terabytes that a search would read page by page.
    GTEST_SKIP() << "memory search not run under the address sanitizer";
#endif
    struct Row {
        const char* name;
        bool shared;    // another text holds the same buffer and still needs it
        int leftBehind; // copies in memory after the wipe
    };
    for (const Row& row : {Row{"own buffer", false, 0}, Row{"buffer shared with another text", true, 1}}) {
        SCOPED_TRACE(row.name);
        QString secret = FreshPassword();
        const QByteArray needle = ScrambledUtf16(secret);
        ASSERT_EQ(CountInMemory(needle), 1) << "the search finds the text it is given";
        QString other;
        if (row.shared)
            other = secret;
        WipeSecret(secret);
        EXPECT_TRUE(secret.isEmpty());
        EXPECT_EQ(CountInMemory(needle), row.leftBehind);
        if (row.shared) {
            EXPECT_EQ(ScrambledUtf16(other), needle) << "the other holder keeps its value";
            WipeSecret(other);
            EXPECT_EQ(CountInMemory(needle), 0);
        }
    }
    // Static text cannot be written: it is only let go.
    QString literal = QStringLiteral("fest");
    WipeSecret(literal);
    EXPECT_TRUE(literal.isEmpty());
}

TEST_F(SecretMemoryTest, ClosedStoreLeavesNoCopyOfItsPassword) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow mappings are terabytes that a search would read page by page.
    GTEST_SKIP() << "memory search not run under the address sanitizer";
#endif
    const QString path = tempPath(QStringLiteral("geheim.lkh"));
    store().cDatabaseDefinition().CreateDB(path);
    QString password = FreshPassword();
    const QByteArray needle = ScrambledUtf16(password);
    ASSERT_EQ(ChangeStorePassword(path, QString(), password), PasswordChange::Done);

    clsDatabaseBase& session = store().cDatabaseBase();
    ASSERT_TRUE(session.OpenDB(path, password, false));
    // The caller lets its own copy go; the session keeps the password while the store is open.
    WipeSecret(password);
    ASSERT_EQ(CountInMemory(needle), 1);

    session.CloseDB();
    EXPECT_TRUE(session.strPassword().isEmpty());
    EXPECT_EQ(CountInMemory(needle), 0);
}

TEST_F(SecretMemoryTest, HoldingAStorePasswordTurnsCoreDumpsOff) {
    // A fresh process of this program, so that the state before the open is the one a user's
    // start has (and this program's own state is left alone).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = tempPath(QStringLiteral("geheim.lkh"));
    store().cDatabaseDefinition().CreateDB(path);
    ASSERT_EQ(ChangeStorePassword(path, QString(), QStringLiteral("pw")), PasswordChange::Done);
    EXPECT_EXIT(
        {
            // As after `ulimit -c unlimited`.
            struct rlimit lim {};
            ::getrlimit(RLIMIT_CORE, &lim);
            lim.rlim_cur = lim.rlim_max = RLIM_INFINITY;
            ::setrlimit(RLIMIT_CORE, &lim);
            ::getrlimit(RLIMIT_CORE, &lim);
            const bool unlimited = lim.rlim_cur == RLIM_INFINITY;
            const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
            const bool opened = store().cDatabaseBase().OpenDB(path, QStringLiteral("pw"), false);
            ::getrlimit(RLIMIT_CORE, &lim);
            std::fprintf(stderr, "opened %d, dumpable %d -> %d, core limit %s -> %llu\n", int(opened), dumpable,
                         ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), unlimited ? "unlimited" : "lower",
                         static_cast<unsigned long long>(lim.rlim_cur));
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "opened 1, dumpable 1 -> 0, core limit unlimited -> 0\n");
}
