// Tests of the stand-in's lock table: conflicts between holders (116009), re-locking, refused
// types and texts, identifiers, what a lock keeps, findLocks mask cases, unlock, upgrade and
// removal, the owners' rules for releasing and upgrading (116020), clients and cache locks
// with update, commit, rollback, refresh and release, the limit, and the dropping of holders
// whose process has ended.
#include "platform/standin/LockTable.h"

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "platform/standin/ServiceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_table_test {

namespace {

using Ids = std::vector<LockId>;

// options() lists kHere as the single local host. A pid on kThere is therefore a different holder
// from the same pid on kHere, and its process is not probed.
constexpr char kHere[] = "here";
constexpr char kThere[] = "there";
// Non-zero on purpose: a first id of 0 asks the table for a random start. Ids count up from here,
// so the few locks a test takes stay far below 4711, the number the tests use for an id that was
// not given out.
constexpr LockId kFirstLock = 500;
constexpr LockClientId kFirstClient = 70;
// A request of the stand-in itself, which may release and change everything.
const ServiceCaller kStandIn = ServiceCaller::standIn();

// The handler is one object for the whole process, so errors stay until someone clears them. A
// test that checks for a second error number, or for no error at all, has to clear first or it
// sees what an earlier step left.
ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// The newest error sits at the highest index. The empty case is tested first because count() - 1
// would be -1 there.
std::string topText() {
    return errors().count() == 0 ? "" : errors().at(errors().count() - 1).text().chars();
}

// Two calls with the same sequence give equal identifiers, and different sequences give different
// objects, so tests can name objects by a small number. The extra field is non-zero so that a test
// can see it come back from a stored lock.
OBID object(uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 1600000000;
    id.className = "Model";
    id.implemId = 0x00030001;
    id.extra = 9;
    return id;
}

class LockTableTest : public ::testing::Test {
protected:
    // Cleared on both sides of a test, so it neither inherits errors nor passes them on. A fixture
    // that overrides SetUp or TearDown has to call this one as well.
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }

    // Options for a table whose host is kHere and whose gone processes are those in gone.
    LockTable::Options options(uint32_t maxLocks = LockTable::kDefaultMaxLocks) {
        LockTable::Options o;
        o.maxLocks = maxLocks;
        // The probe reads the fixture's set at the time of the call, so a test can let a process
        // end by assigning to gone after the table is made. It holds a pointer to the fixture,
        // which therefore has to outlive the table.
        o.processGone = [this](int pid) {
            // Recorded before the answer is given, so a test can tell that a pid was asked about
            // even when its process is still alive.
            probed.insert(pid);
            return gone.count(pid) != 0;
        };
        o.localHosts = {kHere};
        o.firstLockId = kFirstLock;
        o.firstClientId = kFirstClient;
        return o;
    }

    LockId lock(LockTable& t, uint32_t sequence, LockType type, int pid,
                const char* host = kHere, const char* user = "ann") {
        return t.lock(object(sequence), type, pid, host, user, "editing", kStandIn);
    }

    // Pids the table is to regard as ended. No real process is looked at, so small numbers such as
    // 10 and 20 serve as holders whatever runs on the machine.
    std::set<int> gone;
    std::set<int> probed;
};

// ---- conflicts ----

struct Pairing {
    // The first lock is always taken by pid 10. The flag sameHolder decides whether pid 10 or pid
    // 20 asks for the second one on the same object.
    LockType held;
    LockType wanted;
    bool sameHolder;
    bool granted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing parameter is shown as raw bytes.
void PrintTo(const Pairing& p, std::ostream* out) {
    *out << "type " << p.held << " held, " << p.wanted << " wanted by "
         << (p.sameHolder ? "the holder" : "another");
}

class ConflictTest : public LockTableTest, public ::testing::WithParamInterface<Pairing> {};

TEST_P(ConflictTest, SharedReadsExclusiveWritesAndTheHoldersOwnLocks) {
    const Pairing& p = GetParam();
    LockTable table(options());
    const LockId first = lock(table, 1, p.held, 10);
    ASSERT_NE(0u, first);
    const int pid = p.sameHolder ? 10 : 20;
    // The second request also comes with another user and another reason. That the rows for the
    // same holder are still granted shows that pid and host make the holder, not the user name.
    const char* host = p.sameHolder ? "HERE" : kHere;  // the host compares in lower case
    const LockId second = table.lock(object(1), p.wanted, pid, host, "bob", "reading", kStandIn);
    if (!p.granted) {
        EXPECT_EQ(0u, second);
        EXPECT_TRUE(errors().contains(116009));
        // The refusal has to tell who is in the way: the user name and pid of the lock already
        // held, not those of the caller who was refused.
        EXPECT_NE(std::string::npos, topText().find("ann"));
        EXPECT_NE(std::string::npos, topText().find("10"));
        EXPECT_EQ(1u, table.lockCount());
        return;
    }
    EXPECT_NE(0u, second);
    EXPECT_EQ(0, errors().count());
    // The same type again by the same holder is the lock it has.
    EXPECT_EQ(p.sameHolder && p.held == p.wanted, second == first);
}

// The columns are held, wanted, sameHolder and granted. Between different holders only read with
// read (2 and 2) passes; a 3 or a 7 on either side refuses. A holder is not refused because of its
// own locks, in whichever order it takes them.
const Pairing kPairings[] = {
    {2, 2, false, true},  {2, 3, false, false}, {3, 2, false, false}, {3, 3, false, false},
    {7, 2, false, false}, {2, 7, false, false}, {7, 7, false, false}, {3, 7, false, false},
    {2, 2, true, true},   {3, 3, true, true},   {2, 3, true, true},   {3, 2, true, true},
    {7, 7, true, true},   {7, 3, true, true},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ConflictTest, ::testing::ValuesIn(kPairings));

TEST_F(LockTableTest, LocksOnOtherObjectsOrOtherHostsSamePidDoNotConflict) {
    LockTable table(options());
    ASSERT_NE(0u, lock(table, 1, 3, 10));
    EXPECT_NE(0u, lock(table, 2, 3, 20));
    // Pid 10 on another host is another holder.
    EXPECT_EQ(0u, lock(table, 1, 3, 10, kThere));
    EXPECT_TRUE(errors().contains(116009));
}

TEST_F(LockTableTest, OnlyReadWriteAndTransactionTypesAreKept) {
    LockTable table(options());
    // These are the values from 0 to 8 without 2, 3 and 7, then one with further bits set and a
    // negative one. Errors are cleared for each value, or the first refusal would satisfy the
    // check for all the later ones.
    for (const LockType type : {0, 1, 4, 5, 6, 8, 15, -1}) {
        errors().clear();
        EXPECT_EQ(0u, lock(table, 1, type, 10)) << type;
        EXPECT_TRUE(errors().contains(116010)) << type;
    }
    EXPECT_EQ(0u, table.lockCount());
}

// One request in which a single text is unacceptable. The number is the error expected: 116016 for
// a text over the length limit, 116017 for a control character.
struct BadText {
    const char* what;
    std::string host;
    std::string user;
    std::string reason;
    std::string className;
    int number;
};

void PrintTo(const BadText& c, std::ostream* out) {
    *out << c.what;
}

class LockTextTest : public LockTableTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(LockTextTest, RefusedTextsKeepNothing) {
    const BadText& c = GetParam();
    LockTable table(options());
    OBID target = object(1);
    target.className = c.className.c_str();
    EXPECT_EQ(0u,
              table.lock(target, 3, 10, c.host.c_str(), c.user.c_str(), c.reason.c_str(), kStandIn))
        << c.what;
    EXPECT_TRUE(errors().contains(c.number)) << c.what;
    EXPECT_EQ(0u, table.lockCount());
}

// One byte over the limit, the shortest text that must be refused. It has to be defined above
// kBadTexts, which copies it: objects in one source file are initialised in the order they are
// written.
const std::string kLongText(ServiceText::kMaxBytes + 1, 'x');

const BadText kBadTexts[] = {
    {"host too long", kLongText, "ann", "r", "Model", 116016},
    {"user too long", kHere, kLongText, "r", "Model", 116016},
    {"reason too long", kHere, "ann", kLongText, "Model", 116016},
    {"class name too long", kHere, "ann", "r", kLongText, 116016},
    {"line end in the user", kHere, "ann\nroot", "r", "Model", 116017},
    {"delete in the reason", kHere, "ann", "r\x7f", "Model", 116017},
    {"escape in the host", "h\x1b", "ann", "r", "Model", 116017},
};

INSTANTIATE_TEST_SUITE_P(Cases, LockTextTest, ::testing::ValuesIn(kBadTexts));

// ---- identifiers and fields ----

TEST_F(LockTableTest, IdentifiersAreNonZeroAndNotGivenAgain) {
    LockTable::Options o = options();
    // The highest 32-bit value, so the next id would wrap to 0. Since 0 is the answer for a
    // refused request, it has to be skipped: the first lock gets 0xFFFFFFFF and the second gets 1.
    // Clients follow the same rule with a counter of their own.
    o.firstLockId = 0xFFFFFFFF;
    o.firstClientId = 0xFFFFFFFF;
    LockTable table(o);
    const LockId first = lock(table, 1, 2, 10);
    const LockId second = lock(table, 2, 2, 10);
    EXPECT_EQ(0xFFFFFFFFu, first);
    EXPECT_EQ(1u, second);
    ASSERT_EQ(0, table.unlock(first, kStandIn));
    // The same object, type and holder as the lock just released. A fresh id is still required, so
    // that an old id kept by someone does not come to mean the new lock.
    const LockId third = lock(table, 1, 2, 10);
    EXPECT_NE(0u, third);
    EXPECT_NE(first, third);
    EXPECT_NE(second, third);
    const LockClientId client = table.registerLockClient(10, kHere, OBID(), kStandIn);
    EXPECT_EQ(0xFFFFFFFFu, client);
    EXPECT_EQ(1u, table.registerLockClient(11, kHere, OBID(), kStandIn));
    // Cache locks count with the locks: never the id of a lock.
    const LockId cached = table.createCacheLock(object(1), client);
    EXPECT_NE(0u, cached);
    EXPECT_NE(second, cached);
    EXPECT_NE(third, cached);
}

TEST_F(LockTableTest, IdentifiersStartAtRandom) {
    LockTable::Options o = options();
    o.firstLockId = 0;
    o.firstClientId = 0;
    std::set<LockId> firsts;
    std::set<LockClientId> clients;
    // Four tables are made and only two different first ids are asked for. A single chance repeat
    // among the random starts does not fail the test; four equal ones would.
    for (int i = 0; i < 4; ++i) {
        LockTable table(o);
        const LockId id = lock(table, 1, 2, 10);
        ASSERT_NE(0u, id);
        firsts.insert(id);
        clients.insert(table.registerLockClient(10, kHere, OBID(), kStandIn));
    }
    EXPECT_GT(firsts.size(), 1u);
    EXPECT_GT(clients.size(), 1u);
    EXPECT_EQ(0u, clients.count(0));
}

TEST_F(LockTableTest, DescribeLockFillsEveryFieldWithTheFullMask) {
    LockTable table(options());
    // Taken before and after the call so that the lock's time can be checked as lying between
    // them, without assuming that both fall in the same second.
    const int32_t before = Date::now();
    const LockId id = table.lock(object(1), 7, 10, "HERE", "ann", "transaction", kStandIn);
    const int32_t after = Date::now();
    LockDescription d;
    // A leftover value that describeLock has to overwrite. If it only filled empty fields, the
    // user would still read "stale" below.
    d.setUser("stale");
    ASSERT_EQ(0, table.describeLock(id, d));
    // Nine bits, one for each field checked here: id, object, type, pid, host, user, reason, time
    // and flags. A new field in the description would change this number.
    EXPECT_EQ(0x1FF, d.mask);
    EXPECT_EQ(id, d.id);
    EXPECT_EQ(object(1), d.object);
    EXPECT_EQ(9u, d.object.extra);
    EXPECT_EQ(7, d.type);
    EXPECT_EQ(10, d.pid);
    EXPECT_STREQ("here", d.host.chars());
    EXPECT_STREQ("ann", d.user.chars());
    EXPECT_STREQ("transaction", d.reason.chars());
    EXPECT_GE(d.time.seconds(), before);
    EXPECT_LE(d.time.seconds(), after);
    EXPECT_EQ(0, d.flags);
    EXPECT_EQ(-1, table.describeLock(id + 100, d));
    EXPECT_TRUE(errors().contains(116012));
}

TEST_F(LockTableTest, SetLockKeepsTheDescriptionsTimeAndFlags) {
    LockTable table(options());
    LockDescription given;
    given.setObject(object(1));
    given.setType(2);
    given.setPid(10);
    given.setHost("Here");
    given.setUser("ann");
    // A time far in the past, which cannot be mistaken for the current one. It shows that setLock
    // stores what the description says, where lock() uses the present time and flags 0.
    given.setTime(Date(1234));
    given.setFlags(9);
    const LockId id = table.setLock(given, kStandIn);
    ASSERT_NE(0u, id);
    LockDescription d;
    ASSERT_EQ(0, table.describeLock(id, d));
    EXPECT_EQ(1234, d.time.seconds());
    EXPECT_EQ(9, d.flags);
    EXPECT_STREQ("here", d.host.chars());
    EXPECT_STREQ("", d.reason.chars());
    // Setting the same description again is the same holder asking for the same type, so it gets
    // the id it already has and no second lock.
    EXPECT_EQ(id, table.setLock(given, kStandIn));
}

TEST_F(LockTableTest, SetLockNeedsObjectTypePidAndHost) {
    LockTable table(options());
    LockDescription given;
    given.setObject(object(1));
    given.setType(2);
    given.setPid(10);
    // The host has not been set yet, and a pid without a host does not name a holder. The
    // description is refused as incomplete, which is a different error from the bad type tried
    // next.
    EXPECT_EQ(0u, table.setLock(given, kStandIn));
    EXPECT_TRUE(errors().contains(116018));
    errors().clear();
    given.setHost(kHere);
    given.setType(5);
    EXPECT_EQ(0u, table.setLock(given, kStandIn));
    EXPECT_TRUE(errors().contains(116010));
}

// ---- findLocks ----

struct Query {
    const char* what;
    // Fills a fresh, empty description. Each setter it calls adds one condition to the query.
    std::function<void(LockDescription&)> fill;
    std::vector<int> expected;  // indexes into the fixture's locks
};

void PrintTo(const Query& c, std::ostream* out) {
    *out << c.what;
}

class FindLocksTest : public LockTableTest, public ::testing::WithParamInterface<Query> {
protected:
    // 0: read of pid 10 here on object 1; 1: read of pid 11 there on object 1; 2: write of
    // pid 10 here on object 2; 3: transaction lock of pid 12 with time 1234 and flags 9.
    void SetUp() override {
        // Called first so that the errors are cleared before the table is filled.
        LockTableTest::SetUp();
        ids.push_back(table.lock(object(1), 2, 10, kHere, "ann", "r1", kStandIn));
        ids.push_back(table.lock(object(1), 2, 11, kThere, "bob", "r2", kStandIn));
        ids.push_back(table.lock(object(2), 3, 10, kHere, "ann", "r3", kStandIn));
        // Goes through setLock because lock() has no parameters for a time or flags, and the
        // queries need one lock where both are known.
        LockDescription d;
        d.setObject(object(3));
        d.setType(7);
        d.setPid(12);
        d.setHost(kHere);
        d.setTime(Date(1234));
        d.setFlags(9);
        ids.push_back(table.setLock(d, kStandIn));
        for (const LockId id : ids) ASSERT_NE(0u, id);
        // A cache lock on object 1 is no lock findLocks answers.
        const LockClientId client = table.registerLockClient(10, kHere, OBID(), kStandIn);
        ASSERT_NE(0u, table.createCacheLock(object(1), client));
    }

    // The options hold a pointer to this fixture and use its sets. That works as a member
    // initialiser because the base class, with gone and probed, is built before this member and
    // destroyed after it.
    LockTable table{options()};
    Ids ids;
};

TEST_P(FindLocksTest, MatchesTheFieldsTheMaskGives) {
    LockDescription query;
    GetParam().fill(query);
    Ids expected;
    for (const int index : GetParam().expected) expected.push_back(ids[index]);
    // Whole vectors are compared, so the order counts too: findLocks has to list the locks in the
    // order they were taken.
    EXPECT_EQ(expected, table.findLocks(query)) << GetParam().what;
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool listed = std::find(expected.begin(), expected.end(), ids[i]) != expected.end();
        // matchesLock is asked about each lock on its own and must agree with findLocks: 1 for a
        // listed lock, 0 for one left out. Its third answer, -1, is for an id that is not known.
        EXPECT_EQ(listed ? 1 : 0, table.matchesLock(ids[i], query)) << GetParam().what << i;
    }
}

// Types match when they share a bit. Type 3 (binary 011) meets 2 (010), 3 (011) and 7 (111); type
// 1 (001) meets 3 and 7; type 4 (100) meets 7 alone. A type of 0 shares no bit with any lock, so
// asking for it finds nothing, while a query without the type bit does not look at the type at
// all.
const Query kQueries[] = {
    {"empty mask", [](LockDescription&) {}, {0, 1, 2, 3}},
    {"object", [](LockDescription& d) { d.setObject(object(1)); }, {0, 1}},
    {"object without locks", [](LockDescription& d) { d.setObject(object(4)); }, {}},
    {"type 3 finds read, write and transaction locks",
     [](LockDescription& d) { d.setType(3); }, {0, 1, 2, 3}},
    {"type 1 finds write and transaction locks", [](LockDescription& d) { d.setType(1); },
     {2, 3}},
    {"type 4 finds the transaction lock", [](LockDescription& d) { d.setType(4); }, {3}},
    {"object and type 3",
     [](LockDescription& d) {
         // Conditions are joined with "and". Type 3 alone finds all four locks, so here the object
         // decides and leaves locks 0 and 1.
         d.setObject(object(1));
         d.setType(3);
     },
     {0, 1}},
    {"type bit with type 0 meets nothing", [](LockDescription& d) { d.mask |= 0x2; }, {}},
    {"pid", [](LockDescription& d) { d.setPid(10); }, {0, 2}},
    {"pid and host in another case",
     [](LockDescription& d) {
         d.setPid(10);
         d.setHost("HERE");
     },
     {0, 2}},
    {"host", [](LockDescription& d) { d.setHost(kThere); }, {1}},
    {"user", [](LockDescription& d) { d.setUser("bob"); }, {1}},
    {"reason", [](LockDescription& d) { d.setReason("r3"); }, {2}},
    {"time", [](LockDescription& d) { d.setTime(Date(1234)); }, {3}},
    {"flags", [](LockDescription& d) { d.setFlags(9); }, {3}},
    {"the read lock of one process on one object",
     [](LockDescription& d) {
         // Four conditions, each removing something: pid 10 leaves locks 0 and 2, and the object
         // then removes lock 2, which is on object 2.
         d.setPid(10);
         d.setHost(kHere);
         d.setType(2);
         d.setObject(object(1));
     },
     {0}},
    {"a field that differs excludes",
     [](LockDescription& d) {
         // The object matches locks 0 and 1, but neither belongs to this user, so one failing
         // field is enough to empty the answer.
         d.setObject(object(1));
         d.setUser("carl");
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Masks, FindLocksTest, ::testing::ValuesIn(kQueries));

TEST_F(FindLocksTest, AnIdQueryFindsThatLock) {
    LockDescription query;
    query.setId(ids[2]);
    EXPECT_EQ(Ids{ids[2]}, table.findLocks(query));
    // An unknown id is an error, not a lock that fails to match, so the answer is -1 with 116012
    // and not 0.
    EXPECT_EQ(-1, table.matchesLock(ids[3] + 1000, query));
    EXPECT_TRUE(errors().contains(116012));
}

TEST_F(FindLocksTest, RemoveLocksRemovesWhatFindLocksFinds) {
    LockDescription query;
    query.setPid(10);
    query.setHost(kHere);
    EXPECT_EQ(0, table.removeLocks(query, kStandIn));
    LockDescription all;
    // Locks 0 and 2 were those of pid 10 on this host. The empty description matches all that is
    // left, which are the locks of pids 11 and 12.
    EXPECT_EQ((Ids{ids[1], ids[3]}), table.findLocks(all));
}

// ---- unlock, upgrade, removal ----

TEST_F(LockTableTest, UnlockById) {
    LockTable table(options());
    const LockId id = lock(table, 1, 3, 10);
    EXPECT_EQ(0, table.unlock(id, kStandIn));
    EXPECT_EQ(0u, table.lockCount());
    EXPECT_EQ(-1, table.unlock(id, kStandIn));
    EXPECT_TRUE(errors().contains(116012));
    errors().clear();
    // Released, the object can be locked by another holder.
    EXPECT_NE(0u, lock(table, 1, 3, 20));
}

TEST_F(LockTableTest, UnlockOfManyReleasesTheKnownAndReportsTheUnknown) {
    LockTable table(options());
    const LockId a = lock(table, 1, 3, 10);
    const LockId b = lock(table, 2, 3, 10);
    // The unknown id stands between two good ones, so b is released only if the work goes on after
    // the failure. The answer is -1 although both known locks are gone.
    EXPECT_EQ(-1, table.unlock(Ids{a, 4711, b}, kStandIn));
    EXPECT_TRUE(errors().contains(116012));
    EXPECT_EQ(0u, table.lockCount());
}

TEST_F(LockTableTest, UnlockByObjectReleasesOnlyThatHoldersLocks) {
    LockTable table(options());
    lock(table, 1, 2, 10);
    lock(table, 1, 3, 10);
    const LockId others = lock(table, 1, 2, 20);
    ASSERT_EQ(0u, others);  // the write lock of 10 refuses 20
    errors().clear();
    const LockId elsewhere = lock(table, 2, 2, 10);
    // One call releases both the read and the write lock that pid 10 has on object 1. Its lock on
    // object 2 stays, which leaves a count of 1.
    EXPECT_EQ(0, table.unlock(object(1), 10, "HERE", kStandIn));
    EXPECT_EQ(1u, table.lockCount());
    LockDescription d;
    EXPECT_EQ(0, table.describeLock(elsewhere, d));
    // Nothing held is no error.
    EXPECT_EQ(0, table.unlock(object(1), 10, kHere, kStandIn));
    EXPECT_EQ(0, table.unlock(std::vector<OBID>{object(2), object(9)}, 10, kHere, kStandIn));
    EXPECT_EQ(0u, table.lockCount());
    EXPECT_EQ(0, errors().count());
}

TEST_F(LockTableTest, UpgradeMakesAReadLockAWriteLockUnlessAnotherReads) {
    LockTable table(options());
    const LockId mine = lock(table, 1, 2, 10);
    EXPECT_EQ(0, table.upgrade(mine, "now writing", kStandIn));
    LockDescription d;
    ASSERT_EQ(0, table.describeLock(mine, d));
    EXPECT_EQ(3, d.type);
    EXPECT_STREQ("now writing", d.reason.chars());
    // An exclusive lock stays as it is; an empty reason keeps the reason.
    const LockId transaction = lock(table, 2, 7, 10);
    // Answers 0 because the lock is exclusive already. Turning type 7 into 3 would take the
    // transaction type away from it.
    EXPECT_EQ(0, table.upgrade(transaction, "", kStandIn));
    ASSERT_EQ(0, table.describeLock(transaction, d));
    EXPECT_EQ(7, d.type);
    EXPECT_STREQ("editing", d.reason.chars());

    const LockId shared = lock(table, 3, 2, 10);
    // A second reader on the object. Write access for the first would conflict with it, so the
    // upgrade is refused with the same error as a new lock and the type stays 2.
    ASSERT_NE(0u, lock(table, 3, 2, 20));
    EXPECT_EQ(-1, table.upgrade(shared, "x", kStandIn));
    EXPECT_TRUE(errors().contains(116009));
    ASSERT_EQ(0, table.describeLock(shared, d));
    EXPECT_EQ(2, d.type);
    errors().clear();
    EXPECT_EQ(-1, table.upgrade(4711, "x", kStandIn));
    EXPECT_TRUE(errors().contains(116012));
}

TEST_F(LockTableTest, UpgradeOfManyIsAllOrNothing) {
    LockTable table(options());
    const LockId free = lock(table, 1, 2, 10);
    const LockId contested = lock(table, 2, 2, 10);
    ASSERT_NE(0u, lock(table, 2, 2, 20));
    // The free lock comes first in the list, so an upgrade working lock by lock would have changed
    // it before meeting the contested one. Finding type 2 below shows that the whole list is
    // checked before anything changes.
    EXPECT_EQ(-1, table.upgrade(Ids{free, contested}, "x", kStandIn));
    LockDescription d;
    ASSERT_EQ(0, table.describeLock(free, d));
    EXPECT_EQ(2, d.type);
}

TEST_F(LockTableTest, LockingManyIsAllOrNothing) {
    LockTable table(options());
    ASSERT_NE(0u, lock(table, 2, 3, 20));
    // Object 2 is held by pid 20 and stands in the middle. Object 1 could have been granted before
    // it, so the count of 1 below proves that nothing of the list was kept.
    const std::vector<OBID> objects{object(1), object(2), object(3)};
    EXPECT_TRUE(table.lock(objects, 3, 10, kHere, "ann", "r", kStandIn).empty());
    EXPECT_TRUE(errors().contains(116009));
    EXPECT_EQ(1u, table.lockCount());
    errors().clear();
    // Object 1 is listed twice. The answer still has one id for each entry, in the order asked,
    // with entries 0 and 2 naming the same lock. That makes two new locks beside the one of pid
    // 20, so the count is 3.
    const Ids granted = table.lock(std::vector<OBID>{object(1), object(3), object(1)}, 3, 10,
                                   kHere, "ann", "r", kStandIn);
    ASSERT_EQ(3u, granted.size());
    EXPECT_EQ(granted[0], granted[2]);
    EXPECT_NE(granted[0], granted[1]);
    EXPECT_EQ(3u, table.lockCount());
}

TEST_F(LockTableTest, RemoveLocksForDropsTheHoldersLocksAndCacheLocksButNotItsClient) {
    LockTable table(options());
    lock(table, 1, 3, 10);
    lock(table, 2, 2, 10);
    const LockId others = lock(table, 2, 2, 20);
    const LockClientId mine = table.registerLockClient(10, kHere, OBID(), kStandIn);
    const LockClientId theirs = table.registerLockClient(20, kHere, OBID(), kStandIn);
    table.createCacheLock(object(1), mine);
    const LockId theirCache = table.createCacheLock(object(1), theirs);
    // Of three locks and two cache locks, those of pid 10 go and one of each remains. The client
    // registration stays, so the process can make new cache locks without registering again.
    EXPECT_EQ(0, table.removeLocksFor(10, "Here", kStandIn));
    EXPECT_EQ(1u, table.lockCount());
    EXPECT_EQ(1u, table.cacheLockCount());
    EXPECT_EQ(mine, table.findLockClient(10, kHere));
    LockDescription d;
    EXPECT_EQ(0, table.describeLock(others, d));
    EXPECT_EQ(0, table.update(theirCache, 20, kHere));
}

// ---- the owners' rules ----

// Users other than the stand-in's.
const uid_t kAnn = geteuid() + 1001;
// Both ids are counted from the user running the tests, so neither can equal it. A fixed id might
// be that very user, who may release everything, and the refusals would then not happen.
const uid_t kBob = geteuid() + 1002;
// The process of kAnn that holds the locks.
constexpr int kHolder = 10;

// A caller of what process kHolder of kAnn holds, and whether it may release it.
struct LockCaller {
    const char* who;
    ServiceCaller caller;
    bool may;
};

void PrintTo(const LockCaller& c, std::ostream* out) {
    *out << c.who;
}

// What the holder holds: a write lock on object 1, a read lock on object 2, a cache lock of its
// client on object 3; and another holder's read lock on object 4.
struct Holdings {
    // Each id starts as 0, the value the table answers for a refused request.
    LockId write = 0;
    LockId read = 0;
    LockId cached = 0;
    LockId others = 0;
};

// One release or change of what the holder holds, and what stays held when it is refused.
struct HolderCall {
    const char* what;
    std::function<int(LockTable&, const Holdings&, const ServiceCaller&)> call;
};

class LockOwnerTest : public LockTableTest, public ::testing::WithParamInterface<LockCaller> {
protected:
    Holdings hold(LockTable& table) {
        // The locks are taken by a verified caller, so the table knows both the user and the
        // process behind them. The release checks compare later callers with this pair.
        const ServiceCaller ann = ServiceCaller::verified(kAnn, kHolder);
        Holdings h;
        h.write = table.lock(object(1), 3, kHolder, kHere, "ann", "w", ann);
        h.read = table.lock(object(2), 2, kHolder, kHere, "ann", "r", ann);
        const LockClientId client = table.registerLockClient(kHolder, kHere, OBID(), ann);
        // createCacheLock takes no caller. Whose cache lock it is follows from the client, which
        // was registered by ann just above.
        h.cached = table.createCacheLock(object(3), client);
        h.others = table.lock(object(4), 2, 20, kHere, "cy", "r", ServiceCaller::verified(kBob, 20));
        return h;
    }
};

TEST_P(LockOwnerTest, OnlyTheHoldingProcessOrTheStandInsUserReleasesOrUpgrades) {
    LockDescription onObjectOne;
    onObjectOne.setObject(object(1));
    const HolderCall calls[] = {
        {"unlock", [](LockTable& t, const Holdings& h, const ServiceCaller& c) { return t.unlock(h.write, c); }},
        {"unlock a set",
         [](LockTable& t, const Holdings& h, const ServiceCaller& c) { return t.unlock(Ids{h.write, h.read}, c); }},
        {"unlock an object",
         [](LockTable& t, const Holdings&, const ServiceCaller& c) { return t.unlock(object(1), kHolder, kHere, c); }},
        {"unlock objects",
         [](LockTable& t, const Holdings&, const ServiceCaller& c) {
             // Object 4 is locked by pid 20 only. The call names kHolder, so that lock is not
             // concerned: it neither leads to a refusal for an allowed caller nor gets released.
             return t.unlock(std::vector<OBID>{object(2), object(4), object(1)}, kHolder, "HERE", c);
         }},
        {"upgrade", [](LockTable& t, const Holdings& h, const ServiceCaller& c) { return t.upgrade(h.read, "", c); }},
        {"remove the holder's locks",
         [](LockTable& t, const Holdings&, const ServiceCaller& c) { return t.removeLocksFor(kHolder, kHere, c); }},
        {"remove by description",
         [&](LockTable& t, const Holdings&, const ServiceCaller& c) { return t.removeLocks(onObjectOne, c); }},
        {"release cache locks",
         [](LockTable& t, const Holdings& h, const ServiceCaller& c) { return t.releaseLocks(Ids{h.cached}, c); }},
    };
    for (const HolderCall& call : calls) {
        SCOPED_TRACE(call.what);
        errors().clear();
        // A new table for each call, because an allowed call releases or changes what the next one
        // would need to find.
        LockTable table(options());
        const Holdings h = hold(table);
        ASSERT_EQ(0, errors().count());
        EXPECT_EQ(GetParam().may ? 0 : -1, call.call(table, h, GetParam().caller));
        if (GetParam().may) {
            EXPECT_EQ(0, errors().count());
            continue;
        }
        // Exactly one error, also for the calls that cover two of the holder's locks: the refusal
        // is reported once for the request, not once for each lock.
        ASSERT_EQ(1, errors().count());
        EXPECT_EQ(116020, errors().at(0).number());
        EXPECT_NE(std::string::npos, topText().find("process 10 on host here"));
        // Nothing changed.
        EXPECT_EQ(3u, table.lockCount());
        EXPECT_EQ(1u, table.cacheLockCount());
        // The counts cannot show a refused upgrade that took effect all the same, so the read lock
        // is looked at too: it must still be type 2.
        LockDescription read;
        ASSERT_EQ(0, table.describeLock(h.read, read));
        EXPECT_EQ(2, read.type);
    }
}

const LockCaller kLockCallers[] = {
    {"the holding process", ServiceCaller::verified(kAnn, kHolder), true},
    {"the stand-in's user", ServiceCaller::verified(geteuid(), 99), true},
    {"the stand-in itself", ServiceCaller::standIn(), true},
    {"another process of the holder's user", ServiceCaller::verified(kAnn, 11), false},
    {"another user claiming the holder's pid", ServiceCaller::verified(kBob, kHolder), false},
    {"a caller the kernel cannot vouch for", ServiceCaller::unverified(kHolder), false},
};

INSTANTIATE_TEST_SUITE_P(Callers, LockOwnerTest, ::testing::ValuesIn(kLockCallers));

TEST_F(LockTableTest, ASetWithOneForeignLockReleasesNone) {
    LockTable table(options());
    const ServiceCaller ann = ServiceCaller::verified(kAnn, kHolder);
    const LockId mine = table.lock(object(1), 3, kHolder, kHere, "ann", "w", ann);
    const LockId theirs = table.lock(object(2), 3, 20, kHere, "bob", "w", ServiceCaller::verified(kBob, 20));
    // The caller's own lock comes first, so releasing one by one would already have dropped it.
    // This differs from an unknown id in a list, where the known locks are released all the same.
    EXPECT_EQ(-1, table.unlock(Ids{mine, theirs}, ann));
    EXPECT_TRUE(errors().contains(116020));
    EXPECT_EQ(2u, table.lockCount());
    // A description matching both holders' locks removes neither.
    errors().clear();
    LockDescription exclusive;
    // Both write locks match this query, though only one belongs to the caller.
    exclusive.setType(3);
    EXPECT_EQ(-1, table.removeLocks(exclusive, ann));
    EXPECT_EQ(2u, table.lockCount());
    errors().clear();
    EXPECT_EQ(0, table.unlock(Ids{mine}, ann));
    EXPECT_EQ(1u, table.lockCount());
}

TEST_F(LockTableTest, WhatAnUnverifiedCallerTookOnlyTheStandInsUserReleases) {
    LockTable table(options());
    const LockId id = table.lock(object(1), 3, kHolder, kHere, "ann", "w", ServiceCaller::unverified(kHolder));
    ASSERT_NE(0u, id);
    // Claiming the same pid again is not enough, not even for a lock taken on such a claim. The
    // next line shows that a verified process with that pid cannot take it over either.
    EXPECT_EQ(-1, table.unlock(id, ServiceCaller::unverified(kHolder)));
    EXPECT_EQ(-1, table.unlock(id, ServiceCaller::verified(kAnn, kHolder)));
    EXPECT_EQ(0, table.unlock(id, ServiceCaller::verified(geteuid(), 1)));
}

// ---- clients and cache locks ----

TEST_F(LockTableTest, AHolderHasOneClient) {
    LockTable table(options());
    const LockClientId client = table.registerLockClient(10, "Here", object(99), kStandIn);
    ASSERT_NE(0u, client);
    // Another spelling of the host and another object, yet the same client comes back, since only
    // pid and lower-case host tell holders apart.
    EXPECT_EQ(client, table.registerLockClient(10, "HERE", object(98), kStandIn));
    EXPECT_EQ(client, table.findLockClient(10, kHere));
    const LockClientId other = table.registerLockClient(11, kHere, object(99), kStandIn);
    EXPECT_NE(0u, other);
    EXPECT_NE(client, other);
    // Having no client is a normal answer of 0. The error count at the end of the test confirms
    // that nothing is reported for it.
    EXPECT_EQ(0u, table.findLockClient(12, kHere));
    EXPECT_EQ(0u, table.findLockClient(10, kThere));
    EXPECT_EQ(2u, table.clientCount());
    EXPECT_EQ(0, errors().count());
}

TEST_F(LockTableTest, CacheLocksBelongToClientsAndNeverConflict) {
    LockTable table(options());
    const LockClientId a = table.registerLockClient(10, kHere, OBID(), kStandIn);
    const LockClientId b = table.registerLockClient(20, kHere, OBID(), kStandIn);
    const LockId mine = table.createCacheLock(object(1), a);
    ASSERT_NE(0u, mine);
    EXPECT_EQ(mine, table.createCacheLock(object(1), a));
    const LockId theirs = table.createCacheLock(object(1), b);
    EXPECT_NE(0u, theirs);
    EXPECT_NE(mine, theirs);
    // A write lock by a third process on an object that two clients have cached. Cache locks do
    // not stand in the way of locks, nor of each other.
    EXPECT_NE(0u, lock(table, 1, 3, 30));
    EXPECT_EQ(2u, table.cacheLockCount());
    const Ids several = table.createCacheLocks({object(1), object(2)}, a);
    // Object 1 is cached by this client already, so its entry repeats the known id and only object
    // 2 gets a new one.
    EXPECT_EQ((Ids{mine, several[1]}), several);
    EXPECT_EQ(0u, table.createCacheLock(object(1), 4711));
    EXPECT_TRUE(errors().contains(116013));
    // A cache lock is no lock.
    errors().clear();
    EXPECT_EQ(-1, table.unlock(mine, kStandIn));
    EXPECT_TRUE(errors().contains(116012));
}

TEST_F(LockTableTest, UpdateAnswersMinusThreeForLocksTheProcessDoesNotHold) {
    LockTable table(options());
    const LockClientId a = table.registerLockClient(10, kHere, OBID(), kStandIn);
    const LockClientId b = table.registerLockClient(20, kHere, OBID(), kStandIn);
    const LockId mine = table.createCacheLock(object(1), a);
    const LockId theirs = table.createCacheLock(object(1), b);
    const LockId plainLock = lock(table, 2, 2, 10);
    EXPECT_EQ(0, table.update(Ids{mine}, 10, "HERE"));
    EXPECT_EQ(0, table.update(mine, 10, kHere));
    // An empty list holds nothing to refuse, so the answer is 0 even for a process that has no
    // client.
    EXPECT_EQ(0, table.update(Ids{}, 99, kHere));
    EXPECT_EQ(0, errors().count());
    // Three ways to fail: an id that does not exist, a list spoiled by one cache lock of another
    // client, and an ordinary lock, which is refused although pid 10 holds it.
    const Ids refused[] = {{4711}, {mine, theirs}, {plainLock}};
    for (const Ids& locks : refused) {
        errors().clear();
        EXPECT_EQ(-3, table.update(locks, 10, kHere));
        EXPECT_TRUE(errors().contains(116014));
    }
    errors().clear();
    EXPECT_EQ(-3, table.update(mine, 30, kHere));  // a process without a client
    // Filled beforehand to show that the list is replaced and not added to. After a refusal it has
    // to be empty, so a caller cannot mistake old ids for locked ones.
    Ids locked{1, 2, 3};
    EXPECT_EQ(0, table.update(Ids{mine}, 10, kHere, locked));
    EXPECT_EQ(Ids{mine}, locked);
    EXPECT_EQ(-3, table.update(Ids{4711}, 10, kHere, locked));
    EXPECT_TRUE(locked.empty());
}

// commit, rollback or refresh of a list or of one lock.
struct CacheCall {
    const char* what;
    std::function<int(LockTable&, const Ids&)> call;
};

void PrintTo(const CacheCall& c, std::ostream* out) {
    *out << c.what;
}

class CacheCallTest : public LockTableTest, public ::testing::WithParamInterface<CacheCall> {};

TEST_P(CacheCallTest, AnswersZeroOrMinusOneNeverMinusThree) {
    LockTable table(options());
    const LockClientId client = table.registerLockClient(10, kHere, OBID(), kStandIn);
    const Ids mine = table.createCacheLocks({object(1), object(2)}, client);
    EXPECT_EQ(0, GetParam().call(table, mine)) << GetParam().what;
    EXPECT_EQ(0, errors().count());
    EXPECT_EQ(-1, GetParam().call(table, Ids{4711})) << GetParam().what;
    EXPECT_TRUE(errors().contains(116015));
    // Neither the accepted call nor the refused one deletes anything: commit, rollback and refresh
    // leave the cache locks in place, and releaseLocks is what removes them.
    EXPECT_EQ(2u, table.cacheLockCount());
}

// The call on each lock alone: 0, or -1 when one answered -1.
int eachAlone(LockTable& table, const Ids& locks, int (LockTable::*call)(LockId)) {
    int result = 0;
    for (const LockId lock : locks) {
        // Keeps going after a failure, so each lock is tried. These calls are overloaded for a
        // list and for a single id; the type of the pointer parameter picks the one taking a
        // LockId.
        if ((table.*call)(lock) != 0) result = -1;
    }
    return result;
}

const CacheCall kCacheCalls[] = {
    {"commit", [](LockTable& t, const Ids& l) { return t.commit(l); }},
    {"rollback", [](LockTable& t, const Ids& l) { return t.rollback(l); }},
    {"refresh", [](LockTable& t, const Ids& l) { return t.refresh(l); }},
    {"commit one by one",
     [](LockTable& t, const Ids& l) { return eachAlone(t, l, &LockTable::commit); }},
    {"rollback one by one",
     [](LockTable& t, const Ids& l) { return eachAlone(t, l, &LockTable::rollback); }},
    {"refresh one by one",
     [](LockTable& t, const Ids& l) { return eachAlone(t, l, &LockTable::refresh); }},
};

INSTANTIATE_TEST_SUITE_P(Calls, CacheCallTest, ::testing::ValuesIn(kCacheCalls));

TEST_F(LockTableTest, ReleaseLocksDeletesCacheLocks) {
    LockTable table(options());
    const LockClientId client = table.registerLockClient(10, kHere, OBID(), kStandIn);
    const Ids mine = table.createCacheLocks({object(1), object(2)}, client);
    // As with unlock, the known cache lock is released although the unknown id makes the answer
    // -1. One of the two remains.
    EXPECT_EQ(-1, table.releaseLocks(Ids{mine[0], 4711}, kStandIn));
    EXPECT_TRUE(errors().contains(116015));
    EXPECT_EQ(1u, table.cacheLockCount());
    errors().clear();
    EXPECT_EQ(-3, table.update(mine[0], 10, kHere));
    EXPECT_EQ(0, table.releaseLocks(Ids{mine[1]}, kStandIn));
    EXPECT_EQ(0u, table.cacheLockCount());
    // A new cache lock on a released object gets a new id.
    const LockId again = table.createCacheLock(object(1), client);
    EXPECT_NE(mine[0], again);
}

// ---- limit and gone holders ----

TEST_F(LockTableTest, LocksAndCacheLocksTogetherStayWithinTheLimit) {
    // Room for three in all. One cache lock and two locks fill it, so the next request of either
    // kind is refused.
    LockTable table(options(3));
    const LockClientId client = table.registerLockClient(10, kHere, OBID(), kStandIn);
    ASSERT_NE(0u, table.createCacheLock(object(1), client));
    ASSERT_NE(0u, lock(table, 1, 3, 10));
    ASSERT_NE(0u, lock(table, 2, 3, 10));
    EXPECT_EQ(0u, lock(table, 3, 3, 10));
    EXPECT_TRUE(errors().contains(116011));
    errors().clear();
    EXPECT_EQ(0u, table.createCacheLock(object(2), client));
    EXPECT_TRUE(errors().contains(116011));
    errors().clear();
    // What is held already is answered without room.
    EXPECT_NE(0u, lock(table, 1, 3, 10));
    EXPECT_NE(0u, table.createCacheLock(object(1), client));
    // Object 1 is held already and needs no room, but object 5 does. The list is refused as a
    // whole and the answer is empty.
    EXPECT_TRUE(table.createCacheLocks({object(1), object(5)}, client).empty());
    EXPECT_EQ(3u, table.lockCount() + table.cacheLockCount());
}

TEST_F(LockTableTest, TheLimitDropsGoneHoldersBeforeItRefuses) {
    LockTable table(options(2));
    ASSERT_NE(0u, lock(table, 1, 3, 10));
    ASSERT_NE(0u, lock(table, 2, 3, 20, kThere));
    // Both holders have ended as far as the probe is concerned, yet only the lock of pid 10 can be
    // dropped, since pid 20 is on the other host. That frees one place out of two, enough for pid
    // 30.
    gone = {10, 20};
    EXPECT_NE(0u, lock(table, 3, 3, 30));
    EXPECT_EQ(0, errors().count());
    // Only this host's processes are probed: pid 20 of the other host keeps its lock.
    EXPECT_EQ(0u, probed.count(20));
    EXPECT_EQ(2u, table.lockCount());
}

TEST_F(LockTableTest, AGoneHoldersLockGivesWayToAConflictingOne) {
    LockTable table(options());
    ASSERT_NE(0u, lock(table, 1, 3, 10));
    EXPECT_EQ(0u, lock(table, 1, 3, 20));
    EXPECT_TRUE(errors().contains(116009));
    // The conflict made the table ask whether the holder still runs. It does, so the lock stands;
    // once the same pid is in gone, the same request succeeds without an error.
    EXPECT_EQ(1u, probed.count(10));
    errors().clear();
    gone = {10};
    EXPECT_NE(0u, lock(table, 1, 3, 20));
    EXPECT_EQ(0, errors().count());
}

TEST_F(LockTableTest, RegisteringAClientDropsEverythingOfGoneProcessesOfThisHost) {
    LockTable table(options());
    const LockClientId goneClient = table.registerLockClient(10, kHere, OBID(), kStandIn);
    table.createCacheLock(object(1), goneClient);
    lock(table, 1, 2, 10);
    const LockClientId remote = table.registerLockClient(10, kThere, OBID(), kStandIn);
    table.createCacheLock(object(1), remote);
    lock(table, 1, 2, 10, kThere);
    const LockClientId alive = table.registerLockClient(11, kHere, OBID(), kStandIn);
    table.createCacheLock(object(2), alive);
    gone = {10};
    // This registration triggers the cleaning. What remains is one lock (pid 10 on the other
    // host), two cache locks (that client's and the one of pid 11) and three clients: those two
    // and the new one.
    ASSERT_NE(0u, table.registerLockClient(12, kHere, OBID(), kStandIn));
    EXPECT_EQ(0u, table.findLockClient(10, kHere));
    EXPECT_EQ(remote, table.findLockClient(10, kThere));
    EXPECT_EQ(alive, table.findLockClient(11, kHere));
    EXPECT_EQ(1u, table.lockCount());
    EXPECT_EQ(2u, table.cacheLockCount());
    EXPECT_EQ(3u, table.clientCount());
    // The client of the gone process is unknown now.
    EXPECT_EQ(0u, table.createCacheLock(object(3), goneClient));
    EXPECT_TRUE(errors().contains(116013));
}

TEST_F(LockTableTest, TheSystemProbeTellsAReapedChildFromALiveProcess) {
    EXPECT_FALSE(LockTable::systemProcessGone(getpid()));
    // Neither 0 nor -1 names a single process, so the probe must not report them as gone.
    EXPECT_FALSE(LockTable::systemProcessGone(0));
    EXPECT_FALSE(LockTable::systemProcessGone(-1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Leaves at once without running exit handlers or flushing buffers copied from the parent. A
    // normal return would let the child carry on with the remaining tests.
    if (child == 0) _exit(0);
    int status = 0;
    // An ended child keeps its pid until its parent has waited for it. Only after this call is the
    // process really gone for the probe.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(LockTable::systemProcessGone(child));
}

// ---- the setting ----

class MaxLocksSettingTest : public LockTableTest {
protected:
    void TearDown() override {
        // The setting belongs to an environment shared by the whole process, so the last value a
        // test wrote has to be cleared or later tests would read it.
        ZQUBEnvironment::instance()->set(LockTable::kMaxLocksSetting, "", ZQVar::RW);
        LockTableTest::TearDown();
    }
    // Returns nothing because the ASSERT macros leave their function with a plain return and so
    // can be used only in void functions.
    void setTo(const char* value) {
        ASSERT_EQ(0, ZQUBEnvironment::instance()->set(LockTable::kMaxLocksSetting, value,
                                                      ZQVar::RW));
    }
};

TEST_F(MaxLocksSettingTest, DefaultsToAMillionAndTakesAPositiveNumber) {
    uint32_t maxLocks = 0;
    ASSERT_EQ(0, LockTable::configuredMaxLocks(maxLocks));
    EXPECT_EQ(1000000u, maxLocks);
    setTo("12");
    ASSERT_EQ(0, LockTable::configuredMaxLocks(maxLocks));
    EXPECT_EQ(12u, maxLocks);
    for (const char* bad : {"0", "-5", "many"}) {
        setTo(bad);
        errors().clear();
        // A marker for the output parameter. On a refused value it has to come back as 7, so a
        // caller's earlier limit survives a bad setting.
        maxLocks = 7;
        EXPECT_EQ(-1, LockTable::configuredMaxLocks(maxLocks)) << bad;
        EXPECT_TRUE(errors().contains(116019)) << bad;
        EXPECT_EQ(7u, maxLocks);
    }
}

}  // namespace

}  // namespace lock_table_test
