// Change notices: their wire form and the client's handling of a server's notices.
#include "orb/ObjectDelta.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_object.h"
#include "orb/ORB_stream.h"

namespace {

// A received kind before it is checked.
constexpr int kUnreadKind = -1;

void applyOne(const ObjectDelta& delta) {
    // Tested before the handle is built, so a notice of another kind does not create a proxy for
    // an object the client may not know.
    if (delta.kind != ObjectDelta::kChanged && delta.kind != ObjectDelta::kDeleted) return;
    ORB_object object(delta.id);
    ORB_proxy* proxy = object.get();
    if (proxy == nullptr) return;
    // Runs before the state word is overwritten, because whether it fetches depends on the current
    // state.
    proxy->fetched();
    if (delta.kind == ObjectDelta::kChanged) {
        proxy->setStateWord(ORB_proxy::kStale);
    } else {
        proxy->markDeleted();
    }
}

}  // namespace

ORB_ostream& operator<<(ORB_ostream& s, const ObjectDelta& delta) {
    if (!s.writable()) return s;
    return s << delta.id << delta.kind;
}

ORB_istream& operator>>(ORB_istream& s, ObjectDelta& delta) {
    if (!s.readable()) return s;
    int kind = kUnreadKind;
    s >> delta.id >> kind;
    // A failed read leaves kind at -1; returning here keeps a plain read failure from also being
    // reported as ERROR 120036.
    if (!s.good()) return s;
    if (kind < 0 || kind >= ObjectDelta::kFirstInvalidKind) {
        ExceptionHandler::instance().add(ERROR, 120036);
        s.setFlag();
        return s;
    }
    delta.kind = kind;
    return s;
}

void ORB_applyDeltas(ORB_Sequence<ObjectDelta>& deltas) {
    for (int32_t i = 0; i < deltas.length; ++i) applyOne(*deltas.at(i, 0));
}
