// GroupItemSelector_proxy: an item selector of a group version, stored as one row of
// "grpitsel" followed by the table id of its identifier (the group version's project, its
// table owner); its columns are those of its description,
// repository/generated/GroupItemSelector.orb. The group version makes, indexes (by file type,
// then item type) and
// removes its item selectors; the selection itself is the item selector's.
//
// Unloading keeps the two type texts (the index entries filed under them re-sort at their
// index's next use) and forgets the group version and the qualified type until the row is
// read again. The class raises no message of its own; its row operations are Persistent_proxy's.
#pragma once

#include "repository/GroupItemSelector.h"
#include "repository/GroupItemSelector_operations.h"
#include "repository/GroupVersion.h"
#include "repository/Project.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/files/ItemSelector_proxy.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class GroupItemSelector_proxy : public virtual RepositoryObject_proxy,
                                public ItemSelector_proxy,
                                public virtual GroupItemSelector_operations {
public:
    // An existing selector, not yet fetched (the class factory): no group version.
    explicit GroupItemSelector_proxy(const OBID& id);
    // A new selector of version (present, not yet stored), in the tables of the group
    // version's table owner.
    GroupItemSelector_proxy(const GroupVersion& version, const FileType& fileType, const ItemType& itemType,
                            QualifiedType qualifiedType);
    ~GroupItemSelector_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "grpitsel" followed by the table id of the identifier.
    // writeRow, readRow, describeColumns, describeRow: The row's columns in table order
    // (repository/generated/GroupItemSelector.orb).
    // tableBaseName: "grpitsel": the table engine's base name.
#include "repository/rows/GroupItemSelector_members.inc"

    // Message 112024 with the group version, after loading.
    String fullName() override;
    using ItemSelector_proxy::fullName;

    // Null when the selector cannot be loaded.
    GroupVersion groupVersion() override;
    // The group version's project; null without a group version.
    Project project() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    // Not fetched, no group version, qualified type 1; the type texts stay.
    void unload() override;

    // The selector of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
    static GroupItemSelector fromRow(const DatabaseObject& row);
    // The key functions of the group version's index: the selector's keyed values, the
    // selector loaded first when it is not yet; null for a null handle.
    static KeyedValue<String>* fileTypeKey(const GroupItemSelector& selector);
    static KeyedValue<String>* itemTypeKey(const GroupItemSelector& selector);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    GroupVersion groupVersion_;
};
