// Index nodes and payloads: a node owns a payload copy, is listed with its key attribute and
// counts a reference on the attribute's owner; detach with and without keeping the payload;
// keyChanged parking the whole index; matching by element identity, not by key.
#include "templates/AutoSkipNode.h"

#include "templates/AutoIndex.h"

#include "tests/templates/IndexTestItems.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace auto_skip_node_test {

namespace {

using indextest::byName;
using indextest::census;
using indextest::Census;
using indextest::Item;
using indextest::ItemRef;

using NameIndex = AutoIndex<ItemRef, String>;
using NameNode = AutoSkipNode<ItemRef, String>;
using NamePayload = Payload_RPK<ItemRef, String>;

class AutoSkipNodeTest : public indextest::IndexTest {
protected:
    NameNode* nodeOf(const ItemRef& item, int i = 0) {
        return static_cast<NameNode*>(item->name.nodes().at(i));
    }
    NameIndex index{byName};
};

TEST_F(AutoSkipNodeTest, NodeOwnsACopyAndIsListedInFilingOrder) {
    NameIndex second(byName);
    ItemRef item = Item::make("alpha");
    index.add(item);
    second.add(item);
    ASSERT_EQ(item->name.nodes().count(), 2);
    EXPECT_EQ(nodeOf(item, 0)->payload()->index, &index);
    EXPECT_EQ(nodeOf(item, 1)->payload()->index, &second);
    EXPECT_EQ(nodeOf(item, 0)->payload()->key, &item->name);
    EXPECT_EQ(nodeOf(item, 0)->payload()->element, item);
    EXPECT_NE(nodeOf(item, 0)->payload(), nodeOf(item, 1)->payload());
}

TEST_F(AutoSkipNodeTest, DetachKeepingThePayloadHandsItOver) {
    ItemRef item = Item::make("alpha");
    index.add(item);
    IndexRegenerator* kept = nodeOf(item)->detach(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(item->name.nodes().count(), 0);
    EXPECT_EQ(census(item, 1), (Census{1, 0}));

    auto* payload = static_cast<NamePayload*>(kept);
    EXPECT_EQ(payload->index, &index);
    EXPECT_EQ(payload->key, &item->name);
    EXPECT_EQ(payload->element, item);
    EXPECT_EQ(kept->regenerate(), 0);
    EXPECT_EQ(index.find("alpha"), item);
    delete kept;
    EXPECT_EQ(census(item, 1), (Census{1, 1}));
}

TEST_F(AutoSkipNodeTest, DetachWithoutKeepingDeletesNodeAndPayload) {
    ItemRef item = Item::make("alpha");
    index.add(item);
    EXPECT_EQ(nodeOf(item)->detach(0), nullptr);
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(census(item, 1), (Census{0, 0}));
}

TEST_F(AutoSkipNodeTest, KeyChangedParksEveryEntryOfTheIndex) {
    ItemRef a = Item::make("a"), b = Item::make("b");
    index.add(b);
    index.add(a);
    nodeOf(b)->keyChanged();
    EXPECT_EQ(index.isSuspended(), 1);
    EXPECT_EQ(index.first(), nullptr);
    ASSERT_EQ(index.pending().count(), 2);
    EXPECT_EQ(index.pending().at(0)->element, a);
    EXPECT_EQ(index.pending().at(1)->element, b);
    EXPECT_EQ(census(a, 1), (Census{1, 0}));

    // A suspended index is only marked again.
    NamePayload* parked = index.pending().at(0);
    parked->invalidate();
    EXPECT_EQ(index.pending().count(), 2);
    EXPECT_EQ(index.isSuspended(), 1);
}

TEST_F(AutoSkipNodeTest, MatchesComparesElementsNotKeys) {
    ItemRef item = Item::make("alpha");
    ItemRef twin = Item::make("alpha");
    index.add(item);
    NamePayload sameElement(&index, &twin->name, item);
    NamePayload sameKeyOtherElement(&index, &item->name, twin);
    EXPECT_EQ(nodeOf(item)->matches(&sameElement), 1);
    EXPECT_EQ(nodeOf(item)->matches(&sameKeyOtherElement), 0);
}

TEST_F(AutoSkipNodeTest, PayloadUnregisterAndRegenerate) {
    ItemRef item = Item::make("alpha");
    NamePayload payload(&index, &item->name, item);
    EXPECT_EQ(payload.unregister(), 0);
    EXPECT_EQ(payload.regenerate(), 0);
    EXPECT_EQ(payload.regenerate(), 1);
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_NE(payload.unregister(), 0);
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(census(item, 2), (Census{0, 0}));  // the test's handle and the stack payload
}

}  // namespace

}  // namespace auto_skip_node_test
