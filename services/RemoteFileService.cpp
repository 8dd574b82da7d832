// The remote-file seam of the server side: served objects found by their file operations,
// files opened inside the request with the requester's principal kept, transfers handed to a
// handler.
#include "services/RemoteFileService.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ClientConnection.h"
#include "orb/Implementation.h"
#include "orb/LocalImp.h"
#include "orb/ORB_admin.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "services/RFHandler.h"
#include "services/RemoteFile_proxy.h"

#include <unistd.h>

namespace {

// The patience of a transfer whose request did not come over a client connection.
const TimeValue kDefaultPatience(30, 0);

// A copy of the current requester's principal, or null when it has none.
std::unique_ptr<Principal> requesterCopy() {
    const Principal* requester = BOA::currentContext()->principal();
    if (requester == nullptr) return nullptr;
    const uint32_t parentPid = requester->parent() != nullptr ? requester->parent()->pid() : 0;
    return std::make_unique<Principal>(requester->pid(), parentPid, requester->host(),
                                       requester->user());
}

// The call time-out of the implementation that received the current request.
TimeValue requestPatience() {
    auto* connection = dynamic_cast<ClientConnection*>(BOA::currentContext()->connection());
    if (connection == nullptr || connection->implementation() == nullptr) return kDefaultPatience;
    return Implementation::timeout(*connection->implementation());
}

}  // namespace

// What open keeps with a file until its transfer or close.
struct RemoteFileService::Opened {
    RemoteFile served;
    std::unique_ptr<Principal> requester;
    TimeValue patience;
};

RemoteFileService::RemoteFileService() = default;

RemoteFileService::~RemoteFileService() = default;

bool RemoteFileService::isRemoteFile(const OBID& target) {
    // Only an object held here or made by its own class: for an identifier of a class this
    // process does not know, the look-up would make a bare client stub, which serves nothing.
    ORB_admin* admin = ORB_admin::instance();
    if (admin->findProxy(target) == nullptr && admin->bindingFor(target.className) == nullptr) {
        return false;
    }
    return !RemoteFile(target).isNull();
}

std::FILE* RemoteFileService::open(const OBID& target, int direction) {
    const RemoteFile served(target);
    RemoteFile_proxy* files = served.get();
    if (files == nullptr) return nullptr;
    std::FILE* file = direction == kServerReads ? files->openForWrite() : files->openForRead();
    if (file == nullptr) return nullptr;
    opened_[file] = std::unique_ptr<Opened>(new Opened{served, requesterCopy(), requestPatience()});
    return file;
}

void RemoteFileService::close(const OBID& target, std::FILE* file) {
    auto kept = opened_.find(file);
    const RemoteFile served = kept != opened_.end() ? kept->second->served : RemoteFile(target);
    if (kept != opened_.end()) opened_.erase(kept);
    if (!served.isNull()) {
        served.get()->closeFile(file, 0);
    } else {
        std::fclose(file);
    }
}

void RemoteFileService::transfer(const OBID& target, std::FILE* file, int direction, int mode,
                                 int socket) {
    auto kept = opened_.find(file);
    if (kept == opened_.end()) {
        close(target, file);
        ::close(socket);
        return;
    }
    std::unique_ptr<Opened> opened = std::move(kept->second);
    opened_.erase(kept);
    auto* handler = new RFHandler(opened->served, std::move(opened->requester), file, direction,
                                  mode, socket, opened->patience);
    if (handler->open() != 0) delete handler;
}

void installRemoteFileSeam() {
    static RemoteFileService* service = new RemoteFileService;
    RemoteFileSeam::install(service);
}
