// The argument templates of the ORB's calls and the int argument classes.
//
// Two families differ in where the value lives:
//   ORB_Arg<T>        points at a value: in a client stub the caller's variable (set the
//                     pointer before the call; it must not be null when the list packs or
//                     unpacks the argument); in a dispatch function a heap value, which
//                     release() deletes (the pointer is then null).
//   ORB_ValuedArg<T>  holds the value itself (starting value-initialised: 0 for numbers);
//                     release() does nothing. Dispatch functions keep them as statics.
// Both write the value with T's ORB stream inserter and read it with T's extractor; a
// sequence goes as an int count followed by its elements (orb/ORB_SequenceStream.h), and a
// PackedObject image as counted bytes (read back by appending to the image). An enumeration
// in either family is one XDR long, read into a temporary that starts at 0 and stored only
// while the stream is still good (a truncated reply leaves a stub's result at its start).
//
// ORB_ValuedArg<char> is specialised below: a character travels as one XDR int whatever the
// compiler's char signedness. ORB_IntArg and ORB_IntSeqArg are the pointer forms for int and
// ORB_Sequence<int>. The value arguments of int, String and their sequences are in
// orb/ValueArgs.h.
#pragma once

#include "orb/ORB_Args.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

#include <type_traits>

template <class T>
class ORB_Arg : public ORB_AbstractArgument {
public:
    // A null value pointer.
    explicit ORB_Arg(uint32_t mode) : ORB_AbstractArgument(mode) {}

    void write(ORB_ostream& out) override {
        if constexpr (std::is_enum_v<T>) {
            out << static_cast<long>(*value);
        } else {
            out << *value;
        }
    }
    void read(ORB_istream& in) override {
        if constexpr (std::is_enum_v<T>) {
            long arrived = 0;
            in >> arrived;
            if (in.good()) *value = static_cast<T>(arrived);
        } else {
            in >> *value;
        }
    }
    void release() override {
        delete value;
        value = nullptr;
    }

    T* value = nullptr;
};

template <class T>
class ORB_ValuedArg : public ORB_AbstractArgument {
public:
    explicit ORB_ValuedArg(uint32_t mode) : ORB_AbstractArgument(mode) {}

    void write(ORB_ostream& out) override {
        if constexpr (std::is_enum_v<T>) {
            out << static_cast<long>(value);
        } else {
            out << value;
        }
    }
    void read(ORB_istream& in) override {
        if constexpr (std::is_enum_v<T>) {
            long arrived = 0;
            in >> arrived;
            if (in.good()) value = static_cast<T>(arrived);
        } else {
            in >> value;
        }
    }
    void release() override {}

    T value{};
};

// A character (the separator of qualifiedName): written through signed char, so that a
// character above 127 travels sign-extended as a negative XDR int on every platform (0xE9 as
// ff ff ff e9); read as the low byte of the int received, so that -23 and 233 both give 0xE9,
// whether the compiler's char is signed or not. The int is stored only while the stream is still
// good. The ORB streams' own char extractor, which refuses a value outside the platform's char
// range, is not used here.
template <>
class ORB_ValuedArg<char> : public ORB_AbstractArgument {
public:
    explicit ORB_ValuedArg(uint32_t mode) : ORB_AbstractArgument(mode) {}

    void write(ORB_ostream& out) override { out << static_cast<int>(static_cast<signed char>(value)); }
    void read(ORB_istream& in) override {
        int arrived = 0;
        in >> arrived;
        if (in.good()) value = static_cast<char>(static_cast<unsigned char>(arrived & 0xff));
    }
    void release() override {}

    char value = 0;
};

using ORB_IntArg = ORB_Arg<int>;
using ORB_IntSeqArg = ORB_Arg<ORB_Sequence<int>>;
