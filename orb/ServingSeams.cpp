// The built-in administration seam (a server without administration) and the installed seams
// of the server side.
#include "orb/ServingSeams.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_object.h"

namespace {

constexpr char kServingSeamsModule[] = "ServingSeams";

// Null stands for the built-in seam, so current can answer a reference without a null case for its
// callers.
ServerAdminSeam* installedAdmin = nullptr;
RemoteFileSeam* installedFiles = nullptr;

}  // namespace

bool ServerAdminSeam::markedForShutdown(const ORB_object&) {
    return false;
}

// Pushes the reason before answering the null handle, because callers learn of the failure from
// the handle and its cause from the error stack.
ORB_object ServerAdminSeam::clientFor(const ORB_object&, ClientConnection*, const Principal&) {
    ExceptionHandler::instance().add(INTERNAL, 120017) << kServingSeamsModule << __LINE__;
    return ORB_object();
}

void ServerAdminSeam::clientGone(const ORB_object&, const ORB_object&) {}

void ServerAdminSeam::connectionGone(const ORB_object&) {}

long ServerAdminSeam::upTime(const ORB_object&) {
    return 0;
}

ORBProcessInfo ServerAdminSeam::clientInfo(const ORB_object&) {
    return ORBProcessInfo();
}

int ServerAdminSeam::reportServerStats(const ServerStatistics&) {
    return -1;
}

// Passing the answer back to install restores the former state, also when it is null.
ServerAdminSeam* ServerAdminSeam::install(ServerAdminSeam* seam) {
    ServerAdminSeam* previous = installedAdmin;
    installedAdmin = seam;
    return previous;
}

ServerAdminSeam& ServerAdminSeam::current() {
    // Made on the first call and never deleted, so a reference to it stays valid even while
    // statics are destroyed at exit.
    static ServerAdminSeam* builtIn = new ServerAdminSeam;
    return installedAdmin != nullptr ? *installedAdmin : *builtIn;
}

RemoteFileSeam* RemoteFileSeam::install(RemoteFileSeam* seam) {
    RemoteFileSeam* previous = installedFiles;
    installedFiles = seam;
    return previous;
}

// No built-in object stands in here, so callers must test for null.
RemoteFileSeam* RemoteFileSeam::current() {
    return installedFiles;
}
