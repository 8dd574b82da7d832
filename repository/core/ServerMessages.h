// Server messages: how every repository class raises a numbered ERROR that names the module
// and line of the raising site.
//
//     raiseServerError(112173, "persistprx", 236) << persistentObjectText(this);
//
// Whether module and line become part of the text is decided once per process by the
// configuration variable ZQ_verbose_exceptions: exactly 1 makes the form verbose, anything
// else (absent, another number, text) leaves it plain. The verbose form reads
//     file "<module>", line <line>: <catalogue text>
// and the arguments the caller inserts afterwards still fill the catalogue text's own fields.
// A verbose literal text carries the number 999999.
//
// The module names passed are the raising modules' names (for example "persistprx"), and the
// lines are fixed per raising site, whatever the layout of our source files: users and
// support read them as the message's origin.
#pragma once

class Message;

// The message of a verbose literal text.
constexpr int kVerboseLiteralNumber = 999999;

// Pushes ERROR number and answers the pushed message, for arguments to be inserted.
Message& raiseServerError(int number, const char* file, int line);
// The same for a literal text, which may hold fields ("%1", "%").
Message& raiseServerErrorText(const char* text, const char* file, int line);
// 0 or 1: ZQ_verbose_exceptions, read on the first call and never again.
int verboseExceptions();
// Forgets the value read, so that the next call reads the variable again: for tests, which
// change the variable within one process.
void forgetVerboseExceptions();
// The verbose path of both: pushes Message(ERROR, number) whose template is
// "file \"<file>\", line <line>: <text>" parsed again, so that the fields of text stay fields.
Message& verboseServerMessage(int number, const char* text, const char* file, int line);
