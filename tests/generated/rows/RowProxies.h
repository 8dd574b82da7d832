// The implementation classes of the row-code test, written by hand. Their castTo and
// packObject slots, factories and handles come from the descriptions beside this file, and so
// does Plate's row code (rowcode/rows/Plate_row.inc, which RowProxies.cpp includes); these
// classes hold the values its columns write and read.
//
//   Tray    over ORB_proxy: the identifier column, whose row code it writes itself
//   Plate   over Tray: a table with a column of every kind
#pragma once

#include "base/Date.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/VersionNumber.h"
#include "orb/ORB_proxy.h"
#include "rowcode/Plate.h"
#include "rowcode/Tray.h"

#include <typeinfo>
#include <vector>

class DatabaseObject;

class Tray_proxy : public virtual ORB_proxy {
public:
    explicit Tray_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The identifier column "c_id": written from id(), passed over when read (the object keeps
    // its own identifier).
    static void describeColumns(DatabaseObject& row);
    virtual void writeRow(DatabaseObject& row);
    virtual void readRow(const DatabaseObject& row);

protected:
    Tray_proxy() = default;
};

class Plate_proxy : public Tray_proxy {
public:
    explicit Plate_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // Generated from the description.
    static const char* tableBaseName();
    String tableName();
    static void describeColumns(DatabaseObject& row);
    void describeRow(DatabaseObject& row);
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    const std::type_info& typeId() const override;

    // The place column's value without a member: written from placeText(), and each value read
    // is recorded by takePlace.
    String placeText() const { return placeValue; }
    void takePlace(const String& place) { placesTaken.push_back(place); }

    Tray owner;
    Tray link;
    int pieces = 0;
    short size = 0;
    long weight = 0;
    float width = 0;
    String name;
    String placeValue;
    std::vector<String> placesTaken;
    PathName path;
    VersionNumber version;
    Date made;
    String text;

private:
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
