// PropertyValue_proxy: one named property of a property object (module propval): the name,
// the free text value, the owning object and, for the properties of diagram parts, the
// diagram. Its row lives in "propval" followed by the table id of its own identifier, with
// the columns of its description, repository/generated/PropertyValue.orb (the diagram may be
// nil).
//
// The name is the key of the owning object's name index (PropertyObject_proxy): assigning
// another name moves the value in every index that holds it. Values are made, changed and
// destroyed by their object; a value lives in the cache entry of its object and is fetched
// again with it. Item references (PropertyItemRef_proxy) mark spans of the value text; they
// are rows of "propitr" that point to the value through "c_property". replaceText rewrites
// such a span when the referenced item gets a new name and keeps the references in step.
//
// Failures raised here, at the lines of the kLine constants below, name the value (message
// 112047 with its name and object):
//     112140 (destroy: deleting the item references failed)
//     112126 (changeValue: the row could not be written; replaceText: the span does not lie inside
//             the value text)
//     112159 ("itemRefs()": the SELECT failed)
// An accessor answers an empty text or a null handle when the value cannot be fetched.
#pragma once

#include "repository/Diagram.h"
#include "repository/Item.h"
#include "repository/PropertyValue_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class PIProperty;

class PropertyValue_proxy : public virtual RepositoryObject_proxy, public virtual PropertyValue_operations {
public:
    // 1: an existing value, not yet fetched.
    explicit PropertyValue_proxy(const OBID& id);
    // 2: the value of a result row; the row is read when read is not 0.
    PropertyValue_proxy(const DatabaseObject& row, int read);
    // 3: a new value of object (present, not yet stored) with a fresh identifier in the
    // object's table, the object's diagram, the name and the text.
    PropertyValue_proxy(const PropertyObject& object, const String& name, const String& value);
    // 4: the same with the identifier, name and value of an editor's property record.
    PropertyValue_proxy(const PropertyObject& object, const PIProperty& change);
    // 5: the same with the identifier, name and value of a diagram's file-info property
    // (the file-info record's fields, until that record exists).
    PropertyValue_proxy(const PropertyObject& object, const OBID& id, const String& name, const String& value);
    ~PropertyValue_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "propval": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The value of a fetched "propval" row: the proxy the ORB holds for its "c_id" (a
    // present one keeps its attributes) or a new one, read from the row and joined to the cache.
#include "repository/rows/PropertyValue_members.inc"

    // propertyFullName of the name and the object.
    String fullName() override;
    // The owning object's corporate; a null handle when the value cannot be fetched.
    Corporate corporate() override;

    String propertyName() override;
    String value() override;
    PropertyObject object() override;
    // The item references whose "c_property" is this value, in the database's order; empty
    // on failure.
    ORB_Sequence<PropertyItemRef> itemRefs() override;
    // The owning object's setProperty with this value's name and text.
    int change(const String& value) override;

    // The owning object's table owner; null when the value cannot be fetched.
    TableOwner* tableOwner() override;
    // State 1; diagram and object null, text empty, the name's index entries told that the
    // key is stale. The name stays.
    void unload() override;
    // Joins the cache entry of the owning object, or refreshes the value's entry.
    void touchCache() override;
    // Logs the owning object as changed, then inserts the row: 0 or -1.
    int insertRow() override;
    // Deletes the value's item references, logs the owning object as changed, then deletes
    // the row: 0 or -1.
    int deleteRow() override;

    // The property object's names of the three row operations.
    void clearCache() { unload(); }
    int create() { return insertRow(); }
    int destroy() { return deleteRow(); }

    // The name key of value, fetched first when not yet fetched: the name index's key.
    static KeyedValue<String>* nameKey(const PropertyValue& value);
    // Message 112047 with the name and then the object: how messages name a property.
    static FullName propertyFullName(const String& name, const PropertyObject& object);

    // The diagram; a null handle when the value cannot be fetched.
    Diagram diagram();
    // Stores the text and writes the row (the owning object is not logged): 0 or -1.
    int changeValue(const String& value);
    // Replaces the span of the text at start with length characters (start -1: 0; length
    // -1: to the end) by text stripped of its surrounding white space, keeping the white
    // space the span had around its old text; the reference at start then names item over
    // the new span and the references ending at or after start move by the growth: 0 or -1.
    int replaceText(int start, int length, const String& text, const Item& item);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "propval";
    static constexpr int kLineDestroy = 311;  // 112140: deleting the item references failed
    static constexpr int kLineChangeValue = 329;  // 112126: changeValue: the row not written
    static constexpr int kLineSpanOutside = 360;  // 112126: replaceText: the span lies outside
    static constexpr int kLineItemRefs = 451;  // 112159: "itemRefs()": the SELECT failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Moves and retargets the value's item references after a replacement: 0 or -1.
    int updateItemRefs(int start, int length, int newLength, const Item& item);

    Diagram diagram_;
    PropertyObject object_;
    KeyedValue<String> name_;
    String value_;
};
