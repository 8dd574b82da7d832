// DumpOnException: the debugging aid that aborts the process when a listed message is pushed.
//
// The configuration variable ZQ_debug_dumponfile names a custom text file whose records hold
// a message number and an optional text. Before every push the error stack asks
// checkDumpOnException; a record matches when the numbers are equal and its text is empty
// or equals the message's text at that moment (before arguments are inserted). A match
// aborts at once, so a debugger or core dump shows where the message came from.
//
// The list is loaded once, at the first push, from the file that the installed locator
// names. The default locator answers the file named by ZQ_debug_dumponfile when it exists;
// setDumpOnFileLocator replaces it (null makes the aid inert).
#pragma once

#include "base/String.h"

class Message;

// The configuration variable that names the dump-on file.
constexpr const char* dumpOnFileVariable = "ZQ_debug_dumponfile";

class DumpOnException {
public:
    // Appends the record to the process-wide list; the destructor removes it.
    DumpOnException(int number, const String& text);
    DumpOnException(const DumpOnException&) = delete;
    DumpOnException& operator=(const DumpOnException&) = delete;
    ~DumpOnException();

    int number() const { return number_; }
    const String& text() const { return text_; }

    // Whether the record stands for message as it is being pushed.
    bool matches(const Message& message) const;

private:
    int number_;
    String text_;
};

// Answers the path of the dump-on file, or the empty text when there is none (the variable
// is unset or the file does not exist).
using DumpOnFileLocator = String (*)();
// Installs locator (null: inert); answers the one installed before.
DumpOnFileLocator setDumpOnFileLocator(DumpOnFileLocator locator);

// Reads the records of the custom text file at path into the list: a number and an optional
// text each, until the end of the file or the first record that fails to read. Messages
// pushed while reading (reading errors included) are removed again; the stack's mark is
// left at the stack's size before loading. Answers the number of records read.
int loadDumpOnList(const String& path);
// Deletes every record of the list.
void clearDumpOnList();

// Called before every push: loads the list on the first call, then aborts the process when a
// record matches message.
void checkDumpOnException(const Message& message);
