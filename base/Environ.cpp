// The process environment over the C library's block: look-ups through getenv with the
// exact and the upper-case name, changes through setenv/unsetenv, each change reported to
// the subscribers in the order they subscribed.
#include "base/Environ.h"

#include "base/String.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>  // environ

namespace {

using SubscriberList = std::vector<EnvironSubscriber*>;

SubscriberList& subscribers() {
    static SubscriberList list;
    return list;
}

// A name the C library can hold: not empty and without '='.
bool isValidName(const String& name) {
    return !name.isEmpty() && name.index('=') < 0;
}

String upperCase(const String& name) {
    String upper(name);
    upper.toUpper();
    return upper;
}

// The name under which the variable name is stored: the exact name when a variable of that
// name exists, else the upper-case name.
String storedName(const String& name) {
    if (std::getenv(name.chars()) != nullptr) return name;
    return upperCase(name);
}

// The subscribers are copied first so that one may subscribe or unsubscribe while told.
void tellSet(const String& name) {
    SubscriberList current = subscribers();
    for (EnvironSubscriber* subscriber : current) subscriber->variableSet(name.chars());
}

void tellUnset(const String& name) {
    SubscriberList current = subscribers();
    for (EnvironSubscriber* subscriber : current) subscriber->variableUnset(name.chars());
}

}  // namespace

EnvironSubscriber::~EnvironSubscriber() = default;

void EnvironSubscriber::variableSet(const char*) {}

void EnvironSubscriber::variableUnset(const char*) {}

const char* Environ::get(const String& name) {
    if (!isValidName(name)) return nullptr;
    if (const char* value = std::getenv(name.chars())) return value;
    String upper = upperCase(name);
    if (upper == name) return nullptr;
    return std::getenv(upper.chars());
}

void Environ::set(const String& name, const String& value) {
    if (!isValidName(name)) return;
    String stored = storedName(name);
    const char* old = std::getenv(stored.chars());
    if (old != nullptr && std::strcmp(old, value.chars()) == 0) return;
    if (::setenv(stored.chars(), value.chars(), 1) != 0) return;
    tellSet(stored);
}

void Environ::unset(const String& name) {
    if (!isValidName(name)) return;
    String stored = storedName(name);
    if (std::getenv(stored.chars()) == nullptr) return;
    if (::unsetenv(stored.chars()) != 0) return;
    tellUnset(stored);
}

int Environ::put(const String& text) {
    int equals = text.index('=');
    if (equals <= 0) return -1;
    set(String(text.chars(), static_cast<unsigned>(equals)), String(text.chars() + equals + 1));
    return 0;
}

void Environ::subscribe(EnvironSubscriber* subscriber) {
    subscribers().push_back(subscriber);
}

void Environ::unsubscribe(EnvironSubscriber* subscriber) {
    SubscriberList& list = subscribers();
    auto found = std::find(list.begin(), list.end(), subscriber);
    if (found != list.end()) list.erase(found);
}

const char* EnvironIter::first() {
    position_ = 0;
    return environ != nullptr ? environ[0] : nullptr;
}

const char* EnvironIter::next() {
    if (environ == nullptr) return nullptr;
    // The block may have shrunk since the last step: never step beyond its end.
    for (int i = 0; i < position_; ++i) {
        if (environ[i] == nullptr) {
            position_ = i;
            return nullptr;
        }
    }
    if (environ[position_] != nullptr) ++position_;
    return environ[position_];
}
