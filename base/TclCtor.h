// TclCtor: the constructor objects of the Tcl class binding, the standard constructor
// command and self-promotion.
//
// A class builds its objects through its constructor object:
//   TclStdCtor   a program constructor function; it also registers the Tcl command
//                "Class::constructor" (the standard constructor command):
//                    Class::constructor class this ?arg ...?
//                which answers this when it is not empty (a more derived constructor made the
//                object already), and otherwise builds an object of class (a class that
//                shares Class's implementation class and inherits from it) with the function;
//   TclUserCtor  the script procedure "Class::constructor", called with the class name, an
//                empty word and the arguments; it answers the name of the object it made,
//                normally by calling its base constructor with the class and the empty word,
//                a chain that ends in a program constructor function.
// After construction the object is self-promoted: when its class has a self-promoter, the
// procedure "Class::selfPromoter" runs with the object's name, and again for each class the
// object is promoted to that has one of its own. A failing constructor leaves no object.
#pragma once

#include "base/TclClass.h"
#include "base/TclClassCB.h"

struct Tcl_Command_;

class TclCtor {
public:
    // Makes the constructor the constructor of owner (the class owns it).
    explicit TclCtor(TclClass* owner);
    TclCtor(const TclCtor&) = delete;
    TclCtor& operator=(const TclCtor&) = delete;
    // Clears the owner's constructor field.
    virtual ~TclCtor();

    TclClass* owner() const { return owner_; }
    // Forgets the owner (setConstructor detaches a replaced constructor).
    void detach() { owner_ = nullptr; }

    // Defines the body from the words "constructor" class args body: 0, or 1 after pushing
    // the reason.
    virtual int define(int count, Tcl_Obj* const words[]) = 0;
    // A new object of cls built from the words (word 0 the class name, word 1 "new"), self-
    // promoted; or null after pushing the reason.
    virtual TclObject* construct(TclClass* cls, int count, Tcl_Obj* const words[]) = 0;
    // A constructor of the same kind for cls (made cls's constructor).
    virtual TclCtor* clone(TclClass* cls) const = 0;

private:
    TclClass* owner_;
};

class TclStdCtor : public TclCtor {
public:
    TclStdCtor(TclClass* owner, TclClass::ConstructorFunction function);
    ~TclStdCtor() override;

    // Refuses: pushes ERROR 210019 (class).
    int define(int count, Tcl_Obj* const words[]) override;
    TclObject* construct(TclClass* cls, int count, Tcl_Obj* const words[]) override;
    TclCtor* clone(TclClass* cls) const override;

    TclClass::ConstructorFunction function() const { return function_; }

    // The standard constructor command; client data is the TclStdCtor.
    static int command(void* clientData, Tcl_Interp* interpreter, int count,
                       Tcl_Obj* const words[]);

private:
    static void commandDeleted(void* clientData);

    TclClass::ConstructorFunction function_;
    Tcl_Command_* command_ = nullptr;
};

class TclUserCtor : public TclProcActivator, public TclCtor {
public:
    explicit TclUserCtor(TclClass* owner) : TclCtor(owner) {}

    // Defines the procedure "Class::constructor" from words 2 and 3.
    int define(int count, Tcl_Obj* const words[]) override;
    TclObject* construct(TclClass* cls, int count, Tcl_Obj* const words[]) override;
    TclCtor* clone(TclClass* cls) const override;
};

// Runs the self-promoters of object's class (see the file comment), keeping the Tcl result
// across them: 0, or -1 after pushing the reason (the object is left to the caller). The
// object may be gone afterwards when a promoter deleted it; the caller checks its serial.
int selfPromote(TclObject* object);
