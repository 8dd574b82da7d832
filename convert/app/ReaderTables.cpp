// The readers' look-up tables, each made on first use. See convert/app/ReaderTables.h.
#include "convert/app/ReaderTables.h"

#include "orb/ORB_narrow.h"

namespace {

// Every table starts sized for this many entries and grows as the hash table does.
constexpr unsigned kInitialSize = 2;

}  // namespace

ValueDict<OBID, String>& userNames() {
    static ValueDict<OBID, String> table(&ORB_hashOBID, kInitialSize);
    return table;
}

ValueSet<OBID>& convertedProjects() {
    static ValueSet<OBID> table(&ORB_hashOBID, kInitialSize);
    return table;
}

ValueDict<OBID, OBID>& createdObjectLevels() {
    static ValueDict<OBID, OBID> table(&ORB_hashOBID, kInitialSize);
    return table;
}

ValueDict<OBID, OBID>& customFileLevels() {
    static ValueDict<OBID, OBID> table(&ORB_hashOBID, kInitialSize);
    return table;
}

ValueDict<OBID, OBID>& movedObjectIds() {
    static ValueDict<OBID, OBID> table(&ORB_hashOBID, kInitialSize);
    return table;
}

CompactIdMap& workItemsByProps() {
    static CompactIdMap table;
    return table;
}

OBID lookedUpId(const ValueDict<OBID, OBID>& table, const OBID& key) {
    const OBID* value = table.lookup(key);
    return value == nullptr ? OBID::nil() : *value;
}
