// TclGC: the collector of Tcl objects.
//
// Scripts of the class binding refer to collectable objects (base/TclGCObject.h) only by
// name. Such names have a form that can be found inside any text: an at sign, the class
// name, a counter in hexadecimal and an ampersand ("@TextSection1f&"). The collector
// destroys every collectable object whose name no script can see any more. It marks from:
//   * the variables of every active procedure level, found with "info level" and
//     "uplevel #n info vars", and the global variables ("info globals"): scalar values,
//     array element names and values;
//   * the interpreter's result when the collection began, and the words of the binding's
//     commands that are running (a name handed to a command is held by it);
//   * every object that is not collectable (the roots);
// and, from each marked object, its attribute values (TclObject::mark).
//
// Tcl 8.6 keeps the words of a command that is being substituted on its bytecode stack,
// which no public interface shows: while "cmd [A new] [B new]" creates B, the name of A is
// held nowhere a script can see. Hence:
//   * a collection is suspended while a substitution the binding runs is in progress (a
//     Suspension: template expansion into a section, a saved result);
//   * an object is never destroyed by the first collection that starts after its creation;
//     it survives that one and goes with a later one when nothing refers to it.
//
// Every object creation ticks the collector; a collection runs when the count exceeds the
// interval (1024). The start and end scripts run at global level before and after every
// collection; their errors, and messages left by destructors, are reported as background
// errors (base/TclError.h) and do not stop the collection. The interpreter's result and
// error state are the same after a collection as before.
//
// One collector per process (created on first use); single-threaded.
#pragma once

#include "base/String.h"
#include "base/TclInterp.h"

#include <vector>

struct Tcl_Obj;
class TclObject;
template <class T>
class IdentSet;

class GarbageCollector : public KlbTclGlobs {
public:
    static constexpr int kDefaultInterval = 1024;

    struct Statistics {
        int nrOfCollections = 0;
        int totalCollectTime = 0;   // milliseconds of marking, over all collections
        int totalDestructTime = 0;  // milliseconds of destroying
        int totalNrOfCollected = 0;
        int lastCollectTime = 0;
        int lastDestructTime = 0;
        int lastNrOfCollected = 0;
    };

    // Suspends the collector for its lifetime.
    class Suspension {
    public:
        Suspension();
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;
        ~Suspension();
    };

    // Makes the words of a running command a source of marking for its lifetime.
    class WordsInUse {
    public:
        WordsInUse(int count, Tcl_Obj* const words[]);
        WordsInUse(const WordsInUse&) = delete;
        WordsInUse& operator=(const WordsInUse&) = delete;
        ~WordsInUse();
    };

    GarbageCollector() = default;
    GarbageCollector(const GarbageCollector&) = delete;
    GarbageCollector& operator=(const GarbageCollector&) = delete;

    // The process's collector.
    static GarbageCollector& instance();

    // Counts one creation; collects when not suspended and the count exceeds the interval.
    void tick();
    int ticks() const { return ticks_; }

    int interval() const { return interval_; }
    // Stores n; with collectNow, collects at once when n is below the tick count and the
    // collector is not suspended.
    void setInterval(int n, bool collectNow = true);

    void suspend() { ++suspensions_; }
    void resume() { --suspensions_; }
    bool isSuspended() const { return suspensions_ > 0; }

    // Collects (see the file comment) unless suspended or without a binding interpreter;
    // answers 0.
    int collect();

    const String& startScript() const { return startScript_; }
    void setStartScript(const String& script) { startScript_ = script; }
    const String& endScript() const { return endScript_; }
    void setEndScript(const String& script) { endScript_ = script; }

    const Statistics& statistics() const { return statistics_; }

    // Marks every collectable-object name found in text that names an object not yet in
    // marked, and what those objects refer to in turn.
    void scan(const char* text, IdentSet<TclObject>& marked);

    // Creates the command "GCControl" on the binding's interpreter: -1 without one.
    static int setUpGCControl();

private:
    struct WordsEntry {
        int count;
        Tcl_Obj* const* words;
    };

    void markFromVariables(Tcl_Interp* interpreter, IdentSet<TclObject>& marked);
    void markFromLevel(Tcl_Interp* interpreter, const char* level, Tcl_Obj* names,
                       IdentSet<TclObject>& marked);
    void markRoots(IdentSet<TclObject>& marked);
    // The collectable objects to destroy, oldest first.
    std::vector<TclObject*> unmarkedObjects(const IdentSet<TclObject>& marked) const;
    int destroy(const std::vector<TclObject*>& objects, int stackStart);
    void runScript(const String& script, int stackStart);
    void markObject(TclObject* object, IdentSet<TclObject>& marked);

    int interval_ = kDefaultInterval;
    int ticks_ = 0;
    int suspensions_ = 0;
    String startScript_;
    String endScript_;
    Statistics statistics_;
    std::vector<WordsEntry> wordsInUse_;
    std::vector<TclObject*> pending_;  // marked objects whose references are not yet scanned
    bool draining_ = false;
};
