// The stack of the qualifier-forest walks: last in first out, a null handle when empty, items
// fetched as they are pushed, and one reference held per item until it is popped or the stack
// goes.
#include "ItemFixture.h"

#include "repository/files/ItemStack.h"

#include <memory>

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_stack_test {
namespace {

using ItemStackTest = ItemTest;

TEST_F(ItemStackTest, ItemsComeOffInTheReverseOrderAndThenNull) {
    ItemStack stack;
    EXPECT_TRUE(stack.pop().isNull());
    const Item a(insertItem("A", "Class"));
    const Item b(insertItem("B", "Class"));
    stack.push(a);
    stack.push(b);
    stack.push(a);
    EXPECT_EQ(stack.pop(), a);
    EXPECT_EQ(stack.pop(), b);
    stack.push(b);
    EXPECT_EQ(stack.pop(), b);
    EXPECT_EQ(stack.pop(), a);
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_TRUE(stack.pop().isNull());
}

TEST_F(ItemStackTest, APushedItemIsFetchedAndHeldUntilPoppedOrTheStackGoes) {
    const Item a(insertItem("A", "Class"));
    Item_proxy* proxy = a.get();
    ASSERT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    const int32_t before = proxy->referenceCount();
    auto stack = std::make_unique<ItemStack>();
    stack->push(a);
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(proxy->referenceCount(), before + 1);
    stack->push(a);
    EXPECT_EQ(proxy->referenceCount(), before + 2);
    {
        const Item popped = stack->pop();
        EXPECT_EQ(proxy->referenceCount(), before + 2);
    }
    EXPECT_EQ(proxy->referenceCount(), before + 1);
    stack.reset();
    EXPECT_EQ(proxy->referenceCount(), before);
}

TEST_F(ItemStackTest, APoppedItemThatOnlyTheStackHeldLivesInTheHandle) {
    ItemStack stack;
    stack.push(Item(new Item_proxy(newId("Item"), project, Item(), String("Only"), ItemType("Class"))));
    const Item popped = stack.pop();
    ASSERT_FALSE(popped.isNull());
    EXPECT_EQ(popped->itemName(), "Only");
    EXPECT_EQ(popped.get()->referenceCount(), 1);
}

}  // namespace
}  // namespace item_stack_test
}  // namespace itemtest
