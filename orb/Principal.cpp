// Principals and their process-wide registry; the principal of this process.
#include "orb/Principal.h"

#include "base/Bag.h"
#include "orb/ClientAuth.h"

#include <ostream>
#include <unistd.h>
#include <vector>

namespace {

using PrincipalRegistry = Bag<PrincipalKey, Principal>;

// Made on first use and never destroyed, so that principals deleted during exit still find
// it.
PrincipalRegistry& registry() {
    static PrincipalRegistry* principals = new PrincipalRegistry(&hashPrincipalKey);
    return *principals;
}

// Every principal of the registry whose parent is parent.
std::vector<Principal*> childrenOf(const Principal* parent) {
    // Collected into a separate vector, so the caller can change the children without an iterator
    // still standing in the registry.
    std::vector<Principal*> children;
    BagIter<PrincipalKey, Principal> walk(registry());
    for (auto* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        SListIter<Principal> members(entry->values);
        while (Principal* member = members.next()) {
            if (member->parent() == parent) children.push_back(member);
        }
    }
    return children;
}

// The principal of this process as its own credential describes it.
Principal* makeSelf() {
    ClientAuth auth;
    AuthORB_parms fields;
    // The flavor is tested first, so only a full credential is decoded.
    if (auth.credential.flavor != ClientAuth::kOrbFlavor ||
        ClientAuth::decode(auth.credential, fields) != 0) {
        return new Principal(static_cast<uint32_t>(getpid()), 0, String(), String());
    }
    return new Principal(fields.pid, fields.parentPid, fields.host, fields.user);
}

}  // namespace

// The parent is looked up before this principal is filed, so it can never become its own parent,
// even when both pids are equal. The link is made only here: if pid 120 is created before its
// parent 80, it keeps a null parent after 80 is filed.
Principal::Principal(uint32_t pid, uint32_t parentPid, const String& host, const String& user)
    : pid_(pid), host_(host), user_(removeWhiteSpace(user)), parent_(find(parentPid, host)) {
    registry().insert(key(), this);
}

Principal::~Principal() {
    // Walks the whole registry, since a principal keeps no list of its children. Without this step
    // they would hold a dangling parent pointer.
    for (Principal* child : childrenOf(this)) child->parent_ = nullptr;
    // The key is rebuilt from pid_ and host_, which do not change after construction, so it names
    // the entry the constructor used.
    registry().remove(key(), this);
}

Principal* Principal::self() {
    static Principal* own = makeSelf();
    return own;
}

Principal* Principal::find(uint32_t pid, const String& host) {
    SList<Principal>* filed = registry().lookup(PrincipalKey(pid, host));
    if (filed == nullptr || filed->isEmpty()) return nullptr;
    return filed->first();
}

int Principal::countOf(uint32_t pid, const String& host) {
    SList<Principal>* filed = registry().lookup(PrincipalKey(pid, host));
    return filed == nullptr ? 0 : filed->count();
}

std::ostream& operator<<(std::ostream& out, const Principal* principal) {
    if (!out.good()) return out;
    if (principal == nullptr) return out << "<null principal>";
    out << "Principal['" << principal->user().chars() << "' = " << principal->pid() << " on "
        << principal->host().chars() << "]";
    // Recurses through this operator up to the oldest ancestor. The chain ends because a parent
    // was always filed before its child.
    if (principal->parent() != nullptr) out << " <= " << principal->parent();
    return out;
}
