// ResultSaver: keeps a Tcl interpreter's result across a nested evaluation.
//
// save() takes the interpreter's state (result, return options, errorInfo and errorCode,
// through Tcl_SaveInterpState). While it holds a non-empty result the collector of Tcl
// objects is suspended (base/TclGC.h), since the saved text may hold the only reference to an
// object. restore() puts the state back; discard() drops it; either releases the suspension,
// and so does the destructor of a saver that still holds a state.
#pragma once

struct Tcl_Interp;
struct Tcl_InterpState_;

class ResultSaver {
public:
    // What a saver holds.
    static constexpr int kEmpty = 0;  // the result was empty
    static constexpr int kSaved = 1;  // a saved state

    ResultSaver() = default;
    ResultSaver(const ResultSaver&) = delete;
    ResultSaver& operator=(const ResultSaver&) = delete;
    ~ResultSaver();

    // Saves interpreter's state (a state held before is dropped first).
    void save(Tcl_Interp* interpreter);
    // Puts the saved state back (kEmpty: resets a non-empty result).
    void restore();
    // Drops the saved state, leaving the interpreter as it is.
    void discard();

    int kind() const { return kind_; }

private:
    void release();

    Tcl_Interp* interp_ = nullptr;
    Tcl_InterpState_* state_ = nullptr;
    int kind_ = kEmpty;
};
