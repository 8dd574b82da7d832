// The compressed version store: the stored versions of files kept in histories. A history is
// the directory base/name; it holds the map file "map" (repository/files/BFCSMap.h) and one
// gzip file per stored version, named by a decimal number ("0", "1", ...), made and read by
// the copies of repository/files/CompressedCopy.h. A version is stored and found under a key
// text that the caller forms; the store knows nothing of what the versions hold and stores
// text and binary files alike, byte for byte.
//
// Every operation reads the whole map and the changing ones rewrite it, so no map is kept
// between calls and nothing is locked: callers serialise the operations on one history. The
// versions may also come from memory and go there (storeVersions, retrieveVersionText): the
// files then hold the same bytes, and no file stands in between.
// Each answers 0 or -1; a failure leaves the messages of the lower layers (the system error,
// the file operations' and the map's messages) under its own.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "base/TreeDoor.h"

#include <string>
#include <vector>

// Creates the history directory (one level; the base directory must exist, an existing
// history directory is a failure) with a new map. SYSERR, 11022 or the map's messages, then
// 117001 (name, base); a history whose map could not be written is removed again.
int createHistory(const String& base, const String& name);
// The same in the folder base reached (base/TreeDoor.h), the history directory made there and
// reached in history: what it holds is written through that folder.
int createHistory(const TreeFolder& base, const String& name, TreeFolder& history);
// Removes the history directory with everything in it. Its messages, then 117002 (name, base).
int removeHistory(const String& base, const String& name);
// Stores the bytes of source under key: a new key gets the next numbered file, a known key's
// file is replaced (a file that a damaged map names for another key too, the map itself or a
// directory is left alone and the key gets a new file). A key that the map could not read
// back (holding CR or LF, or too long for one map line) is refused before anything is
// written: 117012 (key, the line limit), 117003.
// A failed copy leaves the stored version and the map as they were; a map that cannot be
// saved leaves the old map, and a new key's file is deleted again. Failures end with 117003
// (key). The source is not changed.
int storeVersion(const String& base, const String& name, const String& key,
                 const PathName& source);
// One version for storeVersions: its key, its bytes, and the file they stand for in the
// messages (the file a store of one version would read).
struct VersionText {
    String key;
    std::string text;
    PathName source;
};
// Stores versions in one history, in their order, as one storeVersion per version of a file
// holding its text would: the map and the version files end byte for byte as those calls
// leave them, but the map is loaded and saved once, and the file of a new key is written in
// place (writeVersionFile of repository/files/CompressedCopy.h), since the map names it only
// once it is saved. With fresh, the history was just made by createHistory: its map holds no
// entry, and is not read again. A version that fails ends the batch with its messages and
// 117003 (its key); the map then holds the versions before it, and a new key's file of the
// failed version is deleted again. A map that cannot be saved leaves the old map, and the
// files of the batch's new keys are deleted again (117003 with the first key). An empty batch
// does nothing.
int storeVersions(const String& base, const String& name, const std::vector<VersionText>& versions,
                  bool fresh = false);
// The same in the history directory reached as history: its map and version files are made,
// renamed and deleted through that folder.
int storeVersions(const TreeFolder& history, const std::vector<VersionText>& versions, bool fresh);
// What storeVersionsInNewHistory answers when something holds the history's name already.
constexpr int kHistoryTaken = 1;
// Makes the history directory name in the folder base reached, as createHistory makes it,
// reached in history, and stores versions there as storeVersions does in a fresh history; its
// map is written once, in place, through the file that its making created exclusively (no
// temporary map renamed over it: nothing in the history is deleted). 0; kHistoryTaken when
// the name is taken in base (nothing made, nothing pushed: the caller stores into what is
// there); -1 after createHistory's messages, or storeVersions' (the history made then holds
// what storeVersions leaves in a fresh one: the versions before a failed one, or an empty map
// when the map could not be written).
int storeVersionsInNewHistory(const TreeFolder& base, const String& name, const std::vector<VersionText>& versions,
                              TreeFolder& history);
// Writes the version stored under key into target. An unknown key pushes 117011 (key) alone;
// a key whose entry in a damaged map names the map or a directory has no version: 117013
// (the map file, key). Every other failure ends with 117004 (key), and a failed retrieval
// leaves the target as it was.
int retrieveVersion(const String& base, const String& name, const String& key,
                    const PathName& target);
// The same into text, which holds nothing after a failure; target names the file the bytes
// stand for in the messages.
int retrieveVersionText(const String& base, const String& name, const String& key, const PathName& target,
                        std::string& text);
// Forgets key and deletes its file (unless another key's entry names that file or it is the
// map or a directory, in a damaged map). An unknown key: 117011 (key); a map not loaded or not
// saved: 117005 (key), the file then stays. A failed deletion of the file leaves its messages
// but the removal still succeeds. The counter is never lowered.
int removeVersion(const String& base, const String& name, const String& key);
