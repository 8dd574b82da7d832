// TclObject: the object registry, the object command and its dispatcher, attributes and
// deletion.
#include "base/TclObject.h"

#include "base/ExceptionHandler.h"
#include "base/IdentSet.h"
#include "base/TclClass.h"
#include "base/TclClassCB.h"
#include "base/TclClassWords.h"
#include "base/TclError.h"
#include "base/TclGC.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <map>
#include <unordered_map>

namespace {

// Attribute dictionaries start sized for this many values.
constexpr unsigned kInitialAttributes = 2;
// The method that catches names a class does not know.
constexpr char kUnknownMethod[] = "unknown";
constexpr char kDestructorMethod[] = "destructor";

// Every live object, by serial (creation order) and by address. Created on first use and
// never destroyed: objects may outlive the static objects of other files.
struct Registry {
    std::map<std::uint64_t, TclObject*> bySerial;
    std::unordered_map<const TclObject*, std::uint64_t> byAddress;
    std::uint64_t lastSerial = 0;
};

Registry& registry() {
    static Registry* objects = new Registry;
    return *objects;
}

std::uint64_t enter(TclObject* object) {
    Registry& objects = registry();
    const std::uint64_t serial = ++objects.lastSerial;
    objects.bySerial.emplace(serial, object);
    objects.byAddress.emplace(object, serial);
    return serial;
}

void leave(const TclObject* object) {
    Registry& objects = registry();
    auto found = objects.byAddress.find(object);
    if (found == objects.byAddress.end()) return;
    objects.bySerial.erase(found->second);
    objects.byAddress.erase(found);
}

bool isLive(const void* address) {
    const Registry& objects = registry();
    return objects.byAddress.count(static_cast<const TclObject*>(address)) != 0;
}

// Calls a method named "Class::method" as class Class defines it.
int dispatchQualified(TclObject* object, const MethodName& qualified, int count,
                      Tcl_Obj* const words[]) {
    TclClass* cls = object->objectClass();
    TclClass* qualifier = TclClass::findClass(qualified.className().chars(), 0);
    if (qualifier == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoSuchClass) << qualified.className();
        return TCL_ERROR;
    }
    if (!cls->inheritsFrom(qualifier)) {
        ExceptionHandler::instance().add(ERROR, kMessageNotInherited)
            << cls->name() << qualified.className();
        return TCL_ERROR;
    }
    TclClassCB* callback = qualifier->lookupMethod(qualified.methodName().chars());
    if (callback == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoSuchMethod)
            << qualified.methodName() << qualified.className();
        return TCL_ERROR;
    }
    return callback->call(object, count, words);
}

// Hands a name the class does not know to its method "unknown", with the words
// object "unknown" method ?arg ...?.
int dispatchUnknown(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclClass* cls = object->objectClass();
    TclClassCB* unknown = cls->lookupMethod(kUnknownMethod);
    if (unknown == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNoSuchMethod)
            << wordText(words[1]) << cls->name();
        return TCL_ERROR;
    }
    TclWords unknownWords;
    unknownWords.append(words[0]);
    unknownWords.append(kUnknownMethod);
    unknownWords.append(count - 1, words + 1);
    return unknown->call(object, unknownWords.count(), unknownWords.words());
}

int dispatchCall(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclClass* cls = object->objectClass();
    if (count < 2 || cls == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageDispatchWords) << wordText(words[0]);
        return TCL_ERROR;
    }
    const char* method = wordText(words[1]);
    if (TclClassCB* callback = cls->lookupMethod(method)) {
        return callback->call(object, count, words);
    }
    const MethodName qualified(method);
    if (!qualified.isQualified()) return dispatchUnknown(object, count, words);
    return dispatchQualified(object, qualified, count, words);
}

}  // namespace

TclObject::TclObject(TclClass* cls, const char* name)
    : class_(cls), attributes_(hashString, kInitialAttributes), serial_(0) {
    GarbageCollector::instance().tick();
    createCommand(name);
    serial_ = enter(this);
}

TclObject::~TclObject() {
    if (class_ != nullptr) {
        // Only objects of script classes built on "Object" are whole here; for the others
        // the derived part is gone, so no script may see them any more.
        const bool scriptObject = class_->implementationClass() == TclClass::objectClass();
        removeTclSide(scriptObject && !deleting_);
    }
    leave(this);
    attributes_.clear(kDeleteValuesMode);
}

const std::type_info& TclObject::typeId() const {
    return typeid(TclObject);
}

void* TclObject::castTo(const std::type_info& type) {
    if (type == typeid(TclObject)) return this;
    return RTTI::castTo(type);
}

void TclObject::mark(IdentSet<TclObject>& marked) {
    GarbageCollector& collector = GarbageCollector::instance();
    DictIter<String, String> values(attributes_);
    for (Assoc<String, String>* entry = values.first(); entry != nullptr; entry = values.next()) {
        collector.scan(entry->value->chars(), marked);
    }
}

int TclObject::isCollectable() const {
    return 0;
}

void TclObject::setAttribute(const String& key, const String& value) {
    if (String* present = attributes_.lookup(key)) {
        *present = value;
        return;
    }
    attributes_.insert(key, new String(value));
}

void TclObject::removeAttribute(const String& key) {
    attributes_.removeKey(key, kDeleteValuesMode);
}

const String* TclObject::attribute(const String& key) const {
    return attributes_.lookup(key);
}

void TclObject::evalAttribute(const String& key) {
    Tcl_Interp* interpreter = interp();
    const String* value = attribute(key);
    if (interpreter == nullptr || value == nullptr || value->isEmpty()) return;
    // The script may change the attribute while it runs.
    const String script = *value;
    if (Tcl_EvalEx(interpreter, script.chars(), -1, TCL_EVAL_GLOBAL) == TCL_ERROR) {
        reportBackgroundError(interpreter);
    }
}

void TclObject::deleteObject() {
    if (class_ == nullptr || deleting_) return;
    deleting_ = true;
    const TclClass::DeleteFunction deleteFunction = class_->deleteFunction();
    removeTclSide(true);
    if (deleteFunction != nullptr) {
        deleteFunction(this);
    } else {
        delete this;
    }
}

void TclObject::removeTclSide(bool runDestructor) {
    Tcl_Interp* interpreter = interp();
    if (interpreter != nullptr && runDestructor && class_->lookupMethod(kDestructorMethod)) {
        // The destructor must not disturb a result or an error on its way to a caller.
        Tcl_InterpState state = Tcl_SaveInterpState(interpreter, TCL_OK);
        Tcl_ResetResult(interpreter);
        if (class_->callMethod(this, kDestructorMethod, 0, nullptr, 0) == TCL_OK) {
            Tcl_RestoreInterpState(interpreter, state);
        } else {
            Tcl_DiscardInterpState(state);
        }
    }
    if (interpreter != nullptr && command_ != nullptr) {
        Tcl_DeleteCommandFromToken(interpreter, command_);
    }
    command_ = nullptr;
    leave(this);
    class_ = nullptr;
}

void TclObject::createCommand(const char* name) {
    name_ = name;
    Tcl_Interp* interpreter = interp();
    if (interpreter == nullptr) return;
    command_ = Tcl_CreateObjCommand(interpreter, name, &TclObject::dispatch, this,
                                    &TclObject::commandDeleted);
}

void TclObject::commandDeleted(void* clientData) {
    static_cast<TclObject*>(clientData)->command_ = nullptr;
}

void TclObject::replaceCommandProcedure(int (*procedure)(void*, Tcl_Interp*, int,
                                                         Tcl_Obj* const[])) {
    if (command_ == nullptr) return;
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfoFromToken(command_, &info)) return;
    info.objProc = procedure;
    info.objClientData = this;
    Tcl_SetCommandInfoFromToken(command_, &info);
}

TclObject* TclObject::findObject(const char* name, int report) {
    Tcl_Interp* interpreter = interp();
    Tcl_CmdInfo info;
    // A command is an object's when its client data is a live object: the dispatcher's, or
    // a replacement procedure's such as that of "Class".
    if (interpreter != nullptr && Tcl_GetCommandInfo(interpreter, name, &info) &&
        info.isNativeObjectProc && isLive(info.objClientData)) {
        return static_cast<TclObject*>(info.objClientData);
    }
    if (report) ExceptionHandler::instance().add(ERROR, kMessageNoSuchObject) << name;
    return nullptr;
}

TclObject* TclObject::liveObject(std::uint64_t serial) {
    const Registry& objects = registry();
    auto found = objects.bySerial.find(serial);
    return found == objects.bySerial.end() ? nullptr : found->second;
}

std::vector<TclObject*> TclObject::liveObjects() {
    std::vector<TclObject*> objects;
    for (const auto& entry : registry().bySerial) objects.push_back(entry.second);
    return objects;
}

int TclObject::dispatch(void* clientData, Tcl_Interp* interpreter, int count,
                        Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    const GarbageCollector::WordsInUse held(count, words);
    const int code = dispatchCall(static_cast<TclObject*>(clientData), count, words);
    // A callback that failed through Tcl alone keeps its Tcl error.
    if (code == TCL_ERROR && ExceptionHandler::instance().count() > scope.start()) {
        return moveErrorStackToTcl();
    }
    return code;
}
