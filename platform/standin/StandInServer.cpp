// The shared part of the stand-in's three servers: the shutdown that stops the stand-in and
// the check of the caller that may see command lines.
#include "platform/standin/StandInServer.h"

#include "base/ExceptionHandler.h"

StandInServer::StandInServer(BrokerImplemServer_proxy* stub) : BrokerImplemServer_impl(stub) {}

StandInServer::~StandInServer() = default;

const std::type_info& StandInServer::typeId() const {
    return typeid(StandInServer);
}

void* StandInServer::castTo(const std::type_info& type) {
    if (type == typeid(StandInServer)) return this;
    return BrokerImplemServer_impl::castTo(type);
}

int StandInServer::shutdown() {
    if (checkPermission("shutdown") != 0) return -1;
    return stopServer();
}

bool StandInServer::callerVerified() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    if (checkPermission("read a command line") == 0) return true;
    errors.removeFrom(before);
    return false;
}
