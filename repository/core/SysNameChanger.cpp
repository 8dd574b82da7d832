// The name-change target of system versions. See repository/core/SysNameChanger.h.
#include "repository/core/SysNameChanger.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "message/Messages112.h"
#include "repository/FileVersion.h"
#include "repository/Item_operations.h"
#include "repository/PhaseVersion_operations.h"
#include "repository/Phase_operations.h"
#include "repository/SystemVersion_operations.h"
#include "repository/System_operations.h"
#include "repository/WorkItem_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/VersionCalls.h"

namespace {

// The version status of a system version, whose level version part has a status of the same
// name.
int versionStatus(SystemVersion_operations* version) {
    return static_cast<Version_operations*>(version)->status();
}

// The version status of a working version, and the scope of a phase definition.
constexpr int kWorking = 1;
constexpr int kPhaseScope = 1;

Message& pushError(int number) {
    return ExceptionHandler::instance().add(ERROR, number);
}

// A version that does not offer VersionCalls counts as a failure, so callers need no null check of
// their own.
int markUpdated(const SystemVersion& version) {
    VersionCalls* calls = callsOf<VersionCalls>(version);
    return calls == nullptr ? -1 : calls->markUpdated();
}

// Compares object identity, not contents: two handles match only when they refer to the same file
// version object.
bool holds(const ORB_Sequence<FileVersion>& versions, const FileVersion& version) {
    for (int32_t i = 0; i < versions.length; ++i) {
        if (versions[i].get() == version.get()) return true;
    }
    return false;
}

}  // namespace

// Both handles start on the given version, so target() answers it until rename finds or makes
// another.
SysNameChanger::SysNameChanger(const SystemVersion& systemVersion, ConfigVersion context)
    : systemVersion_(systemVersion), newSystemVersion_(systemVersion), context_(context) {}

SysNameChanger::~SysNameChanger() = default;

RepositoryObject SysNameChanger::source() {
    return objectHandleOf(systemVersion_);
}

String SysNameChanger::description() {
    return systemVersion_.isNull() ? String() : partOf<RepositoryObject_operations>(systemVersion_)->fullName();
}

RepositoryObject SysNameChanger::lockTarget() {
    return source();
}

// A null version or a version without a system gives a null item, which rename compares with the
// new item as it stands.
Item SysNameChanger::referencedItem() {
    if (systemVersion_.isNull()) return Item();
    const System system = partOf<SystemVersion_operations>(systemVersion_)->system();
    return system.isNull() ? Item() : partOf<System_operations>(system)->item();
}

RepositoryObject SysNameChanger::target() {
    return objectHandleOf(newSystemVersion_);
}

// The name and the 1 only fill the signature; rename ignores both and reads the name from newItem.
int SysNameChanger::retarget(const Item& newItem) {
    return rename(newItem, newItem.isNull() ? String() : partOf<Item_operations>(newItem)->name(), 1);
}

// Checks come first, from the cheapest to the lookups in the phase, and nothing is changed until
// they have passed. Then the system either takes the new item in place or moveToNewVersion carries
// it on.
int SysNameChanger::rename(const Item& newItem, const String&, int) {
    SystemVersion_operations* version = partOf<SystemVersion_operations>(systemVersion_);
    // This precedes the null check, so a null newItem succeeds with 0 when the version has no item
    // either; otherwise a null item is refused below.
    if (newItem.get() == referencedItem().get()) {
        newSystemVersion_ = systemVersion_;
        return 0;
    }
    if (newItem.isNull()) return -1;
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The lookups below answer handles, not a result code, so a failure shows as growth of the
    // error stack. Comparing with this mark ignores errors that were already there: with 2 on
    // entry, only a count of 3 or more stops the rename.
    const int mark = errors.count();
    const System system = version->system();
    const Phase phase = version->phase();
    if (system.isNull() || phase.isNull() || errors.count() > mark) return -1;
    if (versionStatus(version) != kWorking) {
        // No new version exists yet, so the message names the target by text built from the
        // system's type and the new item's name.
        FullName newName(kMessageSystemText);
        newName << partOf<System_operations>(system)->type() << partOf<Item_operations>(newItem)->name();
        pushError(kMessageRenameNotFollowed) << objectHandleOf(systemVersion_) << newName.text();
        pushError(kMessageNotChangeable) << objectHandleOf(systemVersion_);
        return -1;
    }
    const PhaseVersion phaseVersion = partOf<Phase_operations>(phase)->selectedVersion(context_);
    if (phaseVersion.isNull() || errors.count() > mark) return -1;
    const WorkItem declaration = version->findDeclaration(referencedItem(), context_);
    // The answer is dropped on purpose: the call matters here only for the errors it may push,
    // which the next line tests.
    version->findDefinition(newItem, context_);
    if (errors.count() > mark) return -1;
    const String type = partOf<System_operations>(system)->type();
    newSystemVersion_ = partOf<PhaseVersion_operations>(phaseVersion)->findSystemVersion(newItem, type);
    if (errors.count() > mark) return -1;
    // The phase version already selects a version for this item and type, so following the rename
    // would clash with it. The first message names that version, the second gives the reason.
    if (!newSystemVersion_.isNull()) {
        pushError(kMessageRenameNotFollowed) << objectHandleOf(systemVersion_) << objectHandleOf(newSystemVersion_);
        pushError(kMessageExists);
        return -1;
    }
    const System existing = partOf<Phase_operations>(phase)->findSystem(newItem, type);
    if (errors.count() > mark) return -1;
    // Changing the item affects the system as a whole, hence all its versions. In place is
    // therefore possible only with exactly one version and no system of the new item in the phase;
    // with two versions, the other one would be renamed too.
    if (!existing.isNull() || partOf<System_operations>(system)->systemVersions().length != 1) {
        return moveToNewVersion(newItem, type, phaseVersion, declaration);
    }
    SystemCalls* calls = callsOf<SystemCalls>(system);
    if (calls == nullptr || calls->changeItem(newItem) != 0) return -1;
    // The lookup above left this handle null; target() must answer the same version again, now
    // under its new item.
    newSystemVersion_ = systemVersion_;
    return markUpdated(systemVersion_);
}

// Called only from rename, after its checks. The order matters: the new version must exist before
// definitions and contents can go to it, and the old one leaves the phase version last, once
// everything has been taken over.
int SysNameChanger::moveToNewVersion(const Item& newItem, const String& type, const PhaseVersion& phaseVersion,
                                     const WorkItem& declaration) {
    SystemVersion_operations* version = partOf<SystemVersion_operations>(systemVersion_);
    PhaseVersion_operations* phaseVersionOps = partOf<PhaseVersion_operations>(phaseVersion);
    const bool phaseScope = !declaration.isNull() && partOf<WorkItem_operations>(declaration)->scope() == kPhaseScope;
    // The new version gets item definition 1 only if the old item's declaration was found with
    // phase scope; a missing declaration or another scope gives 0.
    const int itemDef = phaseScope ? 1 : 0;
    newSystemVersion_ = phaseVersionOps->createSystemVersion(newItem, type, context_, itemDef);
    if (newSystemVersion_.isNull()) return -1;
    Messenger::report(Message::info(kMessageCarriedOn) << objectHandleOf(systemVersion_)
                                                       << objectHandleOf(newSystemVersion_));
    // Done before the copy, so that copy meets the old version with its shared file versions
    // already derived.
    deriveSharedFileVersions();
    if (moveDefinitions() != 0) return -1;
    if (partOf<SystemVersion_operations>(newSystemVersion_)->copy(systemVersion_, context_) == -1) {
        pushError(kMessageRenameNotFollowed) << objectHandleOf(systemVersion_) << objectHandleOf(newSystemVersion_);
        return -1;
    }
    if (markUpdated(newSystemVersion_) != 0) return -1;
    // rename admits only a working version, but the status is read again after the steps above: a
    // version still working is removed, one with another status is only deselected.
    if (versionStatus(version) == kWorking) return phaseVersionOps->remove(systemVersion_);
    return phaseVersionOps->deselect(systemVersion_);
}

// Without a base version nothing is shared. With own files A, B, C and base files B, C, D, only B
// and C are derived.
void SysNameChanger::deriveSharedFileVersions() {
    SystemVersion_operations* version = partOf<SystemVersion_operations>(systemVersion_);
    const SystemVersion base = version->baseSystemVersion();
    if (base.isNull()) return;
    const ORB_Sequence<FileVersion> own = version->localFileVersions();
    const ORB_Sequence<FileVersion> inherited = partOf<SystemVersion_operations>(base)->localFileVersions();
    for (int32_t i = 0; i < own.length; ++i) {
        if (holds(inherited, own[i])) version->derive(own[i], context_);
    }
}

// Definitions of another scope, without an item or with a qualified item are skipped and stay with
// the old version. The first failed move ends the loop with -1, and definitions moved before it
// are not moved back here.
int SysNameChanger::moveDefinitions() {
    SystemVersion_operations* version = partOf<SystemVersion_operations>(systemVersion_);
    const ORB_Sequence<WorkItem> definitions = version->definedItems();
    for (int32_t i = 0; i < definitions.length; ++i) {
        WorkItem_operations* definition = partOf<WorkItem_operations>(definitions[i]);
        if (definition->scope() != kPhaseScope) continue;
        const Item item = definition->item();
        if (item.isNull() || !partOf<Item_operations>(item)->qualifier().isNull()) continue;
        if (version->moveDefinition(definitions[i], context_, newSystemVersion_) != -1) continue;
        pushError(kMessageRenameNotFollowed) << objectHandleOf(systemVersion_) << objectHandleOf(newSystemVersion_);
        return -1;
    }
    return 0;
}
