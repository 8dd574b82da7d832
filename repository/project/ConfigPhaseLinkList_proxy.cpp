// The phase link lists of configuration versions (module cnfphlinkl). See
// repository/project/ConfigPhaseLinkList_proxy.h.
#include "repository/project/ConfigPhaseLinkList_proxy.h"

#include "base/String.h"
#include "repository/core/HandleAccess.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"

namespace {

// The joined rows, read through the phase and phase version classes themselves.
RowKinds::Kind phaseKind() { return {&Phase_proxy::describeColumns, &objectFromRow<Phase_proxy>}; }
RowKinds::Kind phaseVersionKind() { return {&PhaseVersion_proxy::describeColumns, &objectFromRow<PhaseVersion_proxy>}; }

// The phase of a link forgets its selected version, and its systems theirs (through the
// phase's count of selection changes).
void forgetSelections(const Phase& phase) {
    Phase_proxy* proxy = phase.get();
    if (proxy != nullptr) proxy->selectionChanged();
}

}  // namespace

const ORB_ClassInfo& ConfigPhaseLinkListKind::classInfo() {
    return ConfigPhaseLinkList_classInfo;
}

Phase ConfigPhaseLinkListKind::objectOf(const PhaseVersion& version) {
    PhaseVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? Phase() : proxy->phase();
}

void ConfigPhaseLinkListKind::joined(const ConfigPhaseLink& link, ConfigPhaseLinkList_proxy&) {
    ConfigPhaseLink_proxy* held = link.get();
    forgetSelections(held->phase());
    Version_proxy* version = loadedProxy(held->linkedVersion());
    if (version != nullptr) version->setCurrentContext(held->configVersion());
}

void ConfigPhaseLinkListKind::left(const ConfigPhaseLink& link) {
    forgetSelections(link.get()->phase());
    Version_proxy* version = loadedProxy(link.get()->linkedVersion());
    if (version != nullptr) version->clearCurrentContext();
}

// The joined rows and the WHERE pieces after the owner's, blanks included, as the SELECT has
// always sent them.
const std::vector<VersionLinkJoin>& ConfigPhaseLinkListKind::joins() {
    static const std::vector<VersionLinkJoin> all = {
        {"phase", Phase_proxy::tableBaseName(), &phaseKind},
        {"phasev", PhaseVersion_proxy::tableBaseName(), &phaseVersionKind},
    };
    return all;
}

const std::vector<const char*>& ConfigPhaseLinkListKind::conditions() {
    static const std::vector<const char*> all = {
        "and phase.c_id     = link.c_phase",
        "and phasev.c_id    = link.c_phasev",
    };
    return all;
}

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      VersionLinkList(id),
      names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
}

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      VersionLinkList(row),
      names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const ConfigVersion& owner)
    : VersionLinkList(owner), names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
}

ConfigPhaseLinkList_proxy::~ConfigPhaseLinkList_proxy() = default;

// Each index goes directly behind the head, so the last linked is asked first: a second link
// of one phase (or of one phase version, which has that phase) is refused by the phase index.
void ConfigPhaseLinkList_proxy::linkIndexes() {
    names_.link(&head());
    linkObjectIndex();
}

// The walk ends where the configuration version finds no further phase version: at the end of
// the chain, or after the chain's own message when it comes back to a phase.
ORB_Sequence<ConfigPhaseLink> ConfigPhaseLinkList_proxy::phaseVersionLinks() {
    ORB_Sequence<ConfigPhaseLink> ordered;
    if (!readable()) return ordered;
    const ConfigVersion owner = configVersion();
    ConfigVersion_proxy* holder = loadedProxy(owner);
    if (holder == nullptr) return ordered;
    for (PhaseVersion at = holder->firstPhaseVersion(); !at.isNull(); at = at.get()->next(owner)) {
        const ConfigPhaseLink link = head().find(at);
        if (!link.isNull()) *ordered.at(ordered.length, 1) = link;
    }
    return ordered;
}

ConfigPhaseLink ConfigPhaseLinkList_proxy::find(const String& name, const PhaseType& type) {
    return readable() ? names_.find(removeWhiteSpace(name, Phase_proxy::kMaxNameLength), type) : ConfigPhaseLink();
}

// The row code generated from the description (repository/generated/ConfigPhaseLinkList.orb).
#include "repository/rows/ConfigPhaseLinkList_row.inc"
