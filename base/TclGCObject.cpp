// TclGCObject: collectable names, collectable objects and the class "GCObject".
#include "base/TclGCObject.h"

#include "base/ExceptionHandler.h"
#include "base/TclClass.h"
#include "base/TclGC.h"
#include "message/Messages210.h"

#include <cstdio>

namespace {

// Room for "%x" of a 32-bit counter and its terminator.
constexpr std::size_t kCounterDigits = 12;

// Starts at 0 and is incremented before use, so the first name gets 1. All classes share it:
// "@GCObject1&" may be followed by "@TextSection2&".
unsigned& nameCounter() {
    static unsigned counter = 0;
    return counter;
}

// GCObject new
TclObject* makeGCObject(TclClass* cls, int count, Tcl_Obj* const /*words*/[]) {
    if (count != 2) {
        ExceptionHandler::instance().add(ERROR, kMessageNewTakesNoArguments) << cls->name();
        return nullptr;
    }
    // The new object is not lost if the caller drops the pointer: the TclObject constructor enters
    // it in the registry, where the collector finds it.
    return new TclGCObject(cls);
}

}  // namespace

TclGCObject::TclGCObject(TclClass* cls)
    : TclGCObject(cls, nextCollectableName(cls->name()).chars()) {}

// The base is constructed first and its tick may run a collection, so the count is read only after
// that.
TclGCObject::TclGCObject(TclClass* cls, const char* name)
    : TclObject(cls, name),
      generation_(GarbageCollector::instance().statistics().nrOfCollections) {}

const std::type_info& TclGCObject::typeId() const {
    return typeid(TclGCObject);
}

void* TclGCObject::castTo(const std::type_info& type) {
    if (type == typeid(TclGCObject)) return this;
    return TclObject::castTo(type);
}

String TclGCObject::nextCollectableName(const char* className) {
    char counter[kCounterDigits];
    // A 32-bit value needs at most eight digits, so the buffer cannot overflow. Counter 31 prints
    // as "1f".
    std::snprintf(counter, sizeof counter, "%x", ++nameCounter());
    return String("@") + className + counter + "&";
}

// Adds no counter, so the caller must supply a name that is unique.
String TclGCObject::collectableName(const char* name) {
    return String("@") + name + "&";
}

void TclGCObject::setUpGCObject() {
    static const char* const supers[] = {"Object", nullptr};
    new TclClass("GCObject", makeGCObject, supers, nullptr, nullptr);
}
