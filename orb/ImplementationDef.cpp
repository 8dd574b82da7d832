// The implementation handle: look-ups through the ORB administration on every use.
#include "orb/ImplementationDef.h"

#include "orb/Implementation.h"
#include "orb/ORB_admin.h"

namespace {

// Gives callers a handle that keeps only an id and resolves it through ORB_admin on each use, so
// no pointer to an implementation is held between calls. Getters copy out of the implementation
// found, and setters act on that shared object, so a change shows through every handle with the
// same id. The find overloads by name and by number both end in the one that takes an id, where
// the protocol is applied.
constexpr char kDefaultProtocolText[] = "default";

// The implementation of id, local first, then remote (asking the broker).
Implementation* implementationOf(implemId_t id) {
    // Only the id is filled in; the key names an implementation, not an object in it.
    OBID key;
    key.implemId = id;
    return ORB_admin::instance()->implementationFor(key);
}

}  // namespace

Implementation* ImplementationDef::implementation() const {
    return implementationOf(id_);
}

String ImplementationDef::name() const {
    Implementation* found = implementation();
    return found == nullptr ? String() : found->name();
}

String ImplementationDef::host() const {
    Implementation* found = implementation();
    return found == nullptr ? String() : found->host();
}

String ImplementationDef::protocol() const {
    Implementation* found = implementation();
    return found == nullptr ? String() : found->protocol();
}

long ImplementationDef::linger() const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->descriptor().linger;
}

long ImplementationDef::report() const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->descriptor().report;
}

int ImplementationDef::maxInstances() const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->descriptor().maxInstances;
}

int ImplementationDef::maxClients() const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->descriptor().maxClients;
}

int ImplementationDef::setHost(const String& host) const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->setHost(host);
}

int ImplementationDef::setProtocol(const String& protocol) const {
    Implementation* found = implementation();
    return found == nullptr ? -1 : found->setProtocol(protocol);
}

// The implementation's setter returns nothing, so 0 says that an implementation was found, not
// that the configuration took the value.
int ImplementationDef::setLinger(long seconds) const {
    Implementation* found = implementation();
    if (found == nullptr) return -1;
    found->setLinger(seconds);
    return 0;
}

int ImplementationDef::setReport(long seconds) const {
    Implementation* found = implementation();
    if (found == nullptr) return -1;
    found->setReport(seconds);
    return 0;
}

int ImplementationDef::setMaxInstances(int count) const {
    Implementation* found = implementation();
    if (found == nullptr) return -1;
    found->setMaxInstances(count);
    return 0;
}

int ImplementationDef::setMaxClients(int count) const {
    Implementation* found = implementation();
    if (found == nullptr) return -1;
    found->setMaxClients(count);
    return 0;
}

const String& ImplementationDef::defaultProtocol() {
    static const String protocol(kDefaultProtocolText);
    return protocol;
}

// A successful find with an explicit protocol changes the implementation itself, not just the new
// handle.
std::unique_ptr<ImplementationDef> ImplementationDef::find(implemId_t id, const String& protocol) {
    Implementation* found = implementationOf(id);
    if (found == nullptr) return nullptr;
    // Compares addresses, so a caller's own string "default" counts as an explicit protocol. The
    // setter runs before a handle exists, and its refusal yields null.
    if (&protocol != &defaultProtocol() && found->setProtocol(protocol) != 0) return nullptr;
    return std::make_unique<ImplementationDef>(id);
}

std::unique_ptr<ImplementationDef> ImplementationDef::find(const String& name, uint16_t version,
                                                           const String& protocol) {
    Implementation* found = ORB_admin::instance()->implementationByName(name);
    if (found == nullptr) return nullptr;
    // Version 0 accepts whatever version is found. Otherwise the low half of the id must match: id
    // 0x00030002 has version 2, so asking for 3 gives null.
    if (version != 0 && version != implementationVersion(found->implemId())) return nullptr;
    // The protocol is passed on by reference; a copy would lose the identity that marks the
    // default.
    return find(found->implemId(), protocol);
}

// Here version 0 is no wildcard but part of the id: number 3 with version 2 looks up 0x00030002,
// and with version 0 it looks up 0x00030000.
std::unique_ptr<ImplementationDef> ImplementationDef::find(uint16_t number, uint16_t version,
                                                           const String& protocol) {
    return find(makeImplemId(number, version), protocol);
}
