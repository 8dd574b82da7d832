// ItemProperties_proxy: the property set of one work item as clients edit it (module
// itemprops). It keeps no row and no state of its own: every operation is the work item's,
// called with the same arguments after the work item is fetched, its result unchanged; rights,
// locks and messages are the work item's.
//
// Its identifier is the work item's under the class name "ItemProperties", and the work item
// of an "ItemProperties" identifier is the one under "WorkItem"; the class name is exchanged
// only when the identifier's implementation id is not 0, both ways.
//
// There is no row to fetch: the ORB's state question answers a not yet fetched object as
// present. Failures are raised with module itemprops at the line of the kLine constant below:
//     112174 (state: the object was deleted)
#pragma once

#include "base/String.h"
#include "orb/ORB_proxy.h"
#include "repository/Corporate.h"
#include "repository/ItemKeeper.h"
#include "repository/ItemProperties.h"
#include "repository/ItemProperties_operations.h"
#include "repository/PropertyValue.h"
#include "repository/WorkItem.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class PackedObject;

class ItemProperties_proxy : public virtual ORB_proxy, public virtual ItemProperties_operations {
public:
    // The properties of workItem, present, under the work item's identifier.
    explicit ItemProperties_proxy(const WorkItem& workItem);
    // The class factory's: the properties of the work item of id, in the given state.
    explicit ItemProperties_proxy(const OBID& id, int state = kNotFetched);
    ~ItemProperties_proxy() override;

    const std::type_info& typeId() const override { return typeid(ItemProperties_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // "Properties for " and the work item's full name.
    String fullName() override;
    // The work item, not fetched.
    WorkItem workItem() override;
    Corporate corporate() override;
    int lockForWrite(const String& reason) override;
    int lockForRead(const String& reason) override;
    int unlock() override;
    int edit() override;
    int quit() override;
    PropertyValue findProperty(const String& name) override;
    String getPropertyValue(const String& name) override;
    int setProperty(const String& name, const String& value) override;
    int removeProperty(const String& name) override;
    ItemKeeper itemKeeper() override;
    // The work item's property values.
    ORB_Sequence<PropertyValue> properties();

    // 2 for a not yet fetched object; for a deleted one 4 after 112174; else the state word.
    int state() override;
    // Gives the properties up when their work item goes or drops them: nothing to release,
    // 0.
    virtual int discard();

    // id under class name, exchanged only when its implementation id is not 0.
    static OBID renamed(const OBID& id, const char* className);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemprops";
    static constexpr int kLineDeleted = 102;  // 112174: the object was deleted

    // The work item's proxy, fetched first when it is not yet; null without a work item.
    WorkItem_proxy* fetchedWorkItem();

    WorkItem workItem_;
};
