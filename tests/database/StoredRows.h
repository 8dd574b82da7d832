// For tests that compare what two ways of writing stored: the rows of a table as a second
// connection reads them from the database file, the identifiers the rows carry, and the error
// stack as text.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/OBID.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testdb {

// The texts of the messages on the error stack, each followed by a newline.
inline std::string stackText() {
    std::string text;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) text += std::string(errors.at(i).text().chars()) + "\n";
    return text;
}

// An identifier of the class with the sequence number, of one fixed host and process.
inline OBID identifier(const char* className, std::uint32_t sequence) {
    OBID id(0x7F000001u, 12345u);
    id.className = className;
    id.sequence = sequence;
    return id;
}

// Every row of the table ordered by c_id, each value as its SQLite type, ':' and its text
// (a float as the bits of its double), each followed by '|'. "cannot open", or SQLite's
// message when the table cannot be read.
inline std::vector<std::string> storedRows(const std::string& file, const std::string& table) {
    std::vector<std::string> lines;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot open"};
    }
    sqlite3_stmt* select = nullptr;
    const std::string text = "SELECT * FROM " + table + " ORDER BY c_id";
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                const int type = sqlite3_column_type(select, i);
                line += std::to_string(type) + ":";
                if (type == SQLITE_FLOAT) {
                    const double value = sqlite3_column_double(select, i);
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &value, sizeof bits);
                    line += std::to_string(bits);
                } else if (type == SQLITE_INTEGER) {
                    line += std::to_string(sqlite3_column_int64(select, i));
                } else if (type != SQLITE_NULL) {
                    const char* bytes = static_cast<const char*>(sqlite3_column_blob(select, i));
                    line += std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(select, i)));
                }
                line += "|";
            }
            lines.push_back(line);
        }
    } else {
        lines.push_back(sqlite3_errmsg(db));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return lines;
}

}  // namespace testdb
