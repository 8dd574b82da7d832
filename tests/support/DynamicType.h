// The dynamic type of the object an expression reaches. typeid evaluates an operand of
// polymorphic type that calls a function (a handle's get(), a smart pointer's *) and warns
// that it does; through this function the call is an ordinary argument.
#pragma once

#include <typeinfo>

namespace testsupport {

template <class T>
const std::type_info& dynamicType(const T& object) {
    return typeid(object);
}

}  // namespace testsupport
