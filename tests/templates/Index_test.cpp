// The plain keyed index and its ring: equal principal keys (a key type of the test's own)
// filed after the first equal one and found by it, order and descending order, the ring's
// add and remove with set-back when one index refuses, linking (filled first, then joined
// just before the sibling), removeKey, firstThat, a key changed without refiling, and indexes
// destroyed while they hold objects. Objects count their lives: an index never deletes one.
#include "templates/Index.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace index_test {

namespace {

// A client identity: a process number and a host text.
struct PrincipalKey {
    unsigned pid;
    String host;

    bool operator==(const PrincipalKey& other) const {
        return pid == other.pid && std::strcmp(host.chars(), other.host.chars()) == 0;
    }
    bool operator<(const PrincipalKey& other) const {
        if (pid != other.pid) return pid < other.pid;
        return std::strcoll(host.chars(), other.host.chars()) < 0;
    }
};

struct Client {
    Client(unsigned pid, const char* host, int number) : key{pid, String(host)}, id(number) { ++live; }
    ~Client() { --live; }
    PrincipalKey key;
    int id;
    static inline int live = 0;
};

const PrincipalKey* principalOf(Client* client) { return &client->key; }
const int* idOf(Client* client) { return &client->id; }

using ClientIndex = Index<Client, PrincipalKey>;
using IdIndex = Index<Client, int>;

constexpr int kEqualKeys = 1;
constexpr int kUniqueKeys = 0;
constexpr int kAscending = 1;
constexpr int kDescending = 0;

// The ids of an index's objects in index order.
template <class K>
std::vector<int> idsOf(Index<Client, K>& index) {
    std::vector<int> ids;
    for (SkipNode* node = index.first(); node != nullptr; node = node->forward[0]) {
        ids.push_back(static_cast<IndexNode<Client>*>(node)->object()->id);
    }
    return ids;
}

// An id index whose node factory fails on request.
struct FailingIdIndex : IdIndex {
    FailingIdIndex() : IdIndex(idOf) {}
    SkipNode* createNode(const void* key, void* value, unsigned level) override {
        return fail ? nullptr : IdIndex::createNode(key, value, level);
    }
    bool fail = false;
};

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_COLLATE, "C");
        liveAtStart_ = Client::live;
    }
    Client* make(unsigned pid, const char* host, int id) {
        clients_.push_back(std::make_unique<Client>(pid, host, id));
        return clients_.back().get();
    }
    int liveClients() const { return Client::live - liveAtStart_; }

private:
    std::vector<std::unique_ptr<Client>> clients_;
    int liveAtStart_ = 0;
};

TEST_F(IndexTest, EqualPrincipalKeysAreFiledBehindTheFirstAndFoundByIt) {
    ClientIndex clients(principalOf, kEqualKeys, kAscending);
    Client* first = make(40, "ws1", 1);
    Client* second = make(40, "ws1", 2);
    Client* third = make(40, "ws1", 3);
    Client* other = make(39, "ws9", 4);
    for (Client* c : {first, second, third, other}) ASSERT_EQ(clients.addAll(c), 0);
    // Each later equal key goes right after the first one filed.
    EXPECT_EQ(idsOf(clients), (std::vector<int>{4, 1, 3, 2}));
    const PrincipalKey built{40, String("ws") + String("1")};
    EXPECT_EQ(clients.find(built), first);

    EXPECT_EQ(clients.removeAll(third), third);
    EXPECT_EQ(idsOf(clients), (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(clients.removeAll(first), first);
    EXPECT_EQ(clients.find(built), second);
    EXPECT_EQ(liveClients(), 4);
}

TEST_F(IndexTest, KeysOrderByNumberThenByCollatedTextInEitherDirection) {
    ClientIndex up(principalOf, kEqualKeys, kAscending);
    ClientIndex down(principalOf, kEqualKeys, kDescending);
    const struct {
        unsigned pid;
        const char* host;
        int id;
    } keys[] = {{7, "b", 1}, {7, "a", 2}, {3, "z", 3}, {12, "a", 4}, {7, "B", 5}};
    for (const auto& k : keys) {
        Client* c = make(k.pid, k.host, k.id);
        ASSERT_EQ(up.add(c), 0);
        ASSERT_EQ(down.add(c), 0);
    }
    EXPECT_EQ(idsOf(up), (std::vector<int>{3, 5, 2, 1, 4}));
    EXPECT_EQ(idsOf(down), (std::vector<int>{4, 1, 2, 5, 3}));
}

TEST_F(IndexTest, UniqueIndexRefusesAnEqualKeyWithOne) {
    IdIndex ids(idOf);
    Client* a = make(1, "h", 7);
    Client* b = make(2, "h", 7);
    EXPECT_EQ(ids.add(a), 0);
    EXPECT_EQ(ids.add(b), 1);
    EXPECT_EQ(ids.find(7), a);
    EXPECT_EQ(ids.remove(b), nullptr);
    EXPECT_EQ(ids.remove(a), a);
    EXPECT_EQ(ids.find(7), nullptr);
}

class RingTest : public IndexTest {
protected:
    // A ring of the clients by principal (equal keys allowed) and by id (unique).
    ClientIndex clients{principalOf, kEqualKeys, kAscending};
    IdIndex ids{idOf, clients, kUniqueKeys, kAscending};
};

TEST_F(RingTest, AddAllRollsBackWhenTheSecondIndexRefuses) {
    Client* holder = make(1, "h", 7);
    ASSERT_EQ(ids.add(holder), 0);  // only in the second index
    Client* newcomer = make(2, "h", 7);
    EXPECT_EQ(clients.addAll(newcomer), 1);
    EXPECT_EQ(clients.find(newcomer->key), nullptr);
    EXPECT_EQ(ids.addAll(newcomer), 1);
    EXPECT_TRUE(idsOf(clients).empty());
    EXPECT_EQ(ids.find(7), holder);
}

TEST_F(RingTest, NodeAllocationFailureInTheRingRollsBackWithMinusOne) {
    FailingIdIndex failing;
    failing.link(clients);
    Client* a = make(1, "h", 1);
    failing.fail = true;
    EXPECT_EQ(clients.addAll(a), -1);
    EXPECT_TRUE(idsOf(clients).empty());
    EXPECT_TRUE(idsOf(ids).empty());
    failing.fail = false;
    EXPECT_EQ(failing.addAll(a), 0);
    EXPECT_EQ(idsOf(clients), (std::vector<int>{1}));
    EXPECT_EQ(idsOf(ids), (std::vector<int>{1}));
    EXPECT_EQ(idsOf(failing), (std::vector<int>{1}));
}

TEST_F(RingTest, RemoveAllOfAnObjectOneIndexLacksLeavesItFiledWhereItWas) {
    Client* a = make(1, "h", 1);
    Client* b = make(2, "h", 2);
    ASSERT_EQ(clients.addAll(a), 0);
    ASSERT_EQ(clients.add(b), 0);  // missing from the id index
    EXPECT_EQ(clients.removeAll(b), nullptr);
    EXPECT_EQ(ids.removeAll(b), nullptr);
    EXPECT_EQ(clients.find(b->key), b);
    EXPECT_EQ(ids.removeAll(a), a);
    EXPECT_TRUE(idsOf(ids).empty());
    EXPECT_EQ(idsOf(clients), (std::vector<int>{2}));
}

TEST_F(RingTest, LinkFillsTheNewIndexFirstThenJoinsJustBeforeTheSibling) {
    for (int i = 3; i >= 1; --i) ASSERT_EQ(clients.addAll(make(unsigned(i), "h", i)), 0);
    // Filled through its own addAll while still alone: the ring's indexes get nothing twice
    // (the principal index allows equal keys and would take them).
    IdIndex descending(idOf, clients, kUniqueKeys, kDescending);
    EXPECT_EQ(idsOf(descending), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(idsOf(clients), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clients.ringPrev(), &descending);
    EXPECT_EQ(descending.ringNext(), &clients);
    EXPECT_EQ(descending.ringPrev(), &ids);

    Client* d = make(4, "h", 4);
    EXPECT_EQ(descending.addAll(d), 0);
    EXPECT_EQ(ids.find(4), d);
    EXPECT_EQ(clients.find(d->key), d);
    EXPECT_EQ(descending.link(descending), -1);
}

TEST_F(RingTest, RemoveKeyTakesTheFirstObjectUnderTheKeyOutOfEveryIndex) {
    Client* a = make(5, "h", 1);
    Client* b = make(5, "h", 2);
    clients.addAll(a);
    clients.addAll(b);
    const PrincipalKey key{5, String("h")};
    EXPECT_EQ(clients.removeKey(&key), a);
    EXPECT_EQ(ids.find(1), nullptr);
    EXPECT_EQ(clients.find(key), b);
    const int missing = 9;
    EXPECT_EQ(ids.removeKey(&missing), nullptr);
    EXPECT_EQ(ids.removeKey(nullptr), nullptr);
    EXPECT_EQ(idsOf(ids), (std::vector<int>{2}));

    ClientIndex alone(principalOf, kEqualKeys, kAscending);
    alone.add(a);
    alone.add(b);
    EXPECT_EQ(alone.removeKey(&key), a);
    EXPECT_EQ(alone.removeKey(&key), b);
    EXPECT_EQ(alone.removeKey(&key), nullptr);
}

TEST_F(RingTest, UnlinkLeavesAnIndexAloneWithItsObjects) {
    Client* a = make(1, "h", 1);
    clients.addAll(a);
    ids.unlink();
    EXPECT_EQ(ids.ringNext(), &ids);
    EXPECT_EQ(clients.ringNext(), &clients);
    EXPECT_EQ(ids.find(1), a);
    Client* b = make(2, "h", 2);
    clients.addAll(b);
    EXPECT_EQ(ids.find(2), nullptr);
}

TEST_F(IndexTest, AKeyChangedWithoutRefilingMakesRemoveMiss) {
    IdIndex ids(idOf);
    Client* a = make(1, "h", 10);
    Client* b = make(2, "h", 20);
    Client* c = make(3, "h", 30);
    for (Client* x : {a, b, c}) ids.add(x);
    b->id = 5;  // now sorts before a, but its node stays behind a
    EXPECT_EQ(ids.remove(b), nullptr);
    EXPECT_EQ(ids.find(5), nullptr);
    EXPECT_EQ(idsOf(ids), (std::vector<int>{10, 5, 30}));

    // The owner's way: out under the old key, change, in again.
    b->id = 20;
    ASSERT_EQ(ids.remove(b), b);
    b->id = 5;
    ASSERT_EQ(ids.add(b), 0);
    EXPECT_EQ(idsOf(ids), (std::vector<int>{5, 10, 30}));
    EXPECT_EQ(ids.remove(b), b);
}

TEST_F(IndexTest, DestroyedIndexDeletesItsNodesAndLeavesObjectsAndRing) {
    ClientIndex clients(principalOf, kEqualKeys, kAscending);
    Client* a = make(1, "h", 1);
    {
        IdIndex ids(idOf, clients);
        IdIndex more(idOf, clients);
        clients.addAll(a);
        clients.addAll(make(2, "h", 2));
    }
    EXPECT_EQ(liveClients(), 2);
    EXPECT_EQ(clients.ringNext(), &clients);
    EXPECT_EQ(clients.ringPrev(), &clients);
    EXPECT_EQ(idsOf(clients), (std::vector<int>{1, 2}));
    EXPECT_EQ(clients.removeAll(a), a);
}

// Collects the ids it sees and accepts the object with the wanted id.
struct SeekId : IndexPredicate<Client> {
    explicit SeekId(int id) : wanted(id) {}
    int test(Client* client) override {
        seen.push_back(client->id);
        return client->id == wanted ? 1 : 0;
    }
    int wanted;
    std::vector<int> seen;
};

TEST_F(IndexTest, FirstThatStopsAtTheFirstAcceptedObject) {
    IdIndex ids(idOf);
    for (int i : {40, 10, 30, 20}) ids.add(make(1, "h", i));
    SeekId thirty(30);
    EXPECT_EQ(ids.firstThat(thirty), 1);
    EXPECT_EQ(thirty.seen, (std::vector<int>{10, 20, 30}));
    SeekId none(99);
    EXPECT_EQ(ids.firstThat(none), 0);
    EXPECT_EQ(none.seen, (std::vector<int>{10, 20, 30, 40}));
    SeekId fromKey(40);
    EXPECT_EQ(ids.firstThat(fromKey, 25), 1);
    EXPECT_EQ(fromKey.seen, (std::vector<int>{30, 40}));
    SeekId pastEnd(10);
    EXPECT_EQ(ids.firstThat(pastEnd, 50), 0);
    EXPECT_TRUE(pastEnd.seen.empty());
}

}  // namespace

}  // namespace index_test
