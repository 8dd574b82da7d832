// StateFile: the file in which the stand-in server keeps its server definitions between runs,
// and the lock that keeps a second stand-in off it.
//
// The path is the setting ZQ_services_state, by default ~/.local/state/zqservices/definitions.
// Missing directories on the way are created with mode 0700; the directory that holds the
// file must belong to the effective user (or to root) and let no other user write into it,
// since whoever may write there could replace the file or its lock. Beside the file lie
//   "<file>.lock"      the lock file: an exclusive flock on it, held while the object is
//                      open, refuses a second stand-in (also one in the same process). The
//                      state file itself cannot carry the lock, since each save replaces it.
//   "<file>.new-..."   a save in progress; any such file found at open is the leftover of an
//                      interrupted save and is removed under the lock.
//
// A save writes every definition to a new file (O_CREAT|O_EXCL, mode 0600, a unique name),
// fsyncs it and renames it over the state file, so the file on disk is always one complete
// state. Loading refuses, leaving the file untouched, a symbolic link, a file that is not a
// regular file, not owned by the effective user, open to group or others, or that does not
// decode; the lock file must not be a symbolic link either.
//
// File format (XDR, as the name server's records travel): the string "zqservices
// definitions", int format version 2, int the last implementation number given out, int the
// number of definitions, then per definition the ServerRecord wire form, an int 1 when it is
// acknowledged, 0 when not, and the unsigned user id of its owner. Nothing follows the last
// definition. A file of version 1 (the same without the owners) is read too: its definitions
// belong to the stand-in's own user.
//
// Every failure pushes its messages (module 122) and answers -1. Nothing here ever writes a
// record's contents into a message: a command line holds the scrambled DBA password.
#pragma once

#include "base/String.h"
#include "orb/ServerRecord.h"
#include "platform/standin/ServiceCaller.h"

#include <cstdint>
#include <map>

// One server definition as the stand-in keeps it.
struct StoredDefinition {
    ServerRecord record;
    // Confirmed by acknowledgeServerDefinition; a definition not yet confirmed is temporary.
    bool acknowledged = false;
    // The user of the caller who defined it (ServiceCaller::owner).
    uid_t owner = ServiceCaller::kNoUser;
};

// The definitions by implementation number.
using DefinitionMap = std::map<uint16_t, StoredDefinition>;

// What a state file holds.
struct DefinitionState {
    // The largest implementation number.
    static constexpr uint16_t kMaxNumber = 0xFFFF;

    // The implementation number given out last; the next definition gets a higher one.
    uint16_t lastNumber = 0;
    DefinitionMap definitions;
};

class StateFile {
public:
    // The setting that names the file.
    static constexpr char kPathSetting[] = "ZQ_services_state";
    // The mode of the directories made on the way and of the file.
    static constexpr int kDirectoryMode = 0700;
    static constexpr int kFileMode = 0600;

    // Not open.
    StateFile();
    // Releases the lock.
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // The path that ZQ_services_state names ("~" resolved), else the default under the home
    // directory: 0, or -1 after ERROR 122038 when the setting is unset and no home directory
    // is known.
    static int configuredPath(String& path);

    // Creates the missing directories of path (SYSERR, 122035), checks the directory of the
    // file (another user's: 122048; others may write into it: 122047), takes the lock (a
    // symbolic link: 122049; SYSERR and 122034; another holder: 122033) and removes the
    // leftovers of interrupted saves (SYSERR, 122036). 0, or -1 with the object still closed.
    // An open object answers -1 after 122039.
    int open(const String& path);
    bool isOpen() const { return lockFd_ >= 0; }
    // The state file's path; empty while closed.
    const String& path() const { return path_; }
    // Releases the lock; the object is closed.
    void close();

    // Reads the state file into state. A missing file gives an empty state (last number 0).
    // Refusals, each after which state is as it was and the file untouched: a symbolic link
    // (122049), not readable (SYSERR, 122032), not a regular file (122037), another owner
    // (122029), open to group or others (122030), more than maxDefinitions definitions or not
    // decoding (122031 with the reason).
    int load(int maxDefinitions, DefinitionState& state) const;
    // The largest file load takes with maxDefinitions: room for that many definitions of the
    // longest texts. A larger file is refused before it is read (122031, "it is larger than any
    // state the stand-in writes").
    static int64_t maxFileBytes(int maxDefinitions);
    // Replaces the state file by one holding state: 0, or -1 after SYSERR (where a system
    // call failed) and 122028 (the file), with the state file as it was.
    int save(const DefinitionState& state) const;

private:
    int removeLeftovers() const;

    String path_;
    int lockFd_ = -1;
};
