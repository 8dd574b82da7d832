// ConfigPhaseLink_proxy: the record that one configuration version selects one version of one
// phase (module cnfphlink). The row lives in "cnfphlink" followed by the table id of the
// configuration version's project, which the link's identifier carries; its columns are those
// of its description, repository/generated/ConfigPhaseLink.orb. The conversion restores that
// table unchanged.
//
// The configuration version keeps its links in its link list, whose indexes are keyed by the
// link's phase version, its phase, and that phase's name and type: phase and phase version are
// keyed values, so a re-read that changes one re-files the link. The phase is always the phase
// of the phase version; a link never changes them itself. The class raises no message. What
// it shares with the other version links is VersionLink's (repository/version/VersionLink.h).
#pragma once

#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigPhaseLink_operations.h"
#include "repository/ConfigVersion.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/core/FullName.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/VersionLink.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

struct ConfigPhaseLinkKind {
    using Owner = ConfigVersion;
    using Object = Phase;
    using ObjectVersion = PhaseVersion;
    using Operations = ConfigPhaseLink_operations;
    // Clearing the cache keeps the configuration version.
    static constexpr bool kKeepsOwner = true;
    // A new link takes the table id of the configuration version's project's tables.
    static constexpr bool kTablesOfProject = true;
    // The phase of the phase version (fetched first); null for a null version.
    static Phase objectOf(const PhaseVersion& phaseVersion);
};

class ConfigPhaseLink_proxy : public VersionLink<ConfigPhaseLinkKind> {
public:
    // An existing link, not yet fetched: status 0, null references.
    explicit ConfigPhaseLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    ConfigPhaseLink_proxy(const DatabaseObject& row, int read);
    // A new link of configVersion selecting phaseVersion with status, in the tables of the
    // configuration version's project; the phase is the phase version's. Nothing is written.
    ConfigPhaseLink_proxy(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion,
                          LinkObject::LinkStatus status);
    ~ConfigPhaseLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The link object's part, then the own columns
    // (repository/generated/ConfigPhaseLink.orb).
    // readRow: The same order; phase and phase version through their keys, so that the indexes
    // follow.
    // tableName, describeRow: "cnfphlink" followed by the table id of the link's identifier,
    // without loading.
    // tableBaseName: "cnfphlink": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/ConfigPhaseLink_members.inc"

    // The row loaded first; null handles when it cannot be.
    ConfigVersion configVersion() override { return heldOwner(); }
    Phase phase() override { return heldObject(); }
    PhaseVersion phaseVersion() override { return heldVersion(); }

    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static ConfigPhaseLink handleFromRow(ConfigPhaseLink_proxy* proxy, const DatabaseObject& row);
    // Message 112009 with the configuration version, then the phase version ("?" for null).
    static FullName linkFullName(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion) {
        return fullName(configVersion, phaseVersion);
    }
    // The keys of the link lists' indexes, the link fetched first when not yet fetched: its
    // phase version, its phase, and its phase's name and type. Null for a null handle.
    static KeyedValue<PhaseVersion>* phaseVersionKey(const ConfigPhaseLink& link);
    static KeyedValue<Phase>* phaseKey(const ConfigPhaseLink& link);
    static KeyedValue<String>* phaseNameKey(const ConfigPhaseLink& link);
    static KeyedValue<String>* phaseTypeKey(const ConfigPhaseLink& link);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
