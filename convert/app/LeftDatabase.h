// LeftDatabase: what a failed run says of the database file it leaves, so that the
// administrator learns from the run itself which file to clear and how, not only from a
// signal's message.
//
// A run's database exists under its name once its creation succeeded: the creation leaves it
// connected (a creation that fails after dbinit erases the file again), and nothing else in
// the run connects it. From the disconnection on, the driver's word that the corporate was
// restored says so (setRestored). A run that fails while the database exists ends its error
// stack with one message that names the file and the dberase command that erases it (which
// asks before it erases): before the conversion was complete ERROR 195140 (the file partial,
// every 6.1 file as it was, the new compressed histories left for a new run to take up),
// after it ERROR 195141 (the file complete, some replaced 6.1 files perhaps not removed). A
// stack that names a stop signal already (195060, 195061) says the same, and gets neither.
// An end that passes by the driver's exit (a lower layer that ends the process at once, as on
// a dump file of another release) prints the same line on standard error after what it
// printed. Main thread only.
#pragma once

#include "base/String.h"

class LeftDatabase {
public:
    // The dberase program the messages name: the engine tools' directory and the tool's name.
    static String eraser();
    // The file of the process-wide database: its directory, its name and ".db".
    static String file();

    // From now on the database exists whether connected or not: the corporate was restored.
    static void setRestored();
    // Whether this run's database exists under its name.
    static bool made();

    // From now on an end of the process that does not come through nameAtExit prints the line
    // (195140 or 195141) on standard error when the database was made.
    static void watchImmediateEnds();
    // The end through the driver's exit: when failed and the database was made, puts ERROR
    // 195140 (complete false) or 195141 (complete true) with the file and the eraser at the
    // bottom of the error stack, the line printed last; nothing when the stack holds 195060 or
    // 195061.
    static void nameAtExit(bool failed, bool complete);
};
