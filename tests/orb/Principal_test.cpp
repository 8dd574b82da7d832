// Tests of principals: the registry by {pid, host}, parent links and their removal, the text
// form, white space in user names, the principal of this process, and the registry key.
#include "base/HashTable.h"
#include "base/ZQHost.h"
#include "orb/Principal.h"
#include "orb/PrincipalKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace principal_test {

namespace {

// Prints through the stream operator for a const Principal pointer. A null pointer may be passed
// as well, and a test below does so.
std::string textOf(const Principal* principal) {
    std::ostringstream out;
    out << principal;
    return out.str();
}

TEST(PrincipalTest, IsFiledUnderItsPidAndHostUntilDeleted) {
    // The arguments are pid, parent pid, host and user. The registry is reached through static
    // calls, not through a fixture, so the destructors must empty it again after a test.
    auto principal = std::make_unique<Principal>(9101, 0, String("ws1"), String("ann"));
    EXPECT_EQ(Principal::find(9101, String("ws1")), principal.get());
    EXPECT_EQ(Principal::find(9101, String("ws2")), nullptr);
    EXPECT_EQ(Principal::find(9102, String("ws1")), nullptr);
    principal.reset();
    EXPECT_EQ(Principal::find(9101, String("ws1")), nullptr);
    EXPECT_EQ(Principal::countOf(9101, String("ws1")), 0);
}

TEST(PrincipalTest, TwoPrincipalsOfOneKeyShareTheEntryAndTheFirstIsFound) {
    auto first = std::make_unique<Principal>(9111, 0, String("ws1"), String("ann"));
    auto second = std::make_unique<Principal>(9111, 0, String("ws1"), String("bob"));
    EXPECT_EQ(Principal::countOf(9111, String("ws1")), 2);
    EXPECT_EQ(Principal::find(9111, String("ws1")), first.get());
    // Deleting the principal that find answers must not drop the whole entry: the second one,
    // still filed under {9111, ws1}, is found from then on.
    first.reset();
    EXPECT_EQ(Principal::find(9111, String("ws1")), second.get());
}

TEST(PrincipalTest, ParentIsThePrincipalOfTheParentPidOnTheSameHost) {
    Principal parent(7, 0, String("h"), String("root"));
    Principal elsewhere(7, 0, String("other"), String("x"));
    Principal child(12, 7, String("h"), String("u"));
    Principal orphan(13, 8, String("h"), String("u"));
    // The child names parent pid 7 and lives on "h", so the principal with pid 7 on "other" is
    // passed over. The orphan names pid 8, which nobody has on "h", and gets null.
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_EQ(orphan.parent(), nullptr);
}

TEST(PrincipalTest, TextFormFollowsTheParentChain) {
    Principal grandParent(3, 0, String("h"), String("init"));
    Principal parent(7, 3, String("h"), String("root"));
    Principal child(12, 7, String("h"), String("u"));
    // The text follows the links 12 to 7 to 3 and stops there, because the parent pid 0 of the
    // last one leads to no principal. Declaring the parents first also means that the children are
    // destroyed before them.
    EXPECT_EQ(textOf(&child),
              "Principal['u' = 12 on h] <= Principal['root' = 7 on h] <= "
              "Principal['init' = 3 on h]");
    EXPECT_EQ(textOf(&grandParent), "Principal['init' = 3 on h]");
}

TEST(PrincipalTest, TextFormOfNullAndOnAFailedStream) {
    EXPECT_EQ(textOf(nullptr), "<null principal>");
    Principal principal(21, 0, String("h"), String("u"));
    std::ostringstream failed;
    // With the fail bit already set the operator must leave the buffer empty, so not even part of
    // the text may get past the stream's state.
    failed.setstate(std::ios::failbit);
    failed << &principal;
    EXPECT_EQ(failed.str(), "");
}

TEST(PrincipalTest, DeletedParentLeavesItsChildrenWithoutParent) {
    auto parent = std::make_unique<Principal>(31, 0, String("h"), String("p"));
    Principal child(32, 31, String("h"), String("c"));
    Principal sibling(33, 31, String("h"), String("s"));
    ASSERT_EQ(child.parent(), parent.get());
    // Both children hold a link to this object. Deleting it has to clear the link in the two of
    // them, or parent() and the text form would follow a dangling pointer.
    parent.reset();
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(sibling.parent(), nullptr);
    EXPECT_EQ(textOf(&child), "Principal['c' = 32 on h]");
}

TEST(PrincipalTest, UserNameIsStoredWithoutWhiteSpace) {
    // White space goes at the front, inside and at the end, be it blank, tab or newline: " ann
    // lee\t\n" becomes "annlee".
    Principal principal(41, 0, String("h"), String(" ann  lee\t\n"));
    EXPECT_EQ(principal.user(), String("annlee"));
    EXPECT_EQ(textOf(&principal), "Principal['annlee' = 41 on h]");
}

TEST(PrincipalTest, SelfIsThisProcessAndStaysTheSameObject) {
    Principal* self = Principal::self();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->pid(), static_cast<uint32_t>(getpid()));
    EXPECT_EQ(self->user(), String(ZQ_Host::userName()));
    EXPECT_FALSE(self->host().isEmpty());
    EXPECT_EQ(Principal::self(), self);
    // The principal of this process is filed in the registry like the others, so a lookup by its
    // own pid and host leads back to it.
    EXPECT_EQ(Principal::find(self->pid(), self->host()), self);
}

TEST(PrincipalKeyTest, EqualityNeedsPidAndHost) {
    EXPECT_EQ(PrincipalKey(5, String("h")), PrincipalKey(5, String("h")));
    EXPECT_NE(PrincipalKey(5, String("h")), PrincipalKey(6, String("h")));
    // The hosts differ in case alone, which is enough to make two keys.
    EXPECT_NE(PrincipalKey(5, String("h")), PrincipalKey(5, String("H")));
}

TEST(PrincipalKeyTest, OrdersByPidThenByHostBytes) {
    struct Case {
        PrincipalKey a;
        PrincipalKey b;
        bool less;
    };
    // The pid decides first, so {4, z} comes before {5, a}. With equal pids the bytes decide: "B"
    // (0x42) is below "a" (0x61), and a prefix is below the longer name. Equal keys are not less
    // than each other, as a strict order demands.
    const Case cases[] = {
        {{4, String("z")}, {5, String("a")}, true},
        {{5, String("a")}, {4, String("z")}, false},
        {{5, String("B")}, {5, String("a")}, true},
        {{5, String("a")}, {5, String("ab")}, true},
        {{5, String("a")}, {5, String("a")}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less)
            << c.a.pid << c.a.host.chars() << " " << c.b.pid << c.b.host.chars();
    }
}

TEST(PrincipalKeyTest, HashIsThePidHashPlusTheHostHash) {
    const PrincipalKey key(77, String("hosta"));
    const unsigned long pid = 77;
    EXPECT_EQ(hashPrincipalKey(key), hashUnsignedLong(pid) + String("hosta").hash());
    // Equal keys built separately must hash alike, or a lookup with a fresh key would miss the
    // entry.
    EXPECT_EQ(hashPrincipalKey(key), hashPrincipalKey(PrincipalKey(77, String("hosta"))));
}

}  // namespace

}  // namespace principal_test
