// The lock description: its setters and its wire form.
#include "services/LockDescription.h"

#include "orb/BaseTypeStreams.h"
#include "orb/ORB_stream.h"

namespace {

// Reads one field through a temporary and stores it only when it arrived whole.
template <class T>
void readField(ORB_istream& s, T& field) {
    // Once one read fails, the stream is no longer good and each later call in the chain returns
    // here. If host is the field that fails, mask to pid are new while host to flags keep their
    // old values, so the new mask can have bits for fields that did not arrive; check the stream
    // before relying on it.
    if (!s.good()) return;
    T value = field;
    s >> value;
    if (s.good()) field = value;
}

}  // namespace

LockDescription::LockDescription() {
    // The plain members (mask, id, type, pid, flags) have no initialisers, so this call gives them
    // their first values.
    clear();
}

LockDescription::~LockDescription() = default;

const std::type_info& LockDescription::typeId() const {
    return typeid(LockDescription);
}

void* LockDescription::castTo(const std::type_info& type) {
    if (type == typeid(LockDescription)) return this;
    return RTTI::castTo(type);
}

void LockDescription::clear() {
    mask = 0;
    id = 0;
    object = OBID::nil();
    type = 0;
    pid = kNoPid;
    host = String();
    user = String();
    reason = String();
    time = Date();
    flags = 0;
}

void LockDescription::setType(LockType value) {
    // Returning before the mask is touched means 0 does not withdraw an earlier type; only clear
    // takes a field back out.
    if (value == 0) return;
    type = value;
    mask |= kTypeBit;
}

void LockDescription::addType(LockType value) {
    if (value == 0) return;
    // Type 1 followed by addType(4) gives 5. After clear the type is 0, so the first addType acts
    // like setType.
    type |= value;
    mask |= kTypeBit;
}

void LockDescription::setId(LockId value) {
    if (value == 0) return;
    id = value;
    mask |= kIdBit;
}

void LockDescription::setObject(const OBID& value) {
    if (value.isNil()) return;
    object = value;
    mask |= kObjectBit;
}

void LockDescription::setPid(int value) {
    // Only -1 is refused here; pid 0 is stored and sets its bit.
    if (value == kNoPid) return;
    pid = value;
    mask |= kPidBit;
}

void LockDescription::setHost(const String& value) {
    if (value.length() == 0) return;
    host = value;
    mask |= kHostBit;
}

void LockDescription::setUser(const String& value) {
    if (value.length() == 0) return;
    user = value;
    mask |= kUserBit;
}

void LockDescription::setReason(const String& value) {
    if (value.length() == 0) return;
    reason = value;
    mask |= kReasonBit;
}

void LockDescription::setTime(const Date& value) {
    if (value.seconds() == 0) return;
    time = value;
    mask |= kTimeBit;
}

void LockDescription::setFlags(int value) {
    if (value == 0) return;
    flags = value;
    mask |= kFlagsBit;
}

ORB_ostream& operator<<(ORB_ostream& s, const LockDescription& d) {
    // All ten fields go out whatever the mask says, in the order operator>> reads them. A change
    // to one operator needs the same change in the other.
    if (!s.writable()) return s;
    return s << d.mask << d.id << d.object << d.type << d.pid << d.host << d.user << d.reason
             << d.time << d.flags;
}

ORB_istream& operator>>(ORB_istream& s, LockDescription& d) {
    if (!s.readable()) return s;
    readField(s, d.mask);
    readField(s, d.id);
    readField(s, d.object);
    readField(s, d.type);
    readField(s, d.pid);
    readField(s, d.host);
    readField(s, d.user);
    readField(s, d.reason);
    readField(s, d.time);
    readField(s, d.flags);
    return s;
}
