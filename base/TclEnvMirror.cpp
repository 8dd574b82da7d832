// TclEnvMirror: a variable trace on env in each attached interpreter and one Environ
// subscriber serving all of them.
//
// Tcl 8.6 gives every new interpreter its own env binding: a trace that writes straight to
// the C library's block. Unsetting the whole array removes that trace with it (the process
// environment is untouched), so attach starts from an unset array.
#include "base/TclEnvMirror.h"

#include "base/Environ.h"
#include "base/String.h"

#include <tcl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kEnvArray[] = "env";
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

// The attached interpreters, newest first.
std::vector<Tcl_Interp*>& attached() {
    static std::vector<Tcl_Interp*> interpreters;
    return interpreters;
}

void detach(Tcl_Interp* interpreter) {
    std::vector<Tcl_Interp*>& list = attached();
    auto found = std::find(list.begin(), list.end(), interpreter);
    if (found != list.end()) list.erase(found);
}

// Writes every change of the process environment into env of every attached interpreter.
class TclEnvironSubscriber : public EnvironSubscriber {
public:
    void variableSet(const char* name) override {
        const char* value = Environ::get(String(name));
        if (value == nullptr) return;
        const String copy(value);
        for (Tcl_Interp* interpreter : liveInterpreters()) {
            Tcl_SetVar2(interpreter, kEnvArray, name, copy.chars(), TCL_GLOBAL_ONLY);
        }
    }

    void variableUnset(const char* name) override {
        for (Tcl_Interp* interpreter : liveInterpreters()) {
            Tcl_UnsetVar2(interpreter, kEnvArray, name, TCL_GLOBAL_ONLY);
        }
    }

private:
    // A copy, since the writes run traces that may change the list.
    static std::vector<Tcl_Interp*> liveInterpreters() {
        std::vector<Tcl_Interp*> live;
        for (Tcl_Interp* interpreter : attached()) {
            if (!Tcl_InterpDeleted(interpreter)) live.push_back(interpreter);
        }
        return live;
    }
};

// Subscribed on the first attach and kept for the rest of the process.
void subscribeOnce() {
    static TclEnvironSubscriber* const subscriber = [] {
        auto* made = new TclEnvironSubscriber;
        Environ::subscribe(made);
        return made;
    }();
    (void)subscriber;
}

char* envTraceProc(ClientData, Tcl_Interp* interpreter, const char*, const char* element,
                   int flags) {
    if (element == nullptr) {
        if (flags & TCL_TRACE_UNSETS) detach(interpreter);
        return nullptr;
    }
    if (flags & TCL_TRACE_WRITES) {
        const char* value = Tcl_GetVar2(interpreter, kEnvArray, element, TCL_GLOBAL_ONLY);
        if (value != nullptr) Environ::set(String(element), String(value));
    }
    if (flags & TCL_TRACE_UNSETS) {
        if (Environ::get(String(element)) != nullptr) Environ::unset(String(element));
    }
    return nullptr;
}

// Fills env from the process environment, one element per entry.
void copyEnvironment(Tcl_Interp* interpreter) {
    EnvironIter walk;
    for (const char* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        const char* equals = std::strchr(entry, '=');
        if (equals == nullptr || equals == entry) continue;
        const String name(entry, static_cast<unsigned>(equals - entry));
        Tcl_SetVar2(interpreter, kEnvArray, name.chars(), equals + 1, TCL_GLOBAL_ONLY);
    }
}

}  // namespace

void TclEnvMirror::attach(Tcl_Interp* interpreter) {
    subscribeOnce();
    Tcl_UnsetVar2(interpreter, kEnvArray, nullptr, TCL_GLOBAL_ONLY);
    copyEnvironment(interpreter);
    Tcl_TraceVar2(interpreter, kEnvArray, nullptr, kTraceFlags, envTraceProc, nullptr);
    attached().insert(attached().begin(), interpreter);
}

bool TclEnvMirror::isAttached(Tcl_Interp* interpreter) {
    const std::vector<Tcl_Interp*>& list = attached();
    return std::find(list.begin(), list.end(), interpreter) != list.end();
}
