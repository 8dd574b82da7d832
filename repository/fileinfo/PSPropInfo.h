// PSPropInfo: a property set (PIPropInfo) in its stored text form. Its records are PSProperty
// and PSPropItemRef, which read and write themselves; the set reads and writes a property
// block (as the items file holds one per work item) and the properties file.
//
// Property block: P, the number of properties, on a line, then the property records
// (PSProperty.h) in the order of the set's properties. Properties file: the line
// "@(#)PROPS 1.1", then one block. Writers write LF; readers also take CR LF.
//
// Reading a block adds to what the set holds: a property of a name the set has takes the
// value read (marked changed only when it differs) and the item references read in place of
// its own; another name makes a created property; a property the block does not name stays.
// Names and item types read back without their leading blanks and tabs; an empty one reads
// back empty.
//
// edit opens the object with a write lock instead of the object's edit: the lock of the
// properties that a block is read into. Messages:
//     edit of a null handle           ERROR 112258, ERROR 112141 with "?"
//     save, load: cannot open         the system error (SYSERR), ERROR 10202 with the path
//     load: no first line             the system error when the stream is bad, ERROR 170002
//     load: another first line        WARNING 170005 with "@(#)PROPS 1.1", ERROR 170007 with it
//     load: block not read to its end ERROR 170002 with the path (what was read stays)
//     save: writing failed            ERROR 170004 with the path
//     save: a line feed in a property name or an item type
//                                     ERROR 170009 with the path and the record (no file)
// read and write report nothing: they stop at the first record that cannot be read or
// written and leave the stream's state to the caller. A block whose property names and item
// types are not one line each (lineBreaking) would not read back: write fails the stream
// and writes none of it.
#pragma once

#include "base/PathName.h"
#include "repository/fileinfo/PIPropInfo.h"

#include <iosfwd>
#include <typeinfo>

class PSPropInfo : public PIPropInfo {
public:
    // An empty, detached set.
    PSPropInfo() = default;

    const std::type_info& typeId() const override { return typeid(PSPropInfo); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PSPropInfo)) return this;
        return PIPropInfo::castTo(type);
    }

    // load, then a write lock on the object with the reason "Restore properties" (its
    // refusal stays on the stack); editing becomes 1: 0 or -1.
    int edit(const PropertyObject& object) override;
    using PIPropInfo::edit;
    // PIPropInfo's record makers, making the stored form's records.
    PIProperty* newProperty(const PropertyValue& value, int copy) override;
    PIProperty* newProperty(const String& name, const String& value) override;
    PIPropItemRef* newItemRef(const PropertyItemRef& ref, int copy) override;

    // The set's property block, when the stream is good; stops after the property at which
    // the stream went bad. Nothing is written, and the stream is failed, when lineBreaking
    // finds a record.
    void write(std::ostream& out);
    // The first property, or item reference of one, whose name or item type holds a line
    // feed; null when none does.
    const PIObject* lineBreaking() const;
    // Reads a property block into the set (see above); a block that ends early fails the
    // stream, and the records read before stay.
    void read(std::istream& in);
    // Writes the properties file (an existing file is replaced): 0 or -1.
    int save(const PathName& path);
    using PIPropInfo::save;
    // Reads a properties file into the set: 0 or -1.
    int load(const PathName& path);
    using PIPropInfo::load;
};
