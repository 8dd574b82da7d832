// ConfigPhaseLinkList_proxy: the phase links of one configuration version (module cnfphlinkl;
// table "cnfphlinkl" of the configuration version's project with the controlled list's four
// columns; the shared part is repository/version/VersionLinkList.h). Its links are read when the list's row is fetched, by one SELECT joined with the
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
// Failures are raised with module cnfphlinkl at the lines of the kLine constants below, naming the
// list (and the link first):
//     112159 (reading the links failed)
//     112147 (insert refused: no permission, a key an index holds, or no configuration-phase link)
//     112156 (removal refused: no permission, not a member, or no configuration-phase link)
#pragma once

#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigPhaseLinkList.h"
#include "repository/ConfigPhaseLinkList_operations.h"
#include "repository/ConfigVersion.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/Types.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/version/VersionLinkList.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>
#include <vector>

class PackedObject;
class ConfigPhaseLinkList_proxy;

struct ConfigPhaseLinkListKind {
    using ListProxy = ConfigPhaseLinkList_proxy;
    using Link = ConfigPhaseLink;
    using LinkProxy = ConfigPhaseLink_proxy;
    using Owner = ConfigVersion;
    using Object = Phase;
    using ObjectVersion = PhaseVersion;
    using Operations = ConfigPhaseLinkList_operations;
    static constexpr const char* kModule = "cnfphlinkl";
    // Blanks included, as the SELECT has always sent it.
    static constexpr const char* kOwnerCondition = "link.c_configv = ";
    static constexpr int kListText = 112005;
    static constexpr int kLineNotRead = 181;  // 112159: reading failed
    static constexpr int kLineNotInserted = 244;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 227;  // 112156: removal refused
    static constexpr bool kNamesNullLink = false;
    static constexpr bool kNamesNullVersions = false;
    static constexpr bool kTablesRequired = true;
    static const ORB_ClassInfo& classInfo();
    static KeyedValue<PhaseVersion>* versionKey(const ConfigPhaseLink& link) {
        return ConfigPhaseLink_proxy::phaseVersionKey(link);
    }
    static KeyedValue<Phase>* objectKey(const ConfigPhaseLink& link) { return ConfigPhaseLink_proxy::phaseKey(link); }
    // The phase of version, the version fetched first; null for a null version.
    static Phase objectOf(const PhaseVersion& version);
    // The link's phase forgets its selected version and its systems theirs; its phase version
    // takes the link's configuration version as its current context.
    static void joined(const ConfigPhaseLink& link, ConfigPhaseLinkList_proxy& list);
    // The phase and its systems forget their selections, the phase version its context.
    static void left(const ConfigPhaseLink& link);
    static const std::vector<VersionLinkJoin>& joins();
    static const std::vector<const char*>& conditions();
};

class ConfigPhaseLinkList_proxy : public VersionLinkList<ConfigPhaseLinkListKind> {
public:
    using NameIndex = AutoIndex2<ConfigPhaseLink, String, String>;

    // An existing list, not yet fetched.
    explicit ConfigPhaseLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ConfigPhaseLinkList_proxy(const DatabaseObject& row, int read);
    // A new, empty list of the configuration version owner, in the tables of its project.
    explicit ConfigPhaseLinkList_proxy(const ConfigVersion& owner);
    ~ConfigPhaseLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName: The row (the controlled list's
    // columns), generated from the description.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/ConfigPhaseLinkList_members.inc"

    // The owner as a configuration version (null when it is none); no permission check.
    ConfigVersion configVersion() override { return listOwner(); }

    // After the read check, the members' phase versions in head order; else empty.
    ORB_Sequence<PhaseVersion> phaseVersions() override { return kindVersions(); }
    // After the read check, the members in the order of the project's phase chain: from the
    // configuration version's first phase version on, each phase version's next one; else
    // empty.
    ORB_Sequence<ConfigPhaseLink> phaseVersionLinks() override;
    // After the read check, the member of that phase version, phase, or name (white space
    // removed, cut to 80 characters) and type; else null.
    ConfigPhaseLink find(const PhaseVersion& version) override { return findByVersion(version); }
    ConfigPhaseLink find(const Phase& phase) override { return findByObject(phase); }
    ConfigPhaseLink find(const String& name, const PhaseType& type) override;

private:
    // Joins the name index to the head, then the phase index, so that the phase index is asked
    // first.
    void linkIndexes();

    NameIndex names_;
};
