// ConfigVersionClassMaker: the configuration version class's answer to what a configuration
// asks of it (repository/project/ConfigVersionMaker.h): a new version is a ConfigVersion_proxy.
// The program's start-up installs one (install); tests derive from it.
#pragma once

#include "repository/project/ConfigVersionMaker.h"

class ConfigVersionClassMaker : public ConfigVersionMaker {
public:
    ConfigVersion newConfigVersion(const Config& config, const ConfigVersion& base,
                                   const VersionNumber& number) override;

    // Installs the process's maker of this class.
    static void install();
};
