// TclClassDefinition: the commands "Class", "method", "constructor" and "selfPromoter".
#include "base/TclClassDefinition.h"

#include "base/ExceptionHandler.h"
#include "base/TclClass.h"
#include "base/TclClassCB.h"
#include "base/TclClassWords.h"
#include "base/TclCtor.h"
#include "base/TclError.h"
#include "base/TclGC.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstring>
#include <memory>

namespace {

// The words of "Class name : supers body".
constexpr int kClassWords = 5;
constexpr int kClassNameWord = 1;
constexpr int kClassColon = 2;
constexpr int kClassSupers = 3;
constexpr int kClassBody = 4;
// The words of "method", "constructor" and "selfPromoter".
constexpr int kBodyCommandWords = 4;
constexpr int kBodyArguments = 2;
constexpr int kBody = 3;

constexpr char kSelfPromoterSuffix[] = "::selfPromoter";

// Serves messages that take no parameters: pushing and moving happen in one step, and the answer
// is directly the command's Tcl code. Messages with parameters are pushed by hand and then moved
// with moveErrorStackToTcl.
int raise(ExceptionHandler& stack, int number) {
    stack.add(ERROR, number);
    return moveErrorStackToTcl();
}

// The body with every character from a '#' to the end of its line replaced by a blank.
String withoutComments(const char* body) {
    String text(body);
    bool comment = false;
    // Characters are blanked in place and newlines are kept, so words on neighbouring lines stay
    // apart. "method a # b", newline, "method c" still reads as the four words method, a, method,
    // c. A '#' inside a word counts too: "a#b" leaves "a".
    for (unsigned index = 0; index < text.length(); ++index) {
        if (text[index] == '\n') {
            comment = false;
        } else if (comment || text[index] == '#') {
            comment = true;
            text[index] = ' ';
        }
    }
    return text;
}

// A class under definition: destroyed with its command unless the definition completes.
class Definition {
public:
    explicit Definition(const char* name)
        : cls_(new TclClass(name, nullptr, nullptr, nullptr, nullptr)) {}
    // Runs on every way out of the command. Until complete() is called it deletes the half-built
    // class; afterwards cls_ is null and the delete does nothing.
    ~Definition() { delete cls_; }
    // A copy would delete the same class a second time.
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    TclClass* cls() const { return cls_; }
    // Lets go of the class so that it outlives the command. Call it only after takeSupers and
    // takeBody have both succeeded.
    void complete() { cls_ = nullptr; }

    // Appends the supers named in the list; answers the Tcl code.
    int takeSupers(Tcl_Interp* interpreter, Tcl_Obj* list);
    // Reads the declarations of the body; answers the Tcl code.
    int takeBody(Tcl_Interp* interpreter, const char* body);

private:
    int takeSuper(const char* name, bool& brought);
    void takeDeclarations(int count, Tcl_Obj* const words[]);

    TclClass* cls_;
};

int Definition::takeSupers(Tcl_Interp* interpreter, Tcl_Obj* list) {
    int count = 0;
    Tcl_Obj** names = nullptr;
    // Tcl itself leaves the message for a malformed list in the interpreter, so nothing is moved
    // from the error stack here.
    if (Tcl_ListObjGetElements(interpreter, list, &count, &names) != TCL_OK) return TCL_ERROR;
    ExceptionHandler& stack = ExceptionHandler::instance();
    // Refusing an empty list also guarantees that supers()[0] exists further down.
    if (count == 0) return raise(stack, kMessageClassUsage);
    // The list's elements must outlive the look-ups that may run scripts.
    const TclWords supers(count, names);
    // Carried through all takeSuper calls: true once a super with an implementation class other
    // than Object's has been taken.
    bool brought = false;
    for (int index = 0; index < supers.count(); ++index) {
        if (takeSuper(wordText(supers.words()[index]), brought) != TCL_OK) {
            return moveErrorStackToTcl();
        }
    }
    // Every super shares Object's implementation class. With the supers {A B} the new class gets a
    // copy of A's constructor, and B's is not consulted.
    if (!brought) {
        TclClass* object = TclClass::objectClass();
        cls_->setImplementationClass(object);
        cls_->setDeleteFunction(object == nullptr ? nullptr : object->deleteFunction());
        TclCtor* first = cls_->supers()[0]->constructor();
        // The clone's pointer can be dropped because the TclCtor base constructor hands the new
        // constructor to cls_, which owns it.
        if (first != nullptr) first->clone(cls_);
    }
    // The list of supers is complete at this point, and the methods declared in the body are added
    // only later, by takeBody.
    cls_->inheritMethods();
    return TCL_OK;
}

int Definition::takeSuper(const char* name, bool& brought) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    TclClass* super = TclClass::findClass(name, 0);
    if (super == nullptr) {
        stack.add(ERROR, kMessageNoSuchSuper) << name;
        return TCL_ERROR;
    }
    // The new class object exists before its supers are looked up, so a list that names the class
    // itself is caught here instead of making it its own ancestor.
    if (super == cls_) {
        stack.add(ERROR, kMessageOwnSuper) << name;
        return TCL_ERROR;
    }
    const TclClass* object = TclClass::objectClass();
    const TclClass* objectImplementation = object == nullptr ? nullptr : object->implementationClass();
    // When there is no Object class the comparison is with null, so a super without an
    // implementation class still counts as a plain one.
    if (super->implementationClass() != objectImplementation) {
        // Only the flag is tested, not which implementation class it came from. Two supers sharing
        // one such class are refused as well, and so is the same super listed twice.
        if (brought) {
            stack.add(ERROR, kMessageTwoImplementations) << cls_->name();
            return TCL_ERROR;
        }
        brought = true;
        // If this super has no constructor, the new class gets none from its supers: brought is
        // already true, so takeSupers skips the fallback to the first super.
        if (super->constructor() != nullptr) super->constructor()->clone(cls_);
        cls_->setImplementationClass(super->implementationClass());
        cls_->setDeleteFunction(super->deleteFunction());
    }
    cls_->addSuper(super);
    return TCL_OK;
}

int Definition::takeBody(Tcl_Interp* interpreter, const char* body) {
    // The words found below belong to this object's list, so the reference taken next must be held
    // until the declarations have been read.
    Tcl_Obj* text = Tcl_NewStringObj(withoutComments(body).chars(), -1);
    Tcl_IncrRefCount(text);
    int count = 0;
    Tcl_Obj** words = nullptr;
    // The body is one flat list in which newlines merely separate words: "attribute x", newline,
    // "method go" gives the four words attribute, x, method, go.
    int code = Tcl_ListObjGetElements(interpreter, text, &count, &words);
    if (code == TCL_OK) {
        // takeDeclarations answers nothing. Failure shows as growth of the error stack, measured
        // from here so that older messages don't count.
        const int start = ExceptionHandler::instance().count();
        takeDeclarations(count, words);
        if (ExceptionHandler::instance().count() > start) code = moveErrorStackToTcl();
    }
    Tcl_DecrRefCount(text);
    return code;
}

void Definition::takeDeclarations(int count, Tcl_Obj* const words[]) {
    for (int index = 0; index < count; ++index) {
        const char* word = wordText(words[index]);
        // A keyword that needs a name but stands last falls through to the usage error. In
        // "constructor attribute x method" the final word, index 3 of 4, fails this way.
        const bool named = index + 1 < count;
        if (std::strcmp(word, "constructor") == 0) {
            // Not a leak: the base constructor registers the object with the class, where it
            // replaces a constructor cloned from a super. It has no body until the "constructor"
            // command defines one.
            new TclUserCtor(cls_);
        } else if (std::strcmp(word, "attribute") == 0 && named) {
            // The increment consumes the name, so an attribute may be called "method" without
            // being read as a keyword.
            const char* attribute = wordText(words[++index]);
            cls_->addAttribute(String(attribute));
            cls_->addAccessor(attribute, std::make_unique<AttribAccesser>(
                                             String(cls_->name()) + "::" + attribute));
        } else if (std::strcmp(word, "method") == 0 && named) {
            // Added without a body; methodCommand later finds this same object and defines its
            // procedure.
            cls_->addOwnedMethod(wordText(words[++index]), std::make_unique<TclMethod>());
        } else {
            // Reading stops at the first unexpected word. Declarations already taken need no
            // undoing, since the whole class is deleted on failure.
            ExceptionHandler::instance().add(ERROR, kMessageClassUsage);
            return;
        }
    }
}

// The class named name, or null after pushing ERROR 210020.
TclClass* namedClass(const char* name) {
    TclClass* cls = TclClass::findClass(name, 0);
    if (cls == nullptr) ExceptionHandler::instance().add(ERROR, kMessageNoSuchClass) << name;
    return cls;
}

// method Class::name args body
int methodCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                  Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (count != kBodyCommandWords) return raise(stack, kMessageMethodWords);
    const MethodName name(wordText(words[1]));
    if (!name.isQualified()) {
        stack.add(ERROR, kMessageMethodNotQualified) << wordText(words[1]);
        return moveErrorStackToTcl();
    }
    TclClass* cls = namedClass(name.className().chars());
    if (cls == nullptr) return moveErrorStackToTcl();
    // The cast lets only script methods through: an attribute accessor or a program function under
    // that name gives null and is reported like an unknown method.
    auto* method = rtti_cast<TclMethod>(cls->lookupOwnMethod(name.methodName().chars()));
    if (method == nullptr) {
        stack.add(ERROR, kMessageNoSuchMethod) << name.methodName() << name.className();
        return moveErrorStackToTcl();
    }
    if (method->define(name.fullName(), words[kBodyArguments], words[kBody]) != TCL_OK) {
        return moveErrorStackToTcl();
    }
    return TCL_OK;
}

// constructor Class args body
int constructorCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                       Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (count != kBodyCommandWords) return raise(stack, kMessageConstructorCommandWords);
    TclClass* cls = namedClass(wordText(words[1]));
    if (cls == nullptr) return moveErrorStackToTcl();
    TclCtor* constructor = cls->constructor();
    if (constructor == nullptr) {
        stack.add(ERROR, kMessageProgramConstructor) << cls->name();
        return moveErrorStackToTcl();
    }
    if (constructor->define(count, words) != TCL_OK) return moveErrorStackToTcl();
    return TCL_OK;
}

// selfPromoter Class args body
int selfPromoterCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                        Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (count != kBodyCommandWords) return raise(stack, kMessageSelfPromoterWords);
    TclClass* cls = namedClass(wordText(words[1]));
    if (cls == nullptr) return moveErrorStackToTcl();
    // Remembers whether the promoter is new, so that a failed definition removes only one made by
    // this call.
    const bool created = cls->selfPromoter() == nullptr;
    if (created) cls->setSelfPromoter(std::make_unique<TclSelfPromoter>());
    const String name = String(cls->name()) + kSelfPromoterSuffix;
    if (cls->selfPromoter()->define(name, words[kBodyArguments], words[kBody]) != TCL_OK) {
        // A promoter left without a body would make selfPromote fail for every new object of the
        // class.
        if (created) cls->releaseSelfPromoter();
        return moveErrorStackToTcl();
    }
    return TCL_OK;
}

}  // namespace

int defineClassCommand(void* /*clientData*/, Tcl_Interp* interpreter, int count,
                       Tcl_Obj* const words[]) {
    TclCommandScope scope(interpreter);
    const GarbageCollector::WordsInUse held(count, words);
    ExceptionHandler& stack = ExceptionHandler::instance();
    // The count is tested first because the colon word can be read only when all five words are
    // present.
    if (count != kClassWords || std::strcmp(wordText(words[kClassColon]), ":") != 0) {
        return raise(stack, kMessageClassUsage);
    }
    const char* name = wordText(words[kClassNameWord]);
    // A new class must not replace an object or any other command.
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interpreter, name, &info)) {
        stack.add(ERROR, kMessageNameTaken) << name;
        return moveErrorStackToTcl();
    }
    Definition definition(name);
    int code = definition.takeSupers(interpreter, words[kClassSupers]);
    // The supers must come first: a constructor declared in the body then replaces the cloned one.
    // In the other order the clone would replace the declared one.
    if (code == TCL_OK) code = definition.takeBody(interpreter, wordText(words[kClassBody]));
    if (code != TCL_OK) return code;
    definition.complete();
    // Look-ups may have run scripts that left a result; a successful definition answers an empty
    // one.
    Tcl_ResetResult(interpreter);
    return TCL_OK;
}

void registerClassDefinitionCommands(Tcl_Interp* interpreter) {
    Tcl_CreateObjCommand(interpreter, "method", methodCommand, nullptr, nullptr);
    Tcl_CreateObjCommand(interpreter, "constructor", constructorCommand, nullptr, nullptr);
    Tcl_CreateObjCommand(interpreter, "selfPromoter", selfPromoterCommand, nullptr, nullptr);
}
