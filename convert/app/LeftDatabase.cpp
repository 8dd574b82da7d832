// The database file a failed run leaves, named at its end. See convert/app/LeftDatabase.h.
#include "convert/app/LeftDatabase.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "convert/app/RunSignals.h"
#include "database/Database.h"
#include "database/EngineTools.h"
#include "message/Messages195.h"

#include <cstdlib>
#include <iostream>

namespace {

// Set once the corporate was restored.
bool leftDatabaseRestored = false;
// Set once the driver's exit took the end.
bool leftDatabaseExitTaken = false;

Message leftDatabaseLine(bool complete) {
    return Message(ERROR, complete ? kMessageLeftComplete : kMessageLeftPartial)
           << LeftDatabase::file() << LeftDatabase::eraser();
}

// At the end of the process: the line, when the end passed by the driver's exit.
extern "C" void nameAtImmediateEnd() {
    if (leftDatabaseExitTaken || !LeftDatabase::made()) return;
    ExceptionHandler line;
    line.add(leftDatabaseLine(RunSignals::converted()));
    line.printTo(std::cerr);
    std::cerr.flush();
}

}  // namespace

String LeftDatabase::eraser() {
    return EngineTools::directory() / String(EngineTools::kEraseTool);
}

String LeftDatabase::file() {
    return theDatabase().directory() / (theDatabase().databaseName() + ".db");
}

void LeftDatabase::setRestored() {
    leftDatabaseRestored = true;
}

bool LeftDatabase::made() {
    return leftDatabaseRestored || Database::connected() == &theDatabase();
}

void LeftDatabase::watchImmediateEnds() {
    static const bool watched = std::atexit(&nameAtImmediateEnd) == 0;
    static_cast<void>(watched);
}

void LeftDatabase::nameAtExit(bool failed, bool complete) {
    leftDatabaseExitTaken = true;
    if (!failed || !made()) return;
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (errors.contains(kMessageStoppedPartial) || errors.contains(kMessageStoppedComplete)) return;
    errors.insertAt(0, leftDatabaseLine(complete));
}
