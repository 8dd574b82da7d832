// The background file of the diagram versions (module diagram): the content rows written to
// the diagram file at the working-file path when a version is deactivated, and read back as
// rows when it is activated. A file class 1 is a matrix ("@(#)MATRIX 1.0", FSMatrix.h), any
// other a graph ("@(#)GRAPH 1.0", FSGraph.h). See repository/diagram/Diagram_proxy.h.
//
// The rows are removed only once the file is written. Reading back gives every part a fresh
// identifier (the one stored serves to re-link the parts while the file is read), and the
// appliers make the rows while the version's status is 5. The read lock taken for the restore
// is given up by the file info's clear, which ends the edit it took; when the file info never
// took the edit, the restore gives it up itself.
#include "repository/diagram/Diagram_proxy.h"

#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/Graph.h"
#include "repository/Matrix.h"
#include "repository/diagram/Graph_proxy.h"
#include "repository/diagram/Matrix_proxy.h"
#include "repository/fileinfo/FSGraph.h"
#include "repository/fileinfo/FSMatrix.h"

namespace {

constexpr char kRestoreReason[] = "restoring from background";

// The content of diagram (through handle) loaded into a stored-form file info and written to
// path: 0 or -1.
template <class Info, class Handle>
int writeBackground(const Handle& handle, const PathName& path) {
    Info info;
    return info.load(handle) == 0 && info.save(path) == 0 ? 0 : -1;
}

// The file at path read into a stored-form file info bound to diagram (through handle) for
// editing, then saved: 0 or -1. A refused attach took no edit: the read lock is given up here.
template <class Info, class Handle>
int readBackground(Diagram_proxy& diagram, const Handle& handle, const PathName& path) {
    Info info;
    if (info.attachForEdit(handle) != 0) {
        diagram.unlock();
        return -1;
    }
    return info.load(path) == 0 && info.save() == 0 ? 0 : -1;
}

}  // namespace

int Diagram_proxy::saveBackground() {
    const PathName file = path();
    const int written = isMatrix() != 0 ? writeBackground<FSMatrix>(proxyAs<Matrix>(this), file)
                                        : writeBackground<FSGraph>(proxyAs<Graph>(this), file);
    return written == 0 ? removeContents() : -1;
}

int Diagram_proxy::restoreBackground() {
    const PathName file = path();
    if (lockForRead(String(kRestoreReason)) != 0) return -1;
    return isMatrix() != 0 ? readBackground<FSMatrix>(*this, proxyAs<Matrix>(this), file)
                           : readBackground<FSGraph>(*this, proxyAs<Graph>(this), file);
}
