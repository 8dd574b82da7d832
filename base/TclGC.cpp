// TclGC: marking from the scripts' variables, the running commands' words and the roots,
// destruction of the unreachable collectable objects, and the command "GCControl".
#include "base/TclGC.h"

#include "base/ExceptionHandler.h"
#include "base/IdentSet.h"
#include "base/TclClassWords.h"
#include "base/TclError.h"
#include "base/TclGCObject.h"
#include "base/TclObject.h"
#include "base/TimeUnits.h"
#include "base/ZQHost.h"
#include "message/Messages210.h"

#include <sys/time.h>
#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Room for "#" and a level number.
constexpr std::size_t kLevelText = 24;

// Milliseconds from from to to.
int elapsed(const timeval& from, const timeval& to) {
    // The microsecond part may be negative; the seconds make up for it. From 10 s 900000 us to 12
    // s 100000 us gives -800 + 2000 = 1200.
    return static_cast<int>((to.tv_usec - from.tv_usec) / kMicrosecondsPerMillisecond +
                            (to.tv_sec - from.tv_sec) * kMillisecondsPerSecond);
}

timeval now() {
    timeval time{};
    ZQ_Host::gettimeofday(&time);
    return time;
}

// Evaluates the words; the result object (counted by the caller) or null on an error.
Tcl_Obj* evaluate(Tcl_Interp* interpreter, TclWords& words) {
    // Flag 0 runs the command in the current call frame, so "info level" sees the depth at which
    // the collection began. The result gets its own reference because the next evaluation replaces
    // the interpreter's result and could free it.
    if (Tcl_EvalObjv(interpreter, words.count(), words.words(), 0) != TCL_OK) return nullptr;
    Tcl_Obj* result = Tcl_GetObjResult(interpreter);
    Tcl_IncrRefCount(result);
    return result;
}

// The result of the script words evaluated at level ("#n").
Tcl_Obj* evaluateAt(Tcl_Interp* interpreter, const char* level, Tcl_Obj* script) {
    TclWords words;
    words.append("uplevel");
    words.append(level);
    words.append(script);
    return evaluate(interpreter, words);
}

// The Tcl list of the words.
Tcl_Obj* scriptOf(std::initializer_list<Tcl_Obj*> words) {
    // Building a list rather than joining text keeps a variable name with spaces or brackets as
    // one word when uplevel evaluates it.
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Obj* word : words) Tcl_ListObjAppendElement(nullptr, list, word);
    return list;
}

// Null, as evaluate answers for a failed script, and text that is no boolean both count as false.
bool isTrue(Tcl_Obj* value) {
    int flag = 0;
    return value != nullptr && Tcl_GetBooleanFromObj(nullptr, value, &flag) == TCL_OK && flag;
}

void release(Tcl_Obj* value) {
    if (value != nullptr) Tcl_DecrRefCount(value);
}

}  // namespace

// ---- suspension and words in use ---------------------------------------------------------

GarbageCollector::Suspension::Suspension() {
    // While the collector is suspended, collect returns at once and tick only counts.
    GarbageCollector::instance().suspend();
}

GarbageCollector::Suspension::~Suspension() {
    GarbageCollector::instance().resume();
}

GarbageCollector::WordsInUse::WordsInUse(int count, Tcl_Obj* const words[]) {
    // The entry keeps the pointer and not a copy of the words, and collect reads through it, so
    // the array must stay valid until this object ends.
    GarbageCollector::instance().wordsInUse_.push_back(WordsEntry{count, words});
}

GarbageCollector::WordsInUse::~WordsInUse() {
    // Drops the newest entry, whichever it is, so these objects must end in the reverse order of
    // their start.
    GarbageCollector::instance().wordsInUse_.pop_back();
}

// ---- the collector -----------------------------------------------------------------------

GarbageCollector& GarbageCollector::instance() {
    // Never destroyed: objects that outlive the static objects may still tick it.
    static GarbageCollector* collector = new GarbageCollector;
    return *collector;
}

void GarbageCollector::tick() {
    // With an interval of 100 the 101st tick collects. Ticks during a suspension still count, so a
    // collection that fell due then can start at the first tick after it.
    ++ticks_;
    if (!isSuspended() && ticks_ > interval_) collect();
}

void GarbageCollector::setInterval(int n, bool collectNow) {
    interval_ = n;
    // Same condition as in tick. Without collectNow a shorter interval takes effect at the next
    // tick.
    if (collectNow && n < ticks_ && !isSuspended()) collect();
}

int GarbageCollector::collect() {
    Tcl_Interp* interpreter = interp();
    if (isSuspended() || interpreter == nullptr || Tcl_InterpDeleted(interpreter)) return 0;
    // Reset before the start script runs: ticks caused by that script would otherwise still exceed
    // the interval and start another collection from inside this one.
    ticks_ = 0;
    // A collection can start in the middle of any command that ticks, so the interpreter's result
    // and error state are put aside here and put back at the end.
    Tcl_InterpState state = Tcl_SaveInterpState(interpreter, TCL_OK);
    // The scripts run below overwrite the result, yet it may hold the sole mention of an object,
    // so its text is copied now and scanned with the variables.
    const String result(Tcl_GetStringResult(interpreter));
    // Messages that were on the stack before belong to others.
    const int stackStart = ExceptionHandler::instance().count();
    runScript(startScript_, stackStart);

    statistics_.lastCollectTime = 0;
    statistics_.lastDestructTime = 0;
    statistics_.lastNrOfCollected = 0;
    // The clock starts after the start script and stops before the end script, so neither counts
    // in the statistics.
    const timeval started = now();
    std::vector<TclObject*> doomed;
    {
        // Scripts that run while marking (variable traces) must not collect.
        const Suspension marking;
        IdentSet<TclObject> marked;
        markFromVariables(interpreter, marked);
        scan(result.chars(), marked);
        // Arguments of commands still running may be held in no variable. Without this pass an
        // object named only there would be destroyed under its command.
        for (const WordsEntry& entry : wordsInUse_) {
            for (int index = 0; index < entry.count; ++index) {
                scan(wordText(entry.words[index]), marked);
            }
        }
        markRoots(marked);
        // Must follow the marking passes above, since whatever is unmarked here is destroyed. The
        // suspension ends with this block, before the destructors run.
        doomed = unmarkedObjects(marked);
    }
    const timeval markedAt = now();
    statistics_.lastCollectTime = elapsed(started, markedAt);
    const int destroyed = destroy(doomed, stackStart);
    statistics_.lastDestructTime = elapsed(markedAt, now());
    statistics_.lastNrOfCollected = destroyed;
    // Raised only after destroy, because unmarkedObjects compares object generations with this
    // count.
    ++statistics_.nrOfCollections;
    statistics_.totalCollectTime += statistics_.lastCollectTime;
    statistics_.totalDestructTime += statistics_.lastDestructTime;
    statistics_.totalNrOfCollected += destroyed;

    runScript(endScript_, stackStart);
    Tcl_RestoreInterpState(interpreter, state);
    return 0;
}

void GarbageCollector::markFromVariables(Tcl_Interp* interpreter, IdentSet<TclObject>& marked) {
    // Walks the active call levels from the innermost outwards, then the globals: at depth 2 it
    // reads #2, #1 and #0. If the depth can't be read it stays 0 and the globals are still
    // scanned.
    TclWords infoLevel;
    infoLevel.append("info");
    infoLevel.append("level");
    Tcl_Obj* levelResult = evaluate(interpreter, infoLevel);
    int level = 0;
    if (levelResult != nullptr) Tcl_GetIntFromObj(nullptr, levelResult, &level);
    release(levelResult);

    char levelText[kLevelText];
    for (int n = level; n >= 1; --n) {
        std::snprintf(levelText, sizeof levelText, "#%d", n);
        Tcl_Obj* names = evaluateAt(interpreter, levelText, Tcl_NewStringObj("info vars", -1));
        markFromLevel(interpreter, levelText, names, marked);
        release(names);
    }
    TclWords infoGlobals;
    infoGlobals.append("info");
    infoGlobals.append("globals");
    Tcl_Obj* globals = evaluate(interpreter, infoGlobals);
    markFromLevel(interpreter, "#0", globals, marked);
    release(globals);
}

void GarbageCollector::markFromLevel(Tcl_Interp* interpreter, const char* level, Tcl_Obj* names,
                                     IdentSet<TclObject>& marked) {
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (names == nullptr || Tcl_ListObjGetElements(nullptr, names, &count, &elements) != TCL_OK) {
        return;
    }
    for (int index = 0; index < count; ++index) {
        Tcl_Obj* name = elements[index];
        // Arrays must be told apart first, because "set name" fails on an array and its contents
        // would be missed.
        Tcl_Obj* isArray = evaluateAt(
            interpreter, level,
            scriptOf({Tcl_NewStringObj("array", -1), Tcl_NewStringObj("exists", -1), name}));
        const bool array = isTrue(isArray);
        release(isArray);
        Tcl_Obj* value = evaluateAt(
            interpreter, level,
            array ? scriptOf({Tcl_NewStringObj("array", -1), Tcl_NewStringObj("get", -1), name})
                  : scriptOf({Tcl_NewStringObj("set", -1), name}));
        // An undefined variable (declared but never set) fails to read: nothing to scan.
        if (value == nullptr) continue;
        // A scalar is treated as a list of one text. An array with two elements gives four parts,
        // name and value in turn, so an object mentioned in an element name is kept too.
        int parts = 1;
        Tcl_Obj** texts = &value;
        if (array) Tcl_ListObjGetElements(nullptr, value, &parts, &texts);
        // Element names and values one by one, so that no name is made of two of them.
        for (int part = 0; part < parts; ++part) scan(wordText(texts[part]), marked);
        release(value);
    }
}

void GarbageCollector::markRoots(IdentSet<TclObject>& marked) {
    // Objects that are not collectable are the roots: they stay whether or not a script mentions
    // them, and so must what they refer to.
    for (TclObject* object : TclObject::liveObjects()) {
        if (!object->isCollectable()) markObject(object, marked);
    }
    // markObject only queues the roots; this call works through the queue and marks what they
    // reach.
    scan("", marked);
}

std::vector<TclObject*> GarbageCollector::unmarkedObjects(const IdentSet<TclObject>& marked) const {
    std::vector<TclObject*> doomed;
    for (TclObject* object : TclObject::liveObjects()) {
        if (!object->isCollectable() || marked.contains(object)) continue;
        // A young object may be a word of a command being substituted right now.
        const TclGCObject* collectable = rtti_cast<TclGCObject>(object);
        // With 5 collections done, an unmarked object of generation 5 is spared and one of
        // generation 4 goes. Once the count is 6, generation 5 can go as well. An object that is
        // no TclGCObject has no generation and gets no such grace.
        if (collectable != nullptr && collectable->generation() >= statistics_.nrOfCollections) {
            continue;
        }
        doomed.push_back(object);
    }
    return doomed;
}

int GarbageCollector::destroy(const std::vector<TclObject*>& objects, int stackStart) {
    Tcl_Interp* interpreter = interp();
    ExceptionHandler& stack = ExceptionHandler::instance();
    std::vector<std::uint64_t> serials;
    // The serials are taken before the first deletion, while the pointers are still valid;
    // afterwards each object is looked up again. If deleting A also deletes B, B is no longer
    // found and the answer is 1, not 2.
    for (TclObject* object : objects) serials.push_back(object->serial());
    int destroyed = 0;
    for (std::uint64_t serial : serials) {
        // A destructor that ran before may have deleted this one.
        TclObject* object = TclObject::liveObject(serial);
        if (object == nullptr) continue;
        object->deleteObject();
        ++destroyed;
        // Checked after each deletion, so that the errors of one object are reported apart from
        // those of the next. Messages below stackStart stay where they are.
        if (stack.count() > stackStart) {
            moveErrorStackToTcl(interpreter, stackStart);
            reportBackgroundError(interpreter);
        }
    }
    return destroyed;
}

void GarbageCollector::runScript(const String& script, int stackStart) {
    Tcl_Interp* interpreter = interp();
    if (script.isEmpty()) return;
    // Runs at global level, so the script's variables don't land in whichever procedure was
    // active. Only TCL_ERROR counts as a failure.
    if (Tcl_EvalEx(interpreter, script.chars(), -1, TCL_EVAL_GLOBAL) != TCL_ERROR) return;
    // Tcl's own error is reported first, because moving the error stack into Tcl overwrites the
    // result that holds it.
    reportBackgroundError(interpreter);
    if (ExceptionHandler::instance().count() > stackStart) {
        moveErrorStackToTcl(interpreter, stackStart);
        reportBackgroundError(interpreter);
    }
}

void GarbageCollector::markObject(TclObject* object, IdentSet<TclObject>& marked) {
    // An object already in the set is not queued again, which ends the walk when objects refer to
    // each other in a circle.
    if (marked.insert(object)) pending_.push_back(object);
}

void GarbageCollector::scan(const char* text, IdentSet<TclObject>& marked) {
    // Finds object names, which run from '@' to the next '&', both included. In "x@a@b&c&" the
    // second '@' restarts the name, so "@b&" is looked up; the last '&' has no start and is
    // ignored. Any text of this shape that findObject resolves keeps its object alive, even if it
    // was not meant as a reference.
    const char* start = nullptr;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '@') {
            start = p;
        } else if (*p == '&' && start != nullptr) {
            const std::string name(start, static_cast<std::size_t>(p - start + 1));
            if (TclObject* object = TclObject::findObject(name.c_str(), 0)) {
                markObject(object, marked);
            }
            start = nullptr;
        }
    }
    // The outermost scan follows the references of what it marked, without recursion.
    if (draining_) return;
    // An object's mark may come back into scan or markObject. Those inner calls then only add to
    // pending_, and this loop picks the entries up, so a long chain of references doesn't deepen
    // the C++ stack.
    draining_ = true;
    while (!pending_.empty()) {
        TclObject* object = pending_.back();
        // Removed before mark runs, since mark may push new entries on top.
        pending_.pop_back();
        object->mark(marked);
    }
    draining_ = false;
}

// ---- GCControl ---------------------------------------------------------------------------

namespace {

// Pairs a GCControl word with the counter it reads, so one loop in gcControlCommand serves the
// whole table.
struct StatisticName {
    const char* name;
    int GarbageCollector::Statistics::*field;
};

const StatisticName kStatistics[] = {
    {"nrOfCollections", &GarbageCollector::Statistics::nrOfCollections},
    {"totalCollectTime", &GarbageCollector::Statistics::totalCollectTime},
    {"totalDestructTime", &GarbageCollector::Statistics::totalDestructTime},
    {"totalNrOfCollected", &GarbageCollector::Statistics::totalNrOfCollected},
    {"lastCollectTime", &GarbageCollector::Statistics::lastCollectTime},
    {"lastDestructTime", &GarbageCollector::Statistics::lastDestructTime},
    {"lastNrOfCollected", &GarbageCollector::Statistics::lastNrOfCollected},
};

// GCControl startScript|endScript ?script?
int scriptControl(Tcl_Interp* interpreter, GarbageCollector& collector, bool start, int count,
                  Tcl_Obj* const words[]) {
    // Three words set the script and answer an empty result; two words answer the current script.
    if (count == 3) {
        const String script(wordText(words[2]));
        start ? collector.setStartScript(script) : collector.setEndScript(script);
        Tcl_ResetResult(interpreter);
        return TCL_OK;
    }
    const String& script = start ? collector.startScript() : collector.endScript();
    Tcl_SetObjResult(interpreter, Tcl_NewStringObj(script.chars(), -1));
    return TCL_OK;
}

// GCControl collectInterval ?n?
int intervalControl(Tcl_Interp* interpreter, GarbageCollector& collector, int count,
                    Tcl_Obj* const words[]) {
    if (count == 2) {
        Tcl_SetObjResult(interpreter, Tcl_NewIntObj(collector.interval()));
        return TCL_OK;
    }
    int interval = 0;
    // On text that is no integer Tcl leaves its own error message in the interpreter, and the
    // interval stays as it was.
    if (Tcl_GetIntFromObj(interpreter, words[2], &interval) != TCL_OK) return TCL_ERROR;
    // Takes effect at the next tick rather than here. With 0 or a negative number each tick
    // outside a suspension asks for a collection.
    collector.setInterval(interval, false);
    Tcl_ResetResult(interpreter);
    return TCL_OK;
}

int gcControlCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                     Tcl_Obj* const words[]) {
    // Makes the usage error at the end answer this interpreter and move only messages pushed since
    // the command began.
    TclCommandScope scope(interpreter);
    GarbageCollector& collector = GarbageCollector::instance();
    // The word is read only when the count is 2 or 3. Other counts match no name below and reach
    // the usage error, so the helpers may use words[2] once they have ruled out a count of 2.
    const char* what = count >= 2 && count <= 3 ? wordText(words[1]) : "";
    if (count == 2 && std::strcmp(what, "collect") == 0) {
        collector.collect();
        // collect puts back the result from before, which is not this command's answer, so it is
        // cleared.
        Tcl_ResetResult(interpreter);
        return TCL_OK;
    }
    if (std::strcmp(what, "collectInterval") == 0) {
        return intervalControl(interpreter, collector, count, words);
    }
    if (std::strcmp(what, "startScript") == 0 || std::strcmp(what, "endScript") == 0) {
        // Only the two script words get here, so the first letter is enough to tell them apart.
        return scriptControl(interpreter, collector, what[0] == 's', count, words);
    }
    for (const StatisticName& statistic : kStatistics) {
        if (count == 2 && std::strcmp(what, statistic.name) == 0) {
            Tcl_SetObjResult(interpreter, Tcl_NewIntObj(collector.statistics().*statistic.field));
            return TCL_OK;
        }
    }
    return TclException(kMessageGCControlUsage).raise();
}

}  // namespace

int GarbageCollector::setUpGCControl() {
    Tcl_Interp* interpreter = interp();
    // Without a binding interpreter nothing is registered and the answer is -1. The command needs
    // no client data because it reaches the collector through instance().
    if (interpreter == nullptr) return -1;
    Tcl_CreateObjCommand(interpreter, "GCControl", gcControlCommand, nullptr, nullptr);
    return 0;
}
