// base/FatalHook.h: the path by which the lowest base code reports fatal faults.
//
// Strings and the checked allocators sit below the error stack, so they report their
// faults (FATAL 11002, FATAL 11003, FATAL 10000 followed by ERROR 11001) through this hook
// instead of calling it directly. A fault is reported as one or more numbered messages
// (reportFault) and then, unless a recovery handler takes over, the process ends
// (abortAfterFault).
//
// Until a reporter is installed, every reported message is written at once as one line on
// standard error: the severity name, " [", the number, "]:", then each argument after a
// blank; for example "FATAL [11002]: 7 abc". The error stack installs its own reporter
// with setFatalReporter, which then pushes the messages and prints the stack.
#ifndef STRATMIG_BASE_FATALHOOK_H
#define STRATMIG_BASE_FATALHOOK_H

#include <initializer_list>

// Severities of reported messages, numbered as on the error stack.
enum FaultSeverity : int {
  kFaultError = 2,
  kFaultFatal = 5,
};

// The connection to the error stack. Both members are called from the faulting code,
// possibly with memory exhausted. They may allocate: a fault met inside `show` aborts at
// once, and storage exhausted again while an exhaustion is reported ends the process
// (see checkedMalloc in base/String.h); a fault met inside `report` reaches `report` again,
// so a reporter that can fault while recording must guard against re-entry.
struct FatalReporter {
  // Records one message: `severity`, message `number` and `argumentCount` zero-terminated
  // argument texts (the texts are valid only during the call). Returns to the caller.
  void (*report)(int severity, int number, const char* const* arguments, int argumentCount);
  // Shows the messages recorded so far (prints the error stack). Returns; abortAfterFault
  // then flushes the standard streams and aborts.
  void (*show)();
};

// Installs `reporter`; a null member restores the default (stderr line, nothing to show).
// Returns the reporter installed before.
FatalReporter setFatalReporter(const FatalReporter& reporter);

// Reports one message through the installed reporter.
void reportFault(int severity, int number, std::initializer_list<const char*> arguments);

// Shows the reported messages (only on the first call: a call made while they are being
// shown skips that), flushes the standard streams and aborts. Never returns.
[[noreturn]] void abortAfterFault();

#endif  // STRATMIG_BASE_FATALHOOK_H
