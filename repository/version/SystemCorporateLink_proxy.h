// SystemCorporateLink_proxy: the record that a system version reuses a corporate group version
// (module syscplink). The row lives in "syscplink" followed by the table id of the system
// version's project, which the link's identifier carries; its columns are those of its
// description, repository/generated/SystemCorporateLink.orb. The conversion restores that
// table unchanged.
//
// The system version makes a link when it reuses a corporate group version (the link's
// create needs the project's class record "SystemCorporateLink" to allow it) and keeps it in
// its list of such links, which indexes them by the corporate group version (the keyed value
// corporateGroupVersionKey gives) and by the corporate group's name (corporateGroupNameKey).
// A link is never changed after it is made; giving up the reuse removes it from the list and
// destroys it. Rights on a link count where the system version's do. What it shares with
// LevelCustomFileLink is ControlledLink's (repository/version/ControlledLink.h).
#pragma once

#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemCorporateLink.h"
#include "repository/SystemCorporateLink_operations.h"
#include "repository/SystemVersion.h"
#include "repository/version/ControlledLink.h"
#include "repository/version/SystemVersion_proxy.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

struct SystemCorporateLinkKind {
    using Owner = SystemVersion;
    using ObjectVersion = CorporateGroupVersion;
    using Operations = SystemCorporateLink_operations;
    static constexpr bool kTablesOfProject = true;
};

class SystemCorporateLink_proxy : public ControlledLink<SystemCorporateLinkKind> {
public:
    // An existing link, not yet fetched: both references null.
    explicit SystemCorporateLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    SystemCorporateLink_proxy(const DatabaseObject& row, int read);
    // A new link of systemVersion reusing version, in the tables of the system version's
    // project (the system version fetched first); nothing is written until create.
    SystemCorporateLink_proxy(const SystemVersion& systemVersion, const CorporateGroupVersion& version);
    ~SystemCorporateLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The controlled object's part, then the own columns
    // (repository/generated/SystemCorporateLink.orb).
    // readRow: The same order; the corporate group version through its key, so that indexes follow.
    // tableName, describeRow: "syscplink" followed by the table id of the link's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemCorporateLink_members.inc"

    // The row loaded first; null handles when it cannot be.
    CorporateGroupVersion corporateGroupVersion() override { return heldVersion(); }
    SystemVersion systemVersion() override { return heldOwner(); }
    // Through the corporate group version or the system version (each fetched first); null
    // handles without one.
    CorporateGroup corporateGroup() override;
    System system() override;
    Project project() override;

    // The keys of a system version's link list, the link fetched first when not yet fetched:
    // its corporate group version, and the name of that version's corporate group. Null for a
    // null handle or a link without a group.
    static KeyedValue<CorporateGroupVersion>* corporateGroupVersionKey(const SystemCorporateLink& link);
    static KeyedValue<String>* corporateGroupNameKey(const SystemCorporateLink& link);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
