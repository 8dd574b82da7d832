// TclClassCB: program, attribute and script method callbacks, and the Tcl procedures behind
// script bodies.
#include "base/TclClassCB.h"

#include "base/ExceptionHandler.h"
#include "base/TclClass.h"
#include "base/TclClassWords.h"
#include "base/TclError.h"
#include "message/Messages210.h"

#include <tcl.h>

namespace {

constexpr char kNamespaceSeparator[] = "::";
// Must equal the length of kNamespaceSeparator; procedureTarget also uses it as the index of the
// first character after the leading "::".
constexpr int kSeparatorLength = 2;
constexpr char kTargetPrefix[] = "klbproc:";

// name relative to the global namespace, written absolute.
String absoluteName(const String& name) {
    // "Shape::draw" becomes "::Shape::draw"; a name that already starts with "::" is returned as
    // it is. The length is tested before the two characters are read.
    if (name.length() >= kSeparatorLength && name[0] == ':' && name[1] == ':') return name;
    return kNamespaceSeparator + name;
}

// The global procedure behind the name "::Class::name": "klbproc:Class:name". A procedure
// named "::Class::name" itself would run in the namespace ::Class, where the class's other
// method procedures would hide same-named global commands from its body.
String procedureTarget(const String& absoluteName) {
    String target(kTargetPrefix);
    // Skips the leading "::" and writes each later pair of colons as one, so "::Shape::draw"
    // becomes "klbproc:Shape:draw", a plain name in the global namespace.
    for (unsigned index = kSeparatorLength; index < absoluteName.length(); ++index) {
        target += absoluteName[index];
        if (absoluteName[index] == ':' && absoluteName[index + 1] == ':') ++index;
    }
    return target;
}

// Makes the namespace that holds the procedure absoluteName, when it is missing.
void provideNamespace(Tcl_Interp* interpreter, const String& absoluteName) {
    int last = -1;
    for (int index = 0; index + 1 < static_cast<int>(absoluteName.length()); ++index) {
        if (absoluteName[index] == ':' && absoluteName[index + 1] == ':') last = index;
    }
    // last is where the final "::" starts. For "::Shape::draw" it is 7 and the namespace is
    // "::Shape"; for "::draw" it is 0, the global namespace, which needs no making.
    if (last <= 0) return;
    const String space(absoluteName.chars(), static_cast<unsigned>(last));
    // Looked up first because Tcl_CreateNamespace fails for a namespace that already exists, as it
    // does from a class's second method on.
    if (Tcl_FindNamespace(interpreter, space.chars(), nullptr, TCL_GLOBAL_ONLY) == nullptr) {
        Tcl_CreateNamespace(interpreter, space.chars(), nullptr, nullptr);
    }
}

}  // namespace

// ---- TclClassCB and its family -----------------------------------------------------------

const std::type_info& TclClassCB::typeId() const {
    return typeid(TclClassCB);
}

void* TclClassCB::castTo(const std::type_info& type) {
    if (type == typeid(TclClassCB)) return this;
    return RTTI::castTo(type);
}

const std::type_info& FuncCommand::typeId() const {
    return typeid(FuncCommand);
}

void* FuncCommand::castTo(const std::type_info& type) {
    if (type == typeid(FuncCommand)) return this;
    return TclClassCB::castTo(type);
}

int FuncCommand::call(TclObject* object, int count, Tcl_Obj* const words[]) {
    return function_(object, count, words);
}

const std::type_info& AttribCB::typeId() const {
    return typeid(AttribCB);
}

void* AttribCB::castTo(const std::type_info& type) {
    if (type == typeid(AttribCB)) return this;
    return TclClassCB::castTo(type);
}

const std::type_info& AttribAccesser::typeId() const {
    return typeid(AttribAccesser);
}

void* AttribAccesser::castTo(const std::type_info& type) {
    if (type == typeid(AttribAccesser)) return this;
    return AttribCB::castTo(type);
}

int AttribAccesser::call(TclObject* object, int count, Tcl_Obj* const words[]) {
    Tcl_Interp* interpreter = interp();
    // The count includes the object and the attribute name: "s width" reads and "s width 5"
    // stores. TclClass::configure also arrives with three words, so the same accessor serves
    // options.
    if (count == 2) {
        const String* value = object->attribute(key());
        // An attribute that was never set reads as an empty result, not as an error.
        Tcl_SetObjResult(interpreter, value == nullptr ? Tcl_NewObj()
                                                       : Tcl_NewStringObj(value->chars(), -1));
        return TCL_OK;
    }
    if (count == 3) {
        object->setAttribute(key(), String(wordText(words[2])));
        Tcl_ResetResult(interpreter);
        return TCL_OK;
    }
    ExceptionHandler::instance().add(ERROR, kMessageAttributeWords) << wordText(words[1]);
    return TCL_ERROR;
}

// ---- TclProcActivator --------------------------------------------------------------------

TclProcActivator::~TclProcActivator() = default;

// Makes the real procedure under its "klbproc:" name, then an alias under the qualified name that
// forwards to it. procedureName_ and defined_ change only after both steps succeed, so a failed
// definition leaves the activator as it was.
int TclProcActivator::define(const String& name, Tcl_Obj* arguments, Tcl_Obj* body) {
    Tcl_Interp* interpreter = KlbTclGlobs::interp();
    const String qualified = absoluteName(name);
    const String target = procedureTarget(qualified);
    TclWords words;
    words.append("proc");
    words.append(target);
    words.append(arguments);
    words.append(body);
    // The words go to Tcl already separated, so the argument list and body are not substituted or
    // split again on the way to "proc".
    if (Tcl_EvalObjv(interpreter, words.count(), words.words(), TCL_EVAL_GLOBAL) != TCL_OK) {
        errorFromTcl(interpreter);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interpreter);
    // The alias's name lies in this namespace, so it has to exist before Tcl_CreateAlias.
    provideNamespace(interpreter, qualified);
    if (Tcl_CreateAlias(interpreter, qualified.chars(), interpreter, target.chars(), 0, nullptr) !=
        TCL_OK) {
        errorFromTcl(interpreter);
        return TCL_ERROR;
    }
    procedureName_ = qualified;
    defined_ = true;
    return TCL_OK;
}

// Copies only the name and the flag and defines nothing in Tcl, so both activators run the same
// procedure.
void TclProcActivator::shareProcedure(const TclProcActivator& other) {
    procedureName_ = other.procedureName_;
    defined_ = other.defined_;
}

int TclProcActivator::callProcedure(int count, Tcl_Obj* const words[]) const {
    TclWords call(count, words);
    // Word 0 is just a place for the procedure name, so count must be at least 1. Tcl's code is
    // returned unchanged and its error text is left in the interpreter for the caller.
    call.set(0, procedureName_.chars());
    return Tcl_EvalObjv(KlbTclGlobs::interp(), call.count(), call.words(), 0);
}

// ---- TclMethod ---------------------------------------------------------------------------

const std::type_info& TclMethod::typeId() const {
    return typeid(TclMethod);
}

void* TclMethod::castTo(const std::type_info& type) {
    if (type == typeid(TclMethod)) return this;
    return TclClassCB::castTo(type);
}

int TclMethod::call(TclObject* object, int count, Tcl_Obj* const words[]) {
    if (!hasBody()) {
        ExceptionHandler::instance().add(ERROR, kMessageNoBody) << object->objectClass()->name()
                                                                << wordText(words[1]);
        return TCL_ERROR;
    }
    // The procedure gets the object's name in place of the method name.
    TclWords call;
    // "s draw 3 4" becomes "::Shape::draw s 3 4". At least two words, object and method, are
    // needed, or count - 2 would be negative.
    call.append(procedureName());
    call.append(words[0]);
    call.append(count - 2, words + 2);
    const int code = callProcedure(call.count(), call.words());
    // Only TCL_ERROR is passed to errorFromTcl. Other codes, such as that of a break, go back
    // unchanged, though TclClass::configure counts anything but TCL_OK as a failure.
    if (code == TCL_ERROR) {
        errorFromTcl(interp());
        return TCL_ERROR;
    }
    return code;
}
