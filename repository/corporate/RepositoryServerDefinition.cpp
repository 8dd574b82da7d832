// The repository server's definition. See repository/corporate/RepositoryServerDefinition.h.
#include "repository/corporate/RepositoryServerDefinition.h"

#include "base/ZQEnvironment.h"
#include "database/Database.h"
#include "database/DbToolOptions.h"
#include "orb/ProcessImplemId.h"
#include "orb/ServerRecord.h"
#include "services/NameServerHandle.h"
#include "services/NameServer_proxy.h"

namespace {

// The values of a definition that no setting decides.
constexpr unsigned short kVersion = 1;
constexpr unsigned short kSharedPolicy = 0;
constexpr char kProtocol[] = "tcp";
// changeToShared passes the policy as this text, whereas define passes the number kSharedPolicy.
constexpr char kSharedPolicyName[] = "shared";
constexpr int kPermanent = 0;

// A setting that is present but empty counts as missing: with an empty "ZQ_reposerver_host",
// host() answers "localhost".
String settingOr(const char* key, const char* fallback) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(key);
    if (setting == nullptr || setting->value().isEmpty()) return String(fallback);
    return setting->value();
}

// The name server's handle, fetched when it is not yet.
NameServer fetchedNameServer() {
    const NameServer names = nameServerHandle();
    // Only a proxy still marked kNotFetched is asked for its state. The handle may still be null
    // on return, so callers test it before use.
    if (!names.isNull() && names.get()->stateWord() == ORB_proxy::kNotFetched) {
        names.get()->setStateWord(names.get()->state());
    }
    return names;
}

}  // namespace

String RepositoryServerDefinition::program() {
    return settingOr(kProgramSetting, kDefaultProgram);
}

String RepositoryServerDefinition::host() {
    return settingOr(kHostSetting, kDefaultHost);
}

String RepositoryServerDefinition::commandLine(const Database& database) {
    return DbToolOptions::serverCommandLine(database, program());
}

// The old theImplemId is saved before anything can fail, and theImplemId is overwritten even on
// failure. With theImplemId 5 and an answered id 9, previous_ is 5 and theImplemId 9; on refusal
// theImplemId is 0 until cancel puts 5 back. A second define without a cancel between them would
// lose both the first id and the 5.
implemId_t RepositoryServerDefinition::define(const String& name) {
    previous_ = theImplemId;
    const NameServer names = fetchedNameServer();
    id_ = names.isNull() ? 0
                         : names->defineServer(name, kVersion, kSharedPolicy, String(kProtocol), program(),
                                               commandLine(theDatabase()), host(),
                                               static_cast<NameServer::LifeTime>(kPermanent));
    theImplemId = id_;
    return id_;
}

// Call it only after define, since previous_ is 0 before that and would be written to theImplemId.
// The restoring stands outside the test of id_ because a refused define has changed theImplemId
// too. Clearing id_ keeps a second cancel from withdrawing the same definition again.
void RepositoryServerDefinition::cancel() {
    if (id_ != 0) {
        const NameServer names = fetchedNameServer();
        if (!names.isNull()) names->cancelServerDefinition(id_);
        id_ = 0;
    }
    theImplemId = previous_;
}

// Neither id_ nor theImplemId changes here, so cancel can still withdraw the definition after a
// -1.
int RepositoryServerDefinition::acknowledge() {
    const NameServer names = fetchedNameServer();
    if (names.isNull() || id_ == 0) return -1;
    return names->acknowledgeServerDefinition(id_);
}

int RepositoryServerDefinition::fetch(const String& name, implemId_t& id) {
    const NameServer names = fetchedNameServer();
    ServerRecord record;
    // On failure id is left untouched, so the caller's earlier value stays in it.
    if (names.isNull() || names->getServerByName(name, record) != 0) return -1;
    id = record.implemId();
    return 0;
}

int RepositoryServerDefinition::changeToShared(implemId_t id, const String& name) {
    const NameServer names = fetchedNameServer();
    if (names.isNull()) return -1;
    // The name server takes the number and the version as separate arguments, so both are
    // extracted from the one id.
    return names->changeServerDefinition(static_cast<unsigned short>(implementationNumber(id)),
                                         static_cast<unsigned short>(implementationVersion(id)), name,
                                         String(kSharedPolicyName), String(kProtocol), program(),
                                         commandLine(theDatabase()), host());
}
