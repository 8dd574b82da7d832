// TraceSql: appending statements, connection events and failure reports to the trace file.
#include "database/TraceSql.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cstdio>

namespace {

constexpr int kRuleLength = 36;
constexpr char kRuleChar = '=';

}  // namespace

TraceSql::~TraceSql() {
    // The process-wide trace never comes here; this serves other TraceSql objects, and a closed
    // one passes through unchanged.
    close();
}

TraceSql& TraceSql::instance() {
    // Never destroyed: statements may still be traced while static objects end. The C
    // library flushes and closes the file at exit.
    static TraceSql* trace = new TraceSql;
    return *trace;
}

int TraceSql::open() {
    // An answer of 0 after an earlier failure does not mean that a file is open; callers who need
    // to know ask isOpen.
    if (file_ != nullptr || openFailed_) return 0;
    file_ = std::fopen(fileName_.chars(), "a");
    if (file_ != nullptr) return 0;
    openFailed_ = 1;
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(ERROR, 10202) << fileName_;
    return -1;
}

void TraceSql::write(const String& text) {
    if (file_ == nullptr) return;
    std::fputc('\n', file_);
    for (int i = 0; i < kRuleLength; ++i) std::fputc(kRuleChar, file_);
    std::fputc('\n', file_);
    // Written by length, so a zero character does not cut the entry and a '%' in a statement is
    // plain text.
    std::fwrite(text.chars(), 1, text.length(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

void TraceSql::writeFailure(int kind, int status) {
    if (file_ == nullptr) return;
    // Enough for the fixed wording and two ints of up to 11 characters each, about 80 in all.
    // Message texts have no such bound and are appended to the String instead.
    char line[128];
    std::snprintf(line, sizeof line, "Previous query of type %d failed, status code %d, exceptions:\n",
                  kind, status);
    String entry(line);
    const ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = errors.count() - 1; i >= 0; --i) {
        const Message& message = errors.at(i);
        if (message.severity() != MESSAGE) {
            // The number is padded with zeros to six digits: 10202 is written as [010202].
            std::snprintf(line, sizeof line, "%s [%06d]: ", severityName(message.severity()),
                          message.number());
            entry += line;
        }
        entry += message.text();
        entry += "\n";
    }
    write(entry);
}

void TraceSql::close() {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::fclose(file_);
    // The null pointer makes a second close do nothing and lets a later open append to the file
    // again.
    file_ = nullptr;
}

String TraceSql::connectedEntry(const String& databaseName) {
    return "CONNECTED DATABASE '" + databaseName + "'";
}

String TraceSql::disconnectedEntry(const String& databaseName) {
    return "DISCONNECTED DATABASE '" + databaseName + "'";
}
