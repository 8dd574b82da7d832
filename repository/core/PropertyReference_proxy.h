// PropertyReference_proxy: the base of the named, typed references of a system version to the
// properties of another object, a file or an item (module propref). It holds the name and type
// ("c_name", "c_type": the keys of the system version's property reference list) and the
// owning system version ("c_systemv", mandatory in a stored row), answers the navigation both
// kinds share, refuses names over 80 characters on creation and selects the referred object's
// properties that pass: the reference's own property "refProperties" lists their names as a
// Tcl list, and the entry "*" passes them all.
//
// The class has no table: each kind stores these columns, in this order, after those of
// ControlledObject_proxy at the head of its own table. Finding the referred object is the
// kinds' own (referredObject); the ORB rows "referredProperties" and "referredUpdateTime"
// answer an empty sequence and the date 0 here.
//
// Failures are raised with module propref at the lines of the kLine constants below: 112221 (a
// name over 80 characters) followed by 112133 naming the reference.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/PropertyObject.h"
#include "repository/PropertyReference_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledObject_proxy.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class TableOwner;

class PropertyReference_proxy : public virtual ControlledObject_proxy, public virtual PropertyReference_operations {
public:
    // The longest name a reference may have.
    static constexpr int kMaxNameLength = 80;

    ~PropertyReference_proxy() override;

    const std::type_info& typeId() const override { return typeid(PropertyReference_proxy); }
    // castTo, packObject: Generated with the class file.
    // writeRow, readRow, describeColumns: The ControlledObject_proxy part, then the own columns
    // (repository/generated/PropertyReference.orb).
#include "repository/rows/PropertyReference_members.inc"

    // The system version's corporate; a null handle without one.
    Corporate corporate() override;
    // Forgets the system version; the list entries filed under name and type are refreshed
    // at their index's next use.
    void clearCache() override;
    // Refuses a name over 80 characters before anything is stored, then
    // ControlledObject_proxy's: 0 or -1.
    int create() override;
    int destroy() override;
    // The level of the reference's system; a null handle without one.
    SecurityLevel securityLevel() override;

    // "" and null handles when the reference cannot be loaded.
    String name() override;
    String type() override;
    SystemVersion systemVersion() override;
    Project project() override;
    System system() override;
    // The passing properties of the referred object in ctx: none here.
    ORB_Sequence<PropertyValue> referredProperties(const ConfigVersion& ctx) override;
    // When what the reference refers to changed last: the date 0 here.
    Date referredUpdateTime(const ConfigVersion& ctx) override;
    // The object referred to in ctx, or a null handle.
    virtual PropertyObject referredObject(const ConfigVersion& ctx) = 0;

    // The names the reference's own property "refProperties" lists; empty when it is missing
    // or not a well-formed list.
    ORB_Sequence<String> refProperties();
    // The properties of object that refProperties() names, in the order of the names; all of
    // them from a "*" on; none for a null object.
    ORB_Sequence<PropertyValue> selectProperties(const PropertyObject& object);

    // The key functions of the property reference list's index: the reference's name and type,
    // the reference fetched first when it is not yet; null for a null handle.
    static KeyedValue<String>* nameKey(const PropertyReference& ref);
    static KeyedValue<String>* typeKey(const PropertyReference& ref);

protected:
    PropertyReference_proxy(const OBID& id, int state)
        : RepositoryObject_proxy(id, state), name_(this), type_(this) {}
    // The reference of a result row; the row is read when read is not 0.
    PropertyReference_proxy(const DatabaseObject& row, int read);
    // A new reference of class cls in owner's tables.
    PropertyReference_proxy(const String& name, const String& type, const SystemVersion& systemVersion,
                            const ORB_ClassInfo& cls, const TableOwner& owner);
    PropertyReference_proxy() : name_(this), type_(this) {}

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "propref";
    static constexpr int kLineNameTooLong = 202;  // 112221: a name over 80 characters
    static constexpr int kLineNotCreated = 203;  // 112133 after kLineNameTooLong

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    KeyedValue<String> name_;
    KeyedValue<String> type_;
    SystemVersion systemVersion_;
};
