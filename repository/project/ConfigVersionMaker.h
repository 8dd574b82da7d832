// ConfigVersionMaker: what a configuration asks of the configuration version class, which joins
// the program after it: making a new version. That class installs its maker (install); until
// then the default maker makes nothing: it raises 112133 (module config) naming the version it
// was asked for and answers a null handle, so a configuration makes no version.
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"

class ConfigVersionMaker {
public:
    virtual ~ConfigVersionMaker() = default;

    // A new working version of config numbered number, derived from base (null: none);
    // present, not yet stored.
    virtual ConfigVersion newConfigVersion(const Config& config, const ConfigVersion& base,
                                           const VersionNumber& number);

    // The maker installed, else the default one.
    static ConfigVersionMaker& current();
    // Installs a maker (not owned; null: the default one again).
    static void install(ConfigVersionMaker* maker);

private:
    // The maker installed, null while the default one stands.
    static ConfigVersionMaker*& installed();

    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "config";
    static constexpr int kLineNoVersionMaker = 2500;  // 112133: no configuration version maker
};
