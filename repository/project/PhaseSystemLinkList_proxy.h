// PhaseSystemLinkList_proxy: the system links of one phase version (module phsyslinkl; table
// "phsyslinkl" of the phase version's project with the controlled list's four columns; the
// shared part is repository/version/VersionLinkList.h). Its
// links are read when the list's row is fetched, by one SELECT joined with the rows of their
// systems, system versions and items ("link", "system", "systemv", "item" of the project's
// tables; the system and system version rows through the row kinds "System" and
// "SystemVersion"), each object made present from its row unless it is present already, in
// the order system, system version, item, link.
//
// Four indexes, none allowing equal keys: by system version (the head, whose order every
// sequence answers), by system, by the system's name and type and by its item and type (the
// system's own keys, SystemKeyCalls). So a phase version selects at most one version of a
// system, and one system of each name and type and of each item and type; a second version
// of a system is refused by the system index (112092), a system of a taken name and type or
// item and type by the name or item index (112093).
//
// Reading needs the list loaded and read permission (8), else it answers empty; links()
// needs the list loaded only, and lists the links of document systems first. A link joins
// through insertLink (insert permission 0x20, every index; its system forgets its selected
// version; its version takes the phase version's current context, which only a working
// version keeps) and leaves through removeLink (modify-list permission 0x40, every index; the
// system forgets its selected version, the version loses its context); the link's row is left
// to its owner.
//
// Failures are raised with module phsyslinkl at the lines of the kLine constants below, naming the
// list (and the link first):
//     112159 (reading the links failed, or a row kind is unset and nothing was read)
//     112147 (insert refused: no permission, a key an index holds, or no phase-system link)
//     112156 (removal refused: no permission, not a member, or no phase-system link)
#pragma once

#include "repository/Item.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseSystemLinkList.h"
#include "repository/PhaseSystemLinkList_operations.h"
#include "repository/PhaseVersion.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/VersionLinkList.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>
#include <vector>

class PackedObject;
class PhaseSystemLinkList_proxy;

struct PhaseSystemLinkListKind {
    using ListProxy = PhaseSystemLinkList_proxy;
    using Link = PhaseSystemLink;
    using LinkProxy = PhaseSystemLink_proxy;
    using Owner = PhaseVersion;
    using Object = System;
    using ObjectVersion = SystemVersion;
    using Operations = PhaseSystemLinkList_operations;
    static constexpr const char* kModule = "phsyslinkl";
    // Blanks included, as the SELECT has always sent it.
    static constexpr const char* kOwnerCondition = "link.c_phasev  = ";
    static constexpr int kListText = 112040;
    static constexpr int kLineNotRead = 196;  // 112159: reading failed
    static constexpr int kLineNotInserted = 257;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 273;  // 112156: removal refused
    static constexpr bool kNamesNullLink = false;
    static constexpr bool kNamesNullVersions = true;
    static constexpr bool kTablesRequired = true;
    static const ORB_ClassInfo& classInfo();
    static KeyedValue<SystemVersion>* versionKey(const PhaseSystemLink& link) {
        return PhaseSystemLink_proxy::systemVersionKey(link);
    }
    static KeyedValue<System>* objectKey(const PhaseSystemLink& link) { return PhaseSystemLink_proxy::systemKey(link); }
    // The system of version, the version fetched first; null for a null version.
    static System objectOf(const SystemVersion& version);
    // The link's system forgets its selected version; its version takes the phase version's
    // current context, which only a working version keeps.
    static void joined(const PhaseSystemLink& link, PhaseSystemLinkList_proxy& list);
    // The system forgets its selected version, the version loses its context.
    static void left(const PhaseSystemLink& link);
    static const std::vector<VersionLinkJoin>& joins();
    static const std::vector<const char*>& conditions();
};

class PhaseSystemLinkList_proxy : public VersionLinkList<PhaseSystemLinkListKind> {
public:
    using NameIndex = AutoIndex2<PhaseSystemLink, String, String>;
    using ItemIndex = AutoIndex2<PhaseSystemLink, Item, String>;

    // An existing list, not yet fetched.
    explicit PhaseSystemLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    PhaseSystemLinkList_proxy(const DatabaseObject& row, int read);
    // A new, empty list of the phase version owner, in the tables of its project.
    explicit PhaseSystemLinkList_proxy(const PhaseVersion& owner);
    ~PhaseSystemLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName: The row (the controlled list's
    // columns), generated from the description.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/PhaseSystemLinkList_members.inc"

    // The owner as a phase version (null when it is none); no permission check.
    PhaseVersion phaseVersion() override { return listOwner(); }

    // After the read check, the members and their system versions in head order; else empty.
    ORB_Sequence<PhaseSystemLink> phaseSystemLinks() override { return kindLinks(); }
    ORB_Sequence<SystemVersion> systemVersions() override { return kindVersions(); }
    // After the read check, the member of that system version, system, name and type (the
    // name made an item name first: null after its message) or item and type; else null.
    PhaseSystemLink find(const SystemVersion& version) override { return findByVersion(version); }
    PhaseSystemLink find(const System& system) override { return findByObject(system); }
    PhaseSystemLink find(const String& name, const SystemType& type) override;
    PhaseSystemLink find(const Item& item, const SystemType& type) override;

    // Every member as a link object, the list loaded first (no permission check): the links
    // of document systems first, then the others, each in head order.
    ORB_Sequence<LinkObject> links() override;

private:
    // Joins the item and name indexes to the head, then the system index, so that the system
    // index is asked first.
    void linkIndexes();

    NameIndex names_;
    ItemIndex items_;
};
