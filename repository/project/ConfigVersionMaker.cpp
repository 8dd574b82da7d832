// The maker of configuration versions. See repository/project/ConfigVersionMaker.h.
#include "repository/project/ConfigVersionMaker.h"

#include "message/Messages112.h"
#include "repository/core/ServerMessages.h"
#include "repository/project/Config_proxy.h"
#include "repository/version/Version_proxy.h"

ConfigVersion ConfigVersionMaker::newConfigVersion(const Config& config, const ConfigVersion&,
                                                   const VersionNumber& number) {
    // The name is composed for a Versionable, so the configuration's proxy is first cast to that
    // base.
    const Versionable object(static_cast<Versionable_proxy*>(config.get()));
    raiseServerError(kMessageNotCreated, kModule, kLineNoVersionMaker)
        << Version_proxy::versionFullName(number.text(), object).text();
    return ConfigVersion();
}

// The slot is handed out by reference, so install writes the very pointer that current reads;
// being function-local, it is null from its first use.
ConfigVersionMaker*& ConfigVersionMaker::installed() {
    static ConfigVersionMaker* maker = nullptr;
    return maker;
}

ConfigVersionMaker& ConfigVersionMaker::current() {
    static ConfigVersionMaker defaults;
    // The slot is read afresh on each call, so an install takes effect from the next one.
    ConfigVersionMaker* maker = installed();
    return maker != nullptr ? *maker : defaults;
}

void ConfigVersionMaker::install(ConfigVersionMaker* maker) {
    installed() = maker;
}
