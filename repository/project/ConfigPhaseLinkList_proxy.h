// ConfigPhaseLinkList_proxy: the phase links of one configuration version (module cnfphlinkl;
// table "cnfphlinkl" of the configuration version's project with the controlled list's four
// columns). Its links are read when the list's row is fetched, by one SELECT joined with the
// rows of their phases and phase versions ("link", "phase", "phasev" of the project's tables),
// each object made present from its row unless it is present already, in the order phase,
// phase version, link.
//
// Three indexes, none allowing equal keys: by phase version (the head, whose order every
// sequence but phaseVersionLinks answers), by phase, and by the phase's name and type (the
// phase's own keys). So a configuration version selects at most one version of a phase and
// one phase of each name and type; a second link of a phase, or of a phase version, is refused
// by the phase index (112092), a phase of a taken name and type by the name index (112093).
//
// Reading needs the list loaded and read permission (8), else it answers empty; links() needs
// the list loaded only. A link joins through insertLink (insert permission 0x20, every index;
// its phase forgets its selected version and its systems theirs; its phase version takes the
// link's configuration version as its current context, which only a working version keeps)
// and leaves through removeLink (modify-list permission 0x40, every index; the phase and its
// systems forget their selections, the phase version its context); the link's row is left to
// its owner.
//
// Failures are raised with module cnfphlinkl naming the list (and the link first):
//     112159 (181 reading the links failed)
//     112147 (244 insert refused: no permission, a key an index holds, or no configuration-
//             phase link)
//     112156 (227 removal refused: no permission, not a member, or no configuration-phase
//             link)
#pragma once

#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigPhaseLinkList.h"
#include "repository/ConfigPhaseLinkList_operations.h"
#include "repository/ConfigVersion.h"
#include "repository/ControlledObject.h"
#include "repository/LinkObject.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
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

class ConfigPhaseLinkList_proxy : public LinkList_proxy, public virtual ConfigPhaseLinkList_operations {
public:
    using VersionIndex = AutoIndex<ConfigPhaseLink, PhaseVersion>;
    using PhaseIndex = AutoIndex<ConfigPhaseLink, Phase>;
    using NameIndex = AutoIndex2<ConfigPhaseLink, String, String>;

    // An existing list, not yet fetched.
    explicit ConfigPhaseLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ConfigPhaseLinkList_proxy(const DatabaseObject& row, int read);
    // A new, empty list of the configuration version owner, in the tables of its project.
    explicit ConfigPhaseLinkList_proxy(const ConfigVersion& owner);
    ~ConfigPhaseLinkList_proxy() override;

    const std::type_info& typeId() const override { return typeid(ConfigPhaseLinkList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The text of listFullName of the configuration version.
    String fullName() override;
    // The controlled list's part, then every index emptied: the next use reads row and links.
    void clearCache() override;
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    // "cnfphlinkl" followed by the table id of the list's identifier, without loading.
    String tableName() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // The owner as a configuration version (null when it is none or the list cannot be
    // loaded), and its project; no permission check.
    ConfigVersion configVersion() override;
    Project project() override;

    // After the read check, the members' phase versions and the members as controlled
    // objects, in head order; else empty.
    ORB_Sequence<PhaseVersion> phaseVersions() override;
    ORB_Sequence<ControlledObject> members() override;
    // After the read check, the members in the order of the project's phase chain: from the
    // configuration version's first phase version on, each phase version's next one; else
    // empty.
    ORB_Sequence<ConfigPhaseLink> phaseVersionLinks() override;
    // After the read check, the member of that phase version, phase, or name (white space
    // removed, cut to 80 characters) and type; else null.
    ConfigPhaseLink find(const PhaseVersion& version) override;
    ConfigPhaseLink find(const Phase& phase) override;
    ConfigPhaseLink find(const String& name, const PhaseType& type) override;

    // Every member as a link object in head order, the list loaded first (no permission
    // check).
    ORB_Sequence<LinkObject> links() override;
    // The member linking version's phase (with find's read check); null when version is no
    // phase version.
    LinkObject findLink(const Version& version) override;
    // link joins the list and every index, then the steps above: 0, or -1 after 112147.
    int insertLink(const LinkObject& link) override;
    // link leaves every index after the modify-list check, then the steps above; it is not
    // destroyed: 0, or -1 after 112156.
    int removeLink(const LinkObject& link) override;
    int removeMember(const ControlledObject& member) override;
    // A new link of owner (a configuration version) holding version (a phase version) with
    // status, stored and inserted; null, creating nothing, when either is of another class or
    // null, and null when the store or the insert fails.
    LinkObject createLink(const Version& owner, const Version& version, LinkObject::LinkStatus status) override;

    // Fetching the list's row (again) reads its links too; when they cannot be read the list
    // stays unfetched (the next access reads again).
    int load() override;
    int reload() override;
    // Reads the configuration version's links afresh into the indexes, in a transaction
    // level: 0 or -1 (after 112159).
    int loadMembers() override;

    // "cnfphlinkl": the table engine's base name.
    static const char* tableBaseName();
    // The controlled list's columns.
    static void describeColumns(DatabaseObject& row);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static ConfigPhaseLinkList fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static ConfigPhaseLinkList handleFromRow(ConfigPhaseLinkList_proxy* proxy, const DatabaseObject& row);
    // Message 112005 with the configuration version.
    static FullName listFullName(const ConfigVersion& configVersion);

private:
    // Joins the name index to the head, then the phase index, so that the phase index is asked
    // first.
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
    PhaseIndex phases_;
    NameIndex names_;
};
