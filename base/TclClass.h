// TclClass: a class of the Tcl class binding, itself an object whose class is the metaclass
// "Class".
//
// A class answers to the names in its methods dictionary: its own methods (the method table
// of a program class, the "method" words of a script class body), the attribute accessors of
// its body and everything inherited from its supers. The first super listed wins among
// inherited methods; own methods and accessors override inherited ones.
//
// Classes are made by the program (a name, a constructor function, super names, a method
// table, a delete function) or by scripts with "Class" (base/TclClassDefinition.h). The
// implementation class is the nearest class whose objects a program constructor function
// builds; a program class is its own. A class object's own methods are those of the
// metaclass:
//     Class info supers|attributes|methods
//     Class new ?arg ...? ?-attr value ...?
//     Class promote object ?arg ...? ?-attr value ...?
// and every object of a class built on "Object" answers config, delete, isA and objType.
//
// Classes and their callbacks live until the process ends; a class owns the callbacks,
// constructor and self-promoter made for it. Single-threaded.
#pragma once

#include "base/Dictionary.h"
#include "base/QZList.h"
#include "base/String.h"
#include "base/TclObject.h"

#include <memory>
#include <vector>

class TclClassCB;
class TclCtor;
class TclSelfPromoter;

// A key of the method dictionaries: a text owned elsewhere, compared by its characters.
struct CharPtr {
    const char* text;
};

bool operator==(const CharPtr& a, const CharPtr& b);
bool operator<(const CharPtr& a, const CharPtr& b);
// String's hash of the text: 12798, then h * 33 + c for each character taken as signed.
uint32_t hashCharPtr(const CharPtr& key);

// A method name qualified by its class, "Class::method". A text without "::" after a
// non-empty class name, or with nothing after it, is unqualified: both parts are empty.
class MethodName {
public:
    explicit MethodName(const char* text);

    bool isQualified() const { return !className_.isEmpty(); }
    const String& className() const { return className_; }
    const String& methodName() const { return methodName_; }
    // Class name, "::", method name.
    String fullName() const { return className_ + "::" + methodName_; }

private:
    String className_;
    String methodName_;
};

class TclClass : public TclObject {
public:
    // Builds a new object of cls from the words (word 0 the class name, word 1 "new"), or
    // answers null after pushing the reason.
    using ConstructorFunction = TclObject* (*)(TclClass* cls, int count, Tcl_Obj* const words[]);
    using DeleteFunction = void (*)(TclObject* object);
    using MethodFunction = int (*)(TclObject* object, int count, Tcl_Obj* const words[]);
    struct MethodEntry {
        const char* name;  // null ends a table
        MethodFunction function;
    };

    // A program class named name (see the file comment). With a constructor function the
    // class gets a standard constructor; then supers (null-ended names of existing classes;
    // null: none) are appended and their methods inherited, and methods (a table ended by a
    // null name; null: none) are added. Without one, supers and methods are not looked at.
    TclClass(const char* name, ConstructorFunction constructor, const char* const* supers,
             const MethodEntry* methods, DeleteFunction deleteFunction);
    ~TclClass() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    // The class named name, or null; with report set, a missing object pushes ERROR 210036
    // (name) and an object that is no class ERROR 210037 (name, "Class").
    static TclClass* findClass(const char* name, int report);

    // 1 when this class is other or one of its supers inherits from it; else 0.
    int inheritsFrom(const TclClass* other) const;
    // inheritsFrom the class named className; 0 when there is none.
    int isA(const char* className) const;

    // Enters callback under name in the methods and the own methods. The class owns a
    // callback given to addOwnedMethod; addMethod leaves ownership with the caller.
    void addMethod(const char* name, TclClassCB* callback);
    void addOwnedMethod(const char* name, std::unique_ptr<TclClassCB> callback);
    // Nothing in the system calls removeMethod, removeAttributeName or removeSuper, the
    // removing twins of addMethod, addAttribute and addSuper; they complete the interface.
    void removeMethod(const char* name);
    // Enters callback under name in the methods only (attribute accessors).
    void addAccessor(const char* name, std::unique_ptr<TclClassCB> callback);
    void addAttribute(const String& name);
    void removeAttributeName(const String& name);
    void addSuper(TclClass* super);
    void removeSuper(TclClass* super);
    // Copies every method of the supers into the methods dictionary, last super first.
    void inheritMethods();

    // The callback for name, or null.
    TclClassCB* lookupMethod(const char* name) const;
    TclClassCB* lookupOwnMethod(const char* name) const;

    // Calls method name of object with the words object name, name and words. An absent
    // method answers 0, or with mustExist pushes ERROR 210021 (name, class) and answers 1.
    int callMethod(TclObject* object, const char* name, int count, Tcl_Obj* const words[],
                   int mustExist);
    // Applies option pairs "-method value ..." by calling each method with the value: 0, or
    // 1 at the first failure (earlier pairs stay applied). An odd count or a name without
    // '-' pushes ERROR 210010 before anything is applied.
    int configure(TclObject* object, int count, Tcl_Obj* const words[]);

    // The constructor (owned), or null. Setting one destroys the previous one.
    TclCtor* constructor() const { return constructor_; }
    void setConstructor(TclCtor* constructor);
    // Forgets constructor when it is this class's (its destructor calls this).
    void constructorGone(TclCtor* constructor);

    TclSelfPromoter* selfPromoter() const { return selfPromoter_.get(); }
    void setSelfPromoter(std::unique_ptr<TclSelfPromoter> promoter);
    // Takes the self-promoter out of the class; the caller owns it.
    std::unique_ptr<TclSelfPromoter> releaseSelfPromoter();

    TclClass* implementationClass() const { return implementationClass_; }
    void setImplementationClass(TclClass* cls) { implementationClass_ = cls; }
    DeleteFunction deleteFunction() const { return deleteFunction_; }
    void setDeleteFunction(DeleteFunction function) { deleteFunction_ = function; }

    const QZList<TclClass>& supers() const { return supers_; }
    const QZList<String>& attributeNames() const { return attributeNames_; }
    const Dictionary<CharPtr, TclClassCB>& ownMethods() const { return ownMethods_; }

    // Keeps text for the life of the class and answers the kept copy (for dictionary keys).
    const char* keepText(const char* text);

    // ---- the standard classes ----
    // Makes the metaclass "Class" with its methods info, promote and new, and the commands
    // "Class", "method", "constructor" and "selfPromoter". Needs the binding's interpreter.
    static void setUpClass();
    // Makes the class "Object" with the methods config, delete, isA and objType.
    static void setUpObject();
    // The metaclass and "Object", or null before their set-up.
    static TclClass* metaclass();
    static TclClass* objectClass();

private:
    DeleteFunction deleteFunction_;
    QZList<String> attributeNames_;
    std::unique_ptr<TclSelfPromoter> selfPromoter_;
    TclCtor* constructor_ = nullptr;
    TclClass* implementationClass_;
    QZList<TclClass> supers_;
    Dictionary<CharPtr, TclClassCB> methods_;
    Dictionary<CharPtr, TclClassCB> ownMethods_;
    std::vector<std::unique_ptr<TclClassCB>> ownedCallbacks_;
    std::vector<std::unique_ptr<char[]>> keptTexts_;
};
