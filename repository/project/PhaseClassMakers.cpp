// The makers of what a phase owns. See repository/project/PhaseClassMakers.h.
#include "repository/project/PhaseClassMakers.h"

#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"

// Each maker allocates a new proxy and returns it in a handle, passing its arguments on unchanged.
SystemList PhaseClassMakers::newSystemList(const Phase& phase) {
    return SystemList(new SystemList_proxy(phase));
}

System PhaseClassMakers::newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) {
    return System(new System_proxy(phase, item, type, scope));
}

PhaseVersion PhaseClassMakers::newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                               const VersionNumber& number) {
    return PhaseVersion(new PhaseVersion_proxy(phase, base, config, number));
}

// The static object is built on the first call and lasts until the program ends, so the installed
// pointer stays valid; later calls install the same object.
void PhaseClassMakers::install() {
    static PhaseClassMakers makers;
    PhaseMakers::install(&makers);
}
