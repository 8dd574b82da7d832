// HandleKeyTraits: the process's handle-key renderer and its plain form.
#include "orb/HandleKeyTraits.h"

namespace {

HandleKeyRenderer& installedRenderer() {
    // Being local to the function, the pointer is set to the plain renderer on first use, even
    // when that happens during another file's static initialisation.
    static HandleKeyRenderer renderer = &plainHandleKeyText;
    return renderer;
}

}  // namespace

HandleKeyRenderer setHandleKeyRenderer(HandleKeyRenderer renderer) {
    // Copied before the assignment, since installedRenderer() answers a reference to the slot
    // itself.
    HandleKeyRenderer previous = installedRenderer();
    installedRenderer() = renderer != nullptr ? renderer : &plainHandleKeyText;
    return previous;
}

String renderHandleKey(ORB_proxy* proxy) { return installedRenderer()(proxy); }

String plainHandleKeyText(ORB_proxy* proxy) {
    if (proxy == nullptr) return String("?");
    if (proxy->stateWord() == ORB_proxy::kDeleted) return String("disposed object ") + proxy->id().asString();
    return proxy->id().asString();
}
