// ORB handles in the self-maintaining indexes: identity and address order, the class name and
// deletion mark read from the proxy, the plain rendering of handle keys in message 112092 and
// the renderer seam, and proxies kept alive by their entries.
#include "orb/HandleKeyTraits.h"

#include "templates/AutoIndex.h"

#include "OrbTestWorld.h"

#include <cstdint>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace handle_key_traits_test {

using namespace orbtest;

namespace {

// Declared ahead because the proxy class holds a KeyedValue<Named>, so the handle type has to be
// named before the class is complete.
class Named_proxy;
using Named = Handle<Named_proxy, kPartInfo>;

// A proxy with two key attributes: its name and a linked object.
class Named_proxy : public Part_proxy {
public:
    // ORB_proxy is a virtual base, so this most derived class initialises it directly; an
    // initialiser for it in Part_proxy would be ignored here. Both key attributes get this, the
    // proxy that owns them.
    Named_proxy(const OBID& id, const char* itemName)
        : ORB_proxy(id, kPresent), name(this, String(itemName)), link(this) {
        ++live;
    }
    ~Named_proxy() override { --live; }

    KeyedValue<String> name;
    KeyedValue<Named> link;
    // Counts the proxies now in existence. It is shared by all tests of the fixture, and they
    // compare it with absolute numbers, so a test that leaks a proxy upsets the later ones.
    static inline int live = 0;
};

// The key functions hand out the address of a member inside the proxy, not a copy. The handle must
// not be null, and the pointer is good for as long as the proxy lives.
KeyedValue<String>* byName(const Named& n) { return &n.get()->name; }
KeyedValue<Named>* byLink(const Named& n) { return &n.get()->link; }

class HandleKeyTraitsTest : public OrbTest {
protected:
    // The identifier is made for class "Part", which is why the messages below speak of Part
    // objects although the proxies are Named_proxy.
    Named make(const char* itemName) { return Named(new Named_proxy(newId("Part", kLocalImp), itemName)); }
    std::string topText() { return errors().count() > 0 ? errors().at(errors().count() - 1).text().chars() : ""; }
};

static_assert(HandleTraits<ORB_object>::isHandle, "the generic handle is an index handle");
static_assert(HandleTraits<Named>::isHandle, "handles of the handle pattern are index handles");
static_assert(!HandleTraits<String>::isHandle, "texts are no handles");

TEST_F(HandleKeyTraitsTest, HandlesCompareByProxyIdentityThenAddress) {
    Named a = make("a"), b = make("b");
    ORB_object genericA(a.get()), genericB(b.get());
    EXPECT_EQ(compareKeys(a, Named(a.get()), 1), 0);
    // Which proxy gets the lower address is up to the allocator, so the expected sign is worked
    // out at run time. The generic handles must give the same sign, and a third argument of 0 must
    // reverse it.
    const int expected = reinterpret_cast<std::uintptr_t>(a.get()) < reinterpret_cast<std::uintptr_t>(b.get()) ? -1 : 1;
    EXPECT_EQ(compareKeys(a, b, 1), expected);
    EXPECT_EQ(compareKeys(genericA, genericB, 1), expected);
    EXPECT_EQ(compareKeys(genericA, genericB, 0), -expected);
    // A null handle sorts before a handle with a proxy, and two null handles count as the same
    // key.
    EXPECT_EQ(compareKeys(ORB_object(), genericA, 1), -1);
    EXPECT_TRUE(sameKey(ORB_object(), ORB_object()));
}

TEST_F(HandleKeyTraitsTest, ClassNameAndDeletionComeFromTheProxyWithoutFetching) {
    Named a = make("a");
    // Makes the proxy look unfetched, so that a fetch caused by reading the class name or the
    // deletion mark would show up in the fetches counter.
    a.get()->setStateWord(ORB_proxy::kNotFetched);
    EXPECT_STREQ(HandleTraits<Named>::className(a).chars(), "Part");
    EXPECT_FALSE(HandleTraits<Named>::isDeleted(a));
    EXPECT_EQ(a.get()->fetches, 0);
    a.get()->markDeleted();
    EXPECT_TRUE(HandleTraits<Named>::isDeleted(a));
    EXPECT_STREQ(HandleTraits<Named>::className(Named()).chars(), "");
}

TEST_F(HandleKeyTraitsTest, DuplicateHandleKeyIsRenderedByItsIdentifier) {
    AutoIndex<Named, Named> links(byLink);
    Named target = make("target"), first = make("first"), second = make("second");
    first.get()->link = target;
    second.get()->link = target;
    ASSERT_EQ(links.add(first), 0);
    // Both objects link to the same target, so the second add meets an existing key: it answers 1,
    // reports the message and leaves the first entry in place.
    EXPECT_EQ(links.add(second), 1);
    const std::string id = target.get()->id().asString().chars();
    EXPECT_EQ(topText(), "The key '" + id + "' is already in the index of Part objects.");

    // Marking the target deleted changes how the key is rendered, not its identity: the add is
    // still refused as a duplicate and find still reaches first.
    target.get()->markDeleted();
    EXPECT_EQ(links.add(second), 1);
    EXPECT_EQ(topText(), "The key 'disposed object " + id + "' is already in the index of Part objects.");
    EXPECT_EQ(links.find(target).get(), first.get());
}

// Accepts a null proxy. Any other must be a Named_proxy, since the cast result is used unchecked;
// the cast is dynamic because a static_cast cannot go down from a virtual base.
String fullNameStandIn(ORB_proxy* proxy) {
    return proxy == nullptr ? String("?") : String("object ") + dynamic_cast<Named_proxy*>(proxy)->name.value();
}

TEST_F(HandleKeyTraitsTest, TheInstalledRendererNamesHandleKeys) {
    AutoIndex<Named, Named> links(byLink);
    Named target = make("target"), first = make("first"), second = make("second");
    first.get()->link = target;
    second.get()->link = target;
    links.add(first);
    HandleKeyRenderer plain = setHandleKeyRenderer(&fullNameStandIn);
    links.add(second);
    EXPECT_EQ(topText(), "The key 'object target' is already in the index of Part objects.");
    EXPECT_EQ(setHandleKeyRenderer(nullptr), &fullNameStandIn);
    EXPECT_EQ(plain, &plainHandleKeyText);
    EXPECT_STREQ(renderHandleKey(nullptr).chars(), "?");
}

TEST_F(HandleKeyTraitsTest, RegenerationDropsDeletedProxies) {
    AutoIndex<Named, String> names(byName);
    {
        Named a = make("a"), b = make("b");
        names.add(a);
        names.add(b);
        // Invalidating a's key makes the index stale but does not rebuild it: the count is still
        // 2, with the deleted b included.
        a.get()->name.invalidateIndexes();
        b.get()->markDeleted();
        EXPECT_EQ(names.count(), 2);
    }
    // The handles are gone, so the index entries alone keep both proxies alive.
    EXPECT_EQ(Named_proxy::live, 2);
    // This lookup triggers the rebuild, which drops b's entry and with it the last hold on b's
    // proxy: live falls from 2 to 1.
    EXPECT_EQ(names.find("b").get(), nullptr);
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(Named_proxy::live, 1);
    names.clear();
    EXPECT_EQ(Named_proxy::live, 0);
}

TEST_F(HandleKeyTraitsTest, ProxyStaysAliveUntilItsLastEntryGoes) {
    AutoIndex<Named, String> names(byName);
    AutoIndex<Named, String> moreNames(byName);
    Named_proxy* proxy = nullptr;
    {
        Named a = make("a");
        proxy = a.get();
        names.add(a);
        moreNames.add(a);
    }
    EXPECT_EQ(Named_proxy::live, 1);
    // No handle is left, so the two indexes account for all 4 references, two for each entry.
    EXPECT_EQ(proxy->referenceCount(), 4);
    // The raw pointer may be wrapped again because entries still hold the proxy. The temporary
    // handle ends with the statement, so after the second removal nothing holds the proxy and live
    // is 0; proxy must not be used after that.
    EXPECT_NE(names.remove(Named(proxy)), 0);
    EXPECT_EQ(Named_proxy::live, 1);
    EXPECT_NE(moreNames.remove(Named(proxy)), 0);
    EXPECT_EQ(Named_proxy::live, 0);
}

}  // namespace

}  // namespace handle_key_traits_test
