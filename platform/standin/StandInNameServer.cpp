// The stand-in's name server: the definitions of its store, disclosed by the caller's
// verification, and the hosts of announced objects.
#include "platform/standin/StandInNameServer.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "platform/standin/DefinitionStore.h"
#include "platform/standin/ServiceCaller.h"
#include "platform/standin/ServiceText.h"
#include "services/NameServer_proxy.h"

namespace {

// The error numbers that ServiceText::accept is given for a host text it refuses.
constexpr ServiceText::Refusals kHostRefusals{122023, 122024};
constexpr char kHostField[] = "host";

// Each pass writes at index all.length and relies on at() to lengthen the sequence by one: with
// two records present, at(2, 1) provides element 2 and the length becomes 3.
ORB_Sequence<ServerRecord> sequenceOf(const std::vector<ServerRecord>& records) {
    ORB_Sequence<ServerRecord> all;
    for (const ServerRecord& record : records) *all.at(all.length, 1) = record;
    return all;
}

}  // namespace

StandInNameServer::StandInNameServer(NameServer_proxy* stub, DefinitionStore& store)
    : StandInServer(stub), store_(store) {}

StandInNameServer::~StandInNameServer() = default;

const std::type_info& StandInNameServer::typeId() const {
    return typeid(StandInNameServer);
}

// Both base classes may know the type, so both are asked and mergeCasts settles on one answer. The
// exact type is compared first and needs neither.
void* StandInNameServer::castTo(const std::type_info& type) {
    if (type == typeid(StandInNameServer)) return this;
    return mergeCasts(NameServer_interface::castTo(type), StandInServer::castTo(type));
}

int StandInNameServer::state() {
    return StandInServer::state();
}

int StandInNameServer::shutdown() {
    return StandInServer::shutdown();
}

// The objects come in the order of their OBIDs, which is the map's order, not in the order of
// their announcement.
ORB_Sequence<OBID> StandInNameServer::objects() {
    ORB_Sequence<OBID> all;
    for (const auto& entry : objectHosts_) *all.at(all.length, 1) = entry.first;
    return all;
}

ORB_Sequence<OBID> StandInNameServer::brokers() {
    return ORB_Sequence<OBID>();
}

// The choice between the two store queries is what keeps command lines from unverified callers;
// nothing is blanked here. A new request that returns definitions has to branch on
// callerVerified() in the same way.
int StandInNameServer::getServerById(implemId_t id, ServerRecord& server) {
    return callerVerified() ? store_.getServerByIdForVerifiedCaller(id, server)
                            : store_.getServerById(id, server);
}

int StandInNameServer::getServerByName(const String& name, ServerRecord& server) {
    return callerVerified() ? store_.getServerByNameForVerifiedCaller(name, server)
                            : store_.getServerByName(name, server);
}

PathName StandInNameServer::serversFile() {
    return PathName(store_.statePath());
}

ORB_Sequence<ServerRecord> StandInNameServer::serverDefinitions(int temporaryAlso) {
    // Any nonzero value asks for the temporary definitions too, so 2 counts like 1.
    const bool temporary = temporaryAlso != 0;
    return sequenceOf(callerVerified() ? store_.serverDefinitionsForVerifiedCaller(temporary)
                                       : store_.serverDefinitions(temporary));
}

ServerRecord StandInNameServer::findServerDefinition(implemId_t id) {
    ServerRecord record;
    // Goes through getServerById, not straight to the store, so that the same rule on command
    // lines applies. Its result is dropped: after a failure the record is still empty, and the
    // error stack tells the reason.
    getServerById(id, record);
    return record;
}

implemId_t StandInNameServer::defineServer(const String& name, unsigned short vers,
                                           unsigned short policy, const String& protocol,
                                           const String& exe, const String& cmdln,
                                           const String& host, NameServer::LifeTime life) {
    return store_.defineServer(name, vers, policy, protocol, exe, cmdln, host,
                               static_cast<int>(life), ServiceCaller::ofCurrentRequest());
}

int StandInNameServer::acknowledgeServerDefinition(implemId_t id) {
    return store_.acknowledgeServerDefinition(id, ServiceCaller::ofCurrentRequest());
}

void StandInNameServer::cancelServerDefinition(implemId_t id) {
    store_.cancelServerDefinition(id, ServiceCaller::ofCurrentRequest());
}

// Takes the two halves of the id separately, where the other requests take them packed into one
// number: 99.1 would be (99 << 16) | 1 = 6488065.
int StandInNameServer::changeServerDefinitionStub(unsigned short imp, unsigned short vers,
                                                  const String& name, const String& policy,
                                                  const String& protocol, const String& exe,
                                                  const String& cmdln, const String& host) {
    return store_.changeServerDefinition(imp, vers, name, policy, protocol, exe, cmdln, host,
                                         ServiceCaller::ofCurrentRequest());
}

int StandInNameServer::removeServerDefinitionStub(implemId_t id) {
    return store_.removeServerDefinition(id, ServiceCaller::ofCurrentRequest());
}

int StandInNameServer::reloadServerDefinitions() {
    return 0;
}

int StandInNameServer::registerObjectHost(const OBID& object, const String& hostname) {
    // Checked before the map changes, so a refused text neither replaces the object's present host
    // nor pushes out another object.
    if (!ServiceText::accept({{kHostField, hostname}}, kHostRefusals)) return -1;
    // An object already in the map only has its host replaced and needs no room, hence the count
    // test. With 100000 hosts held, a new object first removes the entry with the smallest OBID,
    // so the size stays at 100000.
    if (objectHosts_.size() >= kMaxObjectHosts && objectHosts_.count(object) == 0) {
        objectHosts_.erase(objectHosts_.begin());
    }
    objectHosts_[object] = hostname;
    return 0;
}

// Erasing an unknown object does nothing and still answers 0, since the entry may have been
// dropped earlier to make room.
int StandInNameServer::unregisterObjectHost(const OBID& object) {
    objectHosts_.erase(object);
    return 0;
}

// On failure hostname is left as it was. An object that was announced can still be missing here,
// once its entry has made room for another.
int StandInNameServer::getObjectHost(const OBID& object, String& hostname) {
    const auto found = objectHosts_.find(object);
    if (found == objectHosts_.end()) {
        ExceptionHandler::instance().add(ERROR, 122042);
        return -1;
    }
    hostname = found->second;
    return 0;
}

int StandInNameServer::registerBroker(const OBID&, const String&) {
    ExceptionHandler::instance().add(ERROR, 122043);
    return -1;
}

int StandInNameServer::unregisterBroker(const OBID&, const String&) {
    ExceptionHandler::instance().add(ERROR, 122043);
    return -1;
}

// Pushes no error, unlike the two requests above: the nil id is the whole answer.
OBID StandInNameServer::findBroker(const String&) {
    return OBID::nil();
}

int StandInNameServer::logRegistrations(int) {
    return 0;
}
