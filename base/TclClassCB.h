// TclClassCB: the method callbacks of the Tcl class binding, and the script procedures that
// hold the bodies of script methods, constructors and self-promoters.
//
// A callback is called with the words of a method call: word 0 the object's name, word 1
// the method name, then the arguments. It answers a Tcl code; a failure pushes its messages
// on the error stack and answers 1.
//
//   FuncCommand     a program function
//   AttribAccesser  reads ("obj attr") or writes ("obj attr value") the attribute value kept
//                   under Class::attr
//   TclMethod       runs the method's Tcl procedure "Class::method" with the object's name
//                   as its first argument, then the arguments
//
// A TclProcActivator defines the procedure "Class::name" and calls it through Tcl_EvalObjv
// with exactly the words it is given: no re-parsing, no substitution, and the interpreter's
// execution traces see the call. The body runs in the global namespace, as every script of
// the binding does: it is the global procedure "klbproc:Class:name", and "::Class::name" is
// an alias of it (in the namespace ::Class, made when missing), so that the names of the
// class's methods never hide global commands inside its bodies.
#pragma once

#include "base/RTTI.h"
#include "base/String.h"
#include "base/TclInterp.h"

struct Tcl_Obj;
class TclObject;

class TclClassCB : public KlbTclGlobs, public virtual RTTI {
public:
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    virtual int call(TclObject* object, int count, Tcl_Obj* const words[]) = 0;
};

class FuncCommand : public TclClassCB {
public:
    using Function = int (*)(TclObject* object, int count, Tcl_Obj* const words[]);

    explicit FuncCommand(Function function) : function_(function) {}

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    int call(TclObject* object, int count, Tcl_Obj* const words[]) override;

private:
    Function function_;
};

class AttribCB : public TclClassCB {
public:
    // key: class name, "::", attribute name.
    explicit AttribCB(const String& key) : key_(key) {}

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    const String& key() const { return key_; }

private:
    String key_;
};

class AttribAccesser : public AttribCB {
public:
    explicit AttribAccesser(const String& key) : AttribCB(key) {}

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    // 2 words: the value becomes the result (empty when never set); 3 words: word 2 is
    // stored; other counts push ERROR 210001 (word 1).
    int call(TclObject* object, int count, Tcl_Obj* const words[]) override;
};

// A script body held as a Tcl procedure.
class TclProcActivator {
public:
    TclProcActivator() = default;
    virtual ~TclProcActivator();

    // Defines the procedure name ("Class::name", relative to the global namespace) with the
    // argument list and body: 0, or 1 after moving Tcl's error onto the error stack.
    int define(const String& name, Tcl_Obj* arguments, Tcl_Obj* body);
    // Whether a body was defined.
    bool hasBody() const { return defined_; }
    // The procedure's fully qualified name, "::Class::name".
    const String& procedureName() const { return procedureName_; }
    // Takes the procedure of other (cloned constructors share their procedure).
    void shareProcedure(const TclProcActivator& other);

    // Calls the procedure with words (word 0 is replaced by the procedure's name); answers
    // the Tcl code, the procedure's result or error in the interpreter.
    int callProcedure(int count, Tcl_Obj* const words[]) const;

private:
    String procedureName_;
    bool defined_ = false;
};

class TclMethod : public TclProcActivator, public TclClassCB {
public:
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    // Without a body pushes ERROR 210035 (class, method). Otherwise calls the procedure with
    // the object's name and the arguments; an error is moved onto the error stack.
    int call(TclObject* object, int count, Tcl_Obj* const words[]) override;
};

// A class's self-promotion procedure "Class::selfPromoter", run after construction.
class TclSelfPromoter : public TclProcActivator {};
