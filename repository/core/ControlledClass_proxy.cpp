// Class access records (module controlc). See repository/core/ControlledClass_proxy.h.
#include "repository/core/ControlledClass_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/TableText.h"

namespace {

constexpr int kStoredBits = 0xffff;

}  // namespace

// Nothing is read yet: the accessors below call ensureLoaded before they use a member.
ControlledClass_proxy::ControlledClass_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), classId_(this) {}

ControlledClass_proxy::ControlledClass_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Controlled_proxy(row, 0), classId_(this) {
    // Reading waits for the constructor body because the members have to exist before a row can
    // fill them. With read 0 the row's attributes are not taken here.
    if (read != 0) readRow(row);
}

// A record built from its arguments instead of a row; the table owner of level goes to the base
// class along with the class description.
ControlledClass_proxy::ControlledClass_proxy(const RepositoryId& classId, const String& name, int actions,
                                             const SecurityLevel& level)
    : RepositoryObject_proxy(ControlledClass_classInfo, tableOwnerIdOf(level)),
      name_(name),
      actions_(actions),
      level_(level),
      classId_(this, classId) {}

ControlledClass_proxy::~ControlledClass_proxy() = default;

String ControlledClass_proxy::fullName() {
    // When loading fails className is empty, and the message text is then built around an empty
    // name.
    return controlledClassName(className()).text();
}

Corporate ControlledClass_proxy::corporate() {
    const SecurityLevel level = securityLevel();
    return level.isNull() ? Corporate() : level.get()->corporate();
}

int ControlledClass_proxy::checkPermission(int action) {
    // Success is 0 here but 1 in hasPermission, though both ask access for 1; any other answer
    // counts as refusal.
    return access(static_cast<Controlled::Action>(action), securityLevel(), 1) == 1 ? 0 : -1;
}

int ControlledClass_proxy::hasPermission(Controlled::Action action) {
    return access(action, securityLevel(), 0) == 1 ? 1 : 0;
}

void ControlledClass_proxy::clearCache() {
    // The base part is cleared as well, since this override replaces its clearCache.
    Controlled_proxy::clearCache();
    name_ = String();
    actions_ = 0;
    level_ = SecurityLevel();
    // classIdKey hands out the address of classId_, so its indexes are invalidated here where the
    // other members are simply emptied.
    classId_.invalidateIndexes();
}

Controlled::ActionMap ControlledClass_proxy::supportedActions() {
    // A failed load answers 0, which a caller cannot tell from a record without actions except by
    // the error state.
    return ensureLoaded() == 0 ? static_cast<Controlled::ActionMap>(actions_) : 0;
}

SecurityLevel ControlledClass_proxy::securityLevel() {
    // The null handle of a failed load is what corporate and tableOwner test for before they use
    // the level.
    return ensureLoaded() == 0 ? level_ : SecurityLevel();
}

RepositoryId ControlledClass_proxy::classId() {
    return ensureLoaded() == 0 ? classId_.value() : RepositoryId();
}

String ControlledClass_proxy::className() {
    return ensureLoaded() == 0 ? name_ : String();
}

TableOwner* ControlledClass_proxy::tableOwner() {
    const SecurityLevel level = securityLevel();
    return level.isNull() ? nullptr : level.get()->tableOwner();
}

KeyedValue<String>* ControlledClass_proxy::classIdKey(const ControlledClass& record) {
    if (record.isNull()) return nullptr;
    ControlledClass_proxy* proxy = record.get();
    // Only a record never fetched is loaded here; one in any other state answers with the key it
    // holds. The result is not checked, so a key is returned even after a failed load.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    // The pointer leads into the proxy itself and is valid only while that proxy lives.
    return &proxy->classId_;
}

FullName ControlledClass_proxy::controlledClassName(const String& name) {
    FullName text(kMessageClassText);
    text << name;
    return text;
}

// The row code generated from the description (repository/generated/ControlledClass.orb).
#include "repository/rows/ControlledClass_row.inc"
