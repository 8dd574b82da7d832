// ObjectDelta: a change notice {identifier, kind} that travels with requests and accepted
// replies, and the client's handling of the notices a server sends.
//
// A server tells a client that an object it handed out changed (kind 3) or was deleted
// (kind 4); a client tells a server that it no longer holds an object (kind 0). Kind 2 marks,
// on the server side, a change already reported; kind 1 is not produced. Kinds 0 to 4 are
// accepted on the wire; any other received kind fails the stream with ERROR 120036.
//
// Wire form: the identifier (orb/OBID.h), then the kind as an int. A notice list is an
// ORB_Sequence<ObjectDelta> (orb/ORB_SequenceStream.h: an int count, then the notices).
#pragma once

#include "orb/OBID.h"
#include "templates/ORB_Sequence.h"

class ORB_istream;
class ORB_ostream;

class ObjectDelta {
public:
    static constexpr int kReleased = 0;
    static constexpr int kReported = 2;
    static constexpr int kChanged = 3;
    static constexpr int kDeleted = 4;
    // The first kind that is refused on the wire.
    static constexpr int kFirstInvalidKind = 5;

    // The nil identifier, kind 0.
    ObjectDelta() = default;
    ObjectDelta(const OBID& id, int kind) : id(id), kind(kind) {}

    bool operator==(const ObjectDelta& other) const {
        return kind == other.kind && id == other.id;
    }

    OBID id;
    int kind = kReleased;
};

// The identifier, then the kind; only when the stream is writable.
ORB_ostream& operator<<(ORB_ostream& s, const ObjectDelta& delta);
// The identifier and the kind; only when the stream is readable. The kind is stored only when
// the stream is still good and the kind is 0 to 4; any other kind (negative, or 5 or more)
// pushes ERROR 120036 and fails the stream.
ORB_istream& operator>>(ORB_istream& s, ObjectDelta& delta);

// Applies a server's notices on the client, in order: each identifier's proxy is found or
// made (ORB_admin::findOrCreateProxy); kind 3 fetches it when its state word is 1 and makes it
// stale (state 3); kind 4 fetches it the same way and marks it deleted (state 4, observers
// told); kinds 0 to 2 change nothing. A server connection applies the notices of each
// accepted reply with it. Reading the list moves its cursor only.
void ORB_applyDeltas(ORB_Sequence<ObjectDelta>& deltas);
