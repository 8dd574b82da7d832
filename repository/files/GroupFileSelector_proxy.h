// GroupFileSelector_proxy: a file selector of a group version, stored as one row of "grpfisel"
// followed by the table id of its identifier (the group version's project, its table owner);
// its columns are those of its description, repository/generated/GroupFileSelector.orb, the
// file types as a Tcl list (a type holding blanks, braces, quotes or backslashes stays one
// type; a malformed list reads as no type). The group version makes, indexes (by item type)
// and removes its file selectors; the selection itself is the file selector's.
//
// A stored selector follows at least one kind of decomposition, never that of systems (bit 1),
// and keeps at least one file type: insertRow refuses any other row, without a message of its
// own (the group version names the selector in its message). Unloading keeps the item type
// text (the index entries filed under it re-sort at their index's next use) and forgets the
// rest until the row is read again.
#pragma once

#include "repository/GroupFileSelector.h"
#include "repository/GroupFileSelector_operations.h"
#include "repository/GroupVersion.h"
#include "repository/Project.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/files/FileSelector_proxy.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class GroupFileSelector_proxy : public virtual RepositoryObject_proxy,
                                public FileSelector_proxy,
                                public virtual GroupFileSelector_operations {
public:
    // The decomposition bit a stored selector never has.
    static constexpr int kDecompSystems = 0x1;

    // An existing selector, not yet fetched (the class factory): no group version, no flags,
    // no file types.
    explicit GroupFileSelector_proxy(const OBID& id);
    // A new selector of version (present, not yet stored), in the tables of the group
    // version's table owner.
    GroupFileSelector_proxy(const GroupVersion& version, const ItemType& itemType, Item::DecompositionFlags decompFlags,
                            const ORB_Sequence<String>& fileTypes);
    ~GroupFileSelector_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "grpfisel" followed by the table id of the identifier.
    // writeRow, readRow, describeColumns, describeRow: The row's columns in table order
    // (repository/generated/GroupFileSelector.orb).
    // tableBaseName: "grpfisel": the table engine's base name.
#include "repository/rows/GroupFileSelector_members.inc"

    // Message 112022 with the group version, the item type, the flag names and the file types;
    // "" when the selector cannot be loaded.
    String fullName() override;

    // Null when the selector cannot be loaded.
    GroupVersion groupVersion() override;
    // The group version's project; null without a group version.
    Project project() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    // Not fetched, no group version, no flags, no file types; the item type text stays.
    void unload() override;
    // -1 without a message for flags 0, flags with bit 1, or no file type; else the insert.
    int insertRow() override;

    // The selector of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
    static GroupFileSelector fromRow(const DatabaseObject& row);
    // The text of message 112022 for these values.
    static String fullName(const GroupVersion& version, const ItemType& itemType, const String& flagsText,
                           const ORB_Sequence<String>& fileTypes);
    // The key function of the group version's index: the selector's item type, the selector
    // loaded first when it is not yet; null for a null handle.
    static KeyedValue<String>* itemTypeKey(const GroupFileSelector& selector);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
    // The file types as their column holds them (a list text), and back from the column.
    String fileTypesColumn() const;
    void takeFileTypes(const String& text);

    GroupVersion groupVersion_;
};
