// The error list coders.
#include "orb/ErrorList.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

// The writer and the reader handle the same fields in the same order, so a change to one needs the
// same change in the other.
ORB_ostream& operator<<(ORB_ostream& s, const ExceptionHandler& errors) {
    if (!s.writable()) return s;
    s << errors.count();
    for (int i = 0; i < errors.count() && s.good(); ++i) {
        const Message& message = errors.at(i);
        s << message.severity() << message.number() << message.text();
    }
    return s;
}

ORB_istream& operator>>(ORB_istream& s, ExceptionHandler& errors) {
    if (!s.readable()) return s;
    // Old messages go before the count is read, so they are lost even when the count turns out
    // bad.
    errors.clear();
    int count = 0;
    s >> count;
    if (s.good() && (count < 0 || count > kMaxSequenceCount)) s.setFlag();
    for (int i = 0; i < count && s.good(); ++i) {
        int severity = MESSAGE;
        int number = 0;
        String text;
        s >> severity >> number >> text;
        // A message cut short is dropped whole: if the third of 3 fails, the first two stay in
        // errors.
        if (!s.good()) break;
        if (severity < MESSAGE || severity > FATAL) {
            s.setFlag();
            break;
        }
        errors.add(Message(severity, number, MessageTemplate::literal(text)));
    }
    return s;
}
