// Tests of narrowing generic handles and of the duplicate-free unions of object lists.
#include "OrbTestWorld.h"

#include "orb/ORB_interface.h"
#include "orb/ORB_narrow.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_narrow_test {

using namespace orbtest;

namespace {

class NarrowTest : public OrbTest {};

TEST_F(NarrowTest, NarrowingCountsAReferenceExactlyWhenItSucceeds) {
    ORB_object object(newId("Widget", kLocalImp));
    ORB_proxy* proxy = object.get();
    // The one reference is held by object itself. The cases below measure against this baseline: 2
    // while a narrowed handle lives, 1 when narrowing fails.
    ASSERT_EQ(proxy->referenceCount(), 1);
    struct Case {
        const char* what;
        std::function<bool()> narrow;  // answers whether the handle was not null
        // A succeeding case must give a handle and a count of 2 while it lives. The unrelated case
        // answers true for a handle or for a changed count, so its false means both null and still
        // 1.
        bool succeeds;
    } cases[] = {
        {"own class", [&] { Widget w = ORB_narrow<Widget>(object); return w.get() != nullptr && proxy->referenceCount() == 2; }, true},
        {"a base", [&] { Part p = ORB_narrow<Part>(object); return p.get() != nullptr && proxy->referenceCount() == 2; }, true},
        {"unrelated", [&] { Other o = ORB_narrow<Other>(object); return o.get() != nullptr || proxy->referenceCount() != 1; }, false},
        {"the generic handle", [&] { ORB_object g = ORB_narrow<ORB_object>(object); return g == object && proxy->referenceCount() == 2; }, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.narrow(), c.succeeds) << c.what;
        // The handle made inside the lambda is destroyed on return, so the count must be back at
        // 1, which is also what the next case starts from.
        EXPECT_EQ(proxy->referenceCount(), 1) << c.what << ": nothing held after the call";
    }
}

TEST_F(NarrowTest, NarrowingGivesTheSameObject) {
    ORB_object object(newId("Widget", kLocalImp));
    Part part = ORB_narrow<Part>(object);
    // Both sides are compared as ORB_proxy pointers, since the two handles give differently typed
    // ones.
    EXPECT_EQ(static_cast<ORB_proxy*>(part.get()), object.get());
    EXPECT_EQ(ORB_narrow<Part>(ORB_object()).get(), nullptr);
}

TEST_F(NarrowTest, AddToSetStoresEachIdentifierOnce) {
    Part a(newId("Part", kLocalImp)), b(newId("Part", kLocalImp)), c(newId("Part", kLocalImp));
    ORB_Sequence<Part> first, second;
    *first.at(0, 1) = a;
    *first.at(1, 1) = b;
    *second.at(0, 1) = b;
    *second.at(1, 1) = c;
    *second.at(2, 1) = a;
    *second.at(3, 1) = Part();  // a null element is skipped
    // The set holds identifiers, not handles, so an object met through several sequences takes one
    // entry.
    ValueSet<OBID> set(&ORB_hashOBID);
    addToSet(set, first);
    EXPECT_EQ(set.count(), 2u);
    addToSet(set, first);
    EXPECT_EQ(set.count(), 2u);
    // Of b, c, a and the null element only c is new, so the count goes from 2 to 3.
    addToSet(set, second);
    EXPECT_EQ(set.count(), 3u);
    for (const Part* p : {&a, &b, &c}) EXPECT_TRUE(set.contains(p->get()->id()));
    // a was met three times by now, twice through first and once through second.
    EXPECT_EQ(a.get()->fetches, 1) << "fetched once, when first met unfetched";
    addToSet(set, ORB_Sequence<Part>());
    EXPECT_EQ(set.count(), 3u);
}

TEST_F(NarrowTest, SetToSequenceRebuildsTheSequenceInSlotOrder) {
    Part a(newId("Part", kLocalImp)), b(newId("Part", kLocalImp)), c(newId("Part", kLocalImp));
    ValueSet<OBID> set(&ORB_hashOBID);
    for (const Part* p : {&a, &b, &c}) set.insert(p->get()->id());
    Part old(newId("Part", kLocalImp));
    ORB_Sequence<Part> sequence;
    *sequence.at(0, 1) = old;
    EXPECT_EQ(setToSequence(set, sequence), 0);
    ASSERT_EQ(sequence.length, 3);
    // Only the local handle old still counts; the sequence dropped its own when it was refilled.
    EXPECT_EQ(old.get()->referenceCount(), 1) << "the former element was released";
    ValueSetIter<OBID> walk(set);
    int i = 0;
    // The expected order is read from the set itself, because slot order need not be the order of
    // insertion.
    for (OBID* id = walk.first(); id != nullptr; id = walk.next(), ++i) {
        EXPECT_EQ(sequence.at(i, 0)->get()->id(), *id);
    }
    ValueSet<OBID> empty(&ORB_hashOBID);
    EXPECT_EQ(setToSequence(empty, sequence), 0);
    EXPECT_EQ(sequence.length, 0);
    // With the sequence emptied, only the local handle a still holds a reference.
    EXPECT_EQ(a.get()->referenceCount(), 1);
}

TEST_F(NarrowTest, TheUnionOfTwoListsHasNoDuplicates) {
    Part a(newId("Part", kLocalImp)), b(newId("Part", kLocalImp));
    ORB_Sequence<Part> one, two, joined;
    *one.at(0, 1) = a;
    *two.at(0, 1) = a;
    *two.at(1, 1) = b;
    ValueSet<OBID> set(&ORB_hashOBID);
    addToSet(set, one);
    addToSet(set, two);
    setToSequence(set, joined);
    ASSERT_EQ(joined.length, 2);
    // Three elements went in and two came out. Their order depends on the slots, so the test only
    // asks that they differ.
    EXPECT_NE(joined.at(0, 0)->get(), joined.at(1, 0)->get());
}

// A service interface and its in-process implementation, as a stub's localObject gives it.
class Echo_interface : public virtual ORB_interface {
public:
    void* castTo(const std::type_info& type) override {
        // The result is a bare void pointer, so it must be the address of exactly the type asked
        // for; other types are left to the base class.
        if (type == typeid(Echo_interface)) return this;
        return ORB_interface::castTo(type);
    }
};

TEST(InterfaceTest, AnInterfaceAnswersItsOwnTypeItsRootAndRtti) {
    Echo_interface echo;
    RTTI* root = &echo;
    EXPECT_EQ(root->castTo(typeid(Echo_interface)), static_cast<void*>(&echo));
    // The inner cast comes first because a virtual base can lie at another address than the whole
    // object, and a void pointer keeps no type to adjust by.
    EXPECT_EQ(root->castTo(typeid(ORB_interface)), static_cast<void*>(static_cast<ORB_interface*>(&echo)));
    EXPECT_EQ(root->castTo(typeid(RTTI)), static_cast<void*>(root));
    EXPECT_EQ(root->castTo(typeid(ORB_proxy)), nullptr);
}

}  // namespace

}  // namespace orb_narrow_test
