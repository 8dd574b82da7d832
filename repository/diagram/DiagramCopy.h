// DiagramCopy: the copy of one diagram version's content into another, which the graph and the
// matrix versions run with their own file infos, messages and lines (Graph_proxy::copyFrom,
// Matrix_proxy::copyFrom through copyFrom below).
//
// The target is opened for editing in a stored-form file info (Info: FSGraph or FSMatrix), every
// record it loaded is destroyed (so that the save deletes the present content), the source's
// content is read in as created records with fresh identifiers (from its stored file when it
// has no working file, else from the repository under a read lock "copy" unless this process
// holds one, released after), the file info is saved, and the target copies the source's
// declarations. The file info is cleared on every path, which ends the target's edit.
#pragma once

#include "base/PathName.h"
#include "message/Messages112.h"
#include "repository/ItemKeeper.h"
#include "repository/RepositoryObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/diagram/Diagram_proxy.h"

#include <string>

namespace diagramcopy {

// The reason of the source's read lock.
inline constexpr char kCopyReason[] = "copy";
// The source's stored file is restored at once: it is read in the same call.
inline constexpr int kImmediate = 1;

// The content of target (edited through a handle of the kind) replaced by source's: 0, or -1
// with the messages of the failing step.
template <class Info, class Handle>
int copyContent(Diagram_proxy& target, const Handle& self, const Handle& source) {
    auto* other = loadedProxy(source);
    if (other == nullptr) return -1;
    Info info;
    if (info.edit(self) != 0) return -1;
    while (info.components().count() > 0) delete info.components().at(info.components().count() - 1);
    const RepositoryObject object(static_cast<RepositoryObject_proxy*>(other));
    bool locked = false;
    int read = -1;
    if (other->hasWorkingFile() == 0) {
        if (other->FSFile::restore(kImmediate) == 0) read = info.load(other->path());
    } else if (readLockCount(object) != 0 || (locked = other->lockForRead(String(kCopyReason)) == 0)) {
        read = info.importFrom(source);
    }
    const int copied =
        read == 0 && info.save() == 0 && target.copyItems(ItemKeeper(static_cast<ItemKeeper_proxy*>(other))) == 0 ? 0
                                                                                                                  : -1;
    if (locked) other->unlock();
    info.clear();
    return copied;
}

// The copy of source into target, a diagram version of Kind's:
//     struct Kind {
//         using Info, Handle;                   // the file info (FSGraph) and handle (Graph)
//         static constexpr const char* kModule;
//         static constexpr int kMessageNoKind;  // no source of the kind (112198, 112197)
//         static constexpr int kLineNoKind, kLineNoKindClosed, kLineContentNotCopied;
//     };
// A source not of the kind gets kMessageNoKind naming it, then 112132 naming it and the target;
// a failed copy of the content 112132 as well; else the file version's copyFrom: 0 or -1.
template <class Kind, class Proxy>
int copyFrom(Proxy& target, const FileVersion& source) {
    const typename Kind::Handle other = handleAs<typename Kind::Handle>(source);
    const RepositoryObject named = widened<RepositoryObject>(source);
    if (other.isNull()) {
        raiseServerError(Kind::kMessageNoKind, Kind::kModule, Kind::kLineNoKind) << named;
        raiseServerError(kMessageNotCopied, Kind::kModule, Kind::kLineNoKindClosed) << named << objectHandle(&target);
        return -1;
    }
    if (copyContent<typename Kind::Info>(target, typename Kind::Handle(&target), other) != 0) {
        raiseServerError(kMessageNotCopied, Kind::kModule, Kind::kLineContentNotCopied) << named
                                                                                        << objectHandle(&target);
        return -1;
    }
    return target.FileVersion_proxy::copyFrom(source);
}

}  // namespace diagramcopy
