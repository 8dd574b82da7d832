// The one instance of the wire form of sequences of generic handles.
#include "orb/ORB_HandleSequence.h"

template ORB_ostream& operator<< <ORB_object>(ORB_ostream&, const ORB_Sequence<ORB_object>&);
template ORB_istream& operator>> <ORB_object>(ORB_istream&, ORB_Sequence<ORB_object>&);
