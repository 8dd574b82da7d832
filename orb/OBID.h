// OBID: the object identifier of the ORB.
//
// Every object the ORB knows, served in this process or by another one, is named by an OBID:
// a plain value that is copied, compared, hashed, written to ORB streams in a binary form and
// to text streams in a printable form. The ORB keeps one proxy per identifier, so identifier
// equality is object identity.
//
// sequence, hostId and timeStamp together make an identifier unique: the creating process's
// counter value, the IPv4 address of its host (first octet in the highest byte) and the time
// at which the process (re)seeded its counter. className and implemId take part in
// comparison; extra (the table id of the owning project or model, 0 for corporate objects)
// travels with the identifier but is never compared or hashed.
//
// Binary form (ORB streams): sequence, hostId, timeStamp as 4-byte words, the class name as
// an XDR string, implemId and extra as 4-byte words.
// Text form: the class name, ':' and the 29-character identifier text code of 20 bytes:
// hostId, timeStamp, sequence, implemId, extra, each big-endian.
//
// Identifiers are created on the ORB's single thread; the creation counter is unguarded.
#pragma once

#include "base/String.h"

#include <cstdint>
#include <iosfwd>

class ORB_istream;
class ORB_ostream;
class UniqueKey;

class OBID {
public:
    // The nil identifier: zero words and the empty class name.
    OBID();
    // sequence 0, the given host and time, empty class name, implemId 0, extra 0.
    OBID(uint32_t hostId, uint32_t timeStamp);
    OBID(const OBID& other) = default;
    OBID& operator=(const OBID& other) = default;

    // The process-wide nil identifier, for operations that have no identifier to return.
    static const OBID& nil();

    // A new identifier of `className`, unique in time and space (see OBID.cpp).
    static OBID create(const String& className, uint32_t implemId, uint32_t extra);

    // The sequence numbers a process makes between two reseeds: `first`, then the next
    // `count` - 1. The runs of two different process ids never overlap.
    struct Run {
        uint32_t first;
        uint32_t count;
    };
    static Run runOf(uint32_t pid);

    // The local host's IPv4 address, first octet in the highest byte, looked up once and
    // kept; 0 while the host's name cannot be resolved (the look-up is then tried again,
    // at most once a second).
    static uint32_t thisHostId();

    // Three-way comparison (-1, 0, 1): sequence, hostId, timeStamp and implemId by their
    // unsigned values, then the class names by byte order; extra is not compared.
    int compare(const OBID& other) const;
    bool operator==(const OBID& other) const { return compare(other) == 0; }
    bool operator!=(const OBID& other) const { return compare(other) != 0; }
    bool operator<(const OBID& other) const { return compare(other) < 0; }

    // sequence XOR hostId XOR timeStamp.
    uint32_t hash() const { return sequence ^ hostId ^ timeStamp; }

    bool isNil() const;

    // The text form: class name, ':' and the 29-character code.
    String asString() const;
    // Parses the text form into this identifier. Answers 0, or -1 with the identifier
    // unchanged when the text has no ':', ends in its first ':', or the code after it does
    // not decode or holds more than 20 bytes. A code of fewer bytes leaves the words it
    // does not cover 0. Pushes no message.
    int fromString(const String& text);

    // The 12-byte key of sequence, hostId and timeStamp, each big-endian; the file store
    // derives an object's on-disk name from it.
    UniqueKey uniqueKey() const;

    uint32_t sequence = 0;
    uint32_t hostId = 0;
    uint32_t timeStamp = 0;
    String className;
    uint32_t implemId = 0;
    uint32_t extra = 0;
};

// Binary form. Both check the stream's direction first; a failing field records a failure
// and the later fields are skipped (fields read before keep their new values).
ORB_ostream& operator<<(ORB_ostream& s, const OBID& id);
ORB_istream& operator>>(ORB_istream& s, OBID& id);

// Text form. Input reads the rest of the current line and parses it; a text that does not
// parse sets the stream's failbit and leaves the identifier unchanged.
std::ostream& operator<<(std::ostream& out, const OBID& id);
std::istream& operator>>(std::istream& in, OBID& id);

// Hash functor for standard containers.
struct OBIDHash {
    size_t operator()(const OBID& id) const { return id.hash(); }
};
