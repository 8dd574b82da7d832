// The string-sequence coders of the value arguments.
#include "orb/ValueArgs.h"

void writeStringSequence(ORB_ostream& out, const ORB_Sequence<String>& sequence) {
    out << sequence;
}

void readStringSequence(ORB_istream& in, ORB_Sequence<String>& sequence) {
    in >> sequence;
}
