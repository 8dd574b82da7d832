// Test support for the property sets: the property fixture of the core (a real database with
// "bag3", "propval3" and "propitr3", a stored Bag) with a bag that records what it is asked to
// save, a keeper for a bag (without one it loads no item references), read locks granted, the
// factory of the item class making item doubles, and the text form of a set's lists.
#pragma once

#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/core/RecordSetDouble.h"

#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/fileinfo/PIPropInfo.h"

#include <string>
#include <vector>

namespace fileinfotest {

using namespace coretest;

// A Bag whose saveProperties records the sequences it is given ("name:state" per property,
// "type:state" per reference, newest first as sent), then answers as the bag does.
class RecordingBag : public Bag_proxy {
public:
    RecordingBag() : RepositoryObject_proxy(kBagInfo, kTableId) {}
    int saveProperties(const ORB_Sequence<PIProperty>& propertyChanges, const ORB_Sequence<PIPropItemRef>& itemRefChanges,
                       ORB_Sequence<ItemDelta>& itemChanges) override {
        std::string sent;
        for (int32_t i = 0; i < propertyChanges.length; ++i) {
            sent += (sent.empty() ? "" : " ") + std::string(propertyChanges[i].name.chars()) + ":" +
                    std::to_string(propertyChanges[i].state);
        }
        sent += " |";
        for (int32_t i = 0; i < itemRefChanges.length; ++i) {
            sent += " " + std::string(itemRefChanges[i].itemType.chars()) + ":" + std::to_string(itemRefChanges[i].state);
        }
        saves.push_back(sent);
        return PropertyObject_proxy::saveProperties(propertyChanges, itemRefChanges, itemChanges);
    }

    std::vector<std::string> saves;
};

inline ORB_proxy* makeItem(const OBID& id) { return new ItemDouble(id, Item()); }

class PropertySetTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        // saveProperties asks for this process's read lock.
        locks.held = {LockClientDouble::kFirstLock};
        ORB_admin::instance()->setFactory(Item_classInfo, &makeItem);
    }

    // A stored bag that records its saves.
    PropertyObject recordingBag() {
        auto* made = new RecordingBag();
        const PropertyObject object(made);
        EXPECT_EQ(made->create(), 0) << raisedText();
        return object;
    }
    static RecordingBag* recorder(const PropertyObject& object) { return dynamic_cast<RecordingBag*>(object.get()); }
    // The bag's item keeper becomes a keeper double, so that its item references load.
    void giveKeeper(const PropertyObject& object) {
        dynamic_cast<Bag_proxy*>(object.get())->keeper =
            ItemKeeper(new KeeperDouble(OBID::create("ItemKeeper", kRunImplemId, kTableId)));
    }
    // The three lists of a set: "properties | property changes | item-reference changes".
    static std::string lists(const PIPropInfo& set) {
        return RecordSetDouble::text(set.properties()) + " | " + RecordSetDouble::text(set.propertyChanges()) + " | " +
               RecordSetDouble::text(set.itemRefChanges());
    }
    // The lock-manager calls of a kind ("lock", "unlock") so far.
    std::vector<std::string> lockCalls(const char* kind) const { return locks.callsOf(std::string(kind) + " "); }
};

}  // namespace fileinfotest
