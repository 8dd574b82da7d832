// PhaseSystemLink_proxy: the record that one phase version selects one version of one system
// of its phase (module phsyslink). The row lives in "phsyslink" followed by the table id of the
// phase version's project, which the link's identifier carries; its columns are those of its
// description, repository/generated/PhaseSystemLink.orb (a nil reference is fatal on reading,
// 110028). The conversion restores that table unchanged.
//
// The phase version keeps its links in its link list, whose indexes are keyed by the link's
// system version, its system, and that system's name, type and item: system and system
// version are keyed values, so a re-read that changes one re-files the link; the system's
// keys are the system's own (SystemKeyCalls), so a renamed system re-files its links. A new
// link takes its system from its system version; a link read keeps both columns as stored.
// The class raises no message. What it shares with the other version links is VersionLink's
// (repository/version/VersionLink.h).
#pragma once

#include "repository/Item.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseSystemLink_operations.h"
#include "repository/PhaseVersion.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/core/FullName.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/VersionLink.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

struct PhaseSystemLinkKind {
    using Owner = PhaseVersion;
    using Object = System;
    using ObjectVersion = SystemVersion;
    using Operations = PhaseSystemLink_operations;
    static constexpr bool kKeepsOwner = false;
    static constexpr bool kTablesOfProject = true;
    // The system of the system version (fetched first); null for a null version.
    static System objectOf(const SystemVersion& systemVersion);
};

class PhaseSystemLink_proxy : public VersionLink<PhaseSystemLinkKind> {
public:
    // An existing link, not yet fetched: status 0, null references.
    explicit PhaseSystemLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    PhaseSystemLink_proxy(const DatabaseObject& row, int read);
    // A new link of phaseVersion selecting systemVersion with status, in the tables of the
    // phase version's project; the system is the system version's. Nothing is written.
    PhaseSystemLink_proxy(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion,
                          LinkObject::LinkStatus status);
    ~PhaseSystemLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The link object's part, then the own columns
    // (repository/generated/PhaseSystemLink.orb).
    // readRow: The same order; system and system version through their keys, so that the indexes
    // follow.
    // tableName, describeRow: "phsyslink" followed by the table id of the link's identifier,
    // without loading.
    // tableBaseName: "phsyslink": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/PhaseSystemLink_members.inc"

    // The row loaded first; null handles when it cannot be.
    PhaseVersion phaseVersion() override { return heldOwner(); }
    System system() override { return heldObject(); }
    SystemVersion systemVersion() override { return heldVersion(); }

    // Reads row into proxy when it is not yet fetched or stale (joining the cache); a present
    // link keeps its image.
    static PhaseSystemLink handleFromRow(PhaseSystemLink_proxy* proxy, const DatabaseObject& row);
    // Message 112009 with the phase version, then the system version ("?" for null).
    static FullName linkFullName(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion) {
        return fullName(phaseVersion, systemVersion);
    }
    // The keys of the link list's indexes, the link fetched first when not yet fetched: its
    // system version, its system, and its system's name, type and item (null when the system
    // gives none). Null for a null handle.
    static KeyedValue<SystemVersion>* systemVersionKey(const PhaseSystemLink& link);
    static KeyedValue<System>* systemKey(const PhaseSystemLink& link);
    static KeyedValue<String>* systemNameKey(const PhaseSystemLink& link);
    static KeyedValue<String>* systemTypeKey(const PhaseSystemLink& link);
    static KeyedValue<Item>* systemItemKey(const PhaseSystemLink& link);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
