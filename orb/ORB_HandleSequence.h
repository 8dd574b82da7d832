// Sequences of handles on the ORB streams, and the reference form that every handle class
// writes and reads.
//
// A handle element travels as an object reference: its object's identifier, followed, when
// the stream packs objects, by the counted image block (the image only at the object's first
// occurrence on the stream, and only for objects served by this process); a null handle as the
// nil identifier alone. A sequence of handles is the count, then the references in order
// (orb/ORB_SequenceStream.h): with packing on, an object that occurs twice carries its image
// the first time only.
//
// A handle class H works with these templates when it names its proxy class as H::Proxy, is
// built from a pointer to it (counting a reference), assigns like a value and answers its
// proxy through get() without fetching, as every class derived from ORB_Handle
// (orb/ORB_Handle.h) does. Its stream operators are then
//     ORB_ostream& operator<<(ORB_ostream& s, const H& h) { return ORB_writeHandle(s, h); }
//     ORB_istream& operator>>(ORB_istream& s, H& h) { return ORB_readReference(s, h, H_descriptor); }
#pragma once

#include "orb/OBID.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"

// The nil identifier for a null handle, else the object reference of its proxy.
template <class Handle>
ORB_ostream& ORB_writeHandle(ORB_ostream& s, const Handle& handle) {
    if (handle.get() == nullptr) return s << OBID::nil();
    return s << static_cast<ORB_proxy*>(handle.get());
}

// The sequence forms of the generic handle are instantiated once, in the ORB library.
extern template ORB_ostream& operator<< <ORB_object>(ORB_ostream&, const ORB_Sequence<ORB_object>&);
extern template ORB_istream& operator>> <ORB_object>(ORB_istream&, ORB_Sequence<ORB_object>&);
