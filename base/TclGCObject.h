// TclGCObject: an object of the Tcl class binding that the collector (base/TclGC.h) destroys
// once no script refers to it, and the program class "GCObject".
//
// A collectable object made without a name gets the next collectable name: an at sign, its
// class's name, a process-wide counter (1 for the first, printed in lower-case hexadecimal)
// and an ampersand: "@GCObject1&". It cannot be deleted by a script ("delete" refuses);
// scripts only drop their references to it.
//
//     GCObject new        a new collectable object of class GCObject
#pragma once

#include "base/String.h"
#include "base/TclObject.h"

class TclGCObject : public TclObject {
public:
    // An object of cls with the next collectable name.
    explicit TclGCObject(TclClass* cls);
    // An object of cls named name.
    TclGCObject(TclClass* cls, const char* name);

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;

    int isCollectable() const override { return 1; }

    // The number of collections completed when the object was made.
    int generation() const { return generation_; }

    // The next collectable name for className ("@", className, counter, "&").
    static String nextCollectableName(const char* className);
    // "@", name, "&".
    static String collectableName(const char* name);

    // Makes the class "GCObject" (super "Object"); needs the set-up of "Object".
    static void setUpGCObject();

private:
    int generation_;
};
