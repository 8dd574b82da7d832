// Role rights (module roleright). See repository/core/RoleRight_proxy.h.
#include "repository/core/RoleRight_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/Controlled_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/TableText.h"

namespace {

// Holds the allowed and prohibited action masks that tie one role to one object, and answers
// access questions from them. Accessors and changes load the right first and fall back to a
// neutral answer when that fails. The questions come in two kinds: access and undefines look at
// the action's own bit, while allows and prohibits let the modify bit speak for the list actions
// too. Changes edit the masks in memory and then write the row through one common step. The role
// is kept as a keyed value so that an index of rights can be ordered by it.
constexpr Controlled::ActionMap kModify = Controlled::Modify;

bool isListAction(Controlled::Action action) {
    return action == Controlled::Insert || action == Controlled::ModifyList;
}

// Takes the handle because it runs while the base is being initialised, before object_ exists. A
// null object gives table id 0.
uint32_t controlledOwnerTableId(const Controlled& object) {
    return object.isNull() ? 0 : static_cast<uint32_t>(object.get()->ownerTableId());
}

}  // namespace

RoleRight_proxy::RoleRight_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), role_(this) {}

RoleRight_proxy::RoleRight_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), role_(this) {
    if (read != 0) readRow(row);
}

RoleRight_proxy::RoleRight_proxy(const Controlled& object, const Role& role, int type, Controlled::ActionMap allowed,
                                 Controlled::ActionMap prohibited)
    : RepositoryObject_proxy(RoleRight_classInfo, controlledOwnerTableId(object)),
      object_(object),
      role_(this, role),
      type_(type),
      allowed_(allowed),
      prohibited_(prohibited) {}

RoleRight_proxy::~RoleRight_proxy() = default;

String RoleRight_proxy::fullName() {
    // Uses the members as they are held, without loading. nameInMessage fetches an unfetched right
    // before it asks for the name.
    return roleRightFullName(object_, role_.value()).text();
}

Corporate RoleRight_proxy::corporate() {
    const Controlled target = object();
    return target.isNull() ? Corporate() : target.get()->corporate();
}

Controlled::ActionMap RoleRight_proxy::allowed() {
    // A failed load looks like an empty mask here; a caller that must tell the two apart asks
    // access, which answers AccessUnknown.
    return ensureLoaded() == 0 ? allowed_ : 0;
}

Controlled::ActionMap RoleRight_proxy::prohibited() {
    return ensureLoaded() == 0 ? prohibited_ : 0;
}

Controlled RoleRight_proxy::object() {
    return ensureLoaded() == 0 ? object_ : Controlled();
}

Role RoleRight_proxy::role() {
    return ensureLoaded() == 0 ? role_.value() : Role();
}

Access RoleRight_proxy::access(Controlled::Action action) {
    if (ensureLoaded() != 0) return AccessUnknown;
    if ((allowed_ & action) != 0) return AccessAllowed;
    if ((prohibited_ & action) != 0) return AccessProhibited;
    return AccessUndefined;
}

int RoleRight_proxy::allows(Controlled::Action action) {
    if (ensureLoaded() != 0) return 0;
    // For list action 0x20 with only modify (0x10) allowed, the test is 0x10 & 0x30, which is not
    // zero, so the answer is 1. Once modify is prohibited the answer is 0, even if 0x20 itself is
    // allowed.
    if (isListAction(action)) return (allowed_ & (action | kModify)) != 0 && (prohibited_ & kModify) == 0 ? 1 : 0;
    // The answer is the bit itself, so allowed modify gives 16, not 1; test it against 0.
    return static_cast<int>(allowed_ & action);
}

int RoleRight_proxy::prohibits(Controlled::Action action) {
    if (ensureLoaded() != 0) return 0;
    const Controlled::ActionMap action_ = static_cast<Controlled::ActionMap>(action);
    // With modify prohibited, list action 0x20 is tested as 0x30 and the answer is 0x10.
    const Controlled::ActionMap tested = isListAction(action) ? (action_ | kModify) : action_;
    return static_cast<int>(prohibited_ & tested);
}

int RoleRight_proxy::undefines(Controlled::Action action) {
    if (ensureLoaded() != 0) return 0;
    // access does not widen: with only 0x10 allowed, action 0x20 counts as undefined although
    // allows accepts it.
    return access(action) == AccessUndefined ? 1 : 0;
}

TableOwner* RoleRight_proxy::tableOwner() {
    const Controlled target = object();
    return target.isNull() ? nullptr : target.get()->tableOwner();
}

void RoleRight_proxy::unload() {
    Persistent_proxy::unload();
    object_ = Controlled();
    type_ = 0;
    allowed_ = 0;
    prohibited_ = 0;
}

int RoleRight_proxy::modify(Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                            Controlled::ActionMap undefined) {
    if (ensureLoaded() != 0) return -1;
    // Overlapping requests are turned down before either mask changes. Disjoint arguments are what
    // keeps the two results below disjoint.
    if ((allowed & prohibited) != 0 || (allowed & undefined) != 0 || (prohibited & undefined) != 0) return -1;
    // Example: allowed_ 0x30 and prohibited_ 0x08, called with allowed 0x08, prohibited 0x10 and
    // undefined 0x20, become allowed_ 0x08 and prohibited_ 0x10. Bits named in no argument keep
    // their place.
    allowed_ = (allowed_ | allowed) & ~(prohibited | undefined);
    prohibited_ = (prohibited_ | prohibited) & ~(allowed | undefined);
    return storeMasks();
}

int RoleRight_proxy::allow(Controlled::Action action) {
    // A list action already granted through modify returns here, and no row is written.
    if (allows(action) != 0) return 0;
    // allows also answers 0 when the load failed, so the load is tested again to turn that case
    // into -1. prohibit and undefine do the same.
    if (ensureLoaded() != 0) return -1;
    prohibited_ &= ~static_cast<Controlled::ActionMap>(action);
    allowed_ |= action;
    return storeMasks();
}

int RoleRight_proxy::prohibit(Controlled::Action action) {
    if (prohibits(action) != 0) return 0;
    if (ensureLoaded() != 0) return -1;
    allowed_ &= ~static_cast<Controlled::ActionMap>(action);
    prohibited_ |= action;
    return storeMasks();
}

int RoleRight_proxy::undefine(Controlled::Action action) {
    if (undefines(action) != 0) return 0;
    if (ensureLoaded() != 0) return -1;
    allowed_ &= ~static_cast<Controlled::ActionMap>(action);
    prohibited_ &= ~static_cast<Controlled::ActionMap>(action);
    return storeMasks();
}

int RoleRight_proxy::storeMasks() {
    // Folds whatever failure updateRow reports into the single -1 that the callers pass on.
    return updateRow() == 0 ? 0 : -1;
}

KeyedValue<Role>* RoleRight_proxy::roleKey(const RoleRight& right) {
    if (right.isNull()) return nullptr;
    RoleRight_proxy* proxy = right.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    // The key lies inside the proxy, so the pointer is good only as long as the right lives.
    return &proxy->role_;
}

FullName RoleRight_proxy::roleRightFullName(const Controlled& object, const Role& role) {
    FullName text(kMessageRightText);
    // The message takes the role first and the object second, the reverse of the parameter order.
    text << objectHandle(role.get()) << objectHandle(object.get());
    return text;
}

FullName RoleRight_proxy::typeName(int type) {
    if (type == 1) return FullName(kMessageOwnRights);
    if (type == 2) return FullName(kMessageNewChildRights);
    return FullName("?");
}

FullName RoleRight_proxy::accessName(int access) {
    switch (access) {
        case AccessAllowed: return FullName(kMessageAllowed);
        case AccessUndefined: return FullName(kMessageUndefined);
        case AccessProhibited: return FullName(kMessageProhibited);
        case AccessUnknown: return FullName(kMessageUnloadable);
        default: return FullName("?");
    }
}

// The row code generated from the description (repository/generated/RoleRight.orb).
#include "repository/rows/RoleRight_row.inc"
