// MessageDrain: the messages that work outside any request pushes (a failed accept, a server
// report, a client that went away, a timer) belong to no client. Such work holds a drain
// while it runs: when the drain ends, every message pushed on the error stack since it began
// is written to the ORB log and removed, so that it never travels with another client's
// reply and never makes a later caller judge its own step failed.
//
// Messages that were on the stack before the drain began are left alone. Single-threaded.
#pragma once

class MessageDrain {
public:
    // Remembers the height of the error stack.
    MessageDrain();
    MessageDrain(const MessageDrain&) = delete;
    MessageDrain& operator=(const MessageDrain&) = delete;
    // Logs and removes what was pushed since the drain began.
    ~MessageDrain();

    // Logs the messages of the error stack from index mark up (newest first, as the raised
    // messages are logged) and removes them.
    static void logAndDropFrom(int mark);

private:
    int mark_;
};
