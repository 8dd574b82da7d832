// ORB_Args: packing and unpacking argument lists, and the dispatch functions' first step.
#include "orb/ORB_Args.h"

#include "base/ExceptionHandler.h"
#include "orb/OBID.h"
#include "orb/ORB_object.h"
#include "orb/ORB_stream.h"

ORB_Args::~ORB_Args() {
    release();
}

void ORB_Args::pack(ORB_ostream& out, uint32_t mask) {
    if (list == nullptr || !out.writable()) return;
    for (ORB_AbstractArgument** arg = list; *arg != nullptr && out.good(); ++arg) {
        if (((*arg)->mode & mask) != 0) (*arg)->write(out);
    }
}

void ORB_Args::unpack(ORB_istream& in, uint32_t mask) {
    if (list == nullptr || !in.readable()) return;
    for (ORB_AbstractArgument** arg = list; *arg != nullptr && in.good(); ++arg) {
        if (((*arg)->mode & mask) != 0) (*arg)->read(in);
    }
}

void ORB_Args::release() {
    if ((flags & kOwnsValues) == 0 || list == nullptr) return;
    for (ORB_AbstractArgument** arg = list; *arg != nullptr; ++arg) (*arg)->release();
}

namespace {

// Makes the proxy present: a not-yet-fetched one is fetched; one that is then not present is
// refreshed, and fetched again should the reload leave it not yet fetched.
int makePresent(ORB_proxy* proxy) {
    if (proxy->fetched() == ORB_proxy::kPresent) return ORB_proxy::kPresent;
    proxy->refresh();
    return proxy->fetched();
}

OBID refuse(ORB_Args* args) {
    if (args != nullptr) args->release();
    return OBID::nil();
}

}  // namespace

OBID ORB_Args::unpackRequest(const OBID& target, ORB_istream& in, ORB_Args* args) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    ORB_object handle(target);
    if (handle.isNull()) {
        errors.add(ERROR, 120015) << target.asString();
        return refuse(args);
    }
    if (args != nullptr) args->unpack(in, ORB_AbstractArgument::kInput);
    if (!in.good()) {
        errors.add(ERROR, 120018);
        return refuse(args);
    }
    if (makePresent(handle.get()) != ORB_proxy::kPresent) return refuse(args);
    return target;
}
