// PhaseSystemLinkList_proxy: the system links of one phase version (module phsyslinkl; table
// "phsyslinkl" of the phase version's project with the controlled list's four columns). Its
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
// Failures are raised with module phsyslinkl naming the list (and the link first):
//     112159 (196 reading the links failed, or a row kind is unset and nothing was read)
//     112147 (257 insert refused: no permission, a key an index holds, or no phase-system link)
//     112156 (273 removal refused: no permission, not a member, or no phase-system link)
#pragma once

#include "repository/ControlledObject.h"
#include "repository/Item.h"
#include "repository/LinkObject.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseSystemLinkList.h"
#include "repository/PhaseSystemLinkList_operations.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/version/LinkList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class PhaseSystemLinkList_proxy : public LinkList_proxy, public virtual PhaseSystemLinkList_operations {
public:
    using VersionIndex = AutoIndex<PhaseSystemLink, SystemVersion>;
    using SystemIndex = AutoIndex<PhaseSystemLink, System>;
    using NameIndex = AutoIndex2<PhaseSystemLink, String, String>;
    using ItemIndex = AutoIndex2<PhaseSystemLink, Item, String>;

    // An existing list, not yet fetched.
    explicit PhaseSystemLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    PhaseSystemLinkList_proxy(const DatabaseObject& row, int read);
    // A new, empty list of the phase version owner, in the tables of its project.
    explicit PhaseSystemLinkList_proxy(const PhaseVersion& owner);
    ~PhaseSystemLinkList_proxy() override;

    const std::type_info& typeId() const override { return typeid(PhaseSystemLinkList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The text of fullName of the phase version.
    String fullName() override;
    // The controlled list's part, then every index emptied: the next use reads row and links.
    void clearCache() override;
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    // "phsyslinkl" followed by the table id of the list's identifier, without loading.
    String tableName() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // The owner as a phase version (null when it is none or the list cannot be loaded), and
    // its project; no permission check.
    PhaseVersion phaseVersion() override;
    Project project() override;

    // After the read check, the members, their system versions, the members as controlled
    // objects, in head order; else empty.
    ORB_Sequence<PhaseSystemLink> phaseSystemLinks() override;
    ORB_Sequence<SystemVersion> systemVersions() override;
    ORB_Sequence<ControlledObject> members() override;
    // After the read check, the member of that system version, system, name and type (the
    // name made an item name first: null after its message) or item and type; else null.
    PhaseSystemLink find(const SystemVersion& version) override;
    PhaseSystemLink find(const System& system) override;
    PhaseSystemLink find(const String& name, const SystemType& type) override;
    PhaseSystemLink find(const Item& item, const SystemType& type) override;

    // Every member as a link object, the list loaded first (no permission check): the links
    // of document systems first, then the others, each in head order.
    ORB_Sequence<LinkObject> links() override;
    // The member linking version's system (with find's read check); null when version is no
    // system version.
    LinkObject findLink(const Version& version) override;
    // link joins the list and every index, then the steps above: 0, or -1 after 112147.
    int insertLink(const LinkObject& link) override;
    // link leaves every index after the modify-list check, then the steps above; it is not
    // destroyed: 0, or -1 after 112156.
    int removeLink(const LinkObject& link) override;
    int removeMember(const ControlledObject& member) override;
    // A new link of owner (a phase version) holding version (a system version) with status,
    // stored and inserted; null when either is of another class or null (112173), or the
    // store (112133 for a refused create right) or the insert fails.
    LinkObject createLink(const Version& owner, const Version& version, LinkObject::LinkStatus status) override;

    // Fetching the list's row (again) reads its links too; when they cannot be read the list
    // stays unfetched (the next access reads again).
    int load() override;
    int reload() override;
    // Reads the phase version's links afresh into the indexes, in a transaction level: 0 or
    // -1 (after 112159).
    int loadMembers() override;

    // "phsyslinkl": the table engine's base name.
    static const char* tableBaseName();
    // The controlled list's columns.
    static void describeColumns(DatabaseObject& row);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static PhaseSystemLinkList fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static PhaseSystemLinkList handleFromRow(PhaseSystemLinkList_proxy* proxy, const DatabaseObject& row);
    // Message 112040 with the phase version.
    static FullName listFullName(const PhaseVersion& phaseVersion);

private:
    // Joins the item and name indexes to the head, then the system index, so that the system
    // index is asked first.
    void linkIndexes();
    // The joined SELECT into the indexes.
    int selectMembers();
    // The state after a fetch from state before answered after.
    int withMembers(int before, int after);
    // 112159 naming the list: -1.
    int notRead();
    // The message of a refused change, naming member and the list: -1.
    int refuse(int message, int line, const RepositoryObject& member);

    VersionIndex versions_;
    SystemIndex systems_;
    NameIndex names_;
    ItemIndex items_;
};
