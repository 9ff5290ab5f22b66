// Repair of lost entries on damaged stores: deep folder chains and loops are repaired in one
// pass, and the entries moved are the ones that examining the rows one by one, each with a
// walk to the root, moves.

#include "StoreFixture.h"

#include "store/modStoreMaintenance.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

namespace {
// The repair as the rows are examined: folders, then bookmarks, each by Id; a row whose walk
// up through Parent does not reach Id 1 is hung into the target at once.
QMap<long, long> repairedOneByOne(QMap<long, long> parents, const QSet<long>& folders, long target) {
    const auto connected = [&parents](long id) {
        QSet<long> seen;
        while (id != 1) {
            if (id == 0 || seen.contains(id) || !parents.contains(id))
                return false;
            seen.insert(id);
            id = parents.value(id);
        }
        return true;
    };
    for (const bool folderPass : {true, false})
        for (auto it = parents.begin(); it != parents.end(); ++it)
            if (folders.contains(it.key()) == folderPass && it.key() != target && !connected(it.key()))
                it.value() = target;
    return parents;
}
} // namespace

class RepairTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        openNew();
        m_target = folder(1, QStringLiteral("Gefunden"));
    }
    // count folders below parent, each inside the one before, with ids from firstId on.
    void chain(long firstId, long count, long parent, bool topFirst) {
        // Ids going down the chain, or up: the order in which the repair meets the rows.
        db().Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<?) "
                                    "INSERT INTO Favoriten (Id, Parent, Titel, Ordner) SELECT ?+(CASE WHEN ? THEN i "
                                    "ELSE ?-1-i END), CASE WHEN i=0 THEN ? ELSE ?+(CASE WHEN ? THEN i-1 ELSE ?-i END) "
                                    "END, 'Ebene ' || i, -1 FROM n"),
                     {qlonglong(count), qlonglong(firstId), topFirst, qlonglong(count), qlonglong(parent),
                      qlonglong(firstId), topFirst, qlonglong(count)});
    }
    QMap<long, long> parents() {
        QMap<long, long> out;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT Id, Parent FROM Favoriten"));
        for (; !rs->EOF_(); rs->MoveNext())
            out.insert(long(rs->Field(0).toLongLong()), long(rs->Field(1).toLongLong()));
        return out;
    }
    QSet<long> folders() {
        QSet<long> out;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT Id FROM Favoriten WHERE Ordner<>0"));
        for (; !rs->EOF_(); rs->MoveNext())
            out.insert(long(rs->Field(0).toLongLong()));
        return out;
    }
    long m_target = 0;
};

// Chains of 20,000 folders, repaired in one pass (a walk to the root for every row took about a
// minute for each of them).
TEST_F(RepairTest, DeepChainsAreRepairedInOnePass) {
    constexpr long kDepth = 20000;
    constexpr long kFirst = 1000;
    struct Row {
        const char* name;
        long parent;   // of the chain's top; 0 or a missing Id makes the chain lost
        bool topFirst; // ids growing down the chain
        bool loop;     // the top hangs below the chain's deepest folder
        long expectMoved;
    };
    const Row rows[] = {
        {"connected", 1, true, false, 0},
        {"lost, top examined first", 999999, true, false, 1},
        // Each folder is examined before all above it: each is lost then and hung in at once.
        {"lost, deepest examined first", 999999, false, false, kDepth},
        {"lost under parent 0", 0, true, false, 1},
        {"one loop", 1, true, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        db().Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id>=?"), {qlonglong(kFirst)});
        chain(kFirst, kDepth, r.parent, r.topFirst);
        const long top = r.topFirst ? kFirst : kFirst + kDepth - 1;
        const long deepest = r.topFirst ? kFirst + kDepth - 1 : kFirst;
        const long lostBookmark = bookmark(deepest, QStringLiteral("ganz unten"));
        if (r.loop)
            db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"),
                         {qlonglong(deepest), qlonglong(top)});
        long examined = 0;
        EXPECT_EQ(RepairLostEntries(store(), m_target, [&examined] { ++examined; }), r.expectMoved);
        EXPECT_EQ(examined, count());
        if (r.expectMoved == 1)
            EXPECT_EQ(parentOf(top), m_target);
        if (r.expectMoved == kDepth)
            EXPECT_EQ(count(QStringLiteral("Parent=%1").arg(m_target)), kDepth);
        EXPECT_EQ(parentOf(lostBookmark), deepest) << "the bookmark is connected through its folder";
        EXPECT_EQ(RepairLostEntries(store(), m_target), 0) << "nothing left to repair";
    }
}

// Small damaged stores of every shape (missing parents, loops, parents that are bookmarks,
// entries pointing at themselves): the same entries move as when each row is walked alone.
TEST_F(RepairTest, MovesWhatExaminingEachRowMoves) {
    QRandomGenerator random(20240611);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto trans = db().BeginTrans();
        db().Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id>?"), {qlonglong(m_target)});
        const long first = m_target + 1;
        const int n = 30 + int(random.bounded(60));
        for (int i = 0; i < n; ++i) {
            // Parents among all rows, the root, the target, missing ids and 0.
            const int pick = int(random.bounded(n + 4));
            const long parent = pick < n        ? first + pick
                                : pick == n     ? 1
                                : pick == n + 1 ? m_target
                                : pick == n + 2 ? 0
                                                : 777777;
            db().Execute(QStringLiteral("INSERT INTO Favoriten (Id, Parent, Titel, Ordner) VALUES (?, ?, 'x', ?)"),
                         {qlonglong(first + i), qlonglong(parent), random.bounded(3) != 0 ? -1 : 0});
        }
        trans->Commit();
        const QMap<long, long> expected = repairedOneByOne(parents(), folders(), m_target);
        long changed = 0;
        const QMap<long, long> before = parents();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            changed += before.value(it.key()) != it.value();
        EXPECT_EQ(RepairLostEntries(store(), m_target), changed);
        EXPECT_EQ(parents(), expected);
    }
}
