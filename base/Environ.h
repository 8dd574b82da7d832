// Environ: the process environment (the name=value variables of this process), read and
// changed only through these operations.
//
// Changes go straight to the C library's block (setenv/unsetenv), so child processes and
// getenv see them, and every change is reported to the registered EnvironSubscribers. The
// configuration (base/ZQEnvironment.h) reads its "ZQ_" variables from here and exports its
// changes here.
//
// Names: a look-up tries the name exactly as given, then its upper-case form, so a variable
// set as "abc" (stored as ABC) is found as "abc", "Abc" or "ABC", and a variable inherited
// with lower-case letters in its name is found by its exact name. A new variable is stored
// under the upper-case name; a variable that already exists under the exact name given is
// changed under that name.
//
// Single-threaded: neither the block nor the subscriber list is guarded.
#pragma once

class String;

// An observer of the process environment. Both operations receive the stored name of the
// variable; the defaults do nothing.
class EnvironSubscriber {
public:
    virtual ~EnvironSubscriber();
    // The variable name was created or given a different value.
    virtual void variableSet(const char* name);
    // The variable name was removed.
    virtual void variableUnset(const char* name);
};

class Environ {
public:
    Environ() = delete;

    // The value of the variable name (exact name first, then upper case), or null. The text
    // stays valid until the environment is next changed.
    static const char* get(const String& name);
    // Sets the variable to value. Subscribers hear of it only when the value changes; a
    // name the C library refuses (empty, or holding '=') changes nothing.
    static void set(const String& name, const String& value);
    // Removes the variable when it exists and tells the subscribers.
    static void unset(const String& name);
    // Splits text at its first '=' into name and value and sets the variable: 0, or -1 when
    // the text holds no '=' or the name before it is empty (nothing is changed then).
    static int put(const String& text);

    // Appends subscriber (not owned) to the list, or removes it.
    static void subscribe(EnvironSubscriber* subscriber);
    static void unsubscribe(EnvironSubscriber* subscriber);
};

// A walk over the entries ("name=value") of the process environment, in the block's order.
// A change of the environment during the walk may skip or repeat entries.
class EnvironIter {
public:
    EnvironIter() = default;

    // Goes to the first entry and answers it, or null when the environment is empty.
    const char* first();
    // Advances (unless already at the end) and answers the entry there, or null at the end.
    const char* next();

private:
    int position_ = 0;
};
