// ServerStartUp: a server's start-up steps (see services/ServerStartUp.h).
#include "services/ServerStartUp.h"

#include "base/ExceptionHandler.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/BrokerImplemServer_proxy.h"

namespace {

// The halves of an implemId.
constexpr unsigned kVersionBits = 16;
constexpr implemId_t kVersionMask = 0xFFFF;
// The state word of a stub whose object is not yet bound.
constexpr int kNotFetched = 1;

ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

}  // namespace

OBID ServerStartUp::createAdminObject(const ORB_ClassInfo& descriptor, implemId_t adminId,
                                      implemId_t servedId) {
    const BrokerImplemServer administration(OBID::create(descriptor.className, adminId, 0));
    BrokerImplemServer_proxy* stub = administration.get();
    if (stub != nullptr && stub->stateWord() == kNotFetched) stub->fetched();
    // Without an implementation in this process the object could administer nothing.
    BrokerImplemServer_impl* local = BrokerImplemServer_impl::localImpl(stub);
    if (local == nullptr) {
        errors().add(ERROR, 122006) << descriptor.className
                                    << static_cast<unsigned short>(servedId >> kVersionBits)
                                    << static_cast<unsigned short>(servedId & kVersionMask);
        return OBID::nil();
    }
    local->bindServedImplementation(servedId);
    return stub->id();
}
