// The value arguments of the ORB's calls: int, String and their sequences, in the valued
// form that dispatch functions keep as statics and the pointer form that client stubs use
// (the families are described in orb/ORB_Arg.h).
//
//   ORB_IntValuedArg        an int (0)                 release: nothing
//   ORB_IntValuedSeqArg     an ORB_Sequence<int>       release: empties the sequence
//   ORB_StringValuedArg     a String (empty)           release: nothing
//   ORB_StringValuedSeqArg  an ORB_Sequence<String>    release: empties the sequence
//   ORB_StringArg           pointer to a String        release: deletes it, pointer null
//   ORB_StringSeqArg        pointer to a sequence      release: deletes it, pointer null
//
// On the wire an int is an XDR int, a String an XDR string, a sequence an int count followed
// by its elements. Reading a sequence replaces the target's contents only when every element
// arrived: a stream that fails in the middle leaves the target as it was, and a negative or
// oversized count fails the stream (orb/ORB_SequenceStream.h). No argument class pushes a
// message; the request layer reports a failed stream.
#pragma once

#include "base/String.h"
#include "orb/ORB_Arg.h"

// A valued sequence argument whose release empties its sequence.
template <class T>
class ORB_ValuedSeqArg : public ORB_ValuedArg<ORB_Sequence<T>> {
public:
    explicit ORB_ValuedSeqArg(uint32_t mode) : ORB_ValuedArg<ORB_Sequence<T>>(mode) {}
    void release() override { this->value.clear(); }
};

using ORB_IntValuedArg = ORB_ValuedArg<int>;
using ORB_IntValuedSeqArg = ORB_ValuedSeqArg<int>;
using ORB_StringValuedArg = ORB_ValuedArg<String>;
using ORB_StringValuedSeqArg = ORB_ValuedSeqArg<String>;
using ORB_StringArg = ORB_Arg<String>;
using ORB_StringSeqArg = ORB_Arg<ORB_Sequence<String>>;

// The string-sequence coders, also used by other argument classes. Writing does nothing on a
// stream that is not writable; otherwise the count, then each string, stopping when the
// stream fails. Reading does nothing on a stream that is not readable; a count of 0 empties
// the sequence; otherwise the sequence is replaced only when every string was read.
void writeStringSequence(ORB_ostream& out, const ORB_Sequence<String>& sequence);
void readStringSequence(ORB_istream& in, ORB_Sequence<String>& sequence);
