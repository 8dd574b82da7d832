// RTTI: the root of the castTo scheme by which an object of the repository class hierarchy
// answers whether it is an object of a given type, across multiple and virtual bases.
//
// Every class that takes part derives (directly or virtually) from RTTI and overrides castTo:
// its own type identity answers the object as that class; any other identity is asked of each
// direct base and the answers merged with mergeCasts (null when bases disagree):
//     void* Derived::castTo(const std::type_info& type) {
//         if (type == typeid(Derived)) return this;
//         return mergeCasts(BaseA::castTo(type), BaseB::castTo(type));
//     }
// rtti_cast<T>(object) is the typed question. A void* answered for typeid(T) always points to
// the T subobject, so it converts back to T* with static_cast.
#pragma once

#include <typeinfo>

class RTTI {
public:
    RTTI() = default;
    RTTI(const RTTI&) = default;
    RTTI& operator=(const RTTI&) = default;
    virtual ~RTTI();

    // The type identity of the object's most derived class.
    virtual const std::type_info& typeId() const;
    // The object viewed as type, or null when it is not one (or the type is ambiguous).
    virtual void* castTo(const std::type_info& type);
};

// Merges the answers of the direct bases: null when all are null, the common pointer when every
// non-null answer is the same, null when two non-null answers differ.
void* mergeCasts(void* first, void* second);
void* mergeCasts(void* first, void* second, void* third);
void* mergeCasts(void* first, void* second, void* third, void* fourth);

// object viewed as T, or null (also for a null object).
template <class T>
T* rtti_cast(RTTI* object) {
    return object ? static_cast<T*>(object->castTo(typeid(T))) : nullptr;
}

template <class T>
const T* rtti_cast(const RTTI* object) {
    return rtti_cast<T>(const_cast<RTTI*>(object));
}
