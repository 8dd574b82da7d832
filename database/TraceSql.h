// TraceSql: the SQL trace file, for diagnosis.
//
// When switched on, every statement the program sends through a query, the connection
// events and a report of each failed statement are appended to a text file, by default
// "ssa.trace" in the current directory. The engine binding points the one process-wide
// trace at the file and opens it after a successful connect (when ZQ_dbtracesql is greater
// than 0) and closes it at disconnect; Query::execute writes the statements and failure
// reports.
//
// File format: plain text, appended to. Each entry is a newline, a line of 36 '=', a newline,
// the entry's text and a newline; the file is flushed after every entry. Entry texts:
//   a statement:     the text exactly as sent (host values appear only as "?");
//   a connection:    CONNECTED DATABASE '<name>'      (connectedEntry)
//   a disconnection: DISCONNECTED DATABASE '<name>'   (disconnectedEntry)
//   a failure:       "Previous query of type <kind> failed, status code <status>,
//                    exceptions:\n", then one line per message of the error stack, newest
//                    first: "<SEVERITY> [<6-digit number>]: " (left out for MESSAGE), the
//                    text and "\n".
//
// One thread; write errors are not checked.
#pragma once

#include "base/String.h"

#include <cstdio>

class TraceSql {
public:
    // The name of the trace file that the engine binding uses.
    static constexpr const char* kFileName = "ssa.trace";

    // No file name, closed, no failed open.
    TraceSql() = default;
    TraceSql(const TraceSql&) = delete;
    TraceSql& operator=(const TraceSql&) = delete;
    ~TraceSql();

    // The process-wide trace, made on first use and never destroyed.
    static TraceSql& instance();

    void setFileName(const String& name) { fileName_ = name; }
    const String& fileName() const { return fileName_; }

    // Opens the file for appending when no file is open and no earlier open failed: 0. On
    // failure the trace stays closed for good: the system error (SYSERR) and ERROR 10202 with
    // the file name are pushed, -1. When a file is open, or an earlier open failed: 0, nothing
    // done.
    int open();
    // Appends one entry and flushes, when a file is open.
    void write(const String& text);
    // Appends the failure entry of a statement of kind that ended with status, listing the
    // process-wide error stack newest first, when a file is open.
    void writeFailure(int kind, int status);
    // Flushes and closes the file, when one is open; a failed open stays remembered.
    void close();

    bool isOpen() const { return file_ != nullptr; }
    bool openFailed() const { return openFailed_ != 0; }

    // "CONNECTED DATABASE '" + name + "'" and "DISCONNECTED DATABASE '" + name + "'".
    static String connectedEntry(const String& databaseName);
    static String disconnectedEntry(const String& databaseName);

private:
    String fileName_;
    std::FILE* file_ = nullptr;
    int openFailed_ = 0;
};
