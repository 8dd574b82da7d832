// ItemSaver: the items file of an item keeper that is put away, a file of the file store whose
// history is the keeper's items history. The file is never kept as a working file: save writes
// the keeper's declarations into a temporary file and stores it at once as the version named by
// the version name (a second save of the same name replaces it); load retrieves that version
// into a temporary file, reads it into a keeper and deletes it. The text format is
// repository/files/DeclarationsFile.h's, with a property block (PSPropInfo) after every record
// whose scope is not phase reference.
//
// The history lies in the "BACKUP" directory of the items directory (the keeper's directory
// joined with "items"), named by the history name, under the key "V" + version name (FSDir
// forms the key). The temporary file's name in the system's temporary directory is made with
// the saver; save and load create it exclusively with mode 0600, never through a link, so that
// nothing planted there is written through or read, and remove it on every way out.
//
// Messages (plain, no module):
//     save: the file cannot be created, or a write or its close failed
//                                          the system error, ERROR 10202 (the path)
//     save: a property name or item type of a declaration holds a line feed, which its
//           property block cannot hold      ERROR 170009 (the path, the work item's identifier)
//     load: the file cannot be created     the system error, ERROR 10202 (the path)
//     load: the retrieved file cannot be opened
//                                          the system error, ERROR 10201 (the path)
//     load: header, count or records      112212, 112214 and 112213 as DeclarationsFile reads
//     load: no declaration for a record    ERROR 112133 (the item)
//     load, copying: the properties go to another keeper's definition
//                                          MESSAGE 118002 (the work item) printed at once
// and those of the file store, the version store, the keeper and the property set.
#pragma once

#include "base/String.h"
#include "repository/ItemKeeper.h"
#include "repository/WorkItem.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSFile.h"
#include "templates/ORB_Sequence.h"

#include <iosfwd>

struct DeclarationRecord;

class ItemSaver : public FSFile {
public:
    // How load treats the declarations it reads.
    enum Mode {
        // Created again in the keeper under their stored identifiers, scopes and reuse counts.
        kRestoring = 0,
        // Declared in the keeper (its definition there kept), their properties carried over.
        kCopying = 1,
    };

    // A saver of the items history historyName of the keeper whose directory is keeperDir, for
    // the version versionName, bound to a new temporary name (no file made).
    ItemSaver(const String& keeperDir, const String& historyName, const String& versionName);
    ~ItemSaver() override;

    // The items directory, the history name, the version name and 0 (a text file): 1.
    int location(FSDir& dir, String& name, String& key, int& isBinary) override;
    // 0: the file is never kept as a working file.
    int hasWorkingFile() override { return 0; }

    // Writes the work items, in their order, into the temporary file and stores it: 0 or -1
    // (nothing stored). A work item whose properties cannot be read leaves the property set's
    // messages.
    int save(const ORB_Sequence<WorkItem>& workItems);
    // Reads the stored file into keeper in mode: 0 when every counted declaration was read
    // and declared, else -1 (what was made before stays to the caller's transaction).
    int load(ItemKeeper keeper, int mode);

    const FSDir& itemsDirectory() const { return itemsDirectory_; }
    const String& historyName() const { return historyName_; }
    const String& versionName() const { return versionName_; }

private:
    // The counted records of the file open on descriptor into keeper: 0 or -1.
    int readItems(int descriptor, const ItemKeeper& keeper, int mode);
    // One record read from in: its declaration in keeper, with its property block: 0 or -1.
    int takeRecord(std::istream& in, const ItemKeeper& keeper, int mode, DeclarationRecord& record);
    // Removes the temporary file when it is there.
    void discard();

    FSDir itemsDirectory_;
    String historyName_;
    String versionName_;
};
