// Property values (module propval). See repository/core/PropertyValue_proxy.h.
#include "repository/core/PropertyValue_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/LongValue.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CacheControl.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PIProperty.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TextSpan.h"
#include "repository/core/Transaction.h"

namespace {

// Keeps one property's text in step with its database row and with the item references that mark
// spans of that text. The references lie in a table named after the owning object's table id, so
// itemRefs() and deleteRow() reach it through tableOwner(), which loads the value and its owner
// when needed. replaceText() edits the text, writes the row and only then lets updateItemRefs()
// adjust the references. insertRow() and deleteRow() also log the owner as changed, whereas
// changeValue() writes the value's row alone.
constexpr char kOwnerItemRefTableBase[] = "propitr";
constexpr char kPropertyCondition[] = "c_property = ";

Diagram diagramOf(const PropertyObject& object) {
    return object.isNull() ? Diagram() : object.get()->diagram();
}

uint32_t tableIdOf(const PropertyObject& object) {
    return object.isNull() ? 0 : static_cast<uint32_t>(object.get()->ownerTableId());
}

// "propitr" of the owner's table id, or null without an owner.
String itemRefTable(TableOwner* owner) {
    return owner != nullptr ? ::tableName(kOwnerItemRefTableBase, owner->tableId()) : String();
}

}  // namespace

PropertyValue_proxy::PropertyValue_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), name_(this) {}

PropertyValue_proxy::PropertyValue_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), name_(this) {
    if (read != 0) readRow(row);
}

PropertyValue_proxy::PropertyValue_proxy(const PropertyObject& object, const String& name, const String& value)
    : RepositoryObject_proxy(PropertyValue_classInfo, tableIdOf(object)),
      diagram_(diagramOf(object)),
      object_(object),
      name_(this, name),
      value_(value) {}

PropertyValue_proxy::PropertyValue_proxy(const PropertyObject& object, const PIProperty& change)
    : PropertyValue_proxy(object, change.id, change.name, change.value) {}

// kPresent marks the attributes as already filled in, so the accessors use the values given here
// and do not look for a row that may not be stored yet.
PropertyValue_proxy::PropertyValue_proxy(const PropertyObject& object, const OBID& id, const String& name,
                                         const String& value)
    : RepositoryObject_proxy(id, kPresent),
      diagram_(diagramOf(object)),
      object_(object),
      name_(this, name),
      value_(value) {}

PropertyValue_proxy::~PropertyValue_proxy() = default;

// Reads the fields as they stand, without ensureLoaded(), so that naming a value in a message
// about a failed load does not start another load.
String PropertyValue_proxy::fullName() {
    return propertyFullName(name_.value(), object_).text();
}

Corporate PropertyValue_proxy::corporate() {
    const PropertyObject owner = object();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

String PropertyValue_proxy::propertyName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

String PropertyValue_proxy::value() {
    return ensureLoaded() == 0 ? value_ : String();
}

PropertyObject PropertyValue_proxy::object() {
    return ensureLoaded() == 0 ? object_ : PropertyObject();
}

Diagram PropertyValue_proxy::diagram() {
    return ensureLoaded() == 0 ? diagram_ : Diagram();
}

TableOwner* PropertyValue_proxy::tableOwner() {
    const PropertyObject owner = object();
    if (owner.isNull()) return nullptr;
    // The owner's handle may stand for an object not fetched yet; it is loaded before it is asked
    // for its table owner.
    if (owner.get()->stateWord() == kNotFetched) owner.get()->ensureLoaded();
    return owner.get()->tableOwner();
}

void PropertyValue_proxy::unload() {
    Persistent_proxy::unload();
    diagram_ = Diagram();
    object_ = PropertyObject();
    value_ = String();
    // The text of the name is kept, so an unloaded value still has a name for fullName(), though
    // its object is gone.
    name_.invalidateIndexes();
}

void PropertyValue_proxy::touchCache() {
    if (cacheEntry() != nullptr) return CacheControl::refresh(cacheEntry());
    // Values of one object share the entry filed under that object's identifier. The field is read
    // directly, because object() would call ensureLoaded().
    CacheControl::join(cacheEntryField(), this, handleId(object_));
}

int PropertyValue_proxy::insertRow() {
    const PropertyObject owner = object_;
    if (!owner.isNull()) {
        owner.get()->ensureLoaded();
        Transaction::logChanged(owner.get());
    }
    return Persistent_proxy::insertRow();
}

// The references go first, and a failure there returns before the value's own row is touched.
// tableOwner() loads the value on the way, which also fills object_ for the logging below.
int PropertyValue_proxy::deleteRow() {
    Database& db = theDatabase();
    db.newDelete();
    db.deleteFrom(itemRefTable(tableOwner()).chars());
    db.where(kPropertyCondition, id());
    // Both conditions must hold for a failure: a result other than 0 with a status of 0 or more
    // goes on to delete the value.
    if (db.execute() != 0 && db.status() < 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroy) << static_cast<Persistent_proxy*>(this);
        return -1;
    }
    if (!object_.isNull()) Transaction::logChanged(object_.get());
    return Persistent_proxy::deleteRow();
}

int PropertyValue_proxy::changeValue(const String& value) {
    value_ = value;
    if (updateRow() == 0) return 0;
    raiseServerError(kMessageNotChanged, kModule, kLineChangeValue) << static_cast<Persistent_proxy*>(this);
    return -1;
}

ORB_Sequence<PropertyItemRef> PropertyValue_proxy::itemRefs() {
    ORB_Sequence<PropertyItemRef> found;
    if (appendSelectedRows<PropertyItemRef_proxy>(itemRefTable(tableOwner()), kPropertyCondition, id(), found) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineItemRefs) << static_cast<Persistent_proxy*>(this);
        // A fresh empty sequence is returned so that rows read before the failure do not pass for
        // the complete list.
        return ORB_Sequence<PropertyItemRef>();
    }
    return found;
}

int PropertyValue_proxy::change(const String& value) {
    // object() loads the value, which is why name_ can be read directly afterwards.
    const PropertyObject owner = object();
    if (owner.isNull()) return -1;
    return owner.get()->setProperty(name_.value(), value);
}

int PropertyValue_proxy::replaceText(int start, int length, const String& text, const Item& item) {
    if (ensureLoaded() != 0) return -1;
    // Edits value_ in place and returns the length of the new span, or a negative number when the
    // span does not fit. In "see Old now", start 4, length 3 and the text "Newer" give "see Newer
    // now" and 5.
    const int newLength = replaceSpan(value_, start, length, text);
    if (newLength < 0) {
        raiseServerError(kMessageNotChanged, kModule, kLineSpanOutside) << static_cast<Persistent_proxy*>(this);
        return -1;
    }
    if (updateRow() != 0) return -1;
    return updateItemRefs(start, length, newLength, item);
}

int PropertyValue_proxy::updateItemRefs(int start, int length, int newLength, const Item& item) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The results of setItem() and shift() are not looked at; a grown message count stands for
    // failure. It also catches a failed itemRefs(), whose empty list would otherwise look like
    // success.
    const int mark = errors.count();
    const int difference = newLength - length;
    const ORB_Sequence<PropertyItemRef> refs = itemRefs();
    for (int32_t i = 0; i < refs.length && errors.count() == mark; ++i) {
        PropertyItemRef_proxy* ref = refs[i].get();
        // With start 4, length 3 and newLength 5, the reference beginning at 4 is set to the new
        // item over 5 characters, one at 10 moves to 12, and one covering 0 to 2 stays.
        if (ref->nameBegin() == start) {
            // A replacement of the whole text keeps kWholeSpan as the reference's length instead
            // of fixing it to the present number of characters.
            ref->setItem(item, start, length == kWholeSpan ? kWholeSpan : newLength);
        } else if (ref->nameBegin() + ref->nameLength() >= start && difference != 0) {
            ref->shift(difference);
        }
    }
    return errors.count() == mark ? 0 : -1;
}

KeyedValue<String>* PropertyValue_proxy::nameKey(const PropertyValue& value) {
    if (value.isNull()) return nullptr;
    PropertyValue_proxy* proxy = value.get();
    // Only an unfetched value is loaded; a newly made one already carries its name and may have no
    // row yet.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

FullName PropertyValue_proxy::propertyFullName(const String& name, const PropertyObject& object) {
    FullName text(kMessagePropertyText);
    text << name << objectHandle(object.get());
    return text;
}

// The row code generated from the description (repository/generated/PropertyValue.orb).
#include "repository/rows/PropertyValue_row.inc"
