// The installed file-system action log. See repository/core/FSActionLog.h.
#include "repository/core/FSActionLog.h"

namespace {

// Constant-initialised, so that a log installed during static initialisation is kept.
FSActionLog* installedLog = nullptr;

}  // namespace

FSActionLog::~FSActionLog() = default;

FSActionLog* FSActionLog::installed() {
    return installedLog;
}

FSActionLog* FSActionLog::install(FSActionLog* log) {
    FSActionLog* previous = installedLog;
    installedLog = log;
    return previous;
}
