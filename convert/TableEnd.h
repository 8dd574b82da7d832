// TableEnd: work that the readers of the table being converted defer to the table's end.
//
// A reader may gather work over several rows (the file converter gathers the stored versions of
// one history, convert/app/StoreBatch.h) and register it here once: CommonTableConverter::convert
// runs every registered finish before the table's last commit, and a finish that fails fails
// the table; on every other way out of the table it runs every registered abandon instead. Each
// runs once per registration, in the order of registration, and the registrations are then
// forgotten. Main thread only.
#pragma once

class TableEnd {
public:
    TableEnd() = delete;

    // Registers finish (0 or -1, its messages on the error stack) and abandon; a pair already
    // registered for the table is not registered again.
    static void defer(int (*finish)(), void (*abandon)());
    // Runs every finish: 0, or -1 when one failed (the rest are abandoned).
    static int finish();
    // Runs every abandon.
    static void abandon();
};
