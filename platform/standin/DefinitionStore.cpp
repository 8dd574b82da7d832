// The stand-in's server definitions: the name server's changes and look-ups, each change
// saved before it counts.
#include "platform/standin/DefinitionStore.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "orb/Policy.h"
#include "platform/standin/ServiceText.h"

#include <initializer_list>
#include <utility>

namespace {

// The refusals of a text kept here.
constexpr ServiceText::Refusals kDefinitionRefusals{122023, 122024};

// Whether every text of the record passes ServiceText's check.
bool textsAcceptable(const ServerRecord& r) {
    for (const String* text : {&r.name(), &r.protocol(), &r.exe(), &r.cmdln(), &r.host()}) {
        if (ServiceText::check(*text) != ServiceText::Fault::None) return false;
    }
    return true;
}

// Why a loaded state is one this store cannot have written, or null when it is sound.
const char* stateFault(const DefinitionState& state, std::map<String, uint16_t>& numbers) {
    // Only there to receive policyName's text. The check needs its return code alone, which is not
    // 0 for an unknown policy.
    String policy;
    for (const auto& [number, entry] : state.definitions) {
        if (number < DefinitionStore::kFirstNumber) return "an implementation number is below 1000";
        if (!textsAcceptable(entry.record)) return "a text is too long or holds a control character";
        if (policyName(entry.record.policy(), policy) != 0) return "a policy is unknown";
        // emplace refuses a name already present, so this one step finds duplicates and builds the
        // index by name that open later takes over.
        if (!numbers.emplace(entry.record.name(), number).second) return "a name is defined twice";
    }
    return nullptr;
}

// The record with its command line left out.
ServerRecord withoutCommandLine(const ServerRecord& r) {
    // Builds a new record with an empty text in the command line's place, so the stored record
    // keeps its own.
    return ServerRecord(r.name(), r.imp(), r.vers(), r.policy(), r.protocol(), r.exe(), String(),
                        r.host(), r.life());
}

}  // namespace

DefinitionStore::DefinitionStore() = default;

DefinitionStore::~DefinitionStore() = default;

int DefinitionStore::open(const String& path) {
    if (file_.open(path) != 0) return -1;
    // The file is loaded and checked in locals, so the store's own state stays untouched until
    // nothing can be refused any more. Each failure after the file is opened closes it again,
    // which makes persistent() false.
    DefinitionState loaded;
    if (file_.load(kMaxDefinitions, loaded) != 0) {
        file_.close();
        return -1;
    }
    std::map<String, uint16_t> numbers;
    if (const char* fault = stateFault(loaded, numbers)) {
        errors().add(ERROR, 122031) << path << fault;
        file_.close();
        return -1;
    }
    // Both are replaced together because numbers_ must name exactly the definitions in state_;
    // lookUpByName relies on it.
    state_ = std::move(loaded);
    numbers_ = std::move(numbers);
    return 0;
}

implemId_t DefinitionStore::defineServer(const String& name, uint16_t vers, uint16_t policy,
                                         const String& protocol, const String& exe,
                                         const String& cmdln, const String& host, int life,
                                         const ServiceCaller& caller) {
    if (!ServiceText::accept({{"name", name}, {"protocol", protocol}, {"executable", exe},
                                 {"command line", cmdln}, {"host", host}}, kDefinitionRefusals)) {
        return 0;
    }
    String policyText;
    if (policyName(policy, policyText) != 0) {
        errors().add(ERROR, 122022) << policy;
        return 0;
    }
    // The index also holds unacknowledged definitions, so a temporary one blocks its name until it
    // is cancelled, removed or renamed.
    if (numbers_.count(name) != 0) {
        errors().add(ERROR, 120069) << name;
        return 0;
    }
    // Must come before nextNumber, whose search ends only when it meets a free number.
    if (count() >= kMaxDefinitions) {
        errors().add(ERROR, 122025) << kMaxDefinitions;
        return 0;
    }
    const uint16_t number = nextNumber();
    const uint16_t lastBefore = state_.lastNumber;
    StoredDefinition entry;
    entry.record = ServerRecord(name, number, vers, policy, protocol, exe, cmdln, host, life);
    entry.owner = caller.owner();
    // The new entry goes into memory first because save writes state_ as a whole. If the save
    // fails, the entry, the last number and the name are all put back, so the next attempt gets
    // the same number.
    state_.definitions.emplace(number, entry);
    state_.lastNumber = number;
    numbers_.emplace(name, number);
    if (save() != 0) {
        state_.definitions.erase(number);
        state_.lastNumber = lastBefore;
        numbers_.erase(name);
        return 0;
    }
    return entry.record.implemId();
}

int DefinitionStore::acknowledgeServerDefinition(implemId_t id, const ServiceCaller& caller) {
    // Null covers both an unknown id and a caller who may not change the entry. The message is
    // already pushed then, so the methods that change a definition just answer -1.
    StoredDefinition* entry = changeableEntry(id, caller);
    if (entry == nullptr) return -1;
    // Confirming twice is a success and needs no second save.
    if (entry->acknowledged) return 0;
    entry->acknowledged = true;
    if (save() != 0) {
        entry->acknowledged = false;
        return -1;
    }
    return 0;
}

int DefinitionStore::cancelServerDefinition(implemId_t id, const ServiceCaller& caller) {
    const StoredDefinition* entry = changeableEntry(id, caller);
    if (entry == nullptr) return -1;
    if (entry->acknowledged) {
        errors().add(ERROR, 122026) << implementationNumber(id) << implementationVersion(id);
        return -1;
    }
    return remove(id);
}

int DefinitionStore::changeServerDefinition(uint16_t imp, uint16_t vers, const String& name,
                                            const String& policy, const String& protocol,
                                            const String& exe, const String& cmdln,
                                            const String& host, const ServiceCaller& caller) {
    // The id is made of number and version, so a right number with a wrong version is refused as
    // unknown.
    StoredDefinition* entry = changeableEntry(makeImplemId(imp, vers), caller);
    if (entry == nullptr) return -1;
    if (!ServiceText::accept({{"name", name}, {"protocol", protocol}, {"executable", exe},
                                 {"command line", cmdln}, {"host", host}}, kDefinitionRefusals)) {
        return -1;
    }
    Policy code = kPolicyShared;
    if (policyFromName(policy, code) != 0) {
        errors().add(ERROR, 122022) << policy;
        return -1;
    }
    // A name held by this same definition is no clash. If 1000 keeps its own name, holder->second
    // equals imp and the change goes on; if 1001 holds the name, it is refused.
    const auto holder = numbers_.find(name);
    if (holder != numbers_.end() && holder->second != imp) {
        errors().add(ERROR, 120069) << name;
        return -1;
    }
    // A full copy, because the entry is overwritten next. It supplies the life time to carry over,
    // the old name to take out of the index, and the whole record to restore after a failed save.
    const StoredDefinition before = *entry;
    entry->record = ServerRecord(name, imp, vers, code, protocol, exe, cmdln, host,
                                 before.record.life());
    // The owner stays: a change by the stand-in's user does not take the definition over.
    numbers_.erase(before.record.name());
    // Added only after the old name is erased. With an unchanged name the reverse order would lose
    // it: emplace would do nothing and the erase would then remove the only entry.
    numbers_.emplace(name, imp);
    if (save() != 0) {
        *entry = before;
        // The undo keeps the same order, new name out and then old name in, so it also works when
        // both are equal.
        numbers_.erase(name);
        numbers_.emplace(before.record.name(), imp);
        return -1;
    }
    return 0;
}

int DefinitionStore::removeServerDefinition(implemId_t id, const ServiceCaller& caller) {
    if (changeableEntry(id, caller) == nullptr) return -1;
    return remove(id);
}

int DefinitionStore::remove(implemId_t id) {
    // extract takes the entry out without destroying it, so a failed save can put the same node
    // back. The id must be known, as extracting end() is undefined; both callers make sure through
    // changeableEntry. lastNumber stays, so the freed number is not given out again at once.
    auto node = state_.definitions.extract(find(id));
    const String name = node.mapped().record.name();
    numbers_.erase(name);
    if (save() != 0) {
        // The key is read before the node is moved back into the map, since a moved-from node
        // handle is empty.
        numbers_.emplace(name, node.key());
        state_.definitions.insert(std::move(node));
        return -1;
    }
    return 0;
}

// The plain look-ups and those for a verified caller share one path and differ only in the
// Disclosure they pass.
int DefinitionStore::getServerById(implemId_t id, ServerRecord& server) const {
    return lookUpById(id, server, Disclosure::CommandLineBlank);
}

int DefinitionStore::getServerByName(const String& name, ServerRecord& server) const {
    return lookUpByName(name, server, Disclosure::CommandLineBlank);
}

std::vector<ServerRecord> DefinitionStore::serverDefinitions(bool temporaryAlso) const {
    return list(temporaryAlso, Disclosure::CommandLineBlank);
}

int DefinitionStore::getServerByIdForVerifiedCaller(implemId_t id, ServerRecord& server) const {
    return lookUpById(id, server, Disclosure::CommandLine);
}

int DefinitionStore::getServerByNameForVerifiedCaller(const String& name,
                                                      ServerRecord& server) const {
    return lookUpByName(name, server, Disclosure::CommandLine);
}

std::vector<ServerRecord> DefinitionStore::serverDefinitionsForVerifiedCaller(
    bool temporaryAlso) const {
    return list(temporaryAlso, Disclosure::CommandLine);
}

DefinitionMap::iterator DefinitionStore::find(implemId_t id) {
    // The map is keyed by number alone, so the whole id is compared as well. With 1000 stored in
    // version 1, asking for 1000 in version 2 gives end().
    auto found = state_.definitions.find(static_cast<uint16_t>(implementationNumber(id)));
    if (found == state_.definitions.end() || found->second.record.implemId() != id) {
        return state_.definitions.end();
    }
    return found;
}

DefinitionMap::const_iterator DefinitionStore::find(implemId_t id) const {
    // Casting const away is harmless here: the other overload changes nothing, and its iterator is
    // handed on as a const one.
    return const_cast<DefinitionStore*>(this)->find(id);
}

StoredDefinition* DefinitionStore::entryOf(implemId_t id) {
    const auto found = find(id);
    if (found != state_.definitions.end()) return &found->second;
    errors().add(ERROR, 122020) << implementationNumber(id) << implementationVersion(id);
    return nullptr;
}

const StoredDefinition* DefinitionStore::entryOf(implemId_t id) const {
    return const_cast<DefinitionStore*>(this)->entryOf(id);
}

StoredDefinition* DefinitionStore::changeableEntry(implemId_t id, const ServiceCaller& caller) {
    StoredDefinition* entry = entryOf(id);
    // A null entry is returned as it is, with 122020 already pushed by entryOf, so the owner is
    // looked at only when there is an entry.
    if (entry == nullptr || caller.mayChange(entry->owner)) return entry;
    errors().add(ERROR, 122046) << implementationNumber(id) << implementationVersion(id);
    return nullptr;
}

int DefinitionStore::lookUpById(implemId_t id, ServerRecord& server,
                                Disclosure disclosure) const {
    const StoredDefinition* entry = entryOf(id);
    if (entry == nullptr) return -1;
    server = disclosure == Disclosure::CommandLine ? entry->record
                                                   : withoutCommandLine(entry->record);
    return 0;
}

int DefinitionStore::lookUpByName(const String& name, ServerRecord& server,
                                  Disclosure disclosure) const {
    const auto found = numbers_.find(name);
    if (found == numbers_.end()) {
        errors().add(ERROR, 122021) << name;
        return -1;
    }
    // at() would throw if the index named a number without a definition. Every change therefore
    // updates numbers_ and state_ together, and undoes both when its save fails.
    const StoredDefinition& entry = state_.definitions.at(found->second);
    server = disclosure == Disclosure::CommandLine ? entry.record
                                                   : withoutCommandLine(entry.record);
    return 0;
}

std::vector<ServerRecord> DefinitionStore::list(bool temporaryAlso, Disclosure disclosure) const {
    std::vector<ServerRecord> records;
    for (const auto& [number, entry] : state_.definitions) {
        if (!entry.acknowledged && !temporaryAlso) continue;
        records.push_back(disclosure == Disclosure::CommandLine ? entry.record
                                                                : withoutCommandLine(entry.record));
    }
    return records;
}

uint16_t DefinitionStore::nextNumber() const {
    // The store is never full here, so a free number exists in the range.
    unsigned candidate = state_.lastNumber;
    // The search starts after the last number given out, not at the lowest gap: with last number
    // 1005 and 1003 removed, the next is 1006. Past kMaxNumber it wraps to 1000 and takes up the
    // gaps. The unsigned candidate can step beyond 16 bits without turning into 0.
    for (;;) {
        ++candidate;
        if (candidate > DefinitionState::kMaxNumber || candidate < kFirstNumber) candidate = kFirstNumber;
        if (state_.definitions.count(static_cast<uint16_t>(candidate)) == 0) {
            return static_cast<uint16_t>(candidate);
        }
    }
}

int DefinitionStore::save() const {
    // A store in memory reports success, so the callers need no separate path for it.
    return persistent() ? file_.save(state_) : 0;
}
