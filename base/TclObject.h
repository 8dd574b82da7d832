// TclObject: an object of the Tcl class binding.
//
// Every object is a Tcl command of the binding's interpreter (base/TclInterp.h), named by
// the object's name; calling it with a method name and arguments dispatches to the callback
// that the object's class (base/TclClass.h) registered under that name:
//     obj method ?arg ...?          the class's method (inherited ones included)
//     obj Class::method ?arg ...?   the method as class Class (a class the object's class
//                                   inherits from) defines it
// A name the class does not know goes to its method "unknown", called with the words
// obj "unknown" method ?arg ...?. A callback that fails pushes its messages and answers 1;
// the dispatcher then moves the messages pushed during the call into the Tcl result and
// errorCode (base/TclError.h).
//
// An object keeps attribute values as texts under keys of the form Class::attribute, so
// that same-named attributes of different classes in one hierarchy stay apart.
//
// The binding keeps every object in a registry from its construction to its destruction;
// the collector of Tcl objects (base/TclGC.h) walks it. An object whose Tcl command a script
// deleted stays in the registry without a command.
//
// Single-threaded, like the interpreter.
#pragma once

#include "base/Dictionary.h"
#include "base/RTTI.h"
#include "base/String.h"
#include "base/TclInterp.h"

#include <cstdint>
#include <vector>

struct Tcl_Obj;
struct Tcl_Command_;
class TclClass;
template <class T>
class IdentSet;

class TclObject : public KlbTclGlobs, public virtual RTTI {
public:
    // An object of class cls whose command is named name: counts one creation for the
    // collector (which may collect before the command exists), then creates the command.
    // Without a binding interpreter the object has no command.
    TclObject(TclClass* cls, const char* name);
    TclObject(const TclObject&) = delete;
    TclObject& operator=(const TclObject&) = delete;
    // Removes the Tcl side when deleteObject did not (running the "destructor" method first
    // for objects of script classes built on "Object"), then the attribute values.
    ~TclObject() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    // Scans every attribute value for names of collectable objects (base/TclGC.h).
    virtual void mark(IdentSet<TclObject>& marked);
    // 0: the collector never destroys this object. Collectable objects answer 1.
    virtual int isCollectable() const;

    // The name of the object's command.
    const char* name() const { return name_.chars(); }
    // The object's class; null once its Tcl side is gone.
    TclClass* objectClass() const { return class_; }
    void setClass(TclClass* cls) { class_ = cls; }

    // Attribute values by key (Class::attribute).
    void setAttribute(const String& key, const String& value);
    // Nothing in the system calls removeAttribute; it completes the class's interface.
    void removeAttribute(const String& key);
    // The value under key, or null.
    const String* attribute(const String& key) const;
    // Evaluates the value under key as a script at global level; a failure is reported as a
    // background error (base/TclError.h). An absent or empty value does nothing.
    void evalAttribute(const String& key);

    // Destroys the object: calls its "destructor" method when its class has one, deletes its
    // command, then destroys it with its class's delete function or its destructor. Nothing
    // when its Tcl side is already gone or its deletion is under way (a destructor that
    // deletes its own object). The object must not be used afterwards.
    void deleteObject();

    // The object whose command is name, or null; with report set, a miss pushes ERROR
    // 210036 (name).
    static TclObject* findObject(const char* name, int report);

    // A number no other object of the run has; it identifies the object while it lives.
    std::uint64_t serial() const { return serial_; }
    // The live object with serial, or null once it is destroyed.
    static TclObject* liveObject(std::uint64_t serial);
    // Every live object, oldest first.
    static std::vector<TclObject*> liveObjects();

    // The Tcl command procedure of every object: the dispatcher described above.
    static int dispatch(void* clientData, Tcl_Interp* interpreter, int count,
                        Tcl_Obj* const words[]);

    // Makes the command of this object run procedure (with the object as client data)
    // instead of the dispatcher; the object stays an object.
    void replaceCommandProcedure(int (*procedure)(void*, Tcl_Interp*, int, Tcl_Obj* const[]));

private:
    // Calls the "destructor" method (when there is one), deletes the command, leaves the
    // registry and clears the class.
    void removeTclSide(bool runDestructor);
    void createCommand(const char* name);
    static void commandDeleted(void* clientData);

    String name_;
    TclClass* class_;
    Dictionary<String, String> attributes_;
    Tcl_Command_* command_ = nullptr;
    std::uint64_t serial_;
    bool deleting_ = false;
};
