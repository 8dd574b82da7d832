// DefinitionStore: the server definitions that the stand-in server keeps as the name server:
// defining, looking up, acknowledging, cancelling, changing and removing them.
//
// A new definition gets the next free implementation number from 1000 on (numbers given out
// are not given again while higher ones are free, also across restarts) with the version its
// caller gives, and starts unacknowledged (temporary) until acknowledgeServerDefinition
// confirms it. Names are unique and compare exactly; hosts are kept in lower case. Every
// text must pass ServiceText's check, and at most kMaxDefinitions definitions are kept.
//
// Opened on a state file (platform/standin/StateFile.h), the store loads the definitions
// from it and saves them after every change before the change counts: a change whose save
// fails is refused and the store stays as it was. Without a state file the store lives in
// memory only.
//
// A definition belongs to the user of the caller who defined it (platform/standin/
// ServiceCaller.h): only that user or the stand-in's own user may acknowledge, change, cancel
// or remove it; any other caller is refused with 122046 and nothing changes. Reading is open
// to every caller.
//
// A definition's command line carries the scrambled DBA password of its server. The plain
// look-ups answer records with an empty command line; only the ...ForVerifiedCaller look-ups
// give it, for a caller the serving side has verified as the stand-in's own user. No message
// of the store ever holds a command line.
//
// Failures push ERRORs (module 122, and 120069 for a taken name) and answer -1, or 0 from
// defineServer. Single-threaded.
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"
#include "orb/ServerRecord.h"
#include "platform/standin/ServiceCaller.h"
#include "platform/standin/StateFile.h"

#include <cstdint>
#include <map>
#include <vector>

class DefinitionStore {
public:
    // The most definitions kept.
    static constexpr int kMaxDefinitions = 10000;
    // The first implementation number given out.
    static constexpr uint16_t kFirstNumber = 1000;

    // An empty store in memory.
    DefinitionStore();
    ~DefinitionStore();
    DefinitionStore(const DefinitionStore&) = delete;
    DefinitionStore& operator=(const DefinitionStore&) = delete;

    // Opens the state file at path (lock, leftovers: StateFile::open) and replaces the
    // store's contents by its definitions. 0, or -1 with the store unchanged and not
    // persistent: the messages of StateFile::open and load, or 122031 when the file holds a
    // state this store cannot have written (a text it refuses, a number below 1000, an
    // unknown policy, a name given twice).
    int open(const String& path);
    // Whether changes are saved to a state file.
    bool persistent() const { return file_.isOpen(); }
    // The state file's path; empty in memory.
    const String& statePath() const { return file_.path(); }

    // A new unacknowledged definition owned by caller's user: its implementation id, or 0
    // when refused: a name already defined (120069 with the name), a text refused (122023 too
    // long, 122024 a control character: the field), a policy code that is none (122022), the
    // store full (122025), the save failed.
    implemId_t defineServer(const String& name, uint16_t vers, uint16_t policy,
                            const String& protocol, const String& exe, const String& cmdln,
                            const String& host, int life, const ServiceCaller& caller);
    // Confirms the definition (also one confirmed before): 0, or -1 for an unknown id
    // (122020), a caller who may not (122046) or a failed save.
    int acknowledgeServerDefinition(implemId_t id, const ServiceCaller& caller);
    // Withdraws an unacknowledged definition: 0, or -1 for an unknown id (122020), a caller
    // who may not (122046), an acknowledged definition (122026; it stays) or a failed save.
    int cancelServerDefinition(implemId_t id, const ServiceCaller& caller);
    // Replaces name, policy (by its name: "shared" to "broker"), protocol, executable,
    // command line and host of the definition imp.vers; its life time, acknowledgement and
    // owner stay. 0, or -1: unknown definition (122020), a caller who may not (122046),
    // unknown policy name (122022), a text refused (122023, 122024), a name that another
    // definition has (120069), a failed save.
    int changeServerDefinition(uint16_t imp, uint16_t vers, const String& name,
                               const String& policy, const String& protocol, const String& exe,
                               const String& cmdln, const String& host,
                               const ServiceCaller& caller);
    // Removes a definition, acknowledged or not: 0, or -1 for an unknown id (122020), a
    // caller who may not (122046) or a failed save.
    int removeServerDefinition(implemId_t id, const ServiceCaller& caller);

    // The definition of id into server, its command line empty: 0, or -1 (122020) with
    // server unchanged.
    int getServerById(implemId_t id, ServerRecord& server) const;
    // The definition named name, its command line empty: 0, or -1 (122021).
    int getServerByName(const String& name, ServerRecord& server) const;
    // Every acknowledged definition (and the temporary ones when temporaryAlso), by
    // implementation number, command lines empty.
    std::vector<ServerRecord> serverDefinitions(bool temporaryAlso) const;

    // The same with the command line, for a caller verified as the stand-in's own user.
    int getServerByIdForVerifiedCaller(implemId_t id, ServerRecord& server) const;
    int getServerByNameForVerifiedCaller(const String& name, ServerRecord& server) const;
    std::vector<ServerRecord> serverDefinitionsForVerifiedCaller(bool temporaryAlso) const;

    // The number of definitions.
    int count() const { return static_cast<int>(state_.definitions.size()); }

private:
    enum class Disclosure { CommandLineBlank, CommandLine };

    DefinitionMap::iterator find(implemId_t id);
    DefinitionMap::const_iterator find(implemId_t id) const;
    // The entry of id, or null after 122020.
    StoredDefinition* entryOf(implemId_t id);
    const StoredDefinition* entryOf(implemId_t id) const;
    // The entry of id when caller may change it, or null after 122020 or 122046.
    StoredDefinition* changeableEntry(implemId_t id, const ServiceCaller& caller);
    // Removes the entry of id (known) and saves: 0, or -1 with the entry kept.
    int remove(implemId_t id);
    int lookUpById(implemId_t id, ServerRecord& server, Disclosure disclosure) const;
    int lookUpByName(const String& name, ServerRecord& server, Disclosure disclosure) const;
    std::vector<ServerRecord> list(bool temporaryAlso, Disclosure disclosure) const;
    // The first free implementation number after the last one given out.
    uint16_t nextNumber() const;
    // Saves the state when persistent: 0, or -1 after the messages of StateFile::save.
    int save() const;

    StateFile file_;
    DefinitionState state_;
    // Implementation number by name.
    std::map<String, uint16_t> numbers_;
};
