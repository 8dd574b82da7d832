// The serving side of "ORBClient" (see services/ORBClient_impl.h).
#include "services/ORBClient_impl.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_proxy.h"

#include <new>

ORBClient_impl::ORBClient_impl(ORBClient_proxy* stub) : ORBProcess_impl(stub) {}

ORBClient_impl::~ORBClient_impl() = default;

const std::type_info& ORBClient_impl::typeId() const {
    return typeid(ORBClient_impl);
}

void* ORBClient_impl::castTo(const std::type_info& type) {
    if (type == typeid(ORBClient_impl)) return this;
    // Both bases are asked because each has its own castTo.
    return mergeCasts(ORBClient_interface::castTo(type), ORBProcess_impl::castTo(type));
}

String ORBClient_impl::host() {
    return host_;
}

int ORBClient_impl::pid() {
    return pid_;
}

String ORBClient_impl::owner() {
    return owner_;
}

BrokerImplemServer ORBClient_impl::server() {
    return server_;
}

String ORBClient_impl::commandLine() {
    return commandLine_;
}

int ORBClient_impl::setCommandLine(const String& cmdLine) {
    const Principal* caller = BOA::currentContext()->principal();
    // Both parts must match, since equal pids on two hosts are different processes. The pid is
    // cast to int just as create cast it when storing it, so the two values compare alike. The
    // user is not compared, only reported.
    if (caller != nullptr &&
        (caller->host() != host_ || static_cast<int>(caller->pid()) != pid_)) {
        ExceptionHandler::instance().add(ERROR, 122012) << caller->pid() << caller->host() << caller->user();
        return -1;
    }
    commandLine_ = cmdLine;
    return 0;
}

ORBClient ORBClient_impl::create(implemId_t implemId, const BrokerImplemServer& server,
                                 ClientConnection* connection, const Principal& principal) {
    const ORBClient client = ORBClient::create(implemId, 0);
    if (client.isNull()) return ORBClient();
    ORBClient_impl* record = implementationOf(client.operator->());
    // The stub comes from whichever factory install was given, so it may have no record of this
    // class; the fields below can be filled only after this check.
    if (record == nullptr) return ORBClient();
    record->server_ = server;
    // Only the pointer is kept, and nothing in this class resets it, so the connection must stay
    // alive for as long as connection() is used.
    record->connection_ = connection;
    record->host_ = principal.host();
    record->pid_ = static_cast<int>(principal.pid());
    record->owner_ = principal.user();
    return client;
}

ORBClient_impl* ORBClient_impl::implementationOf(ORBClient_proxy* stub) {
    if (stub == nullptr) return nullptr;
    return rtti_cast<ORBClient_impl>(stub->localObject());
}

int ORBClient_impl::install(ORB_Factory factory) {
    // ORBProcess goes first, and a failure there leaves ORBClient untouched. If the second
    // registration fails, the first is not undone.
    if (ORBProcess_impl::install() != 0) return -1;
    return BOA::setClassImplementation("ORBClient", ORBClient_servedCount, ORBClient_servedMethods,
                                       factory != nullptr ? factory : &defaultFactory);
}

ORB_proxy* ORBClient_impl::defaultFactory(const OBID& id) {
    // The nothrow form turns a failed allocation into null, which the checks here pass on as a
    // null stub.
    auto* stub = new (std::nothrow) ORBClient_proxy(id);
    if (stub == nullptr) return nullptr;
    auto* record = new (std::nothrow) ORBClient_impl(stub);
    if (record == nullptr) {
        // Nothing else holds the stub yet, so it must be freed here.
        delete stub;
        return nullptr;
    }
    // From here the stub owns the record, while the record holds only a plain pointer back, so
    // deleting the stub is enough to release both.
    stub->setLocalObject(record);
    return stub;
}
