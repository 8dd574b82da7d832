// The copies of many file versions into a system version (module systemv). See
// repository/version/SystemVersionSelectiveCopy.h.
#include "repository/version/SystemVersionSelectiveCopy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "message/Messages112.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/project/System_proxy.h"
#include "repository/version/OwnSelection.h"
#include "repository/version/SelectEngine_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <string>

namespace {

// The progress text of the declarations about to be copied.
constexpr char kItemsFormat[] = " items";

// Appends handle to sequence unless seen holds its object already.
template <class Handle>
void appendOnce(ORB_Sequence<Handle>& sequence, OBIDSet& seen, const Handle& handle) {
    // Objects are told apart by id, so two handles to one object count once, and a handle without
    // an id is dropped. Appending A, B, A leaves A, B in the order of first sight.
    const OBID id = handleId(handle);
    if (id.isNil() || seen.contains(id)) return;
    seen.insert(id);
    *sequence.at(sequence.length, 1) = handle;
}

// The work items of unqualified items first, then those of qualified ones, each in its order.
ORB_Sequence<WorkItem> outermostFirst(const ORB_Sequence<WorkItem>& workItems) {
    ORB_Sequence<WorkItem> ordered;
    // Two passes over the same input split it and keep the given order within each half: with x
    // and y unqualified, x::a, x, y::b, y becomes x, y, x::a, y::b. Qualified items are not sorted
    // by depth, so among them the caller's order decides.
    for (const bool qualified : {false, true}) {
        for (int32_t i = 0; i < workItems.length; ++i) {
            WorkItem_proxy* workItem = loadedProxy(workItems[i]);
            Item_proxy* item = workItem == nullptr ? nullptr : loadedProxy(workItem->item());
            // A work item that cannot be loaded counts as unqualified. It thus stays in the
            // result, and copySelectedDeclaration refuses it with a message instead of losing it
            // silently.
            const bool isQualified = item != nullptr && !item->qualifier().isNull();
            if (isQualified == qualified) *ordered.at(ordered.length, 1) = workItems[i];
        }
    }
    return ordered;
}

}  // namespace

SystemVersionSelectiveCopy::SystemVersionSelectiveCopy(SystemVersion_proxy& version) : version_(version) {}

SystemVersionSelectiveCopy::~SystemVersionSelectiveCopy() = default;

// The answer is always -1, so a caller can raise the closing message and return its failure in one
// statement.
int SystemVersionSelectiveCopy::notCopied(int line, const RepositoryObject& object) {
    raiseServerError(kMessageNotCopied, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

void SystemVersionSelectiveCopy::reportItems(int count) {
    // The count is put before the text, so 12 gives "12 items".
    const String text = String(std::to_string(count).c_str()) + kItemsFormat;
    Messenger::report(Message::info(kMessageCarriedOn) << text << persistentObjectText(&version_));
}

void SystemVersionSelectiveCopy::reportFile(FileVersion_proxy* version) {
    Messenger::report(Message::info(kMessageCarriedOn) << objectHandle(version) << persistentObjectText(&version_));
}

// The way from a file version of another system to its counterpart here goes through the file's
// qualified name and type, not through its id. A null answer means no counterpart or no loadable
// file.
FileVersion SystemVersionSelectiveCopy::namesake(FileVersion_proxy* version) {
    File_proxy* file = loadedProxy(version->file());
    if (file == nullptr) return FileVersion();
    return version_.findFileVersion(file->qualifiedName(kQualifiedNameSeparator), file->type());
}

// ---- the selective copy ----

int SystemVersionSelectiveCopy::copy(const ORB_Sequence<FileVersion>& fileVers,
                                     const ORB_Sequence<String>& confSpecs, SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied,
                              const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    if (refusedStarts(fileVers, confSpecs) != 0) return -1;
    if (selectFromStarts(fileVers, confSpecs, configVersion) != 0) return -1;
    // An empty file or item selection ends the call with success: nothing is copied, and copied is
    // left as the caller passed it.
    if (selectedFiles_.length == 0 || selectedItems_.length == 0) return 0;
    // Report only ends before the first write. copied then names the source versions that would be
    // copied, whereas a real copy of another system's version names the receiving one.
    if (atConflict == kReportOnly) {
        copied = selectedFiles_;
        return 0;
    }
    return copySelection(selectedFiles_, selectedItems_, atConflict, copied);
}

// A start that would read a selection text that is not there, or has no file to take its type
// and system from, cannot be served: the call is refused before any engine runs.
int SystemVersionSelectiveCopy::refusedStarts(const ORB_Sequence<FileVersion>& fileVers,
                                       const ORB_Sequence<String>& confSpecs) {
    for (int32_t i = 0; i < fileVers.length; ++i) {
        if (refusedNull(fileVers[i])) return notCopied(kLineStartRefused, RepositoryObject());
        FileVersion_proxy* start = loadedProxy(fileVers[i]);
        File_proxy* file = loadedProxy(start->file());
        // A start with an external file needs no selection text, because selectFromStarts passes
        // over it.
        if (file != nullptr && file->isExternal() != 0) continue;
        // One text serves all starts; with several, each start needs one at its own index. Three
        // starts with two texts are refused at the third, where i is 2, while three starts with
        // one text pass.
        const bool noSpecification = confSpecs.length == 0 || (confSpecs.length > 1 && i >= confSpecs.length);
        if (file == nullptr || noSpecification) return notCopied(kLineStartRefused, objectHandle(start));
    }
    return 0;
}

int SystemVersionSelectiveCopy::selectFromStarts(const ORB_Sequence<FileVersion>& fileVers,
                                          const ORB_Sequence<String>& confSpecs,
                                          const ConfigVersion& configVersion) {
    for (int32_t i = 0; i < fileVers.length; ++i) {
        FileVersion_proxy* start = loadedProxy(fileVers[i]);
        // The file is used without a null check because refusedStarts has turned away starts
        // without one, so that check must run first.
        File_proxy* file = loadedProxy(start->file());
        if (file->isExternal() != 0) continue;
        System_proxy* system = loadedProxy(file->system());
        // The engine starts from the version selected in the given context for the start's own
        // system, which is not necessarily the system copied into. Without a system the source is
        // null.
        const SystemVersion source = system == nullptr ? SystemVersion() : system->selectedVersion(configVersion);
        const RepositoryObject sourceNamed = objectHandle(source.get());
        if (start->status() == Version_proxy::kMarked) {
            raiseServerError(kMessageMarked, kModule, kLineStartMarked)
                << catalogueMessageText(kMessageMarkedText) << objectHandle(start);
            return notCopied(kLineStartMarkedClosed, sourceNamed);
        }
        const String type = file->type();
        SelectEngine_proxy* engine = nullptr;
        // A single text is parsed once: the first engine made then serves the later starts too,
        // whatever their file type.
        if (confSpecs.length == 1 && !engines_.empty()) engine = engines_.front().get();
        // With several texts the engines are kept by file type. For starts of types A, B, A the
        // first two make an engine each, and the third runs on the engine of the first with the
        // text parsed there.
        for (const auto& made : engines_) {
            if (engine == nullptr && made->name() == type) engine = made.get();
        }
        if (engine == nullptr) {
            engines_.push_back(version_.newSelectEngine(type));
            engine = engines_.back().get();
            // Index i is within confSpecs here, since refusedStarts has refused a start beyond the
            // last text. A new engine has to be parsed before it can select.
            if (engine->parse(confSpecs.length == 1 ? confSpecs[0] : confSpecs[i]) != 0) {
                return notCopied(kLineNotParsed, sourceNamed);
            }
        } else {
            // A reused engine still holds the previous start's results. They were merged into the
            // selection at the end of that turn, so they can be cleared.
            engine->clearResults();
        }
        if (engine->select(source, configVersion, fileVers[i]) != 0) return notCopied(kLineNotRun, sourceNamed);
        // The results of the starts are merged, and the id sets are kept across turns, so a file
        // version reached from two starts is copied once.
        for (int32_t f = 0; f < engine->fileVersions.length; ++f) {
            appendOnce(selectedFiles_, selectedFileIds_, engine->fileVersions[f]);
        }
        for (int32_t w = 0; w < engine->workItems.length; ++w) {
            appendOnce(selectedItems_, selectedItemIds_, engine->workItems[w]);
        }
    }
    return 0;
}

// ---- the copy engine ----

int SystemVersionSelectiveCopy::copySelection(const ORB_Sequence<FileVersion>& fileVersions,
                                       const ORB_Sequence<WorkItem>& workItems, SystemVersion::Conflict atConflict,
                                       ORB_Sequence<FileVersion>& copied) {
    // These checks are made here as well, so the copy does not depend on copy having run before
    // it.
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    // The whole selection is checked before the first write. The declarations then come before the
    // files, because copyFile makes a missing file only for a definition that can be seen here.
    if (checkSelection(fileVersions, atConflict, copied) != 0) return -1;
    if (copyDeclarations(workItems, atConflict) != 0) return -1;
    return copyFiles(fileVersions, atConflict, copied);
}

// A conflict is looked up by the qualified name, the key the copy itself overwrites by: a
// nested file that exists here is a conflict too.
int SystemVersionSelectiveCopy::checkSelection(const ORB_Sequence<FileVersion>& fileVersions, int atConflict,
                                        ORB_Sequence<FileVersion>& copied) {
    // Refusals and conflicts are counted rather than returned at once, so one call reports each
    // marked version and gathers the conflicts of the whole selection.
    int errors = 0;
    int conflicts = 0;
    const System own = version_.system();
    for (int32_t i = 0; i < fileVersions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(fileVersions[i]);
        File_proxy* file = version == nullptr ? nullptr : loadedProxy(version->file());
        if (version != nullptr && version->status() == Version_proxy::kMarked) {
            raiseServerError(kMessageMarkedNotCopied, kModule, kLineSelectionMarked)
                << catalogueMessageText(kMessageMarkedText) << objectHandle(version);
            ++errors;
            continue;
        }
        // This also catches a version that could not be loaded. It raises no message of its own at
        // this point; the closing message after the loop speaks for it.
        if (file == nullptr) {
            ++errors;
            continue;
        }
        // Only versions of another system can conflict, since own ones are merely selected, and
        // the lookup is needed only in the mode that stops on a conflict.
        if (file->system() == own || atConflict != kStopOnConflict) continue;
        const FileVersion existing = namesake(version);
        if (existing.isNull()) continue;
        *copied.at(copied.length, 1) = existing;
        ++conflicts;
    }
    // Refusals are answered before conflicts and leave the transaction as it is, even when both
    // were counted.
    if (errors > 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineSelectionRefused)
            << catalogueMessageText(kMessageSelectionRefused) << persistentObjectText(&version_);
        return -1;
    }
    // No message is raised for conflicts: the answer is -1 together with the versions in the way,
    // which the loop put into copied. An active transaction is aborted here, so the caller must
    // not carry on in it.
    if (conflicts > 0) {
        if (Transaction::active()) Transaction::abort();
        return -1;
    }
    return 0;
}

int SystemVersionSelectiveCopy::copyDeclarations(const ORB_Sequence<WorkItem>& workItems, int atConflict) {
    // Declarations of unqualified items go first, so that a nested item finds its enclosing one
    // declared when both are in the selection.
    const ORB_Sequence<WorkItem> ordered = outermostFirst(workItems);
    reportItems(ordered.length);
    ExceptionHandler& stack = ExceptionHandler::instance();
    stack.setMark(stack.count());
    for (int32_t i = 0; i < ordered.length; ++i) {
        if (copySelectedDeclaration(ordered[i], atConflict) != 0) return -1;
    }
    return 0;
}

// The declaration seen here is taken over into this version before the copied one replaces
// its properties, unless the mode keeps what is seen.
int SystemVersionSelectiveCopy::copySelectedDeclaration(const WorkItem& workItem, int atConflict) {
    WorkItem_proxy* source = loadedProxy(workItem);
    const RepositoryObject named = objectHandle(source);
    if (source == nullptr) return notCopied(kLineDeclarationNotCopied, named);
    const WorkItem found = version_.findDeclaration(source->item(), version_.currentContext());
    WorkItem_proxy* seen = loadedProxy(found);
    // The declaration found may belong to another keeper that is merely in reach of the context;
    // the owner's id tells whether this version holds it.
    const bool heldHere = seen != nullptr && handleId(seen->owner()) == version_.id();
    // The work item to copy is the one already held here, so there is nothing to take over.
    if (heldHere && found == workItem) return 0;
    ExceptionHandler& stack = ExceptionHandler::instance();
    // The mark records the stack's height before the steps below, so it has to be set before one
    // of them can raise a message.
    stack.setMark(stack.count());
    // With nothing seen there is no conflict, and the definition is taken over in whatever mode
    // was asked for.
    if (seen == nullptr) {
        return version_.takeOverDefinition(workItem).isNull() ? notCopied(kLineDeclarationNotCopied, named) : 0;
    }
    // To keep what exists, it is enough that a declaration is seen from here; this version need
    // not hold it itself.
    if (atConflict == kKeepExisting) return 0;
    // A declaration held elsewhere is moved here first, one held here is not moved, and a failed
    // move skips the takeover on the next line.
    const bool taken = heldHere || !version_.moveDeclaration(found, 1).isNull();
    if (taken && !version_.takeOverDefinition(workItem).isNull()) return 0;
    // Only the stop-on-conflict mode goes past this line: it answers -1 without the closing
    // message and aborts an active transaction.
    if (atConflict != kStopOnConflict) return notCopied(kLineDeclarationNotCopied, named);
    stack.removeFrom(-1);
    if (Transaction::active()) Transaction::abort();
    return -1;
}

int SystemVersionSelectiveCopy::copyFiles(const ORB_Sequence<FileVersion>& fileVersions, int atConflict,
                                   ORB_Sequence<FileVersion>& copied) {
    for (int32_t i = 0; i < fileVersions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(fileVersions[i]);
        // Progress is reported before the copy, so the last file reported is the one at which a
        // failure occurred.
        reportFile(version);
        if (copyFile(version, atConflict, copied) != 0) return notCopied(kLineFileNotCopied, objectHandle(version));
    }
    return 0;
}

// An own file's version is selected here; another system's gives its contents to this
// version's file of the same qualified name and type, made for the definition seen here when
// missing.
int SystemVersionSelectiveCopy::copyFile(FileVersion_proxy* version, int atConflict, ORB_Sequence<FileVersion>& copied) {
    const FileVersion source(version);
    File_proxy* file = loadedProxy(version->file());
    // A file of the own system needs no second copy of its contents: selecting the version is
    // enough, and the mode that keeps what exists leaves the selection alone.
    if (file->system() == version_.system()) {
        if (atConflict == kKeepExisting) return 0;
        if (version_.select(source, kOwnSelection) != 0) return -1;
        *copied.at(copied.length, 1) = source;
        return 0;
    }
    const ConfigVersion context = version_.currentContext();
    const FileType type = file->type();
    const WorkItem definition = version_.findDefinition(file->item(), context);
    // The target is searched among the versions selected here, after the declarations were copied;
    // finding one means its contents are overwritten unless the mode keeps them.
    FileVersion target = namesake(version);
    if (atConflict == kKeepExisting && !target.isNull()) return 0;
    // A file version is made only when none is here and a definition is seen to hang it on.
    // Without a definition the target stays null, and the receiver check below turns that into -1.
    if (target.isNull() && !definition.isNull()) {
        // The flag is 0 only for a version that began system-local. Phase scope and phase
        // reference both give 1.
        const int scopePhase = version->initialScope() != Item::SystemScope ? 1 : 0;
        // The new file is made for the item of the definition seen here, not for the item of the
        // source file, while type and class are taken from the source.
        target = version_.createFileVersion(loadedProxy(definition)->item(), scopePhase, type, file->fileClass(), context);
    }
    FileVersion_proxy* receiver = loadedProxy(target);
    // This covers a missing definition, a failed creation and a failed copy alike; copyFiles adds
    // the message that names the source. Only a target that received its contents is added to
    // copied.
    if (receiver == nullptr || receiver->copy(source) != 0) return -1;
    *copied.at(copied.length, 1) = target;
    return 0;
}

// ---- the group copy ----

int SystemVersionSelectiveCopy::copyContents(const ORB_Sequence<FileVersion>& fileVersions,
                                      const ORB_Sequence<WorkItem>& workItems, const System& from,
                                      const ConfigVersion& configVersion) {
    reportItems(workItems.length);
    // The work items are taken over in the order given, with no conflict mode and no sorting, so
    // the caller decides which comes first. As in copySelection, they precede the files.
    for (int32_t i = 0; i < workItems.length; ++i) {
        if (version_.takeOverDefinition(workItems[i]).isNull()) {
            return notCopied(kLineContentsDeclarationNotCopied, objectHandle(workItems[i].get()));
        }
    }
    // The system is compared once for the whole group, so the caller must pass file versions that
    // belong to from. A mixed sequence would be treated as if it came from one system.
    const bool ownSystem = from == version_.system();
    for (int32_t i = 0; i < fileVersions.length; ++i) {
        // Nulls are refused as they are reached, not beforehand, so file versions ahead of the
        // null one have been handled already.
        if (refusedNull(fileVersions[i])) return notCopied(kLineContentsNullFile, RepositoryObject());
        FileVersion_proxy* version = loadedProxy(fileVersions[i]);
        const RepositoryObject named = objectHandle(version);
        if (ownSystem) {
            if (version_.select(fileVersions[i], kOwnSelection) != 0) return notCopied(kLineContentsFileNotCopied, named);
            continue;
        }
        const FileVersion existing = namesake(version);
        // The version selected here under the same name and type gives way before the copy is
        // made. Having none is no error; failing to deselect one ends the group copy.
        if (!existing.isNull() && version_.deselect(existing) != 0) {
            return notCopied(kLineContentsFileNotCopied, named);
        }
        reportFile(version);
        // copy answers the new version as a handle, so a null handle is the failure. The message
        // names the source version, as named was taken from it.
        if (version_.copy(fileVersions[i], configVersion).isNull()) return notCopied(kLineContentsFileNotCopied, named);
    }
    return 0;
}
