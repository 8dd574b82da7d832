// The process-wide messenger and the default printing of single messages.
#include "base/Messenger.h"

#include "base/Message.h"

#include <iostream>

namespace {

// Keeps one current messenger and sends each reported message to it by severity. Construction
// registers an object as current and destruction withdraws it, while report fills the gap with a
// default object when nothing is registered. That default is owned here and is deleted as soon as
// another messenger is constructed.
Messenger* processMessenger = nullptr;
// The messenger report() made because none existed; deleted when another one takes over.
Messenger* defaultMessenger = nullptr;

void printPrefixed(const char* prefix, const Message& message) {
    std::cerr << prefix << message.number() << "]: " << message.text() << std::endl;
}

}  // namespace

Messenger::Messenger() {
    Messenger* replaced = defaultMessenger;
    defaultMessenger = nullptr;
    delete replaced;
    processMessenger = this;
}

Messenger::~Messenger() {
    if (processMessenger == this) processMessenger = nullptr;
    if (defaultMessenger == this) defaultMessenger = nullptr;
}

Messenger* Messenger::current() {
    return processMessenger;
}

void Messenger::report(const Message& message) {
    if (processMessenger == nullptr) {
        // The constructor makes the new object current and clears defaultMessenger, so the pointer
        // can be recorded only after construction.
        Messenger* made = new Messenger();
        defaultMessenger = made;
    }
    switch (message.severity()) {
        case MESSAGE: processMessenger->message(message); break;
        case WARNING: processMessenger->warning(message); break;
        case FATAL: processMessenger->fatal(message); break;
        default: processMessenger->error(message); break;
    }
}

void Messenger::message(const Message& message) {
    std::cout << message.text() << std::endl;
}

void Messenger::warning(const Message& message) {
    printPrefixed("WARNING [", message);
}

void Messenger::error(const Message& message) {
    printPrefixed("ERROR [", message);
}

// Prints the line and returns; it does not end the process.
void Messenger::fatal(const Message& message) {
    printPrefixed("FATAL [", message);
}
