// SystemCalls: what the system rename, the file versions and the system versions ask of a
// system beside its ORB interface: to take another item as the one that names it, the
// system's directory, to prepare for a file of the system taking another item, whether its
// versions reuse corporate group versions, to make a new version of it, and to find the
// corporate file version that a file version of it copies by reuse. The system class
// implements it.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/SystemVersion.h"

class File;
class FSDir;
class Item;

class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    // After the modify check on the system and a check of its phase's versions, item names
    // the system and the system's name becomes the item's qualified name (separator '/');
    // the row is stored: 0 or -1.
    virtual int changeItem(const Item& item) = 0;
    // The system's directory in the repository tree, after its row is loaded (the working
    // files of its file versions lie in it); an empty directory when the row cannot be loaded.
    virtual FSDir directory() = 0;
    // Before file takes item as the one that names it: the file's link is looked up in every
    // working version of the system and the system's file list forgets its cached members:
    // 0 or -1.
    virtual int fileItemChanged(const File& file, const Item& item) = 0;
    // 1 when any version of the system links a corporate group version, else 0.
    virtual int reusesCorporateGroups() = 0;
    // A new working version of the system for the configuration of the configuration version
    // config, derived from base (a null base: none); null on failure, the reason on the stack.
    virtual SystemVersion createVersion(const ConfigVersion& config, const SystemVersion& base) = 0;
    // The corporate file version whose file has the qualified name ('/') and type of
    // fileVersion's file, the first found among the corporate group versions that the system's
    // versions reuse; null when none. A file version of the system is the reused copy of the
    // corporate one this answers for it.
    virtual FileVersion findReusedFileVersion(const FileVersion& fileVersion) = 0;
};
