// TclClass: method dictionaries, inheritance, method calls and options, the metaclass
// "Class" with its methods, and the class "Object" with the methods of its objects.
#include "base/TclClass.h"

#include "base/CharClass.h"
#include "base/ExceptionHandler.h"
#include "base/TclClassCB.h"
#include "base/TclClassDefinition.h"
#include "base/TclClassWords.h"
#include "base/TclCtor.h"
#include "base/TclError.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <cstring>

namespace {

// The dictionaries start sized for this many methods.
constexpr unsigned kInitialMethods = 2;
// The hash of an empty CharPtr text, as String's.
constexpr uint32_t kHashStart = 12798;
constexpr uint32_t kNameHashFactor = 33;

constexpr char kMetaclassName[] = "Class";
constexpr char kObjectClassName[] = "Object";
constexpr char kNewMethod[] = "new";
constexpr char kPromoterMethod[] = "promoter";

// Null until setUpClass fills it. Every TclClass constructor reads this slot for the class of the
// new class object, so the metaclass has to be in place before another class is built.
TclClass*& metaclassSlot() {
    static TclClass* metaclass = nullptr;
    return metaclass;
}

TclClass*& objectClassSlot() {
    static TclClass* objectClass = nullptr;
    return objectClass;
}

void setResult(const char* text) {
    Tcl_SetObjResult(KlbTclGlobs::interp(), Tcl_NewStringObj(text, -1));
}

// The class that object is, or null after pushing ERROR 210037.
TclClass* asClass(TclObject* object) {
    TclClass* cls = rtti_cast<TclClass>(object);
    if (cls == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageNotOfClass) << object->name()
                                                                     << kMetaclassName;
    }
    return cls;
}

// The index of the first option word from index from on: a '-' followed by a letter, so
// that "-5" stays a positional word. count when there is none.
int firstOption(int count, Tcl_Obj* const words[], int from) {
    // For the words "Shape new 5 -3 -width 10" and from 2, "5" and "-3" are passed over and the
    // answer is 4. A lone "-" is positional too: its second character is the terminator, not a
    // letter.
    for (int index = from; index < count; ++index) {
        const char* text = wordText(words[index]);
        if (text[0] == '-' && CharClass::isalpha(static_cast<unsigned char>(text[1]))) {
            return index;
        }
    }
    return count;
}

// ---- the methods of "Class" --------------------------------------------------------------

Tcl_Obj* listOfNames(const QZList<TclClass>& classes) {
    // The list starts without an owner; classInfo hands it over with Tcl_SetObjResult, which takes
    // the reference that keeps it alive.
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int index = 0; index < classes.count(); ++index) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(classes[index]->name(), -1));
    }
    return list;
}

Tcl_Obj* listOfTexts(const QZList<String>& texts) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int index = 0; index < texts.count(); ++index) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(texts[index]->chars(), -1));
    }
    return list;
}

Tcl_Obj* listOfKeys(const Dictionary<CharPtr, TclClassCB>& methods) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    DictIter<CharPtr, TclClassCB> entries(methods);
    for (auto* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(entry->key.text, -1));
    }
    return list;
}

// cls info supers|attributes|methods
int classInfo(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclClass* cls = asClass(object);
    if (cls == nullptr) return TCL_ERROR;
    // A wrong word count becomes the empty text, which matches none of the branches, so it ends in
    // the same message as an unknown word.
    const char* what = count == 3 ? wordText(words[2]) : "";
    Tcl_Obj* list = nullptr;
    if (std::strcmp(what, "supers") == 0) {
        list = listOfNames(cls->supers());
    } else if (std::strcmp(what, "attributes") == 0) {
        list = listOfTexts(cls->attributeNames());
    } else if (std::strcmp(what, "methods") == 0) {
        // Inherited methods and attribute accessors do not show here, because inheritMethods and
        // addAccessor enter them in methods_ only.
        list = listOfKeys(cls->ownMethods());
    } else {
        ExceptionHandler::instance().add(ERROR, kMessageInfoWords) << cls->name();
        return TCL_ERROR;
    }
    Tcl_SetObjResult(KlbTclGlobs::interp(), list);
    return TCL_OK;
}

// cls new ?arg ...? ?-attr value ...?
int classNew(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclClass* cls = asClass(object);
    if (cls == nullptr) return TCL_ERROR;
    TclCtor* constructor = cls->constructor();
    if (constructor == nullptr) {
        ExceptionHandler::instance().add(ERROR, kMessageConstructorWords) << cls->name()
                                                                           << kNewMethod;
        return TCL_ERROR;
    }
    // The index of the first option is also the number of words before it, so the constructor sees
    // the class name, "new" and the positional arguments, and configure gets the rest.
    const int positional = firstOption(count, words, 2);
    TclObject* made = constructor->construct(cls, positional, words);
    if (made == nullptr) return TCL_ERROR;
    // Taken before the options run, since an option's method may delete the object. The serial can
    // still be looked up afterwards, and the String outlives the object's own name.
    const std::uint64_t serial = made->serial();
    const String name = made->name();
    // A failing option undoes the whole creation: the new object is deleted if it still exists.
    // When an option deletes the object without failing, configure answers TCL_OK and the saved
    // name is still the result.
    if (cls->configure(made, count - positional, words + positional) != TCL_OK) {
        if (TclObject* live = TclObject::liveObject(serial)) live->deleteObject();
        return TCL_ERROR;
    }
    setResult(name.chars());
    return TCL_OK;
}

// cls promote object ?arg ...? ?-attr value ...?
int classPromote(TclObject* object, int count, Tcl_Obj* const words[]) {
    TclClass* cls = asClass(object);
    if (cls == nullptr) return TCL_ERROR;
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (count < 3) {
        stack.add(ERROR, kMessagePromoteWords) << cls->name();
        return TCL_ERROR;
    }
    TclObject* target = TclObject::findObject(wordText(words[2]), 1);
    if (target == nullptr) return TCL_ERROR;
    TclClass* current = target->objectClass();
    // setClass changes only which class the object answers to, not the C++ object that a program
    // constructor built. Both classes must therefore share the implementation class, or the new
    // class's methods could meet an object of the wrong kind.
    if (cls->implementationClass() != current->implementationClass()) {
        stack.add(ERROR, kMessageOtherImplementation) << cls->name() << current->name();
        return TCL_ERROR;
    }
    // Promotion goes from a class to one that inherits from it. A class inherits from itself here,
    // so promoting an object to its present class passes and runs the promoter again.
    if (!cls->inheritsFrom(current)) {
        stack.add(ERROR, kMessagePromoteNotInherited) << current->name() << target->name()
                                                      << cls->name();
        return TCL_ERROR;
    }
    // The class changes before the promoter and the options run, so both find the methods of the
    // new class. If either fails, the object stays in the new class.
    target->setClass(cls);
    const int positional = firstOption(count, words, 3);
    const std::uint64_t serial = target->serial();
    // For "Square promote s 7 -width 2" positional is 4: the promoter gets the one word "7" and
    // configure the last two. The final 0 lets a class without a promoter method pass.
    if (cls->callMethod(target, kPromoterMethod, positional - 3, words + 3, 0) != TCL_OK) {
        return TCL_ERROR;
    }
    // The promoter may have deleted the object, so the old pointer is not used again; with no
    // object left there is nothing to configure and the promotion counts as done.
    target = TclObject::liveObject(serial);
    if (target == nullptr) return TCL_OK;
    return cls->configure(target, count - positional, words + positional);
}

// ---- "Object" and the methods of its objects ----------------------------------------------

// Object new name
TclObject* makeObject(TclClass* cls, int count, Tcl_Obj* const words[]) {
    if (count != 3) {
        ExceptionHandler::instance().add(ERROR, kMessageConstructorWords) << cls->name()
                                                                           << kNewMethod;
        return nullptr;
    }
    return new TclObject(cls, wordText(words[2]));
}

// obj config -attr value ?-attr value ...?
int objectConfig(TclObject* object, int count, Tcl_Obj* const words[]) {
    // Four words are the object, "config" and one pair. An incomplete later pair, as in five
    // words, gets past this test and is turned down by configure as an odd count.
    if (count < 4) {
        ExceptionHandler::instance().add(ERROR, kMessageConfigWords) << object->name();
        return TCL_ERROR;
    }
    if (object->objectClass()->configure(object, count - 2, words + 2) != TCL_OK) {
        return TCL_ERROR;
    }
    // Drops whatever the last option's method left as its result. The object may be deleted by
    // now, so it is not touched after configure.
    Tcl_ResetResult(KlbTclGlobs::interp());
    return TCL_OK;
}

// obj delete
int objectDelete(TclObject* object, int count, Tcl_Obj* const /*words*/[]) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (count != 2) {
        stack.add(ERROR, kMessageDeleteWords) << object->name();
        return TCL_ERROR;
    }
    if (object->isCollectable()) {
        stack.add(ERROR, kMessageDeleteCollectable) << object->name();
        return TCL_ERROR;
    }
    // deleteObject's outcome is read from the message stack. Messages may already be waiting
    // there, so only growth beyond this count is a failure of the deletion.
    const int start = stack.count();
    object->deleteObject();
    Tcl_ResetResult(KlbTclGlobs::interp());
    // The object is gone either way; what its destructor reported goes to the caller.
    return stack.count() > start ? TCL_ERROR : TCL_OK;
}

// obj isA class
int objectIsA(TclObject* object, int count, Tcl_Obj* const words[]) {
    if (count != 3) {
        ExceptionHandler::instance().add(ERROR, kMessageIsAWords) << object->name();
        return TCL_ERROR;
    }
    // An unknown class name gives "0", not an error, because isA looks the class up without
    // reporting.
    setResult(object->objectClass()->isA(wordText(words[2])) ? "1" : "0");
    return TCL_OK;
}

// obj objType
int objectType(TclObject* object, int count, Tcl_Obj* const /*words*/[]) {
    if (count != 2) {
        ExceptionHandler::instance().add(ERROR, kMessageObjTypeWords) << object->name();
        return TCL_ERROR;
    }
    setResult(object->objectClass()->name());
    return TCL_OK;
}

}  // namespace

// ---- CharPtr and MethodName -------------------------------------------------------------

bool operator==(const CharPtr& a, const CharPtr& b) {
    return std::strcmp(a.text, b.text) == 0;
}

bool operator<(const CharPtr& a, const CharPtr& b) {
    return std::strcmp(a.text, b.text) < 0;
}

// Equal texts must hash alike for the dictionaries to work with operator==. The text "a" gives
// 12798 * 33 + 97 = 422431; longer texts wrap modulo 2^32. The cast to signed char makes bytes
// above 127 count as negative on every platform, whatever the sign of plain char.
uint32_t hashCharPtr(const CharPtr& key) {
    uint32_t hash = kHashStart;
    for (const char* p = key.text; *p != '\0'; ++p) {
        hash = hash * kNameHashFactor + static_cast<uint32_t>(static_cast<signed char>(*p));
    }
    return hash;
}

MethodName::MethodName(const char* text) {
    const char* colon = std::strchr(text, ':');
    // The split is at the first colon: "A::b::c" gives class "A" and method "b::c", while
    // "::A::b", "A:b" and "A::" stay unqualified. The tests run left to right, so colon[2] is read
    // only after colon[1] proved to be a colon.
    if (colon == nullptr || colon == text || colon[1] != ':' || colon[2] == '\0') return;
    className_ = String(text, static_cast<unsigned>(colon - text));
    methodName_ = colon + 2;
}

// ---- TclClass ----------------------------------------------------------------------------

TclClass::TclClass(const char* name, ConstructorFunction constructor, const char* const* supers,
                   const MethodEntry* methods, DeleteFunction deleteFunction)
    : TclObject(metaclassSlot(), name),
      deleteFunction_(deleteFunction),
      implementationClass_(this),
      methods_(hashCharPtr, kInitialMethods),
      ownMethods_(hashCharPtr, kInitialMethods) {
    // The metaclass takes this way out: setUpClass gives it its constructor and methods once it
    // has become its own class.
    if (constructor == nullptr) return;
    new TclStdCtor(this, constructor);
    if (supers != nullptr) {
        for (; *supers != nullptr; ++supers) {
            // A super that is not found is reported by findClass and skipped; the class is still
            // made with the others.
            if (TclClass* super = findClass(*supers, 1)) addSuper(super);
        }
        inheritMethods();
    }
    // Own methods go in after the inherited ones, so the own callback is the one that stays under
    // a name both have. Inheriting last would reverse that.
    for (; methods != nullptr && methods->name != nullptr; ++methods) {
        addOwnedMethod(methods->name, std::make_unique<FuncCommand>(methods->function));
    }
}

TclClass::~TclClass() {
    if (constructor_ != nullptr) {
        TclCtor* constructor = constructor_;
        // Cleared before the delete, so that a constructorGone call from the constructor's
        // destructor finds nothing left to forget.
        constructor_ = nullptr;
        constructor->detach();
        delete constructor;
    }
    // These Strings were allocated by addAttribute and belong to the class. The supers are only
    // referred to and are left alone.
    attributeNames_.clearAndDestroy();
}

const std::type_info& TclClass::typeId() const {
    return typeid(TclClass);
}

void* TclClass::castTo(const std::type_info& type) {
    // Each level answers its own type with its own this pointer, so the void* converts back to
    // exactly the type asked for; other types are passed to the base class.
    if (type == typeid(TclClass)) return this;
    return TclObject::castTo(type);
}

TclClass* TclClass::findClass(const char* name, int report) {
    TclObject* object = findObject(name, report);
    if (object == nullptr) return nullptr;
    TclClass* cls = rtti_cast<TclClass>(object);
    // A missing object was already reported by findObject, so this message covers only an object
    // that exists but is no class.
    if (cls == nullptr && report) {
        ExceptionHandler::instance().add(ERROR, kMessageNotOfClass) << name << kMetaclassName;
    }
    return cls;
}

// Searches depth first through the supers and their supers. The super links must not form a cycle,
// or a search for an unrelated class would not end.
int TclClass::inheritsFrom(const TclClass* other) const {
    if (this == other) return 1;
    for (int index = 0; index < supers_.count(); ++index) {
        if (supers_[index]->inheritsFrom(other)) return 1;
    }
    return 0;
}

int TclClass::isA(const char* className) const {
    const TclClass* other = findClass(className, 0);
    return other == nullptr ? 0 : inheritsFrom(other);
}

// Each text gets its own heap block. When the vector grows it moves the pointers and not the
// characters, so the CharPtr keys that point at them stay valid.
const char* TclClass::keepText(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    keptTexts_.push_back(std::make_unique<char[]>(size));
    std::memcpy(keptTexts_.back().get(), text, size);
    return keptTexts_.back().get();
}

void TclClass::addMethod(const char* name, TclClassCB* callback) {
    // Both dictionaries share one kept copy, so the caller's text may go away after the call.
    const CharPtr key{keepText(name)};
    methods_.insert(key, callback);
    ownMethods_.insert(key, callback);
}

// A callback replaced under its name stays in ownedCallbacks_. Classes that inherited it hold the
// bare pointer, which would dangle if replacing freed it.
void TclClass::addOwnedMethod(const char* name, std::unique_ptr<TclClassCB> callback) {
    addMethod(name, callback.get());
    ownedCallbacks_.push_back(std::move(callback));
}

// Only this class's entries go. The callback and the key text stay in memory, classes that already
// inherited the method keep it, and an inherited method it had overridden does not come back.
void TclClass::removeMethod(const char* name) {
    methods_.removeKey(CharPtr{name});
    ownMethods_.removeKey(CharPtr{name});
}

// Leaving out ownMethods_ keeps accessors from lookupOwnMethod, yet subclasses still get them,
// since inheritMethods copies methods_.
void TclClass::addAccessor(const char* name, std::unique_ptr<TclClassCB> callback) {
    methods_.insert(CharPtr{keepText(name)}, callback.get());
    ownedCallbacks_.push_back(std::move(callback));
}

void TclClass::addAttribute(const String& name) {
    attributeNames_.append(new String(name));
}

void TclClass::removeAttributeName(const String& name) {
    for (int index = 0; index < attributeNames_.count(); ++index) {
        if (*attributeNames_[index] == name) {
            attributeNames_.destroyAt(index);
            return;
        }
    }
}

// Only the link is made: inheritsFrom sees the new super at once, but its methods cannot be called
// through this class until inheritMethods runs.
void TclClass::addSuper(TclClass* super) {
    supers_.append(super);
}

void TclClass::removeSuper(TclClass* super) {
    supers_.remove(super);
}

void TclClass::inheritMethods() {
    // With supers A and B that both have "draw", B's entry goes in first and A's then replaces it.
    // One level is enough because each super's methods_ already holds what it inherited. The copy
    // is a snapshot that misses methods added to a super later, and its keys point at texts kept
    // by other classes, which must therefore outlive this one.
    for (int index = supers_.count() - 1; index >= 0; --index) {
        DictIter<CharPtr, TclClassCB> entries(supers_[index]->methods_);
        for (auto* entry = entries.first(); entry != nullptr; entry = entries.next()) {
            methods_.insert(entry->key, entry->value);
        }
    }
}

TclClassCB* TclClass::lookupMethod(const char* name) const {
    return methods_.lookup(CharPtr{name});
}

TclClassCB* TclClass::lookupOwnMethod(const char* name) const {
    return ownMethods_.lookup(CharPtr{name});
}

int TclClass::callMethod(TclObject* object, const char* name, int count, Tcl_Obj* const words[],
                         int mustExist) {
    TclClassCB* callback = lookupMethod(name);
    if (callback == nullptr) {
        if (!mustExist) return TCL_OK;
        ExceptionHandler::instance().add(ERROR, kMessageNoSuchMethod) << name << this->name();
        return TCL_ERROR;
    }
    // The callback sees the words as if typed as a command: "width" with the word "5" for object s
    // becomes "s width 5", so arguments begin at word 2.
    TclWords callWords;
    callWords.append(object->name());
    callWords.append(name);
    callWords.append(count, words);
    return callback->call(object, callWords.count(), callWords.words());
}

int TclClass::configure(TclObject* object, int count, Tcl_Obj* const words[]) {
    // The whole list is checked first, so a malformed one changes nothing. An odd count ends the
    // loop before it starts, and zero words are well formed and apply nothing.
    bool wellFormed = count % 2 == 0;
    for (int index = 0; wellFormed && index < count; index += 2) {
        wellFormed = wordText(words[index])[0] == '-';
    }
    if (!wellFormed) {
        ExceptionHandler::instance().add(ERROR, kMessageConfigWords) << object->name();
        return TCL_ERROR;
    }
    const std::uint64_t serial = object->serial();
    for (int index = 0; index < count; index += 2) {
        // An option's method may delete the object; the later options then have nothing to
        // apply to.
        TclObject* live = TclObject::liveObject(serial);
        if (live == nullptr) return TCL_OK;
        // "-width 10" calls the method "width" with the one word "10"; the final 1 makes an
        // unknown option an error. The class is asked for anew at each pair, since an earlier
        // option may have changed it.
        const int code = live->objectClass()->callMethod(live, wordText(words[index]) + 1, 1,
                                                         words + index + 1, 1);
        if (code != TCL_OK) return TCL_ERROR;
    }
    return TCL_OK;
}

void TclClass::setConstructor(TclCtor* constructor) {
    // Without this test, setting the present constructor again would delete the object just being
    // installed.
    if (constructor_ == constructor) return;
    TclCtor* previous = constructor_;
    // The new constructor is in place before the old one is deleted, so constructorGone for the
    // old one does not match and cannot clear the new.
    constructor_ = constructor;
    if (previous != nullptr) {
        previous->detach();
        delete previous;
    }
}

void TclClass::constructorGone(TclCtor* constructor) {
    if (constructor_ == constructor) constructor_ = nullptr;
}

void TclClass::setSelfPromoter(std::unique_ptr<TclSelfPromoter> promoter) {
    selfPromoter_ = std::move(promoter);
}

std::unique_ptr<TclSelfPromoter> TclClass::releaseSelfPromoter() {
    return std::move(selfPromoter_);
}

// ---- the standard classes ----------------------------------------------------------------

void TclClass::setUpClass() {
    Tcl_Interp* interpreter = interp();
    if (interpreter == nullptr) return;
    // No metaclass exists yet, so this class object starts with a null class and is then made its
    // own class. The slot is filled only after that.
    auto* metaclass = new TclClass(kMetaclassName, nullptr, nullptr, nullptr, nullptr);
    metaclass->setClass(metaclass);
    metaclassSlot() = metaclass;
    new TclStdCtor(metaclass, makeObject);
    metaclass->addOwnedMethod("info", std::make_unique<FuncCommand>(classInfo));
    metaclass->addOwnedMethod("promote", std::make_unique<FuncCommand>(classPromote));
    metaclass->addOwnedMethod(kNewMethod, std::make_unique<FuncCommand>(classNew));
    // "Class" defines classes; it is no object command any more.
    metaclass->replaceCommandProcedure(defineClassCommand);
    registerClassDefinitionCommands(interpreter);
}

void TclClass::setUpObject() {
    static const MethodEntry methods[] = {
        {"config", objectConfig},
        {"delete", objectDelete},
        {"isA", objectIsA},
        {"objType", objectType},
        {nullptr, nullptr},
    };
    // setUpClass has to run first, because the new class takes its own class from the metaclass
    // slot. Classes that name "Object" as a super copy these four methods.
    objectClassSlot() = new TclClass(kObjectClassName, makeObject, nullptr, methods, nullptr);
}

TclClass* TclClass::metaclass() {
    return metaclassSlot();
}

TclClass* TclClass::objectClass() {
    return objectClassSlot();
}
