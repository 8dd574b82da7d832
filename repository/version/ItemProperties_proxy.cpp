// Item properties (module itemprops). See repository/version/ItemProperties_proxy.h.
#include "repository/version/ItemProperties_proxy.h"

#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Presents the properties of a work item as an object of its own while the work item does the
// work. The handle to it is either given or derived from this object's identifier by exchanging
// the class name. Forwarding operations first call fetchedWorkItem; when it answers null they
// return -1 or an empty value, without raising a message here. state is answered from this
// object's own state word.
constexpr char kFullNameText[] = "Properties for %1";
// Fills %1 when there is no work item, giving "Properties for ?".
constexpr char kNullWorkItemText[] = "?";

}  // namespace

ItemProperties_proxy::ItemProperties_proxy(const WorkItem& workItem)
    : ORB_proxy(ItemProperties_classInfo, handleId(workItem)), workItem_(workItem) {}

// The work item is not fetched here; its handle is only built from the renamed identifier.
ItemProperties_proxy::ItemProperties_proxy(const OBID& id, int state)
    : ORB_proxy(id, state), workItem_(renamed(id, WorkItem_classInfo.className)) {}

ItemProperties_proxy::~ItemProperties_proxy() = default;

// Works on a copy, so the caller's id keeps its class name. With implementation id 7,
// "ItemProperties" becomes "WorkItem"; with 0 the id comes back unchanged.
OBID ItemProperties_proxy::renamed(const OBID& id, const char* className) {
    OBID result = id;
    if (result.implemId != 0) result.className = String(className);
    return result;
}

WorkItem_proxy* ItemProperties_proxy::fetchedWorkItem() {
    if (workItem_.isNull()) return nullptr;
    WorkItem_proxy* proxy = workItem_.get();
    // The result of the fetch is not passed on: callers get the proxy either way, and a null
    // answer means only that there is no work item.
    proxy->fetched();
    return proxy;
}

// The work item's own full name: as a repository object in a message a work item would show
// its name(), which is the name of its item.
String ItemProperties_proxy::fullName() {
    WorkItem_proxy* item = fetchedWorkItem();
    FullName text(kFullNameText);
    // Calls fullName() directly, because streaming the work item as an object would show its
    // name() instead.
    text << (item == nullptr ? String(kNullWorkItemText) : item->fullName());
    return text.text();
}

WorkItem ItemProperties_proxy::workItem() {
    return workItem_;
}

Corporate ItemProperties_proxy::corporate() {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? Corporate() : item->corporate();
}

int ItemProperties_proxy::lockForWrite(const String& reason) {
    WorkItem_proxy* item = fetchedWorkItem();
    // The -1 for a missing work item looks the same to the caller as a refusal by the work item
    // itself.
    return item == nullptr ? -1 : item->lockForWrite(reason);
}

int ItemProperties_proxy::lockForRead(const String& reason) {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->lockForRead(reason);
}

int ItemProperties_proxy::unlock() {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->unlock();
}

int ItemProperties_proxy::edit() {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->edit();
}

int ItemProperties_proxy::quit() {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->quit();
}

PropertyValue ItemProperties_proxy::findProperty(const String& name) {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? PropertyValue() : item->findProperty(name);
}

String ItemProperties_proxy::getPropertyValue(const String& name) {
    WorkItem_proxy* item = fetchedWorkItem();
    // An empty string also stands for a missing work item, so it does not prove that the property
    // exists.
    return item == nullptr ? String() : item->getPropertyValue(name);
}

int ItemProperties_proxy::setProperty(const String& name, const String& value) {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->setProperty(name, value);
}

int ItemProperties_proxy::removeProperty(const String& name) {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? -1 : item->removeProperty(name);
}

ItemKeeper ItemProperties_proxy::itemKeeper() {
    WorkItem_proxy* item = fetchedWorkItem();
    return item == nullptr ? ItemKeeper() : item->itemKeeper();
}

ORB_Sequence<PropertyValue> ItemProperties_proxy::properties() {
    WorkItem_proxy* item = fetchedWorkItem();
    if (item == nullptr) return ORB_Sequence<PropertyValue>();
    // The upcast selects the properties() declared by PropertyObject_proxy.
    return static_cast<PropertyObject_proxy*>(item)->properties();
}

int ItemProperties_proxy::state() {
    // Answers present without changing the state word, so the object stays marked as not fetched.
    if (stateWord() == kNotFetched) return kPresent;
    // Raised on each call for a deleted object, and the deleted state is still returned below.
    // Building the text may fetch the work item.
    if (stateWord() == kDeleted) raiseServerError(kMessageDeleted, kModule, kLineDeleted) << fullName();
    return stateWord();
}

int ItemProperties_proxy::discard() {
    return 0;
}
