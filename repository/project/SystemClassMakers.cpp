// The system classes' makers. See repository/project/SystemClassMakers.h.
#include "repository/project/SystemClassMakers.h"

#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"

// Answers a phase's requests for a new system list or system with a handle on a newly allocated
// proxy, once install has registered the makers.
SystemList SystemClassMakers::newSystemList(const Phase& phase) {
    return SystemList(new SystemList_proxy(phase));
}

System SystemClassMakers::newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) {
    return System(new System_proxy(phase, item, type, scope));
}

void SystemClassMakers::install() {
    // Static, because its address is handed on and must stay valid after this call.
    static SystemClassMakers makers;
    PhaseMakers::install(&makers);
}
