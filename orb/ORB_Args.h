// ORB_Args: the argument list of one ORB call, and ORB_AbstractArgument, the base of every
// argument object in it.
//
// Every parameter of an ORB method travels through one argument object with a mode: kInput
// arguments go with the request, kOutput ones (outputs and the result) with the reply. A
// client stub gathers its arguments, result first, then the parameters in signature order, in
// a null-terminated array wrapped by an ORB_Args with flags 0 and packs the inputs into the
// request (pack with kInput), then reads the outputs from the reply (unpack with kOutput).
// A dispatch function keeps a static list whose flags have kOwnsValues: it unpacks the inputs
// (unpackRequest), calls the method, and the reply packs its outputs; release() then frees the
// values the list owns.
//
// Packing and unpacking stop at the first argument that fails the stream. Argument classes
// are in orb/ORB_Arg.h and orb/ValueArgs.h.
//
// Single-threaded; a dispatch function's static list makes it non-reentrant.
#pragma once

#include <cstdint>

class OBID;
class ORB_istream;
class ORB_ostream;

class ORB_AbstractArgument {
public:
    // Mode bits.
    static constexpr uint32_t kInput = 1;   // sent with the request
    static constexpr uint32_t kOutput = 2;  // an output or the result, sent with the reply

    explicit ORB_AbstractArgument(uint32_t mode) : mode(mode) {}
    ORB_AbstractArgument(const ORB_AbstractArgument&) = delete;
    ORB_AbstractArgument& operator=(const ORB_AbstractArgument&) = delete;
    virtual ~ORB_AbstractArgument() = default;

    // Writes the argument's value.
    virtual void write(ORB_ostream& out) = 0;
    // Reads the argument's value.
    virtual void read(ORB_istream& in) = 0;
    // Frees a value the argument owns (called through an owning list's release).
    virtual void release() = 0;

    uint32_t mode;
};

class ORB_Args {
public:
    // Flag bit: the list owns its arguments' values; release() frees them.
    static constexpr uint32_t kOwnsValues = 4;

    // list: a null-terminated array of arguments, not owned (may be null: an empty list).
    ORB_Args(ORB_AbstractArgument** list, uint32_t flags) : flags(flags), list(list) {}
    ORB_Args(const ORB_Args&) = delete;
    ORB_Args& operator=(const ORB_Args&) = delete;
    // release().
    ~ORB_Args();

    // Writes, in list order, every argument whose mode has a bit of mask, stopping when the
    // stream fails. Nothing when the list is empty or out is not writable.
    void pack(ORB_ostream& out, uint32_t mask);
    // Reads, in list order, every argument whose mode has a bit of mask, stopping when the
    // stream fails. Nothing when the list is empty or in is not readable.
    void unpack(ORB_istream& in, uint32_t mask);
    // With kOwnsValues, every argument's release; otherwise nothing.
    void release();

    // The first step of every dispatch function: finds or makes the target's proxy, reads the
    // input arguments of args (may be null) from in and makes the object present (fetching a
    // not-yet-fetched proxy, refreshing one that is not present). Answers the target, or the
    // nil identifier after releasing the values: no proxy for the target (ERROR 120015 with
    // its text), inputs that do not read (ERROR 120018), an object that cannot be made present
    // (the messages of ORB_proxy::refresh).
    static OBID unpackRequest(const OBID& target, ORB_istream& in, ORB_Args* args);

    uint32_t flags;
    ORB_AbstractArgument** list;
};
