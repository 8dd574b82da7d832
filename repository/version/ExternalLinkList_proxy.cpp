// The external link lists of system versions (module extlinkl). See
// repository/version/ExternalLinkList_proxy.h.
#include "repository/version/ExternalLinkList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ControlledMember.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/SystemVersionCondition.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

namespace {

// Keeps the external links of one system version in an in-memory index filled from database rows.
// load and reload run the base class's fetch between them and withMembers, which compares the
// states before and after and calls loadMembers when the list has just become present. Listings
// and lookups then answer from the index. insert and removeMember change the base list first and
// the index second, so a refusal by the base leaves the index untouched. The project and its
// tables are reached through the list's owner, the system version.
constexpr char kExternalLinkTableBase[] = "extlink";

}  // namespace

// RepositoryObject_proxy is a virtual base, so the most derived class initializes it: each
// constructor here names it, and the arguments ControlledList_proxy's constructor would pass to it
// are ignored.
ExternalLinkList_proxy::ExternalLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&ExternalLink_proxy::nameKey, &ExternalLink_proxy::typeKey) {}

ExternalLinkList_proxy::ExternalLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      index_(&ExternalLink_proxy::nameKey, &ExternalLink_proxy::typeKey) {
    // Read in the constructor body, when the bases and index_ already exist.
    if (read != 0) readRow(row);
}

ExternalLinkList_proxy::ExternalLinkList_proxy(const SystemVersion& owner)
    : RepositoryObject_proxy(ExternalLinkList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(ExternalLinkList_classInfo, controlledObjectOf(owner.get()), tableOwnerIdOf(owner)),
      index_(&ExternalLink_proxy::nameKey, &ExternalLink_proxy::typeKey) {}

ExternalLinkList_proxy::~ExternalLinkList_proxy() = default;

FullName ExternalLinkList_proxy::fullName(const SystemVersion& systemVersion) {
    FullName text(kMessageExternalLinksOf);
    text << objectHandle(systemVersion.get());
    return text;
}

String ExternalLinkList_proxy::fullName() {
    return fullName(systemVersion()).text();
}

void ExternalLinkList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

// Only a project that was never fetched is loaded here; one in another state, a stale one
// included, is asked for its table owner as it stands.
TableOwner* ExternalLinkList_proxy::tableOwner() {
    const Project owner = project();
    Project_proxy* proxy = owner.get();
    if (proxy != nullptr && proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return proxy == nullptr ? nullptr : proxy->tableOwner();
}

SystemVersion ExternalLinkList_proxy::systemVersion() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return SystemVersion();
    // The owner is held as a general controlled object. An owner of another class makes
    // dynamic_cast give a null pointer, and the answer is then a null handle.
    return SystemVersion(dynamic_cast<SystemVersion_proxy*>(static_cast<ORB_proxy*>(holder.get())));
}

System ExternalLinkList_proxy::system() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? System() : version->system();
}

Project ExternalLinkList_proxy::project() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? Project() : version->project();
}

ORB_Sequence<ExternalLink> ExternalLinkList_proxy::externalLinks() {
    return readable() ? index_.elements() : ORB_Sequence<ExternalLink>();
}

// Has no check of its own: the read check is the one in externalLinks, and a refused read converts
// an empty sequence.
ORB_Sequence<ControlledObject> ExternalLinkList_proxy::members() {
    return asControlledObjects(externalLinks());
}

ExternalLink ExternalLinkList_proxy::find(const String& name, const String& type) {
    if (!readable()) return ExternalLink();
    // Only the name is normalized: "main doc" is looked up as "maindoc", while a type "a b" stays
    // "a b".
    return index_.find(removeWhiteSpace(name, kNameLimit), type);
}

// Takes the name uncut, unlike find, because ExternalLink_proxy::name stores new names as given.
// ExternalLink_proxy::nameTaken relies on this exact comparison to see a holder whose name
// contains blanks.
ExternalLink ExternalLinkList_proxy::member(const String& name, const String& type) {
    return ensureLoaded() == 0 ? index_.find(name, type) : ExternalLink();
}

int ExternalLinkList_proxy::load() {
    // Must be taken before the base call, which may change the state; withMembers needs the old
    // one.
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::load());
}

int ExternalLinkList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::reload());
}

int ExternalLinkList_proxy::withMembers(int before, int after) {
    // From kNotFetched or kStale to kPresent the links are read. From kPresent to kPresent the
    // index is already filled and stays as it is. Any other result is passed on unchanged.
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    index_.clear();
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

// A second link of one pair stays out of the index, whose duplicate message is on the stack.
int ExternalLinkList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const Project owner = project();
    Project_proxy* tables = owner.get();
    TableOwner* tableOwner = tables == nullptr ? nullptr : tables->tableOwner();
    // The links live in the project's own table, so the name is built from the project's table id,
    // or from 0 when there is no table owner.
    const String table = ::tableName(kExternalLinkTableBase, tableOwner == nullptr ? 0 : tableOwner->tableId());
    const auto keep = [this](const ExternalLink& link) {
        // The result of add is not looked at, so one refused link does not end the reading of the
        // remaining rows.
        if (!link.isNull()) index_.add(link);
    };
    if (selectMemberRows(&ExternalLink_proxy::describeColumns, table, kSystemVersionCondition, handleId(systemVersion()),
                         &ExternalLink_proxy::fromRow, keep) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
        return -1;
    }
    // Reached only when the select succeeded; a failed commit also makes the whole load fail.
    return level.commit();
}

void ExternalLinkList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    // The member goes in before the list, which fixes the order of the message's arguments.
    raiseServerError(message, kModule, line) << member << objectHandle(this);
}

int ExternalLinkList_proxy::insert(const ExternalLink& link) {
    // The order matters: the null test guards link.get() in the next call, and the index is
    // touched only after the base list has accepted the link.
    if (!refusedNull(link) && ControlledList_proxy::insert(controlledObjectOf(link.get())) == 0 &&
        index_.addAll(link) == 0) {
        return 0;
    }
    refuse(kMessageNotInserted, kLineNotInserted, objectHandle(link.get()));
    return -1;
}

int ExternalLinkList_proxy::removeMember(const ControlledObject& member) {
    // The index needs the typed handle. The cast may precede the null test below because
    // dynamic_cast of a null pointer just gives null.
    const ExternalLink link(dynamic_cast<ExternalLink_proxy*>(static_cast<ORB_proxy*>(member.get())));
    if (!refusedNull(member) && ControlledList_proxy::removeMember(member) == 0 && !link.isNull() &&
        index_.removeAll(link) == 0) {
        return 0;
    }
    refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
    return -1;
}

// The row code generated from the description (repository/generated/ExternalLinkList.orb).
#include "repository/rows/ExternalLinkList_row.inc"
