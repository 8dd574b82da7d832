// Tests of the stand-in's server definitions: numbering, taken names (120069), refused texts
// and policies, acknowledging, cancelling, changing and removing, the owners' rules (122046),
// the command line kept for verified callers only, the limit, a restart that keeps
// definitions, owners and numbering, a failed save that refuses every kind of change with
// memory unchanged, and states it must not load.
#include "platform/standin/DefinitionStore.h"

#include "base/ExceptionHandler.h"
#include "platform/standin/ServiceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace definition_store_test {

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr char kCommandLine[] = "dbsrv -c UID=DBA;PWD=scrambled";
// A request of the stand-in itself, which may change everything.
const ServiceCaller kStandIn = ServiceCaller::standIn();

// The stack is shared by the whole process, so messages from different stores and tests land in
// one place and have to be cleared between checks.
ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// The text of the newest message, or "" when the stack is empty.
std::string topText() {
    // Messages are appended, so the newest is at count - 1 and index 0 is the oldest.
    return errors().count() == 0 ? "" : errors().at(errors().count() - 1).text().chars();
}

implemId_t define(DefinitionStore& store, const char* name, uint16_t vers = 1) {
    return store.defineServer(name, vers, 0, "tcp", "dbsrv", kCommandLine, "HostA.Example", 0,
                              kStandIn);
}

// Every field of every definition, command lines included, as one comparable text.
std::string snapshot(const DefinitionStore& store) {
    // The refusal tests take this text before and after a call and compare the two, so a partial
    // change shows up in whichever field it touched. The version is covered because it is part of
    // the id. A definition's owner is not in the text.
    std::string text;
    // The verified list is needed because the plain one leaves the command lines empty, and a
    // changed command line would then go unseen.
    for (const ServerRecord& r : store.serverDefinitionsForVerifiedCaller(true)) {
        text += std::string(r.name().chars()) + "|" + std::to_string(r.implemId()) + "|" +
                std::to_string(r.policy()) + "|" + r.protocol().chars() + "|" + r.exe().chars() +
                "|" + r.cmdln().chars() + "|" + r.host().chars() + "|" +
                std::to_string(r.life()) + "\n";
    }
    // A record does not tell whether it is acknowledged. The list taken with false holds only
    // acknowledged definitions, so a second pass adds that fact.
    for (const ServerRecord& r : store.serverDefinitions(false)) {
        text += std::string("acknowledged ") + r.name().chars() + "\n";
    }
    return text;
}

// Gives each test a store that is never opened on a file, so these tests run in memory and start
// numbering at 1000.
class DefinitionStoreTest : public ::testing::Test {
protected:
    // Clearing before the test as well as after it matters, since tests outside this fixture may
    // have left messages on the shared stack.
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }

    DefinitionStore store;
};

TEST_F(DefinitionStoreTest, NewDefinitionsAreNumberedFrom1000UnacknowledgedWithLowerCaseHost) {
    const implemId_t first = define(store, "repo");
    const implemId_t second = define(store, "other", 3);
    EXPECT_EQ(makeImplemId(1000, 1), first);
    // The version does not touch the numbering: the second definition has version 3 and still gets
    // the next number, 1001.
    EXPECT_EQ(makeImplemId(1001, 3), second);
    EXPECT_EQ(0, errors().count());

    ServerRecord record;
    ASSERT_EQ(0, store.getServerById(first, record));
    EXPECT_STREQ("repo", record.name().chars());
    EXPECT_EQ(1000, record.imp());
    EXPECT_EQ(1, record.vers());
    EXPECT_EQ(0, record.policy());
    EXPECT_STREQ("tcp", record.protocol().chars());
    EXPECT_STREQ("dbsrv", record.exe().chars());
    EXPECT_STREQ("hosta.example", record.host().chars());
    EXPECT_EQ(0, record.life());
    // Neither definition is acknowledged yet, so the list without temporary ones is empty while
    // the full list holds both.
    EXPECT_TRUE(store.serverDefinitions(false).empty());
    EXPECT_EQ(2u, store.serverDefinitions(true).size());
}

TEST_F(DefinitionStoreTest, ATakenNameAnswers0With120069AndTheFirstIdStaysFindable) {
    const implemId_t first = define(store, "repo");
    // Another version does not make the name a different one: "repo" with version 2 is refused
    // because "repo" with version 1 exists.
    EXPECT_EQ(0u, define(store, "repo", 2));
    EXPECT_TRUE(errors().contains(120069));
    EXPECT_NE(std::string::npos, topText().find("repo"));
    EXPECT_EQ(1, store.count());
    errors().clear();
    ServerRecord record;
    ASSERT_EQ(0, store.getServerByName("repo", record));
    EXPECT_EQ(first, record.implemId());
    // Names compare exactly.
    EXPECT_NE(0u, define(store, "Repo"));
}

TEST_F(DefinitionStoreTest, OnlyTheVerifiedCallersLookUpsGiveTheCommandLine) {
    const implemId_t id = define(store, "repo");
    // The same definition is read through the plain and the verified look-up into two records,
    // which may then differ in the command line only.
    ServerRecord plain;
    ServerRecord verified;
    ASSERT_EQ(0, store.getServerById(id, plain));
    ASSERT_EQ(0, store.getServerByIdForVerifiedCaller(id, verified));
    EXPECT_STREQ("", plain.cmdln().chars());
    EXPECT_STREQ(kCommandLine, verified.cmdln().chars());
    ASSERT_EQ(0, store.getServerByName("repo", plain));
    ASSERT_EQ(0, store.getServerByNameForVerifiedCaller("repo", verified));
    EXPECT_STREQ("", plain.cmdln().chars());
    EXPECT_STREQ(kCommandLine, verified.cmdln().chars());
    // The lists follow the same rule as the single look-ups.
    EXPECT_STREQ("", store.serverDefinitions(true).at(0).cmdln().chars());
    EXPECT_STREQ(kCommandLine, store.serverDefinitionsForVerifiedCaller(true).at(0).cmdln().chars());
    // The rest of the record is the same either way.
    EXPECT_STREQ(verified.name().chars(), plain.name().chars());
    EXPECT_EQ(verified.implemId(), plain.implemId());
    EXPECT_STREQ(verified.host().chars(), plain.host().chars());
}

TEST_F(DefinitionStoreTest, UnknownIdsAndNamesAnswerMinusOneWithAnErrorAndLeaveTheRecord) {
    define(store, "repo");
    // The record starts with values that no definition here has. If a failed look-up wrote to it,
    // the name or the id would no longer be the original one.
    const ServerRecord original("keep", 7, 7, 1, "p", "e", "c", "h", 1);
    ServerRecord record = original;
    // Number 1000 exists, but with version 1. Both parts must match, so version 2 is as unknown as
    // number 1001 in the next look-up.
    EXPECT_EQ(-1, store.getServerById(makeImplemId(1000, 2), record));
    EXPECT_TRUE(errors().contains(122020));
    EXPECT_EQ(-1, store.getServerById(makeImplemId(1001, 1), record));
    EXPECT_EQ(-1, store.getServerByName("nothing", record));
    EXPECT_TRUE(errors().contains(122021));
    EXPECT_EQ(-1, store.getServerByNameForVerifiedCaller("nothing", record));
    EXPECT_STREQ("keep", record.name().chars());
    EXPECT_EQ(original.implemId(), record.implemId());
    errors().clear();
    // The three calls that take an id all answer an unknown one with -1 and 122020. The stack is
    // cleared between them, so that each has to add the message itself.
    EXPECT_EQ(-1, store.acknowledgeServerDefinition(4711, kStandIn));
    EXPECT_TRUE(errors().contains(122020));
    errors().clear();
    EXPECT_EQ(-1, store.cancelServerDefinition(4711, kStandIn));
    EXPECT_TRUE(errors().contains(122020));
    errors().clear();
    EXPECT_EQ(-1, store.removeServerDefinition(4711, kStandIn));
    EXPECT_TRUE(errors().contains(122020));
    errors().clear();
    // Number and version must match for a change too: 1000 exists, version 9 of it does not.
    EXPECT_EQ(-1, store.changeServerDefinition(1000, 9, "repo", "shared", "tcp", "e", "c", "h", kStandIn));
    EXPECT_TRUE(errors().contains(122020));
    EXPECT_EQ(1, store.count());
}

// A definition the store must refuse, and the message it gives.
struct RefusedDefinition {
    // Appears in the messages of failed checks and, through PrintTo, in the listing of the cases.
    const char* what;
    std::string name;
    uint16_t policy;
    std::string exe;
    std::string cmdln;
    std::string host;
    int number;
    // A word the message names (the field), or null.
    const char* named;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as the struct. Without it, a failing case would be shown as raw bytes.
void PrintTo(const RefusedDefinition& c, std::ostream* out) {
    *out << c.what;
}

// Joins the store fixture with a parameter, so each row of the table runs as its own test with a
// new store and an empty error stack.
class DefinitionRefusalTest : public DefinitionStoreTest,
                              public ::testing::WithParamInterface<RefusedDefinition> {};

TEST_P(DefinitionRefusalTest, AnswersZeroWithTheMessageAndKeepsNothing) {
    const RefusedDefinition& c = GetParam();
    // This definition takes number 1000 and also serves the "taken name" row, which asks for the
    // same name.
    define(store, "existing");
    const std::string before = snapshot(store);
    errors().clear();
    EXPECT_EQ(0u, store.defineServer(c.name.c_str(), 1, c.policy, "tcp", c.exe.c_str(),
                                     c.cmdln.c_str(), c.host.c_str(), 0, kStandIn))
        << c.what;
    EXPECT_TRUE(errors().contains(c.number)) << c.what;
    // The row for policy 65535 expects no particular word, so it leaves this pointer null.
    if (c.named != nullptr) {
        EXPECT_NE(std::string::npos, topText().find(c.named)) << c.what;
    }
    // The message never repeats a command line.
    EXPECT_EQ(std::string::npos, topText().find("secret")) << c.what;
    EXPECT_EQ(before, snapshot(store));
    // The number was not used up.
    errors().clear();
    // "existing" has 1000. The next definition gets 1001 only if the refused one did not move the
    // numbering on; otherwise it would be 1002.
    EXPECT_EQ(makeImplemId(1001, 1), define(store, "next"));
}

// One byte over the longest text allowed. It must stay above the two tables that use it, because
// objects at namespace scope in one file are initialised in the order they are written.
const std::string kLongText(ServiceText::kMaxBytes + 1, 'x');

// Each row spoils one field and leaves the others acceptable, so the expected number can be traced
// to that field. Policy 5 is the first code past the valid ones, which run from 0 to 4.
const RefusedDefinition kRefusedDefinitions[] = {
    {"taken name", "existing", 0, "e", "c", "h", 120069, "existing"},
    {"name too long", kLongText, 0, "e", "c", "h", 122023, "name"},
    {"command line too long", "n", 0, "e", "secret" + kLongText, "h", 122023, "command line"},
    {"tab in the command line", "n", 0, "e", "secret\tx", "h", 122024, "command line"},
    {"line end in the name", "n\nforged", 0, "e", "c", "h", 122024, "name"},
    {"delete character in the host", "n", 0, "e", "c", "h\x7f", 122024, "host"},
    {"escape in the executable", "n", 0, "\x1b[2J", "c", "h", 122024, "executable"},
    {"policy 5", "n", 5, "e", "c", "h", 122022, "5"},
    {"policy 65535", "n", 65535, "e", "c", "h", 122022, nullptr},
};

// Must come after the table, since ValuesIn reads the rows when the suite is registered, before
// main runs.
INSTANTIATE_TEST_SUITE_P(Cases, DefinitionRefusalTest, ::testing::ValuesIn(kRefusedDefinitions));

TEST_F(DefinitionStoreTest, TextsOfTheLongestSizeAndOtherScriptsAreKept) {
    // Exactly the limit is still accepted, while one byte more is refused in the table above. The
    // same call uses policy 4, the highest code, and an empty command line, which is allowed.
    const std::string longest(ServiceText::kMaxBytes, 'n');
    const implemId_t id =
        store.defineServer(longest.c_str(), 1, 4, "tcp", "d\xc3\xa9" "f", "", "h", 0, kStandIn);
    ASSERT_NE(0u, id);
    ServerRecord record;
    ASSERT_EQ(0, store.getServerById(id, record));
    EXPECT_EQ(ServiceText::kMaxBytes, record.name().length());
    // The literal is split before the "f" because a hexadecimal escape takes in as many hex digits
    // as follow, and "f" is one. The two bytes before it are a single character in UTF-8, so bytes
    // above 0x7f do not count as control characters.
    EXPECT_STREQ("d\xc3\xa9" "f", record.exe().chars());
    EXPECT_EQ(4, record.policy());
}

TEST_F(DefinitionStoreTest, AcknowledgingConfirmsOnceAndForAll) {
    const implemId_t id = define(store, "repo");
    define(store, "temporary");
    EXPECT_EQ(0, store.acknowledgeServerDefinition(id, kStandIn));
    // Repeating the call is no error: it answers 0 again and, as the last check shows, adds no
    // message.
    EXPECT_EQ(0, store.acknowledgeServerDefinition(id, kStandIn));
    const std::vector<ServerRecord> confirmed = store.serverDefinitions(false);
    ASSERT_EQ(1u, confirmed.size());
    EXPECT_EQ(id, confirmed[0].implemId());
    EXPECT_EQ(2u, store.serverDefinitions(true).size());
    EXPECT_EQ(0, errors().count());
}

TEST_F(DefinitionStoreTest, CancelWithdrawsATemporaryDefinitionButNotAConfirmedOne) {
    // The two definitions take 1000 and 1001. The cancelled name therefore comes back as 1002 at
    // the end of the test, not under its old number.
    const implemId_t temporary = define(store, "temporary");
    const implemId_t confirmed = define(store, "confirmed");
    ASSERT_EQ(0, store.acknowledgeServerDefinition(confirmed, kStandIn));
    EXPECT_EQ(0, store.cancelServerDefinition(temporary, kStandIn));
    ServerRecord record;
    EXPECT_EQ(-1, store.getServerById(temporary, record));
    errors().clear();
    // Acknowledging ends the time in which a definition can be cancelled. Afterwards only remove
    // takes it away.
    EXPECT_EQ(-1, store.cancelServerDefinition(confirmed, kStandIn));
    EXPECT_TRUE(errors().contains(122026));
    // The refused cancel must leave the confirmed definition in place.
    EXPECT_EQ(0, store.getServerById(confirmed, record));
    // The cancelled name is free again, under a new number.
    EXPECT_EQ(makeImplemId(1002, 1), define(store, "temporary"));
}

TEST_F(DefinitionStoreTest, ChangeReplacesTheFieldsAndKeepsLifeAndAcknowledgement) {
    // Version 2 and life 3 differ from the usual 1 and 0, so the test can tell a kept value from
    // one that was reset.
    const implemId_t id = store.defineServer("repo", 2, 0, "tcp", "dbsrv", "old", "hosta", 3, kStandIn);
    ASSERT_EQ(0, store.acknowledgeServerDefinition(id, kStandIn));
    // Number and version pick the definition and are not changed themselves, so the id stays
    // valid. The call has no argument for life, which is why the old value must survive.
    EXPECT_EQ(0, store.changeServerDefinition(1000, 2, "renamed", "broker", "udp", "srv2", "new",
                                              "HostB", kStandIn));
    ServerRecord record;
    ASSERT_EQ(0, store.getServerByIdForVerifiedCaller(id, record));
    EXPECT_STREQ("renamed", record.name().chars());
    // The word "broker" is stored as code 4.
    EXPECT_EQ(4, record.policy());
    EXPECT_STREQ("udp", record.protocol().chars());
    EXPECT_STREQ("srv2", record.exe().chars());
    EXPECT_STREQ("new", record.cmdln().chars());
    EXPECT_STREQ("hostb", record.host().chars());
    EXPECT_EQ(3, record.life());
    // The definition was acknowledged before the change and still counts as such, so a change does
    // not make it temporary again.
    EXPECT_EQ(1u, store.serverDefinitions(false).size());
    // A look-up by the old name must fail, which shows that the definition was renamed and not
    // copied.
    EXPECT_EQ(-1, store.getServerByName("repo", record));
    errors().clear();
    EXPECT_EQ(0, store.getServerByName("renamed", record));
    // The old name is free again.
    EXPECT_NE(0u, define(store, "repo"));
}

TEST_F(DefinitionStoreTest, ChangeTakesEveryPolicyByItsName) {
    const implemId_t id = define(store, "repo");
    // The position of each name is the code it must be stored as, from 0 for "shared" to 4 for
    // "broker", so the order of this list matters.
    const char* names[] = {"shared", "unshared", "permethod", "external", "broker"};
    for (int code = 0; code < 5; ++code) {
        // The definition keeps its own name in each round, so a name counts as taken only when
        // another definition has it.
        ASSERT_EQ(0, store.changeServerDefinition(1000, 1, "repo", names[code], "tcp", "e", "c",
                                                  "h", kStandIn))
            << names[code];
        ServerRecord record;
        ASSERT_EQ(0, store.getServerById(id, record));
        EXPECT_EQ(code, record.policy()) << names[code];
    }
}

// A change the store must refuse, and the message it gives.
struct RefusedChange {
    // Tells which row failed; the remaining fields go into the call.
    const char* what;
    std::string name;
    std::string policy;
    std::string cmdln;
    int number;
};

// As with the other table, this has to share the namespace of its struct for GoogleTest to find
// it.
void PrintTo(const RefusedChange& c, std::ostream* out) {
    *out << c.what;
}

class ChangeRefusalTest : public DefinitionStoreTest,
                          public ::testing::WithParamInterface<RefusedChange> {};

TEST_P(ChangeRefusalTest, AnswersMinusOneAndChangesNothing) {
    const RefusedChange& c = GetParam();
    define(store, "repo");
    // Present only so that the row "another definition's name" has a name to collide with.
    define(store, "other");
    const std::string before = snapshot(store);
    errors().clear();
    // The target is the first definition, number 1000 with version 1, which exists. A refusal must
    // therefore come from the arguments and not from an unknown id.
    EXPECT_EQ(-1, store.changeServerDefinition(1000, 1, c.name.c_str(), c.policy.c_str(), "tcp",
                                               "e", c.cmdln.c_str(), "h", kStandIn))
        << c.what;
    EXPECT_TRUE(errors().contains(c.number)) << c.what;
    // The comparison covers both definitions, so neither the target nor "other" may have changed.
    EXPECT_EQ(before, snapshot(store));
}

// A change takes the policy strictly by name: "0" is refused although 0 is a valid code in
// defineServer, and "Shared" fails on its capital letter.
const RefusedChange kRefusedChanges[] = {
    {"unknown policy", "repo", "pooled", "c", 122022},
    {"policy names compare exactly", "repo", "Shared", "c", 122022},
    {"policy given as its code", "repo", "0", "c", 122022},
    {"another definition's name", "other", "shared", "c", 120069},
    {"command line with a line end", "repo", "shared", "a\nb", 122024},
    {"name too long", kLongText, "shared", "c", 122023},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChangeRefusalTest, ::testing::ValuesIn(kRefusedChanges));

TEST_F(DefinitionStoreTest, RemoveDeletesAnyDefinitionAndNumbersAreNotGivenAgain) {
    const implemId_t first = define(store, "first");
    const implemId_t second = define(store, "second");
    ASSERT_EQ(0, store.acknowledgeServerDefinition(first, kStandIn));
    // Unlike cancel, remove also takes an acknowledged definition away.
    EXPECT_EQ(0, store.removeServerDefinition(first, kStandIn));
    EXPECT_EQ(0, store.removeServerDefinition(second, kStandIn));
    // Even an empty store does not start again at 1000. Numbers 1000 and 1001 were given, so the
    // next is 1002, although the name is an old one.
    EXPECT_EQ(0, store.count());
    EXPECT_EQ(makeImplemId(1002, 1), define(store, "first"));
}

TEST_F(DefinitionStoreTest, NumbersWrapAfter65535AndSkipThoseInUse) {
    // Holds number 1000 throughout, so that there is a number in use to skip after the wrap.
    ASSERT_EQ(makeImplemId(1000, 1), define(store, "kept"));
    implemId_t id = 0;
    do {
        // Each round takes the next number and frees it at once, from 1001 up to 65535, which is
        // 64535 rounds. Removing it keeps the store small and leaves the name free for the next
        // round.
        id = define(store, "passing");
        ASSERT_NE(0u, id);
        ASSERT_EQ(0, store.removeServerDefinition(id, kStandIn));
    } while (implementationNumber(id) < 65535);
    // After 65535 the numbering goes back to 1000, finds it held by "kept" and goes on to 1001,
    // which is free again.
    EXPECT_EQ(makeImplemId(1001, 1), define(store, "after the wrap"));
}

TEST_F(DefinitionStoreTest, HoldsAtMost10000Definitions) {
    for (int i = 0; i < DefinitionStore::kMaxDefinitions; ++i) {
        // The names must differ, or the second definition would already be refused as taken, long
        // before the limit.
        ASSERT_NE(0u, define(store, ("server " + std::to_string(i)).c_str())) << i;
    }
    EXPECT_EQ(0u, define(store, "one too many"));
    EXPECT_TRUE(errors().contains(122025));
    EXPECT_EQ(DefinitionStore::kMaxDefinitions, store.count());
    errors().clear();
    // Removing one definition makes room for exactly one more, so the limit counts the definitions
    // present and not those ever made.
    ASSERT_EQ(0, store.removeServerDefinition(makeImplemId(1000, 1), kStandIn));
    EXPECT_NE(0u, define(store, "one too many"));
}

TEST_F(DefinitionStoreTest, AStoreWithoutStateFileLivesInMemory) {
    // A store that was never opened reports no state path and still takes definitions.
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.statePath().isEmpty());
    EXPECT_NE(0u, define(store, "repo"));
}

// ---- with a state file ----

// ---- the owners' rules ----

// Users other than the stand-in's.
const uid_t kAnn = geteuid() + 1001;
// Both users are offsets from the effective user running the test, so they differ from it and from
// each other, whoever runs it.
const uid_t kBob = geteuid() + 1002;

// Like define, but for a chosen caller, who becomes the owner of the definition.
implemId_t defineAs(DefinitionStore& store, const char* name, const ServiceCaller& caller) {
    return store.defineServer(name, 1, 0, "tcp", "dbsrv", kCommandLine, "hosta", 0, caller);
}

// A caller of the definitions that process 10 of kAnn made, and whether it may change them.
struct DefinitionCaller {
    // Names the caller in the listing of the cases, through PrintTo.
    const char* who;
    ServiceCaller caller;
    bool may;
};

void PrintTo(const DefinitionCaller& c, std::ostream* out) {
    *out << c.who;
}

// Runs the same four calls once for each kind of caller in the table below.
class DefinitionOwnerTest : public DefinitionStoreTest,
                            public ::testing::WithParamInterface<DefinitionCaller> {};

TEST_P(DefinitionOwnerTest, OnlyTheDefinersUserOrTheStandInsUserChangesADefinition) {
    // Each of the four calls gets a definition of its own, so that one call's success cannot spoil
    // the next one's target.
    const ServiceCaller ann = ServiceCaller::verified(kAnn, 10);
    const implemId_t toAcknowledge = defineAs(store, "acknowledged", ann);
    const implemId_t toCancel = defineAs(store, "cancelled", ann);
    const implemId_t toChange = defineAs(store, "changed", ann);
    const implemId_t toRemove = defineAs(store, "removed", ann);
    // The definition to be removed is acknowledged first, so the test also covers removing a
    // confirmed one.
    ASSERT_EQ(0, store.acknowledgeServerDefinition(toRemove, ann));
    ASSERT_EQ(0, errors().count());
    const std::string before = snapshot(store);

    const ServiceCaller& caller = GetParam().caller;
    const int expected = GetParam().may ? 0 : -1;
    // The calls capture the ids and the caller by reference, so they may only run while these
    // locals exist, as they do in the loop below.
    const std::function<int()> calls[] = {
        [&] { return store.acknowledgeServerDefinition(toAcknowledge, caller); },
        [&] { return store.cancelServerDefinition(toCancel, caller); },
        [&] {
            return store.changeServerDefinition(implementationNumber(toChange), 1, "changed", "broker",
                                                "udp", "srv7", "", "hostb", caller);
        },
        [&] { return store.removeServerDefinition(toRemove, caller); },
    };
    for (const auto& call : calls) {
        // Cleared before each call, so that the count afterwards belongs to that call alone.
        errors().clear();
        EXPECT_EQ(expected, call());
        if (!GetParam().may) {
            // A refusal for ownership adds exactly one message, 122046, so the caller gets no
            // second reason beside it.
            ASSERT_EQ(1, errors().count());
            EXPECT_EQ(122046, errors().at(0).number());
            EXPECT_NE(std::string::npos, topText().find(".1 "));
        } else {
            EXPECT_EQ(0, errors().count());
        }
    }
    if (!GetParam().may) {
        // One comparison after the four refused calls is enough: a change made by any of them
        // would still show.
        EXPECT_EQ(before, snapshot(store));
        return;
    }
    ServerRecord record;
    EXPECT_EQ(-1, store.getServerById(toCancel, record));
    EXPECT_EQ(-1, store.getServerById(toRemove, record));
    ASSERT_EQ(0, store.getServerById(toChange, record));
    EXPECT_STREQ("srv7", record.exe().chars());
    // Two definitions were acknowledged in the course of the test, one beforehand and one by the
    // first call. The former has been removed, so one is left.
    EXPECT_EQ(1u, store.serverDefinitions(false).size());
    // A change by the stand-in's user leaves the definition its definer's.
    errors().clear();
    // The row's caller may have changed this definition just before. The definer can still remove
    // it, so a change does not pass ownership on.
    EXPECT_EQ(0, store.removeServerDefinition(toChange, ann));
}

// The user decides and not the process: process 11 of the same user may make changes, while
// another user with the definer's process number 10 may not. An unverified caller is refused even
// when it gives that same number.
const DefinitionCaller kDefinitionCallers[] = {
    {"the definer", ServiceCaller::verified(kAnn, 10), true},
    {"another process of the definer's user", ServiceCaller::verified(kAnn, 11), true},
    {"the stand-in's user", ServiceCaller::verified(geteuid(), 12), true},
    {"the stand-in itself", ServiceCaller::standIn(), true},
    {"another user", ServiceCaller::verified(kBob, 10), false},
    {"a caller the kernel cannot vouch for", ServiceCaller::unverified(10), false},
};

INSTANTIATE_TEST_SUITE_P(Callers, DefinitionOwnerTest, ::testing::ValuesIn(kDefinitionCallers));

TEST_F(DefinitionStoreTest, WhatAnUnverifiedCallerDefinesOnlyTheStandInsUserChanges) {
    // Anyone may define, including a caller without a verified user, but the definition then has
    // no user who could later claim it.
    const implemId_t id = defineAs(store, "anonymous", ServiceCaller::unverified(10));
    ASSERT_NE(0u, id);
    // The same process number does not help: the caller that made the definition cannot
    // acknowledge it either.
    EXPECT_EQ(-1, store.acknowledgeServerDefinition(id, ServiceCaller::unverified(10)));
    EXPECT_EQ(-1, store.removeServerDefinition(id, ServiceCaller::verified(kAnn, 10)));
    EXPECT_EQ(0, store.removeServerDefinition(id, ServiceCaller::verified(geteuid(), 10)));
}

class PersistentStoreTest : public DefinitionStoreTest {
protected:
    // The file sits in a directory of its own below the temporary one. The test of failed saves
    // relies on this to move the whole directory aside.
    std::string statePath() const { return dir.file("state/definitions"); }

    TempDir dir;
};

TEST_F(PersistentStoreTest, TheOwnerOfADefinitionIsKeptAcrossARestart) {
    implemId_t id = 0;
    {
        // The inner block ends the first store before the second one opens. A living store holds
        // the lock on its file, and the second open would fail.
        DefinitionStore first;
        ASSERT_EQ(0, first.open(statePath().c_str()));
        id = defineAs(first, "anns", ServiceCaller::verified(kAnn, 10));
        ASSERT_NE(0u, id);
    }
    DefinitionStore second;
    ASSERT_EQ(0, second.open(statePath().c_str()));
    // Had the owner been lost in the saved state, this refusal and the acceptance below could not
    // both hold.
    EXPECT_EQ(-1, second.cancelServerDefinition(id, ServiceCaller::verified(kBob, 20)));
    EXPECT_TRUE(errors().contains(122046));
    errors().clear();
    // The definer's user comes back with another process number, as it would after a restart, and
    // is still the owner.
    EXPECT_EQ(0, second.acknowledgeServerDefinition(id, ServiceCaller::verified(kAnn, 30)));
    EXPECT_EQ(0, errors().count());
}

TEST_F(PersistentStoreTest, ARestartKeepsDefinitionsAcknowledgementAndNumbering) {
    std::string before;
    {
        DefinitionStore first;
        ASSERT_EQ(0, first.open(statePath().c_str()));
        EXPECT_TRUE(first.persistent());
        const implemId_t confirmed = define(first, "confirmed");
        // Version 4 and the missing acknowledgement make this definition differ from the first, so
        // the comparison after the restart covers both kinds.
        define(first, "temporary", 4);
        ASSERT_EQ(0, first.acknowledgeServerDefinition(confirmed, kStandIn));
        // Takes number 1002 and is removed again. The highest number still stored is then 1001, so
        // the expected 1003 after the restart shows that the numbering itself is saved and not
        // worked out from the definitions.
        const implemId_t dropped = define(first, "dropped");
        ASSERT_EQ(0, first.removeServerDefinition(dropped, kStandIn));
        before = snapshot(first);
    }
    DefinitionStore second;
    ASSERT_EQ(0, second.open(statePath().c_str()));
    EXPECT_EQ(0, errors().count());
    // The command lines are part of this comparison, so they too must have been saved.
    EXPECT_EQ(before, snapshot(second));
    ServerRecord record;
    ASSERT_EQ(0, second.getServerByName("confirmed", record));
    EXPECT_EQ(makeImplemId(1000, 1), record.implemId());
    // A loaded name blocks a new definition just like one defined in this run, even while it is
    // unacknowledged.
    EXPECT_EQ(0u, define(second, "temporary"));
    EXPECT_TRUE(errors().contains(120069));
    errors().clear();
    // 1002 was given out before the restart, so the next number is 1003.
    EXPECT_EQ(makeImplemId(1003, 1), define(second, "new"));
}

TEST_F(PersistentStoreTest, EveryChangeIsOnDiskBeforeItAnswers) {
    // Hides the fixture's member of the same name, which has no file.
    DefinitionStore store;
    ASSERT_EQ(0, store.open(statePath().c_str()));
    // Reads back what is on disk at this moment, while the store is still open. Called after each
    // change, it would miss a change that was only kept in memory.
    const auto reloaded = [&]() {
        DefinitionState state;
        StateFile reader;
        // The store holds the lock, so read the file through a copy of it.
        fs::copy_file(statePath(), dir.file("copy"), fs::copy_options::overwrite_existing);
        // The lock belongs to the file the store opened, so the copy can be opened freely. The
        // reader goes out of scope with each call, and the next copy overwrites the last.
        EXPECT_EQ(0, reader.open(dir.file("copy").c_str()));
        EXPECT_EQ(0, reader.load(DefinitionStore::kMaxDefinitions, state));
        return state;
    };
    const implemId_t id = define(store, "repo");
    EXPECT_EQ(1u, reloaded().definitions.size());
    ASSERT_EQ(0, store.acknowledgeServerDefinition(id, kStandIn));
    // The saved definitions are keyed by the bare number, 1000, and not by the id that includes
    // the version.
    EXPECT_TRUE(reloaded().definitions.at(1000).acknowledged);
    ASSERT_EQ(0, store.changeServerDefinition(1000, 1, "renamed", "broker", "tcp", "e", "c", "h", kStandIn));
    EXPECT_STREQ("renamed", reloaded().definitions.at(1000).record.name().chars());
    ASSERT_EQ(0, store.removeServerDefinition(id, kStandIn));
    EXPECT_TRUE(reloaded().definitions.empty());
}

TEST_F(PersistentStoreTest, ASecondStoreOnTheSameFileIsRefused) {
    DefinitionStore first;
    ASSERT_EQ(0, first.open(statePath().c_str()));
    define(first, "repo");
    DefinitionStore second;
    // Two stores on one file would overwrite each other's changes, so the second open fails with
    // 122033 while the first store lives.
    EXPECT_EQ(-1, second.open(statePath().c_str()));
    EXPECT_TRUE(errors().contains(122033));
    // After the refused open the second store is not tied to the file, and it has taken over none
    // of the definitions in it.
    EXPECT_FALSE(second.persistent());
    EXPECT_EQ(0, second.count());
    errors().clear();
    // The failed attempt must not have taken the lock or the file away from the first store.
    EXPECT_NE(0u, define(first, "still served"));
}

// One change, and whether it answered its refusal.
struct Change {
    const char* what;
    // True means that the change gave its own sign of refusal: 0 for define, -1 for the others.
    std::function<bool(DefinitionStore&)> refused;
};

TEST_F(PersistentStoreTest, AFailedSaveRefusesEveryChangeAndLeavesMemoryUnchanged) {
    DefinitionStore store;
    ASSERT_EQ(0, store.open(statePath().c_str()));
    const implemId_t confirmed = define(store, "confirmed");
    const implemId_t temporary = define(store, "temporary");
    ASSERT_EQ(0, store.acknowledgeServerDefinition(confirmed, kStandIn));
    // Both the memory and the file are recorded while saving still works, so that each can be
    // compared after the failures.
    const std::string before = snapshot(store);
    const std::string bytes = TempDir::read(statePath());

    // A regular file where the state directory was: no one, not even root, can write there.
    fs::rename(dir.file("state"), dir.file("away"));
    dir.write("state", "not a directory");
    // Each of these changes would succeed if the state could be saved: the names are free, the ids
    // exist (1000 is confirmed, 1001 temporary) and the caller may do everything. The failed save
    // is thus the one reason left for a refusal.
    const Change changes[] = {
        {"define", [](DefinitionStore& s) { return define(s, "new") == 0; }},
        {"acknowledge",
         [&](DefinitionStore& s) { return s.acknowledgeServerDefinition(temporary, kStandIn) == -1; }},
        {"cancel",
         [&](DefinitionStore& s) { return s.cancelServerDefinition(temporary, kStandIn) == -1; }},
        {"change",
         [](DefinitionStore& s) {
             return s.changeServerDefinition(1000, 1, "renamed", "broker", "udp", "x", "y",
                                             "z", kStandIn) == -1;
         }},
        {"remove",
         [&](DefinitionStore& s) { return s.removeServerDefinition(confirmed, kStandIn) == -1; }},
    };
    for (const Change& change : changes) {
        errors().clear();
        EXPECT_TRUE(change.refused(store)) << change.what;
        // A failed save leaves at least two messages: the system's error and, on top of it, the
        // store's own 122028. The index count - 2 below needs this check first.
        ASSERT_GE(errors().count(), 2) << change.what;
        EXPECT_EQ(SYSERR, errors().at(errors().count() - 2).severity()) << change.what;
        EXPECT_EQ(122028, errors().at(errors().count() - 1).number()) << change.what;
        // Compared after each change and not just at the end, so a failure names the change that
        // leaked into memory.
        EXPECT_EQ(before, snapshot(store)) << change.what;
        ServerRecord record;
        // Look-ups go on working from memory while saving is impossible.
        EXPECT_EQ(0, store.getServerByName("confirmed", record)) << change.what;
    }

    fs::remove(dir.file("state"));
    fs::rename(dir.file("away"), dir.file("state"));
    // The saved file is byte for byte what it was, so the refused changes left no trace on disk
    // either.
    EXPECT_EQ(bytes, TempDir::read(statePath()));
    errors().clear();
    // The refused definition used up no number.
    EXPECT_EQ(makeImplemId(1002, 1), define(store, "new"));
}

// A state written by the store, then edited into one the store could not have written.
struct ForgedState {
    // Printed with a failed check to tell the rows apart.
    const char* what;
    // Text to look for in the saved file; its first occurrence is replaced.
    std::string from;
    std::string to;
};

void PrintTo(const ForgedState& c, std::ostream* out) {
    *out << c.what;
}

class ForgedStateTest : public PersistentStoreTest,
                        public ::testing::WithParamInterface<ForgedState> {};

// Writes a valid state, edits it on disk and opens it again. The refusal has to leave an empty
// store, an unchanged file and no lock behind.
TEST_P(ForgedStateTest, IsRefusedAndLeftUntouched) {
    {
        // The writer's block must end before the file is edited and reopened, because the writer
        // holds the lock until then.
        DefinitionStore writer;
        ASSERT_EQ(0, writer.open(statePath().c_str()));
        define(writer, "aaaa");
        define(writer, "bbbb");
    }
    std::string bytes = TempDir::read(statePath());
    const size_t at = bytes.find(GetParam().from);
    // If the text were not found, the file would stay valid and the test would prove nothing, so
    // it stops here.
    ASSERT_NE(std::string::npos, at);
    bytes.replace(at, GetParam().from.size(), GetParam().to);
    {
        // Written in binary and from the start, so the file holds exactly the edited bytes for the
        // comparison further down.
        FILE* out = std::fopen(statePath().c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    DefinitionStore reader;
    EXPECT_EQ(-1, reader.open(statePath().c_str())) << GetParam().what;
    EXPECT_TRUE(errors().contains(122031)) << GetParam().what;
    EXPECT_FALSE(reader.persistent());
    // The first definition in the file is still a valid one in the "given twice" row, yet it is
    // not kept: a state is loaded whole or not at all.
    EXPECT_EQ(0, reader.count());
    EXPECT_EQ(bytes, TempDir::read(statePath()));
    // The refused open released the lock.
    errors().clear();
    // The first reader is still alive here. The second open fails again because of the content,
    // but without 122033, which it would report if the first reader still held the lock.
    DefinitionStore another;
    EXPECT_EQ(-1, another.open(statePath().c_str()));
    EXPECT_FALSE(errors().contains(122033));
}

// Each replacement is as long as the text it replaces, four bytes, so the file keeps its size and
// what follows stays in place. The refusal then rests on the content. The literal with \x01 is
// split because the "b" after it would be read as another hex digit.
const ForgedState kForgedStates[] = {
    {"a name given twice", "bbbb", "aaaa"},
    {"a control character in a name", "bbbb", "bb\x01" "b"},
    {"a control character in a command line", "PWD=", "PWD\x07"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ForgedStateTest, ::testing::ValuesIn(kForgedStates));

}  // namespace

}  // namespace definition_store_test
