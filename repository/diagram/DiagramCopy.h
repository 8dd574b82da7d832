// DiagramCopy: the copy of one diagram version's content into another, which the graph and the
// matrix versions run with their own file infos (Graph_proxy::copyFrom, Matrix_proxy::copyFrom).
//
// The target is opened for editing in a stored-form file info (Info: FSGraph or FSMatrix), every
// record it loaded is destroyed (so that the save deletes the present content), the source's
// content is read in as created records with fresh identifiers (from its stored file when it
// has no working file, else from the repository under a read lock "copy" unless this process
// holds one, released after), the file info is saved, and the target copies the source's
// declarations. The file info is cleared on every path, which ends the target's edit.
#pragma once

#include "base/PathName.h"
#include "repository/ItemKeeper.h"
#include "repository/RepositoryObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RepositoryObject_proxy.h"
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

}  // namespace diagramcopy
