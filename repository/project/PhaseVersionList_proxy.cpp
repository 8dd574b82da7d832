// The version lists of phases (module phasevl). See
// repository/project/PhaseVersionList_proxy.h.
#include "repository/project/PhaseVersionList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseMakers.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// Base name of the members' table, not of the list's own; selectMembers adds the project's table
// id.
constexpr char kPhaseVersionListMemberTableBase[] = "phasev";
constexpr char kPhaseVersionListMemberKind[] = "PhaseVersion";
// The rows are matched by the phase's id, since the members carry no reference to the list itself.
constexpr char kPhaseVersionListPhaseCondition[] = "c_object = ";

// The index's keys: the configuration the version keeps, then its number.
KeyedValue<Config>* configKeyOf(const PhaseVersion& version) {
    // A version without the calls interface gives a null key, which versionsOf tests for before it
    // reads the value.
    PhaseVersionCalls* calls = callsOf<PhaseVersionCalls>(version);
    return calls == nullptr ? nullptr : calls->configKey();
}

KeyedValue<VersionNumber>* phaseVersionNumberKey(const PhaseVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// The phase versions' own row kind unless the program set another entry (or emptied it): the
// list needs no other object file's initialiser to read its members.
RowKinds::Kind phaseVersionListMemberKind() {
    return RowKinds::findOrSet(kPhaseVersionListMemberKind,
                               {&PhaseVersion_proxy::describeColumns, &objectFromRow<PhaseVersion_proxy>});
}

}  // namespace

// RepositoryObject_proxy is a virtual base, so this class has to initialise it itself. The index
// starts empty and is filled by loadMembers.
PhaseVersionList_proxy::PhaseVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), VersionList_proxy(id), index_(&configKeyOf, &phaseVersionNumberKey) {}

PhaseVersionList_proxy::PhaseVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionList_proxy(row, read), index_(&configKeyOf, &phaseVersionNumberKey) {}

// The index takes the same two key functions in the same order in the three constructors, because
// that order decides how the members are sorted and looked up.
PhaseVersionList_proxy::PhaseVersionList_proxy(const Phase& phase)
    : VersionList_proxy(PhaseVersionList_classInfo, widened<Versionable>(phase)), index_(&configKeyOf, &phaseVersionNumberKey) {}

PhaseVersionList_proxy::~PhaseVersionList_proxy() = default;

void PhaseVersionList_proxy::clearCache() {
    VersionList_proxy::clearCache();
    index_.clear();
}

// The tables are reached from the list through its phase to the project. A gap on that path gives
// null, which selectMembers reports as a failed read.
TableOwner* PhaseVersionList_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

Phase PhaseVersionList_proxy::phase() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return Phase();
    return handleAs<Phase>(holder);
}

Project PhaseVersionList_proxy::project() {
    const Phase owner = phase();
    return owner.isNull() ? Project() : owner.get()->project();
}

ORB_Sequence<PhaseVersion> PhaseVersionList_proxy::phaseVersions() {
    return readable() ? index_.elements() : ORB_Sequence<PhaseVersion>();
}

// Goes through phaseVersions, so the read check applies here too and a refused reader gets an
// empty sequence. Writing at the index equal to the length appends, which keeps the index order.
ORB_Sequence<Version> PhaseVersionList_proxy::versions() {
    ORB_Sequence<Version> all;
    const ORB_Sequence<PhaseVersion> held = phaseVersions();
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = widened<Version>(held[i]);
    }
    return all;
}

ORB_Sequence<ControlledObject> PhaseVersionList_proxy::members() {
    return asControlledObjects(phaseVersions());
}

PhaseVersion PhaseVersionList_proxy::find(const Config& config, const VersionNumber& nr) {
    return readable() ? index_.find(config, nr) : PhaseVersion();
}

// Loads the list if needed but skips the permission check made by readable, so the result should
// not be handed on as if that check had been made.
ORB_Sequence<PhaseVersion> PhaseVersionList_proxy::indexedVersions() {
    return ensureLoaded() == 0 ? index_.elements() : ORB_Sequence<PhaseVersion>();
}

// Walks the whole index and compares proxy addresses, not the contents of the configurations.
// Members without a configuration key are passed over.
ORB_Sequence<PhaseVersion> PhaseVersionList_proxy::versionsOf(const Config& config) {
    ORB_Sequence<PhaseVersion> found;
    const ORB_Sequence<PhaseVersion> held = indexedVersions();
    for (int32_t i = 0; i < held.length; ++i) {
        KeyedValue<Config>* key = configKeyOf(held[i]);
        if (key != nullptr && key->value().get() == config.get()) *found.at(found.length, 1) = held[i];
    }
    return found;
}

// The list's row comes first because selectMembers then asks the list for its phase and its
// tables. If the row cannot be read, the members are not tried.
int PhaseVersionList_proxy::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// The first function empties the index and the second fills it. Without the emptying, a reload
// would meet its own earlier entries, and the index refuses a second version of one configuration
// and number.
int PhaseVersionList_proxy::loadMembers() {
    return loadAfreshInLevel([this] { index_.clear(); }, [this] { return selectMembers(); });
}

// Returns -1 so that the failing paths of selectMembers can report and return in one statement.
int PhaseVersionList_proxy::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

// A second row of one configuration and number stays out of the index, whose message is on
// the stack.
int PhaseVersionList_proxy::selectMembers() {
    const RowKinds::Kind kind = phaseVersionListMemberKind();
    TableOwner* tables = tableOwner();
    // Both are needed to build the statement: the kind describes the columns and makes the
    // handles, the tables give the table name.
    if (!kind.isSet() || tables == nullptr) return notRead();
    const String table = ::tableName(kPhaseVersionListMemberTableBase, tables->tableId());
    const auto fromRow = [&kind](const DatabaseObject& row) { return ::handleFromRow<PhaseVersion>(kind, row); };
    const auto keep = [this](const PhaseVersion& phaseVersion) {
        // A row that gives no handle is skipped. The status of addAll is not looked at, so a
        // refused duplicate does not stop the reading of the rows after it.
        if (!phaseVersion.isNull()) index_.addAll(phaseVersion);
    };
    return selectMemberRows(kind.describeColumns, table, kPhaseVersionListPhaseCondition, handleId(phase()),
                            fromRow, keep) != 0 ? notRead() : 0;
}

int PhaseVersionList_proxy::insert(const PhaseVersion& version) {
    // The order matters: the null check, then the controlled list's insert with its permission
    // checks, then the index. The first refusal stops the chain, so a version the list refuses
    // does not reach the index.
    if (!refusedNull(version) && ControlledList_proxy::insert(widened<ControlledObject>(version)) == 0 && index_.addAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(version.get())
                                                                      << objectHandle(this);
    return -1;
}

int PhaseVersionList_proxy::removeMember(const ControlledObject& member) {
    // A member that is not a phase version becomes a null handle here and is then refused like a
    // null one, while the closing message still names the member that was passed.
    const PhaseVersion version =
        member.isNull() ? PhaseVersion() : handleAs<PhaseVersion>(member);
    // The index is touched after modify has agreed, so a refused change leaves the members as they
    // were.
    if (!refusedNull(version) && modify() == 0 && index_.removeAll(version) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get())
                                                                    << objectHandle(this);
    return -1;
}

PhaseVersionList PhaseVersionList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<PhaseVersionList_proxy>(PhaseVersionList_classInfo, rowIdentifier(row)), row);
}

PhaseVersionList PhaseVersionList_proxy::handleFromRow(PhaseVersionList_proxy* proxy, const DatabaseObject& row) {
    // A null proxy skips the reading and yields a null list handle.
    if (proxy != nullptr) proxy->takeRow(row);
    return PhaseVersionList(proxy);
}

// The row code generated from the description (repository/generated/PhaseVersionList.orb).
#include "repository/rows/PhaseVersionList_row.inc"
