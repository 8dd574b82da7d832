// LockDescription: one lock at the lock manager, as a query the program sends (findLocks,
// setLock, removeLocks, matchesLock) or as the description the lock manager fills in
// (describeLock).
//
// The mask says which fields are given: each setter stores its value and sets the field's
// mask bit, and ignores the field's empty value (id 0, the nil identifier, type 0, pid -1, an
// empty text, date 0, flags 0), so a query names only what its caller set. A description the
// lock manager fills comes back with the lock manager's own mask. Callers read the fields
// directly. What the type bits and the flags word mean is the lock manager's business: this
// program only carries them.
//
// Wire form (ORB streams): int mask, unsigned int id, the object as an OBID, int type, int
// pid, strings host, user and reason, the time as one long (seconds since 1970), int flags.
// Reading stores each field once it has arrived whole: a stream that fails part-way leaves
// the fields before the failure read and the failing and later ones unchanged.
#pragma once

#include "base/Date.h"
#include "base/RTTI.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <cstdint>

class ORB_istream;
class ORB_ostream;

// A lock or cache lock held at the lock manager; 0 is no lock.
using LockId = uint32_t;
// The bits of a lock's kind.
using LockType = int;

class LockDescription : public virtual RTTI {
public:
    // The mask bit of each field.
    static constexpr int kObjectBit = 0x1;
    static constexpr int kTypeBit = 0x2;
    static constexpr int kPidBit = 0x4;
    static constexpr int kHostBit = 0x8;
    static constexpr int kUserBit = 0x10;
    static constexpr int kReasonBit = 0x20;
    static constexpr int kIdBit = 0x40;
    static constexpr int kTimeBit = 0x80;
    static constexpr int kFlagsBit = 0x100;
    // The pid of no process.
    static constexpr int kNoPid = -1;

    // An empty description (as clear leaves it).
    LockDescription();
    ~LockDescription() override;

    const std::type_info& typeId() const override;
    // This for LockDescription, else RTTI's answer.
    void* castTo(const std::type_info& type) override;

    // Mask 0, id 0, the nil object, type 0, pid -1, empty texts, date 0, flags 0.
    void clear();

    // Replaces the type (0 is ignored).
    void setType(LockType value);
    // Adds the bits of value to the type (0 is ignored): a query for locks of several kinds.
    void addType(LockType value);
    void setId(LockId value);
    void setObject(const OBID& value);
    void setPid(int value);
    void setHost(const String& value);
    void setUser(const String& value);
    void setReason(const String& value);
    void setTime(const Date& value);
    void setFlags(int value);

    int mask;
    LockId id;
    OBID object;
    LockType type;
    int pid;
    String host;
    String user;
    String reason;
    Date time;
    int flags;
};

// The wire form; nothing when the stream is not writable.
ORB_ostream& operator<<(ORB_ostream& s, const LockDescription& description);
// Reads the wire form into description; nothing when the stream is not readable.
ORB_istream& operator>>(ORB_istream& s, LockDescription& description);
