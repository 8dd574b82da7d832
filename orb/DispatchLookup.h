// DispatchLookup: the look-up of the function that serves one method in this process, and of
// whether the method is one-way, given the class name and the method index that an object
// request carries.
//
// The registry of ORB_admin (orb/ORB_admin.h) holds each registered class with its method
// table; a class that this process only calls has rows without functions.
#pragma once

#include "orb/ClassRegistry.h"

class String;

// The dispatch function of method of the registered class className. An unregistered class
// pushes FATAL 120044 (the class name) and ERROR 120032; an index without a row pushes FATAL
// 120045 (through ORB_ClassInfo::method) and ERROR 120032; both answer null. A row without a
// function answers null and pushes nothing. (This is ORB_admin's dispatchFunction.)
ORB_DispatchFunction ORB_dispatchFunction(const String& className, methId_t method);
// Whether method of the registered class className is one-way. Pushes nothing: a class or
// method this process does not know is not one-way.
bool ORB_isOneWay(const String& className, methId_t method);
