// SystemCalls: what the system rename and the file versions ask of a system beside its ORB
// interface: to take another item as the one that names it, the system's directory, and to
// prepare for a file of the system taking another item. The system class implements it.
#pragma once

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
};
