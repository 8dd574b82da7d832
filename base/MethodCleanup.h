// MethodCleanup: the guard of one repository operation (a scope).
//
// Made with a message number, it remembers the error stack's size and sets the stack's mark
// to it. When the scope ends, the operation failed if the failure flag was set or the stack
// grew since then; a failed operation deletes the guard's failure objects and pushes the
// guard's own ERROR message (with the arguments inserted into the guard) as context on top of
// the errors that caused it, so the printed stack shows the context first. Objects handed to
// deleteLater without the failure flag are deleted on every path.
//     MethodCleanup guard(12034);
//     guard << model.name();
#pragma once

#include "base/Message.h"

#include <vector>

class RTTI;

class MethodCleanup : public Message {
public:
    // Message(ERROR, number) as the context message; 0 means no context message.
    explicit MethodCleanup(int number);
    MethodCleanup(const MethodCleanup&) = delete;
    MethodCleanup& operator=(const MethodCleanup&) = delete;
    // Deletes the always-objects; on failure deletes the failure objects and pushes the
    // context message.
    ~MethodCleanup() override;

    // A plain Message copy of the guard's message.
    Message* clone() const override;

    // Whether the failure flag is set or the stack holds more messages than when the guard was
    // made (or restarted).
    bool failed() const;
    // Marks the operation failed although it pushed nothing.
    void setFailed() { failureFlag_ = true; }

    // Changes the context number: a non-zero number rebuilds the message as
    // Message(ERROR, number) (arguments inserted before are lost); 0 suppresses it.
    void setNumber(int number);
    // Rebuilds the message as a fresh Message(ERROR, contextNumber), dropping its arguments.
    void resetMessage();
    // Remembers the current stack size again (and makes it the stack's mark).
    void restart();

    // Takes ownership of object: deleted when the guard ends if onFailureOnly is 0, else only
    // when the operation failed.
    void deleteLater(RTTI* object, int onFailureOnly);

    int contextNumber() const { return contextNumber_; }
    int savedSize() const { return savedSize_; }

private:
    static void deleteAll(std::vector<RTTI*>& objects);

    int contextNumber_;
    int savedSize_;
    bool failureFlag_ = false;
    std::vector<RTTI*> alwaysDelete_;
    std::vector<RTTI*> failureDelete_;
};
