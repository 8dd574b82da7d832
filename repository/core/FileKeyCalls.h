// FileKeyCalls: the keyed values of a file that the indexes of other classes follow (the
// system version's file link lists): the file's name, type and item. No row gives them, so
// the file class implements this beside its ORB interface; callers reach it with callsOf.
// Each answer is the file's own attribute (not a copy), after the file was fetched when its
// state is 1; the indexes read it in place and follow its changes.
#pragma once

#include "repository/Item.h"
#include "repository/Types.h"
#include "templates/KeyedValue.h"

class FileKeyCalls {
public:
    virtual ~FileKeyCalls() = default;
    // The item's qualified name with '/' as separator, in step with the item key.
    virtual KeyedValue<String>& nameKey() = 0;
    // The file's type.
    virtual KeyedValue<FileType>& typeKey() = 0;
    // The item that names the file.
    virtual KeyedValue<Item>& itemKey() = 0;
};
