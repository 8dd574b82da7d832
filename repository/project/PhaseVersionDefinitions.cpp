// The phase-scope definitions a phase version finds and moves (module phasev). See
// repository/project/PhaseVersionDefinitions.h.
#include "repository/project/PhaseVersionDefinitions.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Base names alone; projectTable turns them into the table names of the project the phase version
// belongs to, so a query stays within one project.
constexpr char kPhaseVersionDefinitionsPhaseLinkTable[] = "phsyslink";
constexpr char kPhaseVersionDefinitionsWorkItemTable[] = "wrkitem";
constexpr char kPhaseVersionDefinitionsItemTable[] = "item";
constexpr char kPhaseVersionDefinitionsSystemVersionTable[] = "systemv";

// The identifier column; the aliases and condition texts below, blank runs included, are as
// the queries have always sent them.
constexpr char kPhaseVersionDefinitionsIdColumn[] = "c_id";

// findDefinition's query.
constexpr char kDefinitionAlias[] = "wi";
constexpr char kPhaseVersionDefinitionsPhaseLinkAlias[] = "psl";
// This text has no leading "and" while the three after it do, so it has to be the first condition
// given to where.
constexpr char kDefinitionOfItem[] = "wi.c_item = ";
constexpr char kDefinitionScope[] = "and wi.c_scope = ";
// Joins the two tables: a work item counts when its owner is a system version that the phase
// version links to.
constexpr char kDefinitionOwner[] = "and wi.c_owner = psl.c_systemv";
constexpr char kDefinitionPhaseVersion[] = "and psl.c_phasev = ";

// movePhaseDefinitions' query.
constexpr char kOtherVersionAlias[] = "sysv";
// Both aliases stand for the work item table, which the query joins to itself: "curwi" is the
// definition held by another selected version, "newwi" the one held by the version about to be
// selected.
constexpr char kHeldAlias[] = "curwi";
constexpr char kNewAlias[] = "newwi";
constexpr char kPhaseVersionDefinitionsItemAlias[] = "curi";
// The first condition of this query, and therefore the one without "and".
constexpr char kHeldScope[] = "curwi.c_scope    = ";
constexpr char kHeldOwner[] = "and curwi.c_owner    = psl.c_systemv";
constexpr char kLinkPhaseVersion[] = "and   psl.c_phasev   = ";
// Optional condition, added when there is a version being replaced.
constexpr char kNotReplaced[] = "and psl.c_systemv != ";
constexpr char kNewOwner[] = "and newwi.c_owner    = ";
constexpr char kNewScope[] = "and newwi.c_scope    = ";
constexpr char kSameItem[] = "and newwi.c_item     = curwi.c_item";
constexpr char kItemOfNew[] = "and newwi.c_item     = curi.c_id";
constexpr char kPhaseVersionDefinitionsUnqualified[] = "and curi.c_qualifier = ";
constexpr char kOtherOwner[] = "and sysv.c_id        = curwi.c_owner";
constexpr char kNotVersion[] = "and sysv.c_id       != ";

// The queries compare c_scope with this number and moveConflict casts it to Item::Scope, so both
// uses have to mean the same scope.
constexpr int kPhaseVersionDefinitionsPhaseScope = 1;
// The check flag of moveDeclaration: the usage checks are made.
constexpr int kCheckedMove = 1;

}  // namespace

// An empty result stands for a missing table owner. The names built in one query come from the
// same owner, so testing one of them is enough.
String PhaseVersionDefinitions::projectTable(const char* base) {
    TableOwner* tables = version_.tableOwner();
    return tables == nullptr ? String() : ::tableName(base, static_cast<int>(tables->tableId()));
}

// A join of work items and links replaces a walk over the selected versions: the row must be of
// this item, at scope 1, and owned by a version linked to this phase version.
WorkItem PhaseVersionDefinitions::findDefinition(const Item& item, const ConfigVersion&) {
    const String definitions = projectTable(kPhaseVersionDefinitionsWorkItemTable);
    const String links = projectTable(kPhaseVersionDefinitionsPhaseLinkTable);
    // Without an item there is no id to compare, and without a project there is no table to read,
    // so both cases end before a statement is built.
    if (item.isNull() || definitions.isEmpty()) return WorkItem();
    OBID found;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The result column is bound to found before the query runs; it is taken from the work item
    // alias because the link table takes part only as a filter.
    db.select(kPhaseVersionDefinitionsIdColumn, &found, kDefinitionAlias);
    db.from(definitions.chars(), kDefinitionAlias);
    db.from(links.chars(), kPhaseVersionDefinitionsPhaseLinkAlias);
    db.where(kDefinitionOfItem, handleId(item));
    db.where(kDefinitionScope, kPhaseVersionDefinitionsPhaseScope);
    db.where(kDefinitionOwner);
    db.where(kDefinitionPhaseVersion, version_.id());
    db.execute(query);
    // The id in found is used on status 0 alone; with another status it may not have been filled.
    return db.status() == 0 ? WorkItem(found) : WorkItem();
}

// Pairs the definitions held by linked versions with those of the arriving version by item. If
// linked version A and arriving version B both define unqualified item X at scope 1, step is
// called with X and A.
int PhaseVersionDefinitions::conflicts(const SystemVersion& version, const SystemVersion& replaced,
                                       const std::function<void(const Item&, const SystemVersion&)>& step) {
    const String systemVersions = projectTable(kPhaseVersionDefinitionsSystemVersionTable);
    const String links = projectTable(kPhaseVersionDefinitionsPhaseLinkTable);
    const String definitions = projectTable(kPhaseVersionDefinitionsWorkItemTable);
    const String items = projectTable(kPhaseVersionDefinitionsItemTable);
    // Without a project no statement is run and control falls through to the error at the end, as
    // it does for a failed read.
    if (!systemVersions.isEmpty()) {
        DatabaseObject itemRow;
        DatabaseObject versionRow;
        // The rows need their column descriptions before selectRow adds them to the query; the
        // same two objects then receive the fetched values.
        Item_proxy::describeColumns(itemRow);
        SystemVersion_proxy::describeColumns(versionRow);
        Database& db = theDatabase();
        // The result holds just the item and the other version, so several matching pairs of work
        // items could repeat a row; distinct hands such a conflict to step once.
        Query* query = db.newSelectDistinct();
        db.selectRow(itemRow, kPhaseVersionDefinitionsItemAlias);
        db.selectRow(versionRow, kOtherVersionAlias);
        db.from(systemVersions.chars(), kOtherVersionAlias);
        db.from(links.chars(), kPhaseVersionDefinitionsPhaseLinkAlias);
        db.from(definitions.chars(), kHeldAlias);
        db.from(definitions.chars(), kNewAlias);
        db.from(items.chars(), kPhaseVersionDefinitionsItemAlias);
        db.where(kHeldScope, kPhaseVersionDefinitionsPhaseScope);
        db.where(kHeldOwner);
        db.where(kLinkPhaseVersion, version_.id());
        // Definitions of the version being replaced are no conflict here, because the caller
        // deselects that version afterwards. With a null handle the condition is left out.
        if (!replaced.isNull()) db.where(kNotReplaced, handleId(replaced));
        db.where(kNewOwner, handleId(version));
        db.where(kNewScope, kPhaseVersionDefinitionsPhaseScope);
        db.where(kSameItem);
        db.where(kItemOfNew);
        db.where(kPhaseVersionDefinitionsUnqualified, OBID::nil());
        db.where(kOtherOwner);
        // Keeps the arriving version from conflicting with itself: were it linked already, its own
        // work item would match as both "curwi" and "newwi".
        db.where(kNotVersion, handleId(version));
        // The nested queries of a step leave this one current for the next fetch.
        while (db.fetch(query) == 0) {
            // The row objects are reused for the whole loop, so reading has to start again at the
            // first column after a fetch.
            itemRow.rewind();
            versionRow.rewind();
            const Item item = Item_proxy::fromRow(itemRow);
            const SystemVersion other = SystemVersion_proxy::fromRow(versionRow);
            step(item, other);
        }
        // The loop ends both when the rows run out and when a fetch fails; a negative status marks
        // the failure and leads to the error below.
        if (db.status() >= 0) return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineDefinitionsNotRead)
        << catalogueTextWith(kMessageDefinitionsText, persistentObjectText(&version_));
    return -1;
}

// Works on a running result that changes from 0 to -1 and not back. While it is 0 the definition
// is moved; after that the remaining rows are only checked and reported.
void PhaseVersionDefinitions::moveConflict(const SystemVersion& version, const Item& item, const SystemVersion& other,
                                           int& result) {
    SystemVersion_proxy* taker = loadedProxy(version);
    // With three conflicts and a failure at the first, the second and third come here: they are
    // reported if still declared, but nothing more is moved.
    if (result != 0) {
        if (taker->checkNotDeclared(item, static_cast<Item::Scope>(kPhaseVersionDefinitionsPhaseScope)) != 0) {
            raiseServerError(kMessageConflict, kModule, kLineConflictAfterFailure)
                << objectHandle(item.get()) << objectHandle(other.get());
        }
        return;
    }
    // Nothing stands in the way of a declaration by the new version, so there is nothing to move
    // and the result stays as it is.
    if (taker->declarationBlocked(item, static_cast<Item::Scope>(kPhaseVersionDefinitionsPhaseScope)) == 0) return;
    const ConfigVersion context = version_.currentContext();
    if (context.isNull()) {
        raiseServerError(kMessageConflict, kModule, kLineConflictWithoutContext)
            << objectHandle(item.get()) << objectHandle(other.get());
        result = -1;
        return;
    }
    // The lookup goes by item and links; the other version serves for the messages. A missing
    // definition and a refused move both set the result to -1, which keeps the caller from
    // committing.
    const WorkItem definition = findDefinition(item, context);
    if (definition.isNull() || taker->moveDeclaration(definition, kCheckedMove).isNull()) result = -1;
}

// The rows are read inside a transaction level, so that a nested step that fails cannot end
// the outermost level (which drops every open query) while the SELECT is still being read; in
// the caller's level, as select runs it, the level adds nothing.
int PhaseVersionDefinitions::movePhaseDefinitions(const SystemVersion& version, const SystemVersion& replaced) {
    // Refused before the level begins, so there is no level to end on this path.
    if (refusedNull(version)) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    int result = 0;
    // step has no return value, so a failed move is passed out through the captured result while
    // conflicts goes on reading.
    const auto step = [this, &version, &result](const Item& item, const SystemVersion& other) {
        moveConflict(version, item, other, result);
    };
    const int read = conflicts(version, replaced, step);
    // Two separate failures: read tells whether the rows could be fetched, result whether the
    // moves worked. Either one returns before the commit.
    if (read != 0 || result != 0) return -1;
    return level.commit();
}
