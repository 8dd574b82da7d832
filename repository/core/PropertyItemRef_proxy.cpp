// Property item references (module propitemr). See repository/core/PropertyItemRef_proxy.h.
#include "repository/core/PropertyItemRef_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemCalls.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TextSpan.h"
#include "repository/generated/MatrixTransfer.h"

// Holds one reference from a span of a property's text to an item, and writes each change back to
// its row. The fields come from a fetched row or, through takeRecord, from an editor's record.
// Accessors fetch on first use and answer neutral values on failure, while change, setItem and
// shift alter the fields and end in storeChange. Owner, corporate and table owner are all reached
// through the property object.
PropertyItemRef_proxy::PropertyItemRef_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

PropertyItemRef_proxy::PropertyItemRef_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

PropertyItemRef_proxy::PropertyItemRef_proxy(const PIPropItemRef& ref, const Item& item)
    : RepositoryObject_proxy(ref.id, kPresent) {
    takeRecord(ref, item);
}

PropertyItemRef_proxy::~PropertyItemRef_proxy() = default;

void PropertyItemRef_proxy::takeRecord(const PIPropItemRef& ref, const Item& item) {
    property_ = PropertyValue(ref.propertyId);
    // The record names only the property, so the owning object is taken from the property value; a
    // null property gives a null object.
    object_ = property_.isNull() ? PropertyObject() : property_.get()->object();
    item_ = item;
    nameBegin_ = ref.nameBegin;
    nameLength_ = ref.nameLength;
    scope_ = toRepositoryRefKind(ref.scope);
    itemType_ = ref.itemType;
    qualifier_ = ref.qualifierItem;
}

String PropertyItemRef_proxy::fullName() {
    FullName text(kMessageItemReferenceText);
    text << objectHandle(property().get());
    return text.text();
}

Corporate PropertyItemRef_proxy::corporate() {
    const PropertyObject owner = object();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

int PropertyItemRef_proxy::nameBegin() {
    return ensureLoaded() == 0 ? nameBegin_ : 0;
}

int PropertyItemRef_proxy::nameLength() {
    return ensureLoaded() == 0 ? nameLength_ : 0;
}

String PropertyItemRef_proxy::itemName() {
    const PropertyValue value = property();
    if (value.isNull()) return String();
    // The span fields can be read directly here, because property() has already fetched the
    // reference; had that failed, the handle would be null and the method would have returned.
    return spanText(value.get()->value(), nameBegin_, nameLength_);
}

Item::Scope PropertyItemRef_proxy::scope() {
    // The result is not tested: a reference that was never fetched still has scope_ 0, and that is
    // what the caller gets.
    ensureLoaded();
    return static_cast<Item::Scope>(scope_);
}

String PropertyItemRef_proxy::itemType() {
    return ensureLoaded() == 0 ? itemType_ : String();
}

PropertyObject PropertyItemRef_proxy::object() {
    return ensureLoaded() == 0 ? object_ : PropertyObject();
}

PropertyValue PropertyItemRef_proxy::property() {
    return ensureLoaded() == 0 ? property_ : PropertyValue();
}

Item PropertyItemRef_proxy::item() {
    return ensureLoaded() == 0 ? item_ : Item();
}

Item PropertyItemRef_proxy::qualItem() {
    return ensureLoaded() == 0 ? qualifier_ : Item();
}

TableOwner* PropertyItemRef_proxy::tableOwner() {
    const PropertyObject owner = object();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

void PropertyItemRef_proxy::unload() {
    // The fields must be cleared along with the base state, so that no handle to the old item,
    // object or property is kept until the next fetch.
    Persistent_proxy::unload();
    object_ = PropertyObject();
    property_ = PropertyValue();
    item_ = Item();
    nameBegin_ = 0;
    nameLength_ = 0;
    scope_ = 0;
    itemType_ = String();
    qualifier_ = Item();
}

// Needs no fetch first, unlike setItem and shift, since takeRecord replaces every field that the
// row stores besides the identifier.
int PropertyItemRef_proxy::change(const PIPropItemRef& ref, const Item& item) {
    takeRecord(ref, item);
    return storeChange(kLineChange);
}

// A reference that cannot be fetched is not written: its row would lose its other fields.
int PropertyItemRef_proxy::setItem(const Item& item, int nameBegin, int nameLength) {
    if (ensureLoaded() != 0) return -1;
    if (!qualifier_.isNull()) {
        ItemCalls* calls = callsOf<ItemCalls>(item);
        // An item that offers no ItemCalls, such as a null one, leaves the qualifier null. From
        // then on the test above fails, and later setItem calls no longer set a qualifier.
        qualifier_ = calls != nullptr ? calls->qualifier() : Item();
    }
    item_ = item;
    nameBegin_ = nameBegin;
    nameLength_ = nameLength;
    return storeChange(kLineSetItem);
}

int PropertyItemRef_proxy::shift(int delta) {
    if (ensureLoaded() != 0) return -1;
    // Only the begin moves: a name at 12 with delta -3 starts at 9 and keeps its length.
    nameBegin_ += delta;
    return storeChange(kLineShift);
}

// The three operations share one message; the line passed in tells which of them failed.
int PropertyItemRef_proxy::storeChange(int line) {
    if (updateRow() == 0) return 0;
    raiseServerError(kMessageNotStored, kModule, line) << static_cast<Persistent_proxy*>(this);
    return -1;
}

// The row code generated from the description (repository/generated/PropertyItemRef.orb).
#include "repository/rows/PropertyItemRef_row.inc"
