// base/FatalHook.cpp: the default fatal reporter and the settable connection to the
// error stack.
#include "base/FatalHook.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

const char* faultSeverityName(int severity) {
  switch (severity) {
    case kFaultError: return "ERROR";
    case kFaultFatal: return "FATAL";
    default: return "MESSAGE";
  }
}

// Writes the message as one line on standard error at once.
void writeLine(int severity, int number, const char* const* arguments, int argumentCount) {
  std::fprintf(stderr, "%s [%d]:", faultSeverityName(severity), number);
  for (int i = 0; i < argumentCount; ++i) std::fprintf(stderr, " %s", arguments[i]);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The lines are already written; there is nothing more to show.
void showNothing() {}

constexpr FatalReporter kDefaultReporter = {writeLine, showNothing};

FatalReporter theReporter = kDefaultReporter;

// Set once the end has begun, so that a fault met while the messages are shown (memory
// exhausted while printing, say) aborts at once instead of showing them again.
bool theAbortStarted = false;

}  // namespace

FatalReporter setFatalReporter(const FatalReporter& reporter) {
  FatalReporter previous = theReporter;
  theReporter.report = reporter.report ? reporter.report : kDefaultReporter.report;
  theReporter.show = reporter.show ? reporter.show : kDefaultReporter.show;
  return previous;
}

void reportFault(int severity, int number, std::initializer_list<const char*> arguments) {
  theReporter.report(severity, number, arguments.begin(), static_cast<int>(arguments.size()));
}

void abortAfterFault() {
  if (!theAbortStarted) {
    theAbortStarted = true;
    theReporter.show();
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::abort();
}
