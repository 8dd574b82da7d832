// The name-change target of system versions. See repository/core/SysNameChanger.h.
#include "repository/core/SysNameChanger.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "repository/FileVersion.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/VersionCalls.h"

namespace {

// The version status of a system version, whose level version part has a status of the same
// name.
int versionStatus(SystemVersion_proxy* version) {
    return static_cast<Version_proxy*>(version)->status();
}

constexpr int kMessageNotRenamed = 112158;
constexpr int kMessageNotChangeable = 112185;
constexpr int kMessageExists = 112172;
constexpr int kMessageCarriedOn = 112090;
constexpr int kMessageSystemText = 112063;

// The version status of a working version, and the scope of a phase definition.
constexpr int kWorking = 1;
constexpr int kPhaseScope = 1;

Message& pushError(int number) {
    return ExceptionHandler::instance().add(ERROR, number);
}

int markUpdated(const SystemVersion& version) {
    VersionCalls* calls = callsOf<VersionCalls>(version);
    return calls == nullptr ? -1 : calls->markUpdated();
}

bool holds(const ORB_Sequence<FileVersion>& versions, const FileVersion& version) {
    for (int32_t i = 0; i < versions.length; ++i) {
        if (versions[i].get() == version.get()) return true;
    }
    return false;
}

}  // namespace

SysNameChanger::SysNameChanger(const SystemVersion& systemVersion, ConfigVersion context)
    : systemVersion_(systemVersion), newSystemVersion_(systemVersion), context_(context) {}

SysNameChanger::~SysNameChanger() = default;

RepositoryObject SysNameChanger::source() {
    return objectHandle(systemVersion_.get());
}

String SysNameChanger::description() {
    return systemVersion_.isNull() ? String() : systemVersion_.get()->fullName();
}

RepositoryObject SysNameChanger::lockTarget() {
    return source();
}

Item SysNameChanger::referencedItem() {
    if (systemVersion_.isNull()) return Item();
    const System system = systemVersion_.get()->system();
    return system.isNull() ? Item() : system.get()->item();
}

RepositoryObject SysNameChanger::target() {
    return objectHandle(newSystemVersion_.get());
}

int SysNameChanger::retarget(const Item& newItem) {
    return rename(newItem, newItem.isNull() ? String() : newItem.get()->name(), 1);
}

int SysNameChanger::rename(const Item& newItem, const String&, int) {
    SystemVersion_proxy* version = systemVersion_.get();
    if (newItem.get() == referencedItem().get()) {
        newSystemVersion_ = systemVersion_;
        return 0;
    }
    if (newItem.isNull()) return -1;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const System system = version->system();
    const Phase phase = version->phase();
    if (system.isNull() || phase.isNull() || errors.count() > mark) return -1;
    if (versionStatus(version) != kWorking) {
        FullName newName(kMessageSystemText);
        newName << system.get()->type() << newItem.get()->name();
        pushError(kMessageNotRenamed) << objectHandle(version) << newName.text();
        pushError(kMessageNotChangeable) << objectHandle(version);
        return -1;
    }
    const PhaseVersion phaseVersion = phase.get()->selectedVersion(context_);
    if (phaseVersion.isNull() || errors.count() > mark) return -1;
    const WorkItem declaration = version->findDeclaration(referencedItem(), context_);
    version->findDefinition(newItem, context_);
    if (errors.count() > mark) return -1;
    const String type = system.get()->type();
    newSystemVersion_ = phaseVersion.get()->findSystemVersion(newItem, type);
    if (errors.count() > mark) return -1;
    if (!newSystemVersion_.isNull()) {
        pushError(kMessageNotRenamed) << objectHandle(version) << objectHandle(newSystemVersion_.get());
        pushError(kMessageExists);
        return -1;
    }
    const System existing = phase.get()->findSystem(newItem, type);
    if (errors.count() > mark) return -1;
    if (!existing.isNull() || system.get()->systemVersions().length != 1) {
        return moveToNewVersion(newItem, type, phaseVersion, declaration);
    }
    SystemCalls* calls = callsOf<SystemCalls>(system);
    if (calls == nullptr || calls->changeItem(newItem) != 0) return -1;
    newSystemVersion_ = systemVersion_;
    return markUpdated(systemVersion_);
}

int SysNameChanger::moveToNewVersion(const Item& newItem, const String& type, const PhaseVersion& phaseVersion,
                                     const WorkItem& declaration) {
    SystemVersion_proxy* version = systemVersion_.get();
    const int itemDef = !declaration.isNull() && declaration.get()->scope() == kPhaseScope ? 1 : 0;
    newSystemVersion_ = phaseVersion.get()->createSystemVersion(newItem, type, context_, itemDef);
    if (newSystemVersion_.isNull()) return -1;
    Messenger::report(Message::info(kMessageCarriedOn) << objectHandle(version)
                                                       << objectHandle(newSystemVersion_.get()));
    deriveSharedFileVersions();
    if (moveDefinitions() != 0) return -1;
    if (newSystemVersion_.get()->copy(systemVersion_, context_) == -1) {
        pushError(kMessageNotRenamed) << objectHandle(version) << objectHandle(newSystemVersion_.get());
        return -1;
    }
    if (markUpdated(newSystemVersion_) != 0) return -1;
    if (versionStatus(version) == kWorking) return phaseVersion.get()->remove(systemVersion_);
    return phaseVersion.get()->deselect(systemVersion_);
}

void SysNameChanger::deriveSharedFileVersions() {
    SystemVersion_proxy* version = systemVersion_.get();
    const SystemVersion base = version->baseSystemVersion();
    if (base.isNull()) return;
    const ORB_Sequence<FileVersion> own = version->localFileVersions();
    const ORB_Sequence<FileVersion> inherited = base.get()->localFileVersions();
    for (int32_t i = 0; i < own.length; ++i) {
        if (holds(inherited, own[i])) version->derive(own[i], context_);
    }
}

int SysNameChanger::moveDefinitions() {
    SystemVersion_proxy* version = systemVersion_.get();
    const ORB_Sequence<WorkItem> definitions = version->definedItems();
    for (int32_t i = 0; i < definitions.length; ++i) {
        WorkItem_proxy* definition = definitions[i].get();
        if (definition->scope() != kPhaseScope) continue;
        const Item item = definition->item();
        if (item.isNull() || !item.get()->qualifier().isNull()) continue;
        if (version->moveDefinition(definitions[i], context_, newSystemVersion_) != -1) continue;
        pushError(kMessageNotRenamed) << objectHandle(version) << objectHandle(newSystemVersion_.get());
        return -1;
    }
    return 0;
}
