// PhaseSystemLink_proxy: the record that one phase version selects one version of one system
// of its phase (module phsyslink). The row lives in "phsyslink" followed by the table id of the
// phase version's project, which the link's identifier carries: "c_id", "c_hasacl",
// "c_status", "c_phasev", "c_system" and "c_systemv", the three references mandatory on
// reading (a nil one is fatal, 110028). The conversion restores that table unchanged.
//
// The phase version keeps its links in its link list, whose indexes are keyed by the link's
// system version, its system, and that system's name, type and item: system and system
// version are keyed values, so a re-read that changes one re-files the link; the system's
// keys are the system's own (SystemKeyCalls), so a renamed system re-files its links. A new
// link takes its system from its system version; a link read keeps both columns as stored.
// The class raises no message.
#pragma once

#include "repository/Corporate.h"
#include "repository/Item.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseSystemLink_operations.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/core/FullName.h"
#include "repository/version/LinkObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class PhaseSystemLink_proxy : public LinkObject_proxy, public virtual PhaseSystemLink_operations {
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
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The text of linkFullName of phaseVersion() and systemVersion().
    String fullName() override;
    // The phase version's (fetched first); null handles without one.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    // The link object's part, then "c_phasev", "c_system", "c_systemv".
    void writeRow(DatabaseObject& row) override;
    // The same order; system and system version through their keys, so that the indexes
    // follow.
    void readRow(const DatabaseObject& row) override;
    // The link object's part (status 0) and no phase version; the entries filed under both
    // keys re-file at their index's next use.
    void clearCache() override;

    // The phase version and the system version; null when the link cannot be loaded.
    Version ownerVersion() override;
    Version linkedVersion() override;

    // The row loaded first; null handles when it cannot be.
    PhaseVersion phaseVersion() override;
    System system() override;
    SystemVersion systemVersion() override;
    // The phase version's project (fetched first); null without one.
    Project project() override;

    // "phsyslink" followed by the table id of the link's identifier, without loading.
    String tableName() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override;

    // "phsyslink": the table engine's base name.
    static const char* tableBaseName();
    // The bases' columns, then the class's own (generated from the description).
    static void describeColumns(DatabaseObject& row);
    // The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static PhaseSystemLink fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache); a present
    // link keeps its image.
    static PhaseSystemLink handleFromRow(PhaseSystemLink_proxy* proxy, const DatabaseObject& row);
    // Message 112009 with the phase version, then the system version ("?" for null).
    static FullName linkFullName(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion);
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

    PhaseVersion phaseVersion_;
    KeyedValue<System> system_;
    KeyedValue<SystemVersion> systemVersion_;
};
