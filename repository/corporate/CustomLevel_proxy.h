// CustomLevel_proxy: the part that the levels owning custom files share (module customlvl):
// the corporate, projects, configurations, phases and systems. It has no table of its own; it
// adds the column "c_customfl" (the level's CustomFileList, nil when the level has none) to the
// table of each level class, at the place that class's describeColumns gives, and keeps the list
// in step when the level is created, destroyed or given rights.
//
// The custom files are reached through the list, except in one case: findCustomFile asks the
// list only when the ORB already holds the list's proxy, and otherwise reads the one row of
// "customf" (the level's table id) directly, without loading the list. The list path strips
// white space from the name and cuts it to 80 characters; the direct query compares the name as
// given.
//
// levelDirectory() is where the level keeps its custom files' working files and histories;
// here one process-wide directory "." built on first use, each concrete level answers its own.
//
// Failures are raised with module customlvl:
//     112159 (findCustomFile: the direct query failed; the custom file's full name)
//     112133 (createCustomFile: the look-up raised, the file exists (after 112172), the list
//             refused the file, or the level has no list; the custom file's full name.
//             create: the list could not be created; the level)
//     112140 (destroy: the list could not be destroyed; the level)
//     112125 (copyRights: the list refused the rights; the level)
#pragma once

#include "repository/CustomFile.h"
#include "repository/CustomFileList.h"
#include "repository/CustomLevel.h"
#include "repository/CustomLevel_operations.h"
#include "repository/core/ControlledObject_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class FSDir;
class Message;
class PackedObject;

class CustomLevel_proxy : public virtual ControlledObject_proxy, public virtual CustomLevel_operations {
public:
    ~CustomLevel_proxy() override;

    const std::type_info& typeId() const override { return typeid(CustomLevel_proxy); }
    // castTo, packObject: Generated with the class file.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/CustomLevel_members.inc"

    // The list after the level's row is loaded; a null handle when that fails.
    CustomFileList customFileList() override;
    // The list's custom files; empty without a list, when it cannot be loaded or read.
    ORB_Sequence<CustomFile> customFiles() override;
    // The custom file of that name and type, or a null handle (see above for the two paths).
    CustomFile findCustomFile(const String& name, const FileType& type) override;
    // A new custom file of the level, inside a transaction level; null on any failure.
    CustomFile createCustomFile(const String& name, const FileType& type) override;

    // The directory of the level's custom files: "." here.
    virtual const FSDir& levelDirectory();

    // The level's parts of the row operations, which each level class composes with its
    // other bases' parts. They override nothing: a level class has other bases that take
    // part in the same operations (a versionable one, a custom level version), and the
    // placeholders of the level classes must not meet two overriders.
    // "c_customfl" with the list's identifier (nil without a list).
    void writeCustomLevelRow(DatabaseObject& row);
    // The list from the next field, not yet fetched.
    void readCustomLevelRow(const DatabaseObject& row);
    // The list handle becomes null.
    void clearCustomLevelCache();
    // The level's part of creation: a new list made and stored: 0 or -1.
    int createCustomLevel();
    // The level's part of destruction: the list and its members destroyed (0 without a
    // list): 0 or -1.
    int destroyCustomLevel();
    // Passes rights to the list (0 without a list): 0 or -1.
    int copyCustomLevelRights(const RightsIndex& rights);

protected:
    CustomLevel_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customlvl";
    static constexpr int kLineQueryFailed = 300;  // 112159: findCustomFile's query failed
    static constexpr int kLineLookupFailed = 330;  // 112133: the look-up raised
    static constexpr int kLineExists = 335;  // 112172: the custom file exists
    static constexpr int kLineExistsClosed = 336;  // 112133 after kLineExists
    static constexpr int kLineNoList = 340;  // 112133: the level has no list
    static constexpr int kLineNotAdded = 350;  // 112133: the list refused the file
    static constexpr int kLineListNotCreated = 380;  // 112133: the list not created
    static constexpr int kLineListNotDestroyed = 400;  // 112140: the list not destroyed
    static constexpr int kLineRightsNotPassed = 420;  // 112125: the list refused the rights
    // Raises, at line, that the custom file of name and type was not created.
    static Message& notCreated(const String& name, const FileType& type, int line);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The list, fetched when not yet fetched; a null handle without one.
    CustomFileList fetchedList();
    // The direct query of "customf" for the file of this level: null when none or on failure.
    CustomFile queryCustomFile(const String& name, const FileType& type);
    // The steps of createCustomFile inside its transaction level.
    CustomFile makeCustomFile(const String& name, const FileType& type);

    CustomFileList list_;
};
