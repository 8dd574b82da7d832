// The model lists of corporates (module modell). See repository/corporate/ModelList_proxy.h.
#include "repository/corporate/ModelList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/Model_proxy.h"

namespace {

// Keeps the models of one corporate in memory, indexed by name and then type, and refills that
// index from the database each time the list's row is selected. Membership is not stored here: a
// model belongs to the list because its own row names the corporate, so entering and removing a
// model change only the index. Readers pass a read check first and get an empty answer when it
// refuses. A refused change adds a message naming the model and the list, after whatever message
// its cause has left.
constexpr char kModelCorporateCondition[] = "c_corporate = ";

// The list's owner as the corporate; null when it is none.
Corporate corporateOfModels(const ControlledObject& owner) {
    // A null owner and an owner of another class both end as a null handle, so callers need only
    // test isNull.
    if (owner.isNull()) return Corporate();
    return Corporate(dynamic_cast<Corporate_proxy*>(static_cast<ORB_proxy*>(owner.get())));
}

String memberModelText(const Model& model) {
    // The refusal messages are also raised for a null model, which cannot be asked for its name.
    return model.isNull() ? String("?") : model.get()->fullName();
}

}  // namespace

ModelList_proxy::ModelList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&Model_proxy::nameKey, &Model_proxy::typeKey) {}

ModelList_proxy::ModelList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), index_(&Model_proxy::nameKey, &Model_proxy::typeKey) {
    // The list base was constructed with 0, so the row is read once, here, by this class's own
    // readRow.
    if (read != 0) readRow(row);
}

// RepositoryObject_proxy is a virtual base, so it is initialised here and not by
// ControlledList_proxy; both must get the same table id, the corporate's.
ModelList_proxy::ModelList_proxy(const Corporate& corporate)
    : RepositoryObject_proxy(ModelList_classInfo, tableOwnerIdOf(corporate)),
      ControlledList_proxy(ModelList_classInfo, widened<ControlledObject>(corporate), tableOwnerIdOf(corporate)),
      index_(&Model_proxy::nameKey, &Model_proxy::typeKey) {}

ModelList_proxy::~ModelList_proxy() = default;

String ModelList_proxy::listFullName(const Corporate& corporate) {
    FullName text(kMessageModelsOf);
    text << objectHandle(corporate.get());
    return text.text();
}

String ModelList_proxy::fullName() {
    return listFullName(corporateOfModels(owner()));
}

void ModelList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* ModelList_proxy::tableOwner() {
    const Corporate corp = corporateOfModels(owner());
    if (corp.isNull()) return nullptr;
    if (corp.get()->stateWord() == kNotFetched) corp.get()->ensureLoaded();
    return corp.get()->tableOwner();
}

ORB_Sequence<Model> ModelList_proxy::models() {
    return readable() ? index_.elements() : ORB_Sequence<Model>();
}

ORB_Sequence<ControlledObject> ModelList_proxy::members() {
    return readable() ? asControlledObjects(index_.elements()) : ORB_Sequence<ControlledObject>();
}

Model ModelList_proxy::find(const String& name, const String& type) {
    return readable() ? index_.find(name, type) : Model();
}

int ModelList_proxy::selectById() {
    if (ControlledList_proxy::selectById() != 0) return -1;
    // loadMembers only adds to the index, so the old entries must go first; otherwise models whose
    // rows have disappeared would still be found.
    index_.clear();
    return loadMembers();
}

// A row whose name and type repeat another's stays out of the index, whose duplicate message
// is on the stack; the other rows load.
int ModelList_proxy::loadMembers() {
    const Corporate corp = corporateOfModels(owner());
    const String table = ::tableName(Model_proxy::tableBaseName(), static_cast<int>(tableOwnerIdOf(corp)));
    const auto keep = [this](const Model& model) {
        if (!model.isNull()) index_.addAll(model);
    };
    // The corporate's identifier completes the condition, so rows of the same table that name
    // another corporate are left out.
    if (selectMemberRows(&Model_proxy::describeColumns, table, kModelCorporateCondition, handleId(corp),
                         &Model_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return -1;
}

int ModelList_proxy::refuseEntry(const Model& model) {
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << memberModelText(model) << fullName();
    return -1;
}

int ModelList_proxy::insert(const Model& model) {
    const ControlledObject member(static_cast<ControlledObject_proxy*>(model.get()));
    // The order matters: a null model is refused first, then the base checks and accepts the
    // member, and only then does the index take it. A refusal by the base therefore leaves the
    // index untouched.
    if (!refusedNull(model) && ControlledList_proxy::insert(member) == 0 && index_.addAll(model) == 0) return 0;
    return refuseEntry(model);
}

int ModelList_proxy::enter(const Model& model) {
    // Unlike insert, this skips the base list and with it the permission check.
    if (!refusedNull(model) && index_.addAll(model) == 0) return 0;
    return refuseEntry(model);
}

int ModelList_proxy::remove(const Model& model) {
    // The permission check comes before the index is touched, so a refused caller changes nothing.
    if (!refusedNull(model) && modify() == 0 && index_.removeAll(model) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << memberModelText(model) << fullName();
    return -1;
}

// The row code generated from the description (repository/generated/ModelList.orb).
#include "repository/rows/ModelList_row.inc"
