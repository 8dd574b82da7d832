// ClassRegistry: the static descriptions of the ORB classes and the list through which the
// program registers them with the ORB.
//
// Every ORB class (each repository class, each service, the generic "ORB_class") has one static
// descriptor, ORB_ClassInfo: its class name, the one stored in identifiers and used as the
// registry key, and its method table. A registration ties a descriptor to the run-time type of
// the implementation class and to the factory that makes a proxy for an identifier of the class.
//
// Registrations are pushed on one process-wide class list, newest first; ORB_admin::open enters
// them in its registry (the first registration of a class name wins). Registrations are never
// made by static initialisers: a static library drops an object file that nothing references,
// and its initialisers with it. Instead every library that defines ORB classes offers one
// registration table (an array of ORB_ClassRegistration, for the generated classes built with
// the generated code) and one function that pushes it, and the program calls those functions
// before it opens the ORB. ORB_admin::open enters the ORB's own classes itself.
//
// Single-threaded: registration happens before the ORB is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

class OBID;
class ORB_istream;
class ORB_proxy;

// A method index as requests carry it.
using methId_t = uint32_t;

// Makes a new proxy for an identifier of the class (entered in the object dictionary by the
// proxy's constructor); null when it cannot.
using ORB_Factory = ORB_proxy* (*)(const OBID& id);

// Serves one method in this process: the target and the request's arguments in, the argument
// list of the reply out. The argument list type comes with the request classes; it is opaque
// here.
class ORB_Args;
using ORB_DispatchFunction = ORB_Args* (*)(const OBID& target, ORB_istream& arguments);

// One row of a method table: row 0 is always "_packObject()". A null function marks a method
// of a service that this program only calls. A one-way method is sent without waiting for a
// reply, and the serving side writes none (its caller would read it as the answer to its next
// request).
struct ORB_MethodEntry {
    const char* signature;
    methId_t index;
    ORB_DispatchFunction function;
    bool oneWay = false;
};

// The static descriptor of one ORB class.
struct ORB_ClassInfo {
    const char* name;       // used in messages
    const char* className;  // stored in identifiers; the registry key (equal to name here)
    uint32_t methodCount;
    const ORB_MethodEntry* methods;
    uint32_t reserved[3];

    // The method-table row with that index; none pushes FATAL 120045 (index, class name) and
    // answers null.
    const ORB_MethodEntry* method(methId_t index) const;
};

// One node of the class list and value of the registry.
struct BindingDef {
    ORB_Factory factory;
    const ORB_ClassInfo* descriptor;
    const std::type_info* type;  // of the implementation class
    BindingDef* next;

    // A proxy from the factory. Without a factory pushes ERROR 120046 (identifier); whenever
    // no proxy results ERROR 120043 (identifier) follows. Null then.
    ORB_proxy* create(const OBID& id) const;
};

// One entry of a registration table.
struct ORB_ClassRegistration {
    const ORB_ClassInfo* descriptor;
    const std::type_info* type;
    ORB_Factory factory;
};

// Pushes a new BindingDef on the class list; answers 1.
int ORB_registerClass(const ORB_ClassInfo& descriptor, const std::type_info& type,
                      ORB_Factory factory);
// Pushes every entry of a registration table, first to last (so that the first of two entries
// of one class name wins, as with separate registrations made in that order).
void ORB_registerTable(const ORB_ClassRegistration* table, size_t count);

// The head of the class list (newest registration first); null when empty.
BindingDef* ORB_classList();
// Frees the class list (at exit, and in tests).
void ORB_clearClassList();
