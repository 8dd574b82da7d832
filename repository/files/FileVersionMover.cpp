// Moving file versions between files and system versions. See
// repository/files/FileVersionMover.h.
#include "repository/files/FileVersionMover.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "message/Messages112.h"
#include "repository/PropertyReference.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/DiskChangeTiming.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSFile.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The class names that tell the referrers apart.
constexpr char kFileReferenceClass[] = "SystemFileReference";
constexpr char kFilePropertyClass[] = "FilePropertyReference";
constexpr char kItemPropertyClass[] = "ItemPropertyReference";
constexpr char kLinkClass[] = "SystemFileLink";
// Unlike the names above, this is not a referrer's class but the class of an object that an item
// property reference may refer to.
constexpr char kSystemClass[] = "System";

// A version's status through its version part (the keeper has one of the same name).
int versionStatus(SystemVersion_proxy* version) {
    return static_cast<Version_proxy*>(version)->status();
}

// As with the status, the cast chooses the version part's member.
ConfigVersion contextOf(SystemVersion_proxy* version) {
    return static_cast<Version_proxy*>(version)->currentContext();
}

bool isClass(const ORB_object& object, const char* className) {
    // The comparison is by exact class name, so an object of a derived class with its own name
    // does not match; a null object matches nothing.
    return !object.isNull() && object.get()->id().className == String(className);
}

// Brings handles of different classes to one common type, so that referrers can keep them in a
// single list and isClass can sort them out later.
template <class Handle>
ORB_object asObject(const Handle& handle) {
    return ORB_object(static_cast<ORB_proxy*>(handle.get()));
}

template <class Handle>
Versionable versionableOf(const Handle& handle) {
    return handleAs<Versionable>(handle);
}

template <class Handle>
void appendObjects(std::vector<ORB_object>& all, const ORB_Sequence<Handle>& found) {
    for (int32_t i = 0; i < found.length; ++i) all.push_back(asObject(found[i]));
}

// A file of the tree without a history of its own: the old place of a moved working file.
class LeftFile : public FSFile {
public:
    // Made in carryContents for the old path, because by then the version itself answers for its
    // new place. It reports no stored place and an existing working file, which leaves just the
    // working file for remove to deal with.
    explicit LeftFile(const PathName& path) : FSFile(path) {}
    int location(FSDir&, String&, String&, int&) override { return 0; }
    int hasWorkingFile() override { return 1; }
};

// The system a referrer lies in, and its system version.
System referrerSystem(const ORB_object& referrer) {
    if (isClass(referrer, kFileReferenceClass)) return SystemFileReference::narrow(referrer)->system();
    if (isClass(referrer, kLinkClass)) return SystemFileLink::narrow(referrer)->system();
    // File and item property references share this interface, so one branch serves both; an object
    // that is none of the handled kinds gives a null system.
    const PropertyReference reference = PropertyReference::narrow(referrer);
    return reference.isNull() ? System() : reference->system();
}

// Chooses by class just as referrerSystem does. recreate uses the answer as the system version
// that loses the referrer.
SystemVersion referrerVersion(const ORB_object& referrer) {
    if (isClass(referrer, kFileReferenceClass)) return SystemFileReference::narrow(referrer)->systemVersion();
    if (isClass(referrer, kLinkClass)) return SystemFileLink::narrow(referrer)->systemVersion();
    const PropertyReference reference = PropertyReference::narrow(referrer);
    return reference.isNull() ? SystemVersion() : reference->systemVersion();
}

// moveReferences skips whatever is not listed here. retarget and recreate rely on this: their last
// branches test no class and take the referrer for the one kind that is left. A new kind needs a
// branch in both as well as an entry here.
bool known(const ORB_object& referrer) {
    return isClass(referrer, kFileReferenceClass) || isClass(referrer, kFilePropertyClass) ||
           isClass(referrer, kItemPropertyClass) || isClass(referrer, kLinkClass);
}

// An item property reference to a system refers to the target system, any other to the
// target file.
Versionable newObjectOf(const ItemPropertyReference& reference, const File& targetFile, const System& targetSystem) {
    // The referred object decides, not the reference's own class: a reference to a system must go
    // on referring to a system after the move.
    const Versionable referred = reference->referredObject();
    return isClass(asObject(referred), kSystemClass) ? versionableOf(targetSystem) : versionableOf(targetFile);
}

}  // namespace

// Returns the message so that the caller can append its arguments, which must follow in the order
// the message text expects.
Message& FileVersionMover::raise(int number, int line) {
    return raiseServerError(number, kModule, line);
}

// Where a version's contents lie at one moment. relocate fills one before the move, and
// carryContents fills the store part of a second one after it and compares the two. A stored value
// of 0 stands for no place in the store.
struct FileVersionMover::Place {
    PathName path;
    bool deactivated = false;
    int stored = 0;
    FSDir dir;
    String name;
    String key;
    int isBinary = 0;
};

// The mover works on the caller's file, the one the version leaves, so that file must outlive the
// mover.
FileVersionMover::FileVersionMover(File_proxy& file) : file_(file) {}

// Checks the arguments and the right to modify, finds or makes the target file, then relocates the
// version and last moves what refers to it. Returns 0 or -1. Several of the calls report failure
// just by adding to the error stack, so its growth is tested between the steps.
int FileVersionMover::moveVersion(const FileVersion& version, const SystemVersion& target, const Item& item,
                                  const ConfigVersion& context) {
    if (refusedNull(version) || refusedNull(target) || refusedNull(item)) {
        raise(kMessageNotMoved, kLineNullClosed) << objectHandle(version.get());
        return -1;
    }
    FileVersion_proxy* moving = version.get();
    // Adds the closing message on top of the one that tells the cause and gives -1, so a refusal
    // can be written as a single return.
    const auto notMoved = [moving](int line) {
        raise(kMessageNotMoved, line) << objectHandle(moving);
        return -1;
    };
    if (file_.checkPermission(Controlled::Modify) != 0) return -1;
    const System targetSystem = target->system();
    const FileType type = file_.type();
    System_proxy* targetHolder = loadedProxy(targetSystem);
    if (targetHolder == nullptr) return notMoved(kLineNoTargetFile);
    File targetFile = targetHolder->findFile(item, type);
    // A file of the same item and type but another file class cannot take the version, so the move
    // stops before anything is changed.
    if (!targetFile.isNull() && targetFile->fileClass() != file_.fileClass()) {
        raise(kMessageExists, kLineOtherClass);
        return notMoved(kLineOtherClassClosed);
    }
    ConfigVersion workingContext = context;
    // Without a given context the version's own is used, and that requires a working version. A
    // caller that passes a context skips this status check.
    if (workingContext.isNull()) {
        if (moving->status() != Version_proxy::kWorking) {
            raise(kMessageNotWorking, kLineNotWorking) << objectHandle(moving);
            return notMoved(kLineNotWorkingClosed);
        }
        workingContext = moving->currentContext();
    }
    System_proxy* ownSystem = loadedProxy(file_.system());
    // The system version that the moving version leaves: the one selected in the working context
    // for the file's own system. Without it the move cannot tell whether source and target are the
    // same.
    const SystemVersion own = ownSystem == nullptr ? SystemVersion() : ownSystem->selectedVersion(workingContext);
    if (own.isNull()) return notMoved(kLineNoOwnVersion);
    // True when the version stays in its system version and changes just its item. This decides
    // the progress text, the short cut below and how the references are treated.
    const bool same = own == target;
    reportProgress(moving, item, targetSystem, same);
    // The mark is taken after the lookups above, so messages already on the stack do not count as
    // failures of the steps below.
    const int mark = errors().count();
    if (targetFile.isNull()) {
        // When the file's one version moves within its system version to an item that has no such
        // file yet, the file itself gets the new item and nothing needs relocating. With two
        // versions this would drag the other one along, so a new file is made instead.
        if (same && file_.fileVersions().length == 1) return file_.setItem(item);
        targetFile = madeTargetFile(own, targetSystem, item, workingContext);
        if (targetFile.isNull()) return notMoved(kLineNoTargetFile);
    }
    if (errorStackGrewSince(mark)) return -1;
    // The target system version may hold one version of a file; if it already has one of the
    // target file, the move is refused.
    if (!target->findFileVersion(targetFile).isNull()) {
        raise(kMessageExists, kLineHeld);
        return notMoved(kLineHeldClosed);
    }
    // The number is asked for with a null predecessor and the target's configuration, so it
    // follows the target file's numbering and not the old one.
    const VersionNumber number = targetFile->nextVersionNumber(FileVersion(), target->config());
    if (errorStackGrewSince(mark)) return -1;
    // Relocation comes first, so the version already belongs to the target file when referrers are
    // pointed at that file.
    if (relocate(moving, targetFile, number) != 0) return notMoved(kLineNotRelocated);
    if (moveReferences(version, target, targetFile, same ? 1 : 0) != 0) return notMoved(kLineReferencesNotMoved);
    // Catches failures that gave no return value, such as those of the two list changes in
    // relocate.
    return errorStackGrewSince(mark) ? -1 : 0;
}

void FileVersionMover::reportProgress(FileVersion_proxy* version, const Item& item, const System& targetSystem,
                                      bool same) {
    // Within one system version the text names the version and the file name it will have;
    // otherwise it names the version's file and the target system. It must run before relocate,
    // while file() still gives the old file.
    Message& progress = Message::info(kMessageProgress);
    if (same) {
        progress << objectHandle(version)
                 << File_proxy::makeFullName(item->qualifiedName(kQualifiedNameSeparator), file_.type()).text();
    } else {
        const File versionFile = version->file();
        progress << versionFile->fullName() << targetSystem->fullName();
    }
    Messenger::report(progress);
}

// The new file is declared with the scope of the old file's item in its own system version:
// a phase or phase reference declaration makes a phase-scope file.
File FileVersionMover::madeTargetFile(const SystemVersion& own, const System& targetSystem, const Item& item,
                                      const ConfigVersion& context) {
    const WorkItem declaration = own->findDeclaration(file_.item(), context);
    // Without a declaration of the old item there is no scope to take over, so no file is made and
    // moveVersion refuses the move.
    if (declaration.isNull()) return File();
    const Item::Scope scope = declaration->scope();
    const int scopePhase = scope == Item::PhaseScope || scope == Item::PhaseRefScope ? 1 : 0;
    return targetSystem->createFile(item, scopePhase, file_.type(), file_.fileClass());
}

// The old list's removal and the new list's addition are judged by the stack's growth.
int FileVersionMover::relocate(FileVersion_proxy* version, const File& targetFile, const VersionNumber& number) {
    // A handle of its own for the version while it is in neither list; the new list receives this
    // handle at the end.
    const FileVersion moving(version);
    Place from;
    // The old place must be noted now, since path and location answer for the new file once the
    // version is relocated.
    from.path = version->path();
    from.deactivated = version->status() == Version_proxy::kDeactivated;
    from.stored = version->location(from.dir, from.name, from.key, from.isBinary);
    FileVersionList_proxy* oldList = loadedProxy(file_.fileVersionList());
    if (oldList != nullptr) oldList->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version)));
    // The version is relocated without a predecessor, in line with the number that moveVersion
    // asked for.
    if (version->relocate(Version(), versionableOf(targetFile), number) != 0) return -1;
    version->followFile();
    // Must follow the relocation, because it compares the noted place with what the version
    // answers now.
    if (carryContents(version, from) != 0) return -1;
    FileVersionList_proxy* newList = loadedProxy(targetFile->fileVersionList());
    if (newList != nullptr) newList->add(moving);
    return 0;
}

// Takes the contents to the new place. A version that is not deactivated has its working file
// copied and the old one removed; a deactivated one has its stored contents moved by way of the
// working path. File operations are deferred to the commit.
int FileVersionMover::carryContents(FileVersion_proxy* version, const Place& from) {
    if (!from.deactivated) {
        // No old file name, or the same full path as before, means there is nothing to carry.
        // Without the second test the removal below would hit the very file that was to be kept.
        if (from.path.name().isEmpty() || String(from.path.fullName()) == String(version->path().fullName())) return 0;
        FSFile& working = *version;
        // The copy is asked for before the removal, and a failed copy returns at once, so the old
        // file is not given up without a new one.
        if (working.copyFrom(from.path, kDeferredToCommit) != 0) return -1;
        LeftFile left(from.path);
        return left.remove(kDeferredToCommit);
    }
    Place to;
    to.stored = version->location(to.dir, to.name, to.key, to.isBinary);
    // Contents can be carried only between two places in the store; if one is lacking, or both
    // have the same directory and name, nothing is done.
    if (from.stored == 0 || to.stored == 0) return 0;
    if (from.dir.path() == to.dir.path() && from.name == to.name) return 0;
    // The contents are fetched from the old directory under the old name and key to the version's
    // new path; store then puts them in the new place from there.
    if (from.dir.retrieveVersion(version->path(), from.name, from.key, from.isBinary, kDeferredToCommit) != 0) {
        return -1;
    }
    FSFile& working = *version;
    return working.store(kDeferredToCommit);
}

// ---- the references ----

std::vector<ORB_object> FileVersionMover::referrers(const FileVersion& version) {
    // Fixed references and links are looked up by the version, selected and file property
    // references by its file, and item property references by the file's item. The last two groups
    // can therefore hold referrers that do not name this version itself.
    const File self(&file_);
    std::vector<ORB_object> all;
    appendObjects(all, SystemFileReference_proxy::fixedReferences(version));
    appendObjects(all, SystemFileReference_proxy::selectedReferences(self));
    appendObjects(all, FilePropertyReference_proxy::referencesToFile(self));
    appendObjects(all, ItemPropertyReference_proxy::findByItem(file_.item()));
    appendObjects(all, version->systemVersionLinks());
    return all;
}

int FileVersionMover::moveReferences(const FileVersion& version, const SystemVersion& target, const File& targetFile,
                                     int same) {
    const System targetSystem = target->system();
    const System ownSystem = file_.system();
    const int mark = errors().count();
    // The list is complete before the first referrer is changed, so later changes cannot alter
    // what is visited. A lookup that failed would leave it short, hence the test of the stack
    // before the loop.
    const std::vector<ORB_object> all = referrers(version);
    if (errorStackGrewSince(mark)) return -1;
    for (const ORB_object& referrer : all) {
        if (!known(referrer)) continue;
        const bool elsewhere = !(referrerSystem(referrer) == ownSystem);
        if (errorStackGrewSince(mark)) return -1;
        // Within one system version each referrer stays where it is and gets the new object.
        // Otherwise that holds just for referrers in other systems: when a version goes from
        // system A to B, a reference in C is retargeted, while one in A is made anew in B.
        const int moved = same != 0 || elsewhere ? retarget(referrer, targetFile, targetSystem)
                                                 : recreate(referrer, version, target, targetFile, targetSystem);
        if (moved != 0 || errorStackGrewSince(mark)) return -1;
    }
    return 0;
}

// Changes the referrer in place, so it keeps its system version, name and type. Returns the
// setter's result, or for a link a result taken from the error stack.
int FileVersionMover::retarget(const ORB_object& referrer, const File& targetFile, const System& targetSystem) {
    if (isClass(referrer, kFileReferenceClass)) {
        return SystemFileReference::narrow(referrer).get()->setReferredFile(targetFile);
    }
    if (isClass(referrer, kFilePropertyClass)) {
        return FilePropertyReference::narrow(referrer).get()->setRefFile(targetFile);
    }
    if (isClass(referrer, kItemPropertyClass)) {
        const ItemPropertyReference reference = ItemPropertyReference::narrow(referrer);
        return reference.get()->setReferredObject(newObjectOf(reference, targetFile, targetSystem));
    }
    // What is left after the three tests is a link, since moveReferences lets through just the
    // known classes. The result of changeFile is not used, so the stack tells whether it failed.
    const int mark = errors().count();
    SystemFileLink::narrow(referrer).get()->changeFile(targetFile);
    return errorStackGrewSince(mark) ? -1 : 0;
}

// Makes an equal referrer in the target system and then removes the old one from its system
// version. The old version must be a working one, because it loses a member.
int FileVersionMover::recreate(const ORB_object& referrer, const FileVersion& version, const SystemVersion& target,
                               const File& targetFile, const System& targetSystem) {
    const SystemVersion oldVersion = referrerVersion(referrer);
    SystemVersion_proxy* old = loadedProxy(oldVersion);
    if (old == nullptr) return -1;
    if (versionStatus(old) != Version_proxy::kWorking) {
        raise(kMessageNotWorking, kLineReferrerNotWorking) << objectHandle(old);
        raise(kMessageReferencesNotMoved, kLineReferrerNotWorkingClosed) << file_.fullName()
                                                                         << objectHandle(target.get());
        return -1;
    }
    const ConfigVersion context = contextOf(old);
    // The new home is the version that the target system has selected in the old version's
    // context, which need not be the target of the move itself.
    const SystemVersion newVersion = targetSystem->selectedVersion(context);
    if (newVersion.isNull()) {
        // Looked up just for the message, which names the phase version where the selection is
        // lacking; without a phase a null one is named.
        Phase_proxy* phase = loadedProxy(old->phase());
        const PhaseVersion selected = phase == nullptr ? PhaseVersion() : phase->selectedVersion(context);
        raise(kMessageNoSelection, kLineNoSelection) << targetSystem->fullName() << objectHandle(selected.get());
        return -1;
    }
    if (isClass(referrer, kLinkClass)) return recreateLink(referrer, version, oldVersion, newVersion, target);
    if (isClass(referrer, kFileReferenceClass)) {
        const SystemFileReference reference = SystemFileReference::narrow(referrer);
        // A fixed reference goes on naming this very version, a selected one names the target file
        // and leaves the version open.
        const bool fixed = reference->status() == SystemFileReference_proxy::kFixed;
        const SystemFileReference made =
            fixed ? newVersion->createFixedFileReference(reference->name(), reference->type(), version, context)
                  : newVersion->createSelectedFileReference(reference->name(), reference->type(), targetFile, context);
        // The old reference is removed only after the new one exists, so a failed creation leaves
        // the old one in place.
        return made.isNull() || old->remove(reference) != 0 ? -1 : 0;
    }
    const PropertyReference reference = PropertyReference::narrow(referrer);
    PropertyReference made;
    if (isClass(referrer, kFilePropertyClass)) {
        made = PropertyReference(newVersion->createFilePropRef(reference->name(), reference->type(), targetFile).get());
    } else {
        const ItemPropertyReference itemReference = ItemPropertyReference::narrow(referrer);
        // The referred object is replaced through newObjectOf, while the name, type and referred
        // item are taken over unchanged.
        made = PropertyReference(newVersion
                                     ->createItemPropRef(reference->name(), reference->type(),
                                                         newObjectOf(itemReference, targetFile, targetSystem),
                                                         itemReference->referredItem())
                                     .get());
    }
    return made.isNull() || old->remove(reference) != 0 ? -1 : 0;
}

int FileVersionMover::recreateLink(const ORB_object& referrer, const FileVersion& version,
                                   const SystemVersion& oldVersion, const SystemVersion& newVersion,
                                   const SystemVersion& target) {
    const SystemFileLink link = SystemFileLink::narrow(referrer);
    SystemFileLinkList_proxy* newList = loadedProxy(newVersion->fileLinkList());
    SystemFileLinkList_proxy* oldList = loadedProxy(oldVersion->fileLinkList());
    if (newList == nullptr || oldList == nullptr) return -1;
    // The link functions take the general version and link classes, so the handles are widened
    // here.
    const Version holder(static_cast<Version_proxy*>(newVersion.get()));
    const Version held(static_cast<Version_proxy*>(version.get()));
    const LinkObject old(static_cast<LinkObject_proxy*>(link.get()));
    // The three steps run in this order and stop at the first failure: the new link with the old
    // status, then the removal from the old list, then the end of the old link object.
    if (newList->createLink(holder, held, link->status()).isNull() || oldList->removeLink(old) != 0 ||
        link.get()->destroy() != 0) {
        return -1;
    }
    // In the target version itself the declaration is left alone. In another version it has to
    // come along, unless it is a phase reference, which stays where it is.
    if (newVersion == target) return 0;
    // The file still has its old item here, so this finds the declaration that belongs to the link
    // just replaced.
    const WorkItem declaration = oldVersion.get()->findWorkItem(file_.item());
    if (!declaration.isNull() && declaration->scope() == Item::PhaseRefScope) return 0;
    return newVersion.get()->moveDeclaration(declaration, 0).isNull() ? -1 : 0;
}
