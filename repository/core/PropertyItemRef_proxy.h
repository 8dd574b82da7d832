// PropertyItemRef_proxy: one reference from a property value's text to an item (module
// propitemr): which object and which property value it belongs to, which item the name
// stands for, where the name stands in the value text (begin and length, -1 meaning from the
// start and to the end), the item's scope and type, and the item that qualifies the name.
//
// Its rows live in "propitr" followed by the table id of its own identifier, with the columns
// of its description, repository/generated/PropertyItemRef.orb; item and qualifier may be nil.
//
// References are made from the editor's item-reference records when properties are saved
// (PropertyObject_proxy), moved and retargeted when their value's text is rewritten
// (PropertyValue_proxy::replaceText) and deleted with their value. change, setItem and shift
// set the fields first and then write the row; a failed write raises 112124 (at the line of
// the operation's kLine constant below) naming the reference, and the fields keep their new
// values.
//
// An accessor fetches the reference first and answers 0, the empty text or a null handle when
// it cannot be fetched.
#pragma once

#include "repository/PropertyItemRef_operations.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <typeinfo>

class PIPropItemRef;

class PropertyItemRef_proxy : public virtual RepositoryObject_proxy, public virtual PropertyItemRef_operations {
public:
    // An existing reference, not yet fetched: null handles, numbers 0, empty item type.
    explicit PropertyItemRef_proxy(const OBID& id);
    // The reference of a result row; the row is read when read is not 0.
    PropertyItemRef_proxy(const DatabaseObject& row, int read);
    // A new reference (present, not yet stored) from an editor's record and the item its name
    // resolved to: ref's identifier, the property of ref's property identifier and that
    // property's object, the item, ref's name span, item type and qualifier, and the
    // repository scope of ref's reference kind.
    PropertyItemRef_proxy(const PIPropItemRef& ref, const Item& item);
    ~PropertyItemRef_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "propitr": the table engine's base name.
    // describeColumns: The root's column, then the eight columns of the table in order.
    // fromRow: The reference of a fetched "propitr" row: the proxy the ORB holds for its "c_id",
    // else a new one; see toHandle.
#include "repository/rows/PropertyItemRef_members.inc"

    // Catalogue message 112045 with the reference's property.
    String fullName() override;
    // The corporate of the owning object; a null handle without one.
    Corporate corporate() override;

    int nameBegin() override;
    int nameLength() override;
    // The name as it stands in the property's value text; "" when the span lies outside it.
    String itemName() override;
    // The stored scope, after an attempt to fetch.
    Item::Scope scope() override;
    String itemType() override;
    PropertyObject object() override;
    PropertyValue property() override;
    Item item() override;
    Item qualItem() override;

    // The owning object's table owner.
    TableOwner* tableOwner() override;
    // State 1, every field reset.
    void unload() override;

    // Every field but the identifier from ref and item as the constructor sets them, then
    // the row: 0 or -1.
    int change(const PIPropItemRef& ref, const Item& item);
    // The item and the name span; the qualifier follows the new item's only when the
    // reference had one. Then the row: 0 or -1 (also when the reference cannot be fetched).
    int setItem(const Item& item, int nameBegin, int nameLength);
    // Moves the name's begin by delta (unchecked against the text), then the row: 0 or -1
    // (also when the reference cannot be fetched).
    int shift(int delta);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "propitemr";
    static constexpr int kLineChange = 210;  // 112124: the change not written
    static constexpr int kLineSetItem = 248;  // 112124: the new item not written
    static constexpr int kLineShift = 265;  // 112124: the shift not written

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Sets the fields the editor's record gives.
    void takeRecord(const PIPropItemRef& ref, const Item& item);
    // Writes the row; 112124 at line on failure: 0 or -1.
    int storeChange(int line);

    PropertyObject object_;
    PropertyValue property_;
    Item item_;
    int nameBegin_ = 0;
    int nameLength_ = 0;
    int scope_ = 0;
    String itemType_;
    Item qualifier_;
};
