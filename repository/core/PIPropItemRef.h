// PIPropItemRef: one item reference of a property record (PIProperty): where in the
// property's value text an item's name stands, which item it names and how the name is
// scoped; at the same time the change record that "saveProperties" receives for it.
//
// Fields besides the PIObject ones: propertyId, the identifier of the property value whose
// text holds the name (for an attached reference always its property's id); itemType; scope,
// the scope kind (0 phase reference, 1 system, 2 file, 3 qualified by qualifierItem, the
// default form's kind); qualifierItem (null when none); nameBegin and nameLength, the name's
// place in the value text (-1: from the start / to the end); name, the text found there;
// trimmedName, name without any white space; item, what the name resolves to (null until
// resolved and whenever the name is cut anew); property, the property whose itemRefs hold
// the reference (not owned; null when detached).
//
// Every change of a record in a set follows the state transitions of PIProperty.h; a created
// reference stays created. A destroyed reference leaves its property's list, and its set's
// change list when it stands there; a stored one (not created) leaves a deleted record in
// that list unless the set is being cleared.
//
// Wire form, in this order: the PIObject head, propertyId (OBID), itemType (string), scope
// (int), qualifierItem (object reference), nameBegin, nameLength (ints), name, trimmedName
// (strings), item (object reference). The operators push no message; a failure lives in the
// stream's state, and a record read from a failing stream keeps its earlier values for the
// fields not read.
#pragma once

#include "repository/PropertyItemRef.h"
#include "repository/core/PIObject.h"
#include "repository/Item.h"

class PIProperty;

// The name at nameBegin for nameLength characters of text (-1: from the start / to the end)
// and that name without white space; both empty when the span does not lie inside the text.
inline void cutItemName(const String& text, int nameBegin, int nameLength, String& name, String& trimmedName) {
    // In 64 bits: a begin near the int limit must not wrap the bounds.
    const long long length = text.length();
    const long long begin = nameBegin == -1 ? 0 : nameBegin;
    const long long count = nameLength == -1 ? length - begin : nameLength;
    if (begin < 0 || begin >= length || count < 0 || count > length - begin) {
        name = String();
        trimmedName = String();
        return;
    }
    name = String(text.chars() + begin, static_cast<unsigned>(count));
    trimmedName = removeWhiteSpace(name);
}

class PIPropItemRef : public PIObject {
public:
    // The scope kind of a name qualified by another item.
    static constexpr int kQualifiedScope = 3;

    PIPropItemRef() = default;
    // A detached copy: the PIObject part and every value field, no property.
    PIPropItemRef(const PIPropItemRef& other) : RTTI(other), PIObject(other) { copyValues(other); }
    // The stored reference ref as a record of set (see PIObject for copy), attached to the
    // set's property that stands for ref's property (when there is one), with its name cut
    // from that property's value; a created copy enters the set's change list.
    PIPropItemRef(PIRecordSet* set, const PropertyItemRef& ref, int copy);
    // A new reference in property's set of the name at nameBegin, nameLength in property's
    // value, with the scope kind given or, for a qualifier item, kQualifiedScope: created,
    // appended to property's itemRefs and to the set's change list, its name cut.
    PIPropItemRef(PIProperty* property, const String& itemType, int scope, int nameBegin, int nameLength);
    PIPropItemRef(PIProperty* property, const String& itemType, const Item& qualifierItem, int nameBegin,
                  int nameLength);
    PIPropItemRef& operator=(const PIPropItemRef& other) {
        PIObject::operator=(other);
        copyValues(other);
        return *this;
    }
    ~PIPropItemRef() override;

    const std::type_info& typeId() const override { return typeid(PIPropItemRef); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PIPropItemRef)) return this;
        return PIObject::castTo(type);
    }
    // The state transitions of PIProperty.h, with the set's item-reference change list.
    void setState(int newState) override;
    // Each stores a different value, marks the reference changed and cuts its name anew.
    virtual void setNameBegin(int begin);
    virtual void setNameLength(int length);
    // The identifier of item; nil when it is null.
    virtual OBID itemId() const { return item.objectId(); }

    // A different scope kind is stored and marks the reference changed.
    void setScope(int newScope);
    // Sets the property pointer only.
    void setProperty(PIProperty* owner) { property = owner; }
    // Cuts name and trimmedName from the property's value and forgets item. The begin -1
    // reads as 0 and the length -1 as the rest of the text; a span that does not lie inside
    // the text (or no property) gives empty names.
    void updateName();
    // The item of the name: when it is not known yet, the name is not empty and the set has
    // a property object that it edits, the project of that object's item keeper finds or
    // makes the item of trimmedName, itemType and qualifierItem. Answers item (null when none
    // was found; nothing is resolved without keeper or project).
    Item resolveItem();

    OBID propertyId;
    String itemType;
    int scope = kQualifiedScope;
    Item qualifierItem;
    int nameBegin = 0;
    int nameLength = 0;
    String name;
    String trimmedName;
    Item item;
    PIProperty* property = nullptr;

protected:
    // The deleted record of live, appended to live's set's change list.
    PIPropItemRef(Deleted, const PIPropItemRef& live);

private:
    // A new reference of property (the shared part of the two new forms), and its entry in
    // property's list and its set's change list, with its name cut.
    PIPropItemRef(PIProperty* property, const String& itemType, int nameBegin, int nameLength);
    void attach();
    void copyValues(const PIPropItemRef& other) {
        propertyId = other.propertyId;
        itemType = other.itemType;
        scope = other.scope;
        qualifierItem = other.qualifierItem;
        nameBegin = other.nameBegin;
        nameLength = other.nameLength;
        name = other.name;
        trimmedName = other.trimmedName;
        item = other.item;
        property = nullptr;
    }
};

// The reader does nothing when the stream is not readable, the writer nothing when it is not
// writable. Both answer the stream.
inline ORB_istream& operator>>(ORB_istream& s, PIPropItemRef& record) {
    if (!s.readable()) return s;
    s >> static_cast<PIObject&>(record) >> record.propertyId >> record.itemType >> record.scope;
    s >> record.qualifierItem >> record.nameBegin >> record.nameLength >> record.name >> record.trimmedName;
    return s >> record.item;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIPropItemRef& record) {
    if (!s.writable()) return s;
    s << static_cast<const PIObject&>(record) << record.propertyId << record.itemType << record.scope;
    s << record.qualifierItem << record.nameBegin << record.nameLength << record.name << record.trimmedName;
    return s << record.item;
}

// The members that need the property's class complete are defined with it.
#include "repository/core/PIProperty.h"
