// The dispatch look-up over the class registry of ORB_admin.
#include "orb/DispatchLookup.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/ORB_admin.h"

// Both look-ups go from class name to binding to method row; a miss in the first leaves messages
// on the error stack, a miss in the second just answers false.
ORB_DispatchFunction ORB_dispatchFunction(const String& className, methId_t method) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const BindingDef* binding = ORB_admin::instance()->bindingFor(className);
    if (binding == nullptr) {
        errors.add(FATAL, 120044) << className;
        errors.add(ERROR, 120032);
        return nullptr;
    }
    const ORB_MethodEntry* row = binding->descriptor->method(method);
    if (row == nullptr) {
        errors.add(ERROR, 120032);
        return nullptr;
    }
    // Can still be null; serveObjectCall then adds ERROR 120035, as for a failed look-up.
    return row->function;
}

bool ORB_isOneWay(const String& className, methId_t method) {
    const ORB_admin* admin = ORB_admin::existing();
    const BindingDef* binding = admin == nullptr ? nullptr : admin->bindingFor(className);
    if (binding == nullptr) return false;
    const ORB_ClassInfo& descriptor = *binding->descriptor;
    // Scans the rows directly, since the descriptor's method() pushes a message on a miss; index
    // is compared, not the row's position.
    for (uint32_t row = 0; row < descriptor.methodCount; ++row) {
        if (descriptor.methods[row].index == method) return descriptor.methods[row].oneWay;
    }
    return false;
}
