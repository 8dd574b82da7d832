// The argument classes of one handle: the valued ones dispatch functions keep, and the pointer
// form of client stubs.
//
//   ORB_ValuedObjArg<T>     a handle T (null)   release: keeps the handle
//   ORB_HandleValuedArg<T>  a handle T (null)   release: the null handle (its reference goes)
//   ORB_ObjArg<T>           pointer to a T      release: deletes the handle, pointer null
//
// ORB_HandleValuedArg is the template behind the generated pair of a marshalled class C:
// ORB_<C>ValuedArg is ORB_HandleValuedArg<C> and ORB_<C>ValuedSeqArg is ORB_ValuedSeqArg<C>
// (orb/ValueArgs.h), whose release empties its sequence.
//
// All carry a parameter name and a notNil flag, set only by the three-argument constructor:
// with notNil, writing a null handle pushes ERROR 120039 with the name ("?" without one) and
// fails the stream (ORB_checkReference), so nothing of the argument is written. Otherwise a
// handle travels as an object reference, a null one as the nil identifier. ORB_ObjArg without a
// value writes the nil identifier and reads the reference into a handle it drops, so the rest
// of the message stays in step. T needs the stream
// operators of a handle class (orb/ORB_HandleSequence.h).
#pragma once

#include "orb/ORB_Args.h"
#include "orb/ORB_proxy.h"
#include "orb/ORB_stream.h"

template <class T>
class ORB_ValuedObjArg : public ORB_AbstractArgument {
public:
    explicit ORB_ValuedObjArg(uint32_t mode) : ORB_AbstractArgument(mode) {}
    ORB_ValuedObjArg(uint32_t mode, const char* name, int notNil)
        : ORB_AbstractArgument(mode), name(name), notNil(notNil) {}

    void write(ORB_ostream& out) override {
        if (notNil != 0 && ORB_checkReference(out, value, name) != 0) return;
        out << value;
    }
    void read(ORB_istream& in) override { in >> value; }
    void release() override {}

    T value;
    const char* name = nullptr;
    int notNil = 0;
};

template <class T>
class ORB_HandleValuedArg : public ORB_ValuedObjArg<T> {
public:
    using ORB_ValuedObjArg<T>::ORB_ValuedObjArg;

    void release() override { this->value = T(); }
};

template <class T>
class ORB_ObjArg : public ORB_AbstractArgument {
public:
    explicit ORB_ObjArg(uint32_t mode) : ORB_AbstractArgument(mode) {}
    ORB_ObjArg(uint32_t mode, const char* name, int notNil)
        : ORB_AbstractArgument(mode), name(name), notNil(notNil) {}

    void write(ORB_ostream& out) override {
        if (value == nullptr) {
            out << OBID::nil();
            return;
        }
        if (notNil != 0 && ORB_checkReference(out, *value, name) != 0) return;
        out << *value;
    }
    void read(ORB_istream& in) override {
        if (value != nullptr) {
            in >> *value;
            return;
        }
        T dropped;
        in >> dropped;
    }
    void release() override {
        delete value;
        value = nullptr;
    }

    T* value = nullptr;
    const char* name = nullptr;
    int notNil = 0;
};
