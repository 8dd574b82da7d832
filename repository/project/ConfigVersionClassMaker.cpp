// The configuration version class's maker. See repository/project/ConfigVersionClassMaker.h.
#include "repository/project/ConfigVersionClassMaker.h"

#include "repository/project/ConfigVersion_proxy.h"

ConfigVersion ConfigVersionClassMaker::newConfigVersion(const Config& config, const ConfigVersion& base,
                                                        const VersionNumber& number) {
    return ConfigVersion(new ConfigVersion_proxy(config, base, number));
}

void ConfigVersionClassMaker::install() {
    // Built on the first call and kept until the program ends, because install is given its
    // address; a plain local would leave that pointer dangling. Later calls pass the same object
    // again.
    static ConfigVersionClassMaker maker;
    ConfigVersionMaker::install(&maker);
}
