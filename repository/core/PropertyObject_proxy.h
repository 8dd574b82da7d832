// PropertyObject_proxy: the base of the repository classes with properties (module propobj):
// named free-text values (PropertyValue_proxy, rows of "propval" of the object's table owner
// pointing back through "c_object") and the item references inside their texts
// (PropertyItemRef_proxy, rows of "propitr" of the same owner).
//
// The class keeps an index of the object's values by name (exact, letter case counting; no
// duplicates), loaded with one SELECT on first use and kept in step with the changes made
// through the object; unloading the object, reading its row again or destroying it drops the
// index, and the next use loads it again. Item references are read anew on every
// loadProperties.
//
// The class is abstract: tableName and tableOwner stay to the classes below. It has no column
// of its own. Its unload, insertRow and deleteRow run clearCache, create and destroy, which
// the classes below refine, calling this class's version.
//
// Changing operations open a repository transaction level, which commits at the end or, when
// a message was raised meanwhile, aborts at the outermost level; saveProperties runs inside
// its caller's transaction. Failures are raised with module propobj at the lines of the kLine
// constants below, naming the object (its fullName, or message 112046 with it), or the
// property (message 112047 with the name and the object); each operation says which messages
// it raises.
#pragma once

#include "repository/Diagram.h"
#include "repository/PropertyObject_operations.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <cstdint>
#include <typeinfo>

class OBIDSet;
class PropertyValue_proxy;
template <class T, class K>
class AutoIndex;

class PropertyObject_proxy : public virtual RepositoryObject_proxy, public virtual PropertyObject_operations {
public:
    using NameIndex = AutoIndex<PropertyValue, String>;

    ~PropertyObject_proxy() override;

    const std::type_info& typeId() const override { return typeid(PropertyObject_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The RepositoryObject_proxy part; reading also drops the name index.
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The root's column list: the class has none of its own.
    static void describeColumns(DatabaseObject& row);

    // Every value in ascending name order, after the read check; empty on failure (112159 when
    // the read is refused).
    ORB_Sequence<PropertyValue> properties();
    // properties becomes "properties()"; the object's item references are appended to
    // itemRefs (none without item keeper): 0, or -1 when a message was raised (112149 when
    // reading the item references failed).
    int loadProperties(ORB_Sequence<PropertyValue>& properties, ORB_Sequence<PropertyItemRef>& itemRefs) override;
    // Applies an editor's changes: removals first, then creations and changes, then the item
    // references (an ItemDelta per new or changed one appended to itemChanges): 0 or -1.
    // 112162 when the object is not read-locked or has no index, or a removal, a creation or
    // change, an item-reference change or the touch failed; WARNING 112291 (no module or
    // line) for item-reference changes of an object without item keeper.
    int saveProperties(const ORB_Sequence<PIProperty>& propertyChanges,
                       const ORB_Sequence<PIPropItemRef>& itemRefChanges, ORB_Sequence<ItemDelta>& itemChanges) override;
    // The value of exactly that name; a null handle when there is none.
    PropertyValue findProperty(const String& name) override;
    // The text of findProperty(name); empty when there is none.
    String getPropertyValue(const String& name) override;
    // Changes the named value, or creates it (an empty text is a value too): 0 or -1 (112126
    // when refused or without index, or when changing or creating failed).
    int setProperty(const String& name, const String& value) override;
    // Destroys the named value: 0 or -1 (112155 when refused or without index, after 112173
    // for no such name, or when destroying failed).
    int removeProperty(const String& name) override;
    // The keeper of the items the property texts refer to: a null handle here.
    ItemKeeper itemKeeper() override;
    // other's values that this object lacks or holds with another text, each with this
    // object's value and base's text of that name; empty on failure (112153 when other's
    // values could not be read or no other was given, or a look-up raised).
    ORB_Sequence<PropertyDiff> propertyDiffs(const PropertyObject& other, const PropertyObject& base) override;

    // The diagram the object is part of: a null handle here.
    virtual Diagram diagram();
    // The table id of the object's own identifier.
    uint32_t tableId() const { return id().extra; }
    // The table id of the object's table owner (its own table id without one): the suffix
    // of its "propval" and "propitr" tables.
    int ownerTableId();

    // Drops the fetched state and the name index.
    virtual void clearCache();
    // Inserts the row: 0 or -1.
    virtual int create();
    // Destroys every value (with its item references), then deletes the row: 0 or -1 (112140
    // without index, or when destroying the values raised).
    virtual int destroy();
    void unload() override { clearCache(); }
    int insertRow() override { return create(); }
    int deleteRow() override { return destroy(); }

    // The name index, loaded when absent; null when it cannot be loaded (112159).
    NameIndex* propertyIndex();
    // This object's values and item references become copies of other's: 0 or -1 (112132 when
    // this object's property set could not be loaded, or copying or saving failed). A null
    // other is refused with ERROR 112173 ("PropertyObject") before 112132, nothing read or
    // changed.
    int copyProperties(const PropertyObject& other);
    // A new value with the identifier, name and value of a diagram's file-info property
    // (its fields, until that record exists): 0 or -1.
    int createProperty(const OBID& id, const String& name, const String& value);
    // Destroys the value of a diagram's file-info property's identifier: 0 or -1.
    int destroyProperty(const OBID& id);
    // One property change of saveProperties; a removed value's identifier joins removed.
    int applyPropertyChange(const PIProperty& change, OBIDSet& removed);
    // One item-reference change of saveProperties; itemId becomes the item a new or changed
    // reference names (nil when none).
    int applyItemRefChange(const PIPropItemRef& change, OBID& itemId);

protected:
    // An existing object in the given state.
    PropertyObject_proxy(const OBID& id, int state) : RepositoryObject_proxy(id, state) {}
    // The object of a result row; the row is read when read is not 0.
    PropertyObject_proxy(const DatabaseObject& row, int read);
    // A new object of class cls in the owner of table id tableId.
    PropertyObject_proxy(const ORB_ClassInfo& cls, uint32_t tableId) : RepositoryObject_proxy(cls, tableId) {}
    PropertyObject_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "propobj";
    static constexpr int kLineIndexSelect = 237;  // 112159: the index's SELECT failed
    static constexpr int kLineDestroyNoIndex = 270;  // 112140: destroy without index
    static constexpr int kLineDestroyValues = 281;  // 112140: destroying the values raised
    static constexpr int kLineCopyLoad = 298;  // 112132: this object's property set not loaded
    static constexpr int kLineCopySave = 312;  // 112132: copying or saving failed, or no other
    static constexpr int kLinePropertiesRefused = 469;  // 112159: "properties()" refused the read
    static constexpr int kLineItemRefsSelect = 516;  // 112149: the item references not read
    static constexpr int kLineSaveNotLocked = 543;  // 112162: not read-locked or no index
    static constexpr int kLineSaveRemoval = 553;  // 112162: a removal failed
    static constexpr int kLineSaveChange = 560;  // 112162: a creation or change failed
    static constexpr int kLineSaveItemRef = 579;  // 112162: an item-reference change failed
    static constexpr int kLineSaveTouch = 592;  // 112162: the touch failed
    static constexpr int kLineSetRefused = 647;  // 112126: setProperty refused or no index
    static constexpr int kLineSetChange = 654;  // 112126: changing failed
    static constexpr int kLineSetCreate = 661;  // 112126: creating failed
    static constexpr int kLineRemoveRefused = 691;  // 112155: removeProperty refused or no index
    static constexpr int kLineRemoveNoSuchProperty = 696;  // 112173: no such name
    static constexpr int kLineRemoveMissing = 698;  // 112155 after kLineRemoveNoSuchProperty
    static constexpr int kLineRemoveDestroy = 702;  // 112155: destroying failed
    static constexpr int kLineDiffsRead = 810;  // 112153: other's values not read, or no other
    static constexpr int kLineDiffsLookUp = 826;  // 112153: a look-up raised

    // The loading step of propertyIndex, inside its level: the new index (owned by the
    // caller) or null.
    NameIndex* selectIndex();
    // The item references of the object appended to itemRefs: 0 or -1.
    int selectItemRefs(ORB_Sequence<PropertyItemRef>& itemRefs);
    // A new value's row, then its place in the index when that exists: 0 or -1.
    int createValue(PropertyValue_proxy* value);
    // The item the change's name stands for, and its declaration in the keeper: -1 when a
    // message was raised.
    int resolveItem(const PIPropItemRef& change, Item& item);

    // Deletes the name index and forgets it.
    void dropIndex();

    // The name index (owned), null while it is not loaded.
    NameIndex* index_ = nullptr;
};
