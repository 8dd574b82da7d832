// The corporate group versions a system version reuses (module systemv). See
// repository/version/SystemVersionReuse.h.
#include "repository/version/SystemVersionReuse.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "systemv";

constexpr int kLineVersionedGroups = 3405;
constexpr int kLineOwnSystem = 3410;
constexpr int kLineSameGroup = 3415;
constexpr int kLineNotDeclared = 3425;
constexpr int kLineDeclarationDiffers = 3430;
constexpr int kLineNoReusedCopy = 3440;
constexpr int kLineFileNotReused = 3445;
constexpr int kLineNoWorkItem = 3450;
constexpr int kLineNotReused = 3460;
constexpr int kLineNotReusedHere = 3500;
constexpr int kLineNoCounterpart = 3505;
constexpr int kLineNotUnused = 3510;

// Reading the corporate group version before it is reused.
constexpr int kReadAction = 8;
// The status of a declaration another reuse holds, and of a reused copy.
constexpr int kReusedStatus = 4;
// A declaration of system scope makes its file for the system, not the phase.
constexpr int kSystemScopePhase = 0;
constexpr int kPhaseScopePhase = 1;
// Every link of a file version, of any system version.
constexpr int kAnyLink = 0;
constexpr char kQualifiedSeparator = '/';
constexpr LinkObject::LinkStatus kOwnSelection = static_cast<LinkObject::LinkStatus>(1);
// Reports every so many declarations.
constexpr int kReuseReportEvery = 25;
constexpr int kUnuseReportEvery = 50;

bool grewSince(int mark) {
    return ExceptionHandler::instance().count() > mark;
}

void progress(int message, int done, int all) {
    Messenger::report(Message::info(message) << done << all);
}

// The qualified name and type by which a file version's file matches another's.
struct FileKey {
    String name;
    String type;
};

FileKey keyOf(const FileVersion& version) {
    FileVersion_proxy* proxy = loadedProxy(version);
    File_proxy* file = proxy == nullptr ? nullptr : loadedProxy(proxy->file());
    if (file == nullptr) return FileKey();
    return FileKey{file->qualifiedName(kQualifiedSeparator), String(file->type())};
}

// Counts the declarations handled and reports every so many.
class DeclarationProgress {
public:
    DeclarationProgress(int message, int every, int all) : message_(message), every_(every), all_(all) {}
    void before(int index) {
        if (handled_ >= every_) {
            progress(message_, index, all_);
            handled_ = 0;
        }
        ++handled_;
    }
    void after() {
        if (all_ > 1) progress(message_, all_, all_);
    }

private:
    int message_;
    int every_;
    int all_;
    int handled_ = 0;
};

}  // namespace

// ---- reuse ----

int SystemVersionReuse::notReused(int line, const RepositoryObject& object) {
    raiseServerError(kMessageNotReused, kModule, line) << object;
    return -1;
}

int SystemVersionReuse::reuse(const CorporateGroupVersion& version, const ConfigVersion& context) {
    if (refusedNull(version)) return notReused(kLineNotReused, RepositoryObject());
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    CorporateGroupVersion_proxy* corporate = loadedProxy(version);
    if (corporate->checkPermission(kReadAction) != 0) return -1;
    const RepositoryObject named = objectHandle(corporate);
    if (checkReusable(corporate) != 0) return notReused(kLineNotReused, named);
    SavedGroupVersion_proxy* saved = loadedProxy(corporate->savedGroupVersion());
    const int mark = ExceptionHandler::instance().count();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (saved->loadItems() != 0) return notReused(kLineNotReused, named);
    if (takeOver(corporate, saved, context, mark) != 0) {
        saved->discardItems();
        return notReused(kLineNotReused, named);
    }
    if (saved->discardItems() != 0 || storeLink(version) != 0) return notReused(kLineNotReused, named);
    return level.commit();
}

// No saved group version: nothing to take over, so the version cannot be reused.
int SystemVersionReuse::checkReusable(CorporateGroupVersion_proxy* version) {
    const System system = version_.system();
    System_proxy* own = loadedProxy(system);
    const ORB_Sequence<Group> groups = own == nullptr ? ORB_Sequence<Group>() : own->groups();
    for (int32_t i = 0; i < groups.length; ++i) {
        Group_proxy* group = loadedProxy(groups[i]);
        if (group != nullptr && group->versions().length > 0) {
            raiseServerError(kMessageGroupsReused, kModule, kLineVersionedGroups);
            return -1;
        }
    }
    SavedGroupVersion_proxy* saved = loadedProxy(version->savedGroupVersion());
    if (saved == nullptr) return -1;
    if (saved->system() == system) {
        raiseServerError(kMessageOwnSystem, kModule, kLineOwnSystem);
        return -1;
    }
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    SystemCorporateLink_proxy* held = list == nullptr ? nullptr : loadedProxy(list->find(version->corporateGroup()));
    if (held != nullptr) {
        raiseServerError(kMessageInTheWay, kModule, kLineSameGroup) << objectHandle(held->corporateGroupVersion().get());
        return -1;
    }
    return 0;
}

int SystemVersionReuse::takeOver(CorporateGroupVersion_proxy* version, SavedGroupVersion_proxy* saved,
                                 const ConfigVersion& context, int mark) {
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    if (grewSince(mark) || takeOverDeclarations(items) != 0) return -1;
    const ORB_Sequence<FileVersion> versions = version->fileVersions();
    if (grewSince(mark)) return -1;
    return takeOverFileVersions(versions, saved, context);
}

int SystemVersionReuse::takeOverDeclarations(const ORB_Sequence<WorkItem>& items) {
    DeclarationProgress report(kMessageDeclarationProgress, kReuseReportEvery, items.length);
    for (int32_t i = 0; i < items.length; ++i) {
        report.before(i);
        if (takeOverDeclaration(items[i]) != 0) return -1;
    }
    report.after();
    return 0;
}

// A declaration another reuse holds must declare the same; any other takes the corporate
// properties.
int SystemVersionReuse::takeOverDeclaration(const WorkItem& item) {
    WorkItem_proxy* source = loadedProxy(item);
    const Item declared = source->item();
    WorkItem_proxy* held = loadedProxy(version_.findDeclareItem(declared, source->scope()));
    if (held == nullptr) {
        Item_proxy* named = loadedProxy(declared);
        FullName text(kMessageItemText);
        if (named != nullptr) text << named->qualifiedName(kQualifiedSeparator) << String(named->type());
        raiseServerError(kMessageNotCreated, kModule, kLineNotDeclared) << text.text();
        return -1;
    }
    if (held->status() == kReusedStatus) {
        if (held->compareDeclaration(item) != 0) {
            raiseServerError(kMessageInTheWay, kModule, kLineDeclarationDiffers) << objectHandle(held);
            return -1;
        }
    } else if (held->copyProperties(PropertyObject(source)) != 0) {
        return -1;
    }
    return held->addReuse(1);
}

int SystemVersionReuse::takeOverFileVersions(const ORB_Sequence<FileVersion>& versions,
                                             SavedGroupVersion_proxy* saved, const ConfigVersion& context) {
    const int all = versions.length;
    for (int32_t j = 0; j < all; ++j) {
        if (j > 0) progress(kMessageFileProgress, j, all);
        if (takeOverFileVersion(versions[j], saved, context) != 0) return -1;
    }
    if (all > 1) progress(kMessageFileProgress, all, all);
    return 0;
}

int SystemVersionReuse::takeOverFileVersion(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                                            const ConfigVersion& context) {
    const RepositoryObject named = objectHandle(corporate.get());
    const FileKey key = keyOf(corporate);
    const FileVersion here = version_.findFileVersion(key.name, FileType(key.type));
    if (!here.isNull()) {
        if (checkReusedCopy(here, corporate) == 0) return 0;
        raiseServerError(kMessageInTheWay, kModule, kLineNoReusedCopy) << objectHandle(here.get());
        return notReused(kLineFileNotReused, named);
    }
    const int selected = selectSiblingCopy(corporate, key.name, key.type);
    if (selected < 0) return notReused(kLineFileNotReused, named);
    if (selected > 0) return 0;
    return makeCopy(corporate, saved, context);
}

int SystemVersionReuse::selectSiblingCopy(const FileVersion& corporate, const String& name, const String& type) {
    System_proxy* system = loadedProxy(version_.system());
    File_proxy* file = system == nullptr ? nullptr : loadedProxy(system->findFile(name, FileType(type)));
    if (file == nullptr) return 0;
    const ORB_Sequence<FileVersion> versions = file->fileVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        if (checkReusedCopy(versions[i], corporate) != 0) continue;
        return version_.select(versions[i], kOwnSelection) == 0 ? 1 : -1;
    }
    return 0;
}

// The new file version is declared and made as the saved group declares its item.
int SystemVersionReuse::makeCopy(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                                 const ConfigVersion& context) {
    FileVersion_proxy* source = loadedProxy(corporate);
    File_proxy* file = source == nullptr ? nullptr : loadedProxy(source->file());
    if (file == nullptr) return -1;
    const Item item = file->item();
    WorkItem_proxy* declaration = loadedProxy(saved->findWorkItem(item));
    if (declaration == nullptr) {
        raiseServerError(kMessageNoCounterpart, kModule, kLineNoWorkItem) << objectHandle(item.get())
                                                                          << objectHandle(saved);
        return -1;
    }
    const Item::Scope scope = declaration->scope();
    WorkItem_proxy* declared = loadedProxy(version_.findDeclareItem(declaration->item(), scope));
    if (declared == nullptr) return -1;
    const int scopePhase = scope == Item::SystemScope ? kSystemScopePhase : kPhaseScopePhase;
    FileVersion_proxy* made = loadedProxy(
        version_.createFileVersion(declared->item(), scopePhase, file->type(), file->fileClass(), context));
    if (made == nullptr || made->copy(corporate) != 0 || made->markReused() != 0) return -1;
    return 0;
}

int SystemVersionReuse::storeLink(const CorporateGroupVersion& version) {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    const SystemCorporateLink link(new SystemCorporateLink_proxy(SystemVersion(&version_), version));
    return list == nullptr || link.get()->create() != 0 || list->insert(link) != 0 ? -1 : 0;
}

int SystemVersionReuse::checkReusedCopy(const FileVersion& candidate, const FileVersion& corporateVersion) {
    FileVersion_proxy* copy = loadedProxy(candidate);
    if (copy == nullptr || copy->status() != kReusedStatus) return -1;
    SystemCalls* system = callsOf<SystemCalls>(version_.system());
    if (system == nullptr) return -1;
    const FileVersion found = system->findReusedFileVersion(candidate);
    return !found.isNull() && found == corporateVersion ? 0 : -1;
}

// ---- what is reused ----

ORB_Sequence<CorporateGroupVersion> SystemVersionReuse::reused() {
    if (version_.ensureLoaded() != 0) return ORB_Sequence<CorporateGroupVersion>();
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    return list == nullptr ? ORB_Sequence<CorporateGroupVersion>() : list->corporateGroupVersions();
}

ORB_Sequence<CorporateGroupVersion> SystemVersionReuse::reusedIn(const FileVersion& version) {
    ORB_Sequence<CorporateGroupVersion> holding;
    if (refusedNull(version)) return holding;
    const FileKey key = keyOf(version);
    const ORB_Sequence<CorporateGroupVersion> all = reused();
    for (int32_t i = 0; i < all.length; ++i) {
        CorporateGroupVersion_proxy* corporate = loadedProxy(all[i]);
        if (corporate == nullptr || corporate->findFileVersion(key.name, key.type).isNull()) continue;
        *holding.at(holding.length, 1) = all[i];
    }
    return holding;
}

// ---- unuse ----

int SystemVersionReuse::notUnused() {
    raiseServerError(kMessageNotUnused, kModule, kLineNotUnused) << persistentObjectText(&version_);
    return -1;
}

int SystemVersionReuse::unuse(const CorporateGroupVersion& version) {
    if (refusedNull(version)) return notUnused();
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    CorporateGroupVersion_proxy* corporate = loadedProxy(version);
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    const SystemCorporateLink link = list == nullptr ? SystemCorporateLink() : list->find(version);
    if (link.isNull()) {
        raiseServerError(kMessageNotReusedHere, kModule, kLineNotReusedHere) << objectHandle(corporate)
                                                                             << persistentObjectText(&version_);
        return notUnused();
    }
    if (giveBack(corporate) != 0 || list->remove(link) != 0 || link.get()->destroy() != 0) return notUnused();
    return 0;
}

int SystemVersionReuse::giveBack(CorporateGroupVersion_proxy* version) {
    if (giveBackFileVersions(version->fileVersions()) != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version->savedGroupVersion());
    if (saved == nullptr || saved->loadItems() != 0) return -1;
    if (giveBackDeclarations(saved) != 0) {
        saved->discardItems();
        return -1;
    }
    return saved->discardItems();
}

int SystemVersionReuse::giveBackFileVersions(const ORB_Sequence<FileVersion>& versions) {
    const int all = versions.length;
    int removed = 0;
    for (int32_t j = 0; j < all; ++j) {
        if (removed > 0) progress(kMessageUnuseFileProgress, removed, all);
        if (giveBackFileVersion(versions[j], removed) != 0) return -1;
    }
    if (all > 1) progress(kMessageUnuseFileProgress, removed, all);
    return 0;
}

// A file version only this version selects goes, unless another reused version holds its
// file; one that other system versions select too is only deselected here. A link count that
// cannot be read fails.
int SystemVersionReuse::giveBackFileVersion(const FileVersion& corporate, int& removed) {
    const FileKey key = keyOf(corporate);
    const FileVersion here = version_.findFileVersion(key.name, FileType(key.type));
    FileVersion_proxy* held = loadedProxy(here);
    if (held == nullptr) {
        raiseServerError(kMessageNoCounterpart, kModule, kLineNoCounterpart) << objectHandle(corporate.get())
                                                                             << persistentObjectText(&version_);
        return 0;
    }
    const int links = held->referrerCount(kAnyLink);
    if (links < 0) return -1;
    if (links != 1) return version_.deselectFileVersion(here);
    if (reusedIn(here).length > 1) return 0;
    if (version_.removeFileVersion(here) != 0) return -1;
    ++removed;
    return 0;
}

int SystemVersionReuse::giveBackDeclarations(SavedGroupVersion_proxy* saved) {
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    DeclarationProgress report(kMessageUnuseDeclarationProgress, kUnuseReportEvery, items.length);
    for (int32_t i = 0; i < items.length; ++i) {
        report.before(i);
        WorkItem_proxy* source = loadedProxy(items[i]);
        WorkItem_proxy* held = source == nullptr ? nullptr : loadedProxy(version_.findWorkItem(source->item()));
        if (held != nullptr && held->removeReuse() != 0) return -1;
    }
    report.after();
    return 0;
}
