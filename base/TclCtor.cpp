// TclCtor: program and script constructors, the standard constructor command and
// self-promotion.
#include "base/TclCtor.h"

#include "base/ExceptionHandler.h"
#include "base/ResultSaver.h"
#include "base/TclClassWords.h"
#include "base/TclError.h"
#include "base/TclGC.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstring>

namespace {

constexpr char kConstructorSuffix[] = "::constructor";
constexpr char kConstructorName[] = "constructor";
constexpr char kSelfPromoterName[] = "selfPromoter";

// Pushes ERROR 210048 with interpreter's result text and resets the result.
void pushTclError(Tcl_Interp* interpreter) {
    ExceptionHandler::instance().add(ERROR, kMessageTclError)
        << String(Tcl_GetStringResult(interpreter));
    // Only after the text has been copied out; from here on the error exists on the stack alone.
    Tcl_ResetResult(interpreter);
}

// Self-promotes made; deletes it when that fails. Answers the object, or null (after
// pushing ERROR 210036 when a promoter deleted it).
TclObject* promoted(TclObject* made) {
    // Serial and name are copied first because a promoter may delete the object, after which made
    // must not be touched.
    const std::uint64_t serial = made->serial();
    const String name = made->name();
    if (selfPromote(made) != 0) {
        // The failing promoter may have deleted the object already, so it is looked up by serial
        // instead of being deleted through made.
        if (TclObject* live = TclObject::liveObject(serial)) live->deleteObject();
        return nullptr;
    }
    TclObject* live = TclObject::liveObject(serial);
    if (live == nullptr) ExceptionHandler::instance().add(ERROR, kMessageNoSuchObject) << name;
    return live;
}

// The class the standard constructor of owner builds for the class word: owner itself, or
// another class of the same implementation that inherits from owner. Null after pushing the
// reason.
TclClass* constructedClass(TclClass* owner, const char* className) {
    if (std::strcmp(className, owner->name()) == 0) return owner;
    ExceptionHandler& stack = ExceptionHandler::instance();
    TclClass* cls = TclClass::findClass(className, 0);
    if (cls == nullptr) {
        stack.add(ERROR, kMessageNoSuchClass) << className;
        return nullptr;
    }
    // Both tests must pass: sharing the implementation class means owner's function can build the
    // object, and inheriting from owner makes its constructor part of the class's chain.
    if (cls->implementationClass() != owner->implementationClass()) {
        stack.add(ERROR, kMessageOtherImplementation) << owner->name() << className;
        return nullptr;
    }
    if (!cls->inheritsFrom(owner)) {
        stack.add(ERROR, kMessageNotInherited) << owner->name() << className;
        return nullptr;
    }
    return cls;
}

}  // namespace

// ---- TclCtor -----------------------------------------------------------------------------

TclCtor::TclCtor(TclClass* owner) : owner_(owner) {
    // The derived part is not yet built when the owner receives this pointer, so virtual methods
    // can't be relied on during this call.
    owner->setConstructor(this);
}

TclCtor::~TclCtor() {
    // A detached constructor has no owner and skips this, leaving the owner's field to the
    // constructor that replaced it.
    if (owner_ != nullptr) owner_->constructorGone(this);
}

// ---- TclStdCtor --------------------------------------------------------------------------

TclStdCtor::TclStdCtor(TclClass* owner, TclClass::ConstructorFunction function)
    : TclCtor(owner), function_(function) {
    Tcl_Interp* interpreter = KlbTclGlobs::interp();
    // Without an interpreter command_ stays null, and construct still works because it calls
    // function_ directly.
    if (interpreter == nullptr) return;
    const String name = String("::") + owner->name() + kConstructorSuffix;
    command_ = Tcl_CreateObjCommand(interpreter, name.chars(), &TclStdCtor::command, this,
                                    &TclStdCtor::commandDeleted);
}

TclStdCtor::~TclStdCtor() {
    Tcl_Interp* interpreter = KlbTclGlobs::interp();
    if (interpreter != nullptr && command_ != nullptr) {
        // The command holds this object as client data, so it must go first. Deleting it calls
        // commandDeleted, which clears command_ while the object is still whole.
        Tcl_DeleteCommandFromToken(interpreter, command_);
    }
}

void TclStdCtor::commandDeleted(void* clientData) {
    // Tcl may delete the command on its own, for example when a script removes it. The token is
    // then invalid, and clearing it keeps the destructor from using it.
    static_cast<TclStdCtor*>(clientData)->command_ = nullptr;
}

int TclStdCtor::define(int /*count*/, Tcl_Obj* const /*words*/[]) {
    ExceptionHandler::instance().add(ERROR, kMessageProgramConstructor) << owner()->name();
    return TCL_ERROR;
}

TclObject* TclStdCtor::construct(TclClass* cls, int count, Tcl_Obj* const words[]) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    const int start = stack.count();
    TclObject* made = function_(cls, count, words);
    // Any message pushed during the call counts as failure, even if the function returned an
    // object; that object is deleted so none is left behind.
    if (stack.count() > start) {
        if (made != nullptr) made->deleteObject();
        return nullptr;
    }
    return made == nullptr ? nullptr : promoted(made);
}

TclCtor* TclStdCtor::clone(TclClass* cls) const {
    // Registers itself as cls's constructor and creates a command of its own: a clone for class
    // Lamp adds "::Lamp::constructor".
    return new TclStdCtor(cls, function_);
}

int TclStdCtor::command(void* clientData, Tcl_Interp* interpreter, int count,
                        Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    const GarbageCollector::WordsInUse held(count, words);
    ExceptionHandler& stack = ExceptionHandler::instance();
    auto* constructor = static_cast<TclStdCtor*>(clientData);
    // The command name, the class and the "this" word are required. A detached constructor has no
    // owner to check the class against.
    if (count < 3 || constructor->owner() == nullptr) {
        stack.add(ERROR, kMessageStandardConstructorWords) << wordText(words[0]);
        return moveErrorStackToTcl();
    }
    // A more derived constructor made the object already.
    if (wordText(words[2])[0] != '\0') {
        Tcl_SetObjResult(interpreter, words[2]);
        return TCL_OK;
    }
    TclClass* cls = constructedClass(constructor->owner(), wordText(words[1]));
    if (cls == nullptr) return moveErrorStackToTcl();
    TclWords rest;
    rest.append(words[0]);
    rest.append(words[1]);
    // Drops the "this" word, so the arguments start at index 2 as they do in construct:
    // "Base::constructor Lamp {} 5" has count 4, and one argument is copied to give
    // "Base::constructor Lamp 5".
    rest.append(count - 3, words + 3);
    TclObject* made = constructor->function_(cls, rest.count(), rest.words());
    if (made != nullptr && stack.count() == scope.start()) {
        // The object is not self-promoted here. Its name goes back through the calling scripts,
        // and TclUserCtor::construct promotes it once the whole chain has finished.
        Tcl_SetObjResult(interpreter, Tcl_NewStringObj(made->name(), -1));
        return TCL_OK;
    }
    if (made != nullptr) made->deleteObject();
    return moveErrorStackToTcl();
}

// ---- TclUserCtor -------------------------------------------------------------------------

int TclUserCtor::define(int /*count*/, Tcl_Obj* const words[]) {
    return TclProcActivator::define(String(owner()->name()) + kConstructorSuffix, words[2],
                                    words[3]);
}

TclObject* TclUserCtor::construct(TclClass* cls, int count, Tcl_Obj* const words[]) {
    if (!hasBody()) {
        ExceptionHandler::instance().add(ERROR, kMessageNoBody) << cls->name() << kConstructorName;
        return nullptr;
    }
    TclWords call;
    call.append(procedureName());
    call.append(words[0]);
    // The empty word stands for the object not yet made; passed down the chain, it tells the
    // standard constructor command to build one. "Lamp new 5 7" becomes the procedure name, Lamp,
    // the empty word, 5 and 7.
    call.append("");
    call.append(count - 2, words + 2);
    Tcl_Interp* interpreter = KlbTclGlobs::interp();
    if (callProcedure(call.count(), call.words()) != TCL_OK) {
        pushTclError(interpreter);
        return nullptr;
    }
    // The procedure's result is taken as the name of the object, so a body must end by answering
    // it.
    TclObject* made = TclObject::findObject(Tcl_GetStringResult(interpreter), 1);
    return made == nullptr ? nullptr : promoted(made);
}

TclCtor* TclUserCtor::clone(TclClass* cls) const {
    auto* copy = new TclUserCtor(cls);
    // The copy runs the original class's procedure. That still builds the right class, because
    // construct passes the class name as the first argument.
    copy->shareProcedure(*this);
    return copy;
}

// ---- self-promotion ----------------------------------------------------------------------

int selfPromote(TclObject* object) {
    TclClass* cls = object->objectClass();
    if (cls == nullptr || cls->selfPromoter() == nullptr) return 0;
    Tcl_Interp* interpreter = KlbTclGlobs::interp();
    ResultSaver saver;
    saver.save(interpreter);
    // Taken before any promoter runs, since the object may be gone after the first one.
    const std::uint64_t serial = object->serial();
    const String name = object->name();
    // Each round runs one class's promoter. If A's moves the object to B and B has a promoter, B's
    // runs next; the loop ends when the class stays the same, has no promoter, or the object is
    // gone.
    for (;;) {
        TclSelfPromoter* promoter = cls->selfPromoter();
        if (!promoter->hasBody()) {
            ExceptionHandler::instance().add(ERROR, kMessageNoBody) << cls->name()
                                                                    << kSelfPromoterName;
            return -1;
        }
        TclWords call;
        call.append(promoter->procedureName());
        call.append(name);
        if (promoter->callProcedure(call.count(), call.words()) != TCL_OK) {
            pushTclError(interpreter);
            return -1;
        }
        TclObject* live = TclObject::liveObject(serial);
        TclClass* now = live == nullptr ? nullptr : live->objectClass();
        // Promoted to a class with a self-promoter of its own: that one runs in turn.
        if (now == nullptr || now == cls || now->selfPromoter() == nullptr) break;
        cls = now;
    }
    // Drops whatever the promoters answered and gives the interpreter back the result it held
    // before the first one.
    saver.restore();
    return 0;
}
