// PropertySet: the editor's in-memory property information of one property object, as far as
// the core copies properties with it (PropertyObject_proxy::copyProperties): load it from an
// object, delete every property entry (each loaded one records its removal, with its item
// references), add another object's properties and item references as new entries, and save
// the recorded changes through the object's saveProperties.
//
// The file-info storage supplies the implementation and installs its maker once; until then
// no set can be made and copying properties fails.
#pragma once

#include "repository/PropertyObject.h"

#include <memory>

class PropertySet {
public:
    using Maker = std::unique_ptr<PropertySet> (*)();

    virtual ~PropertySet() = default;
    // Fills the set from object's loadProperties: 0 or -1 (with messages).
    virtual int load(const PropertyObject& object) = 0;
    // Deletes every property entry, last to first.
    virtual void removeAll() = 0;
    // Adds other's values and item references as new entries with fresh identifiers in the
    // table of the set's own object: 0 or -1.
    virtual int copyFrom(const PropertyObject& other) = 0;
    // Saves the recorded changes through the object's saveProperties: 0 or -1.
    virtual int save() = 0;

    // Installs the maker of the process's sets (null: none).
    static void install(Maker maker);
    // A new empty set, or null when no maker is installed.
    static std::unique_ptr<PropertySet> make();
};
