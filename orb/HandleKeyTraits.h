// HandleKeyTraits: makes every ORB handle known to the self-maintaining indexes
// (templates/KeyTraits.h), both as an indexed element and as a key.
//
// A handle class of the handle pattern (orb/ORB_HandleSequence.h: it names its proxy class as
// H::Proxy, a class derived from ORB_proxy, and answers the proxy through get() without
// fetching) gets HandleTraits<H> from the specialisation below; ORB_object is one. Its identity
// is the proxy; its deletion mark and class name come from the proxy's state word and
// identifier, read without fetching the object.
//
// A handle key in a duplicate-key message is rendered by the process's handle-key renderer.
// The plain renderer installed here writes "?" for a null handle, "disposed object " and the
// identifier's text for a deleted object, and the identifier's text otherwise; the repository
// object model installs its own (the object's full name) with setHandleKeyRenderer.
#pragma once

#include "orb/ORB_proxy.h"
#include "templates/KeyTraits.h"

#include <type_traits>
#include <utility>

// The text of a handle key for a message argument; proxy is null for a null handle.
using HandleKeyRenderer = String (*)(ORB_proxy* proxy);

// Installs renderer (null restores the plain one) and answers the previous one.
HandleKeyRenderer setHandleKeyRenderer(HandleKeyRenderer renderer);
// The handle key's text through the installed renderer.
String renderHandleKey(ORB_proxy* proxy);
// The plain rendering: "?", "disposed object <identifier>" or "<identifier>".
String plainHandleKeyText(ORB_proxy* proxy);

// Whether H follows the handle pattern.
template <class H, class Enable = void>
struct IsOrbHandle : std::false_type {};

template <class H>
struct IsOrbHandle<H, std::enable_if_t<std::is_base_of_v<ORB_proxy, typename H::Proxy> &&
                                       std::is_convertible_v<decltype(std::declval<const H&>().get()),
                                                             ORB_proxy*>>>
    : std::true_type {};

template <class H>
struct HandleTraits<H, std::enable_if_t<IsOrbHandle<H>::value>> {
    static constexpr bool isHandle = true;

    static ORB_proxy* proxyOf(const H& handle) { return handle.get(); }

    static const void* target(const H& handle) { return proxyOf(handle); }
    static bool isDeleted(const H& handle) {
        const ORB_proxy* proxy = proxyOf(handle);
        return proxy != nullptr && proxy->stateWord() == ORB_proxy::kDeleted;
    }
    static String className(const H& handle) {
        const ORB_proxy* proxy = proxyOf(handle);
        return proxy != nullptr ? proxy->id().className : OBID::nil().className;
    }
    static String keyText(const H& handle) { return renderHandleKey(proxyOf(handle)); }
};
