// TableObjects: the objects that the readers of the table being converted looked up, held until
// the table ends.
//
// A reader of a 6.1 table fetches the objects its rows refer to through the object model. A
// handle that goes with the row releases the object, and the next row that refers to it fetches
// it again, with a cache lock at the lock manager each time. Readers keep what they looked up
// here instead: the next row finds the object loaded. CommonTableConverter::convert releases
// everything kept when its table ends, on every way out. Each object is kept once, however often
// it is kept. Main thread only.
#pragma once

#include "orb/ORB_object.h"

class TableObjects {
public:
    TableObjects() = delete;

    // Holds object (a null handle is ignored) until the table ends.
    static void keep(const ORB_object& object);
    // Holds the object of a repository class's handle; answers the handle.
    template <class Handle>
    static const Handle& kept(const Handle& handle) {
        keep(ORB_object(handle.get()));
        return handle;
    }
    // Releases every object kept.
    static void release();
    // The number of objects kept.
    static int count();
    // How many times the kept objects were released: a reader that remembers a value for the
    // running table only compares it with the number it read when it remembered the value.
    static unsigned long releases();
};
