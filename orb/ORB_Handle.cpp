// The typed look-up behind every handle built from an identifier.
#include "orb/ORB_Handle.h"

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"
#include "orb/ORB_admin.h"

namespace {

constexpr char kHandleModule[] = "orb_handle";

}  // namespace

void* ORB_findOrCreateTyped(const ORB_ClassInfo& descriptor, const OBID& id,
                            const std::type_info& type) {
    if (id.isNil()) return nullptr;
    ORB_admin* admin = ORB_admin::instance();
    const BindingDef* entry = admin->bindingFor(descriptor.className);
    if (entry != nullptr && *entry->type != type) {
        // The cast below would answer a part of another class than the caller's.
        ExceptionHandler::instance().add(INTERNAL, 120017) << kHandleModule << __LINE__;
        return nullptr;
    }
    return admin->findOrCreateProxy(descriptor, id);
}
