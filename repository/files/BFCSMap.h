// BFCSMap: the map of one history of the compressed version store (repository/files/
// VersionStore.h), the text file "map" in the history directory that tells which numbered
// version file holds the version of each key.
//
// The map file is text written with LF line ends (a CR before the LF is dropped on reading):
//   line 1         the counter: the number the next new key's version file gets ("%d");
//   lines 2 ...    one entry per key, "%s|%s": the version file's name and the key.
// The first bar of an entry line ends the name, so a key may hold bars; a key holds no CR or
// LF, and an entry line with its LF fits one read of kMapLineLimit characters (callers check
// this with entryLineFits before they record a key). A number once given to a key is never
// given again: the counter only grows.
//
// One map object serves one operation: load, change, save. It keeps nothing between calls and
// takes no lock; callers serialise the operations on one history.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "base/TreeDoor.h"
#include "base/ValueDict.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// The most characters one line of the map file holds with its LF; a longer line is damage.
constexpr int kMapLineLimit = 511;

class BFCSMap {
public:
    // Touches no file. The history directory is base joined with name (an empty name adds
    // nothing); the map file is "map" inside it.
    BFCSMap(const String& base, const String& name);
    // The map of the history directory reached as history (base/TreeDoor.h): its files are
    // written, renamed and deleted through that folder.
    explicit BFCSMap(const TreeFolder& history);
    BFCSMap(const BFCSMap&) = delete;
    BFCSMap& operator=(const BFCSMap&) = delete;
    // Closes the map file initKeptOpen left open, if no save took it.
    ~BFCSMap();

    // Writes a new map file holding only the counter line "0", made exclusively: a file at its
    // name is replaced, never written through (another name of it keeps its bytes), and a
    // symbolic link there is refused (a history directory just made holds neither); the map
    // then holds what a load of that file gives (no entry), so it need not be loaded. Open:
    // SYSERR, 117007 (or the refusal of the folder's guard alone); write: SYSERR, 117009;
    // close: SYSERR, 117010 (each with the map file's path).
    int init();
    // The same, with the map file kept open as it was made, for a history just made that is
    // filled before anyone reads it: the next save writes the map through that descriptor, in
    // place (see save). Its close is then checked by that save.
    int initKeptOpen();
    // Reads the map file into the counter and the entries. Open: SYSERR, 117006; an entry line
    // without a bar (an empty line too), or any line that with its LF takes more than
    // kMapLineLimit characters: 117008; a read error: SYSERR, 117008 (each with the map file's
    // path). The counter line is read as atoi reads it; a repeated key takes the later line's
    // file. An empty file gives counter 0 and no entries.
    int load();
    // Rewrites the map file from the counter and the entries (in the table's slot order). It
    // writes "map.tmp" beside it, made anew (a file left there removed first, a symbolic link
    // too unless the folder's guard refuses it) and renames that over the map file, so that a
    // failed save leaves the old map whole and nothing else is written. Open: SYSERR, 117007;
    // a line not written: SYSERR, 117009; close: SYSERR, 117010 (each with the path of
    // "map.tmp"); rename: SYSERR, 11028, 117010.
    // After initKeptOpen, the first save writes the lines over the counter line "0" in the
    // file made exclusively then, in one write at its start, and closes it: no temporary file
    // is made and none renamed, so no file is deleted (the lines are never shorter than the
    // counter line). A failed write puts the counter line back as well as it can, so that the
    // map stays an empty one: SYSERR, 117009; a failed close: SYSERR, 117010 (with the map
    // file's path).
    int save();

    // The version file of key: 1 when a file is allotted and recorded (the counter raised
    // past it), 0 when the key is known (its recorded file). A file is allotted to a new key,
    // and to a known key whose recorded file another entry names too or is no version file
    // (a damaged map): writing that file would change another key's version or the map, or
    // fail for ever on a directory. The allotted file is the first number from the counter on
    // that no entry names, so that no version file is shared by two keys even when the
    // counter line was lost.
    int newEntry(const String& key, PathName& file);
    // The entries as a save and a load would leave them: a new table filled in the order of
    // the saved lines. A caller that makes several changes between one load and one save calls
    // it after each change, so that the saved lines come out as a save and load per change
    // would write them.
    void reloadEntries();
    // 1 and the key's version file when the key is recorded, else 0 (nothing pushed).
    int find(const String& key, PathName& file) const;
    // Forgets key; true when it was recorded.
    bool remove(const String& key);
    // Whether file can hold a version: it is not the map file, and its name is a plain file
    // name, so that it is no directory (a damaged map's entry may name "", "." or "..").
    bool isVersionFile(const PathName& file) const;
    // Whether file is no version file or an entry names it: a file that a removal keeps.
    bool holds(const PathName& file) const;
    int count() const { return static_cast<int>(entries_.count()); }
    // The entries in the table's slot order.
    ValueDictIter<String, PathName> entryIterator() const {
        return ValueDictIter<String, PathName>(entries_);
    }
    // Deletes the map file (the messages of removeFile).
    int removeMapFile();

    // Whether an entry line for key with the version file name would be read back whole:
    // the key holds no CR or LF and the line with its LF takes at most kMapLineLimit
    // characters.
    static bool entryLineFits(const String& fileName, const String& key);

    // For tests only: a save in place writes through write in place of ::pwrite (null
    // restores it), so that a test can interrupt it, cut it short or make it fail.
    using PositionedWrite = ssize_t (*)(int descriptor, const void* buffer, std::size_t size, off_t offset);
    static void setPositionedWriteForTests(PositionedWrite write);

    const String& historyDirectory() const { return historyDirectory_; }
    const PathName& mapFile() const { return mapFile_; }
    int counter() const { return counter_; }

private:
    // Records an entry line of load (the text after the line's first bar is the key).
    void addEntryLine(const char* line, const char* bar);
    // The first number from the counter on that no entry names.
    int firstUnusedNumber() const;
    // How many entries name file.
    int entriesNaming(const PathName& file) const;
    // The counter and entry lines, as the map file holds them.
    std::string lines() const;
    // save through the map file kept open by initKeptOpen.
    int saveInPlace();

    String baseDirectory_;
    String historyName_;
    String historyDirectory_;
    PathName mapFile_;
    // The history directory, through which the map's files are written.
    TreeFolder folder_;
    ValueDict<String, PathName> entries_;
    int counter_ = 0;
    // The map file as initKeptOpen made it, until a save or the destructor closes it.
    int madeDescriptor_ = -1;
};
