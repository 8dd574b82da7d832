// The ORB log: one record per call, written on standard error (and/or handed to the
// messenger), for what happens in a process that has no caller to report to: servers
// announcing implementations, connections opening and closing, signals, heartbeats, failed
// socket calls, and the messages of the error stack (logRaised).
//
// ORB_log formats with a small printf-like language. C directives ('s', the integer letters
// d i o u x X c and the floating letters e f g E F G, with their flags, widths, precisions and
// length letters in C's order, '*' taking an int argument) are formatted by the C library; a
// directive with these parts out of order takes its arguments and writes nothing. The further
// directives are
//     %a  takes an int: after the record is written the process exits with it
//     %n  the program name ("<unknown>" before ORB_logOpen)
//     %p  takes a text: writes it, ": " and the C library's text for errno (errno 0 too);
//         for a negative errno or one without text, "<unknown error> <errno>" instead
//     %P  the process id       %S  takes an int: "signal <int>"
//     %t  the thread id (1)    %r  takes a function void(): calls it, writes nothing
//     %%  one '%' in the record's text, so every form (short, long, messenger) shows one
// A record's text holds at most kLogTextSize - 1 characters; longer output is cut there.
//
// Long form (flag bit 4): the time text (month, day, time and year of ctime), '@', the host
// placeholder, '@', the process id, '@', the level, '@', then the text, which starts with the
// program name and '|'. Short form: the text alone. ORB_log never pushes on the error stack.
//
// The log state is process-wide and unguarded; the ORB calls it from its single thread.
#pragma once

#include <cstdio>
#include <ctime>

class ExceptionHandler;
class String;

// Log levels used by the callers.
constexpr int kLogInfo = 4;
constexpr int kLogWarning = 5;
constexpr int kLogWarningHigh = 6;
constexpr int kLogFailure = 8;
constexpr int kLogFailureHigh = 9;

// Flag and option bits.
constexpr int kLogStderr = 1;     // flag: write records on standard error
constexpr int kLogOptStderr = 2;  // option: turn standard error on
constexpr int kLogLongForm = 4;   // flag and option: long form
constexpr int kLogMessenger = 8;  // flag and option: hand records to the messenger only

// Characters of a record's text, the terminating zero included.
constexpr int kLogTextSize = 2048;

// The text that stands for the local host in long-form records.
extern const char* const kLogHostPlaceholder;

// A function the %r directive calls.
using LogCallback = void (*)();

// One formatted record.
struct LogRecord {
    int type = 0;                  // the level given to ORB_log
    int length = 0;                // 16 + strlen(text) + 1, rounded up to a multiple of 8
    std::time_t time = 0;          // seconds since 1970 when the call started
    int pid = 0;                   // the log's process id
    char text[kLogTextSize] = {};  // zero-terminated

    // Writes the record on stream: the long form when longForm is non-zero, else the text.
    void print(const char* host, int longForm, std::FILE* stream) const;
};

// Keeps programName (not copied: it must outlive the log), records the process id and
// applies the options. Answers 0.
int ORB_logOpen(const char* programName, int options);
// Option 8: records go to the messenger only. Otherwise option 2 turns standard error on
// (it is never turned off by an option). Option 4 sets the long form, its absence clears it.
// Answers 0.
int ORB_logOptions(int options);
// The current flag bits (initially kLogStderr).
int ORB_logFlags();
// Sets the flag bits to flags, as ORB_logFlags answered them: for tests, which put back the
// flags they found (no option clears the messenger bit).
void ORB_logSetFlags(int flags);

// Formats and writes one record at `level`. Answers 0, or -1 (writing nothing) when format
// is null.
int ORB_log(int level, const char* format, ...);

// Writes every message of the global error stack (or of `stack`) to the log, newest first:
// a MESSAGE as "%s\n" at level 4, others as "<SEVERITY> [<number, 6 digits>]: <text>\n" at
// level 5 (WARNING), 8 (ERROR, SYSERR) or 9 (INTERNAL, FATAL). The stack is not changed.
void logRaised();
void logRaised(const ExceptionHandler& stack);

// A text that a peer supplied, fit for one log line: every control character (a byte below
// the blank, and delete) becomes '?', so that the text can neither end the line nor forge
// another one.
String ORB_logText(const String& text);
