// The client-process record: equality and wire form.
#include "orb/ORBProcessInfo.h"

#include "orb/ORB_stream.h"

bool ORBProcessInfo::operator==(const ORBProcessInfo& other) const {
    return pid == other.pid && host == other.host && owner == other.owner;
}

// The three fields go out without names or tags, so the extractor below must read them in this
// same order; changing one operator needs the same change in the other.
ORB_ostream& operator<<(ORB_ostream& s, const ORBProcessInfo& info) {
    if (!s.writable()) return s;
    return s << info.pid << info.host << info.owner;
}

ORB_istream& operator>>(ORB_istream& s, ORBProcessInfo& info) {
    if (!s.readable()) return s;
    return s >> info.pid >> info.host >> info.owner;
}
