// The error list: the ORB stream form of an error stack (base/ExceptionHandler.h), in which a
// server sends the messages of a request back after every accepted or rejected reply, and
// which the client appends to its own error stack.
//
// Wire form: int count, then for every message from the oldest: int severity, int message
// number, the text (with its arguments inserted) as a string.
//
// Received texts come from another process and are kept literally: a '%' in them is never an
// argument field. A count outside 0..kMaxSequenceCount or a severity outside MESSAGE..FATAL
// fails the stream.
#pragma once

class ExceptionHandler;
class ORB_istream;
class ORB_ostream;

// When the stream is writable: the count, then each message, stopping when the stream fails.
ORB_ostream& operator<<(ORB_ostream& s, const ExceptionHandler& errors);
// When the stream is readable: clears errors, reads the count, then adds each message read
// while the stream stays good.
ORB_istream& operator>>(ORB_istream& s, ExceptionHandler& errors);
