// ImplementationDef: a small value handle on an implementation, holding only its id.
//
// Every operation looks the implementation up anew through ORB_admin: the implementations
// served here first, then the remote ones, asking the broker for an id it does not hold
// (ORB_admin::implementationFor). When no implementation has the id an operation pushes
// nothing of its own (the broker look-up may push its messages) and answers an empty text,
// -1, or a null handle.
//
// find takes a protocol: the process-wide defaultProtocol() object (recognised by identity,
// not by its text "default") keeps the implementation's protocol; any other text is handed to
// the implementation's setProtocol, so that on a local implementation an explicit protocol
// always fails (with ERROR 120022).
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"

#include <cstdint>
#include <memory>

class Implementation;

class ImplementationDef {
public:
    explicit ImplementationDef(implemId_t id) : id_(id) {}

    implemId_t implemId() const { return id_; }

    // Copies of the texts; empty when no implementation has the id.
    String name() const;
    String host() const;
    String protocol() const;
    // The fields; -1 when no implementation has the id.
    long linger() const;
    long report() const;
    int maxInstances() const;
    int maxClients() const;

    // The implementation's result; -1 when no implementation has the id.
    int setHost(const String& host) const;
    int setProtocol(const String& protocol) const;
    // 0; -1 when no implementation has the id.
    int setLinger(long seconds) const;
    int setReport(long seconds) const;
    int setMaxInstances(int count) const;
    int setMaxClients(int count) const;

    // The protocol argument that means "keep the implementation's protocol".
    static const String& defaultProtocol();

    // A new handle for the id when an implementation has it and accepts the protocol, else
    // null.
    static std::unique_ptr<ImplementationDef> find(implemId_t id,
                                                   const String& protocol = defaultProtocol());
    // The implementation of a service name (checked with the broker, ORB_admin::
    // implementationByName): null when there is none or when version is not 0 and differs
    // from the implementation's version; otherwise find by its id and the protocol.
    static std::unique_ptr<ImplementationDef> find(const String& name, uint16_t version,
                                                   const String& protocol = defaultProtocol());
    // find by the id of number and version.
    static std::unique_ptr<ImplementationDef> find(uint16_t number, uint16_t version,
                                                   const String& protocol = defaultProtocol());

private:
    // The implementation of the id now, or null.
    Implementation* implementation() const;

    implemId_t id_;
};
