// A database file in a temporary directory and a communication area connected to it, with
// small helpers to build descriptor areas, for the tests of the embedded-SQL client.
#pragma once

#include "platform/esql/DatabaseFile.h"
#include "platform/esql/esql.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

// Used both to create the database file and to connect to it, so the two steps in SetUp agree.
constexpr char kStartPassword[] = "start-pw";
constexpr int kPageSize = 4096;

struct AreaFree {
    void operator()(SQLDA* da) const { free_sqlda(da); }
};
using Area = std::unique_ptr<SQLDA, AreaFree>;

// Marks all allocated entries as used by setting sqld to the count. A failed allocation gives an
// empty Area, so test it before use.
inline Area makeArea(unsigned count) {
    Area area(alloc_sqlda(count));
    if (area) area->sqld = int32_t(count);
    return area;
}

// A value area of the counted form (uint16_t count, then bytes).
struct Counted {
    // The room excludes the count in front: a room of 10 makes a buffer of SQL_COUNT_SIZE + 10
    // bytes.
    explicit Counted(size_t room) : bytes(SQL_COUNT_SIZE + room, '\0') {}
    // The value must fit the room given at construction. Bytes past it keep their old content; the
    // count says where the value ends.
    void set(const std::string& value) {
        uint16_t count = uint16_t(value.size());
        std::memcpy(&bytes[0], &count, sizeof count);
        std::memcpy(&bytes[SQL_COUNT_SIZE], value.data(), value.size());
    }
    // Trusts the stored count, not the buffer size: after setting "abcd" and then "xy" this gives
    // "xy".
    std::string value() const {
        uint16_t count = 0;
        std::memcpy(&count, bytes.data(), sizeof count);
        return bytes.substr(SQL_COUNT_SIZE, count);
    }
    int32_t length() const { return int32_t(bytes.size()); }
    void* data() { return &bytes[0]; }
    std::string bytes;
};

// The entry only borrows data, which must outlive its use.
inline void setEntry(SQLVAR& entry, int32_t type, int32_t length, void* data) {
    entry.sqltype = type;
    entry.sqllen = length;
    entry.sqldata = data;
}

// Doubles inner quotes, so a"b becomes "a""b".
inline std::string quoted(const std::string& value) {
    std::string result = "\"";
    for (char c : value) result += c == '"' ? std::string("\"\"") : std::string(1, c);
    return result + "\"";
}

inline std::string connectString(const std::string& file, const std::string& password,
                                 const std::string& user = "DBA") {
    return "UID=" + quoted(user) + ";PWD=" + quoted(password) + ";ENG=repo;START=engine ;AutoStop=yes" +
           ";DBN=repo;DBF=" + quoted(file);
}

class EsqlTest : public ::testing::Test {
protected:
    // The file must exist before the connect string names it as DBF.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(database, kPageSize, kStartPassword, error)) << error;
        db_init(&ca);
        ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u)
            << ca.sqlmessage;
    }
    void TearDown() override { db_fini(&ca); }

    // Runs a statement at once and answers its SQLCODE.
    int32_t exec(const std::string& text) {
        dbpp_execute_imm(&ca, text.c_str());
        return ca.sqlcode;
    }
    // A failed assertion leaves only this helper; the calling test runs on.
    void mustExec(const std::string& text) { ASSERT_EQ(exec(text), 0) << text << ": " << ca.sqlmessage; }
    std::string message() {
        char buffer[SQL_MESSAGE_SIZE];
        return sqlerror_message(&ca, buffer, sizeof buffer);
    }

    // Must stay declared before database, whose initializer calls it.
    testsupport::TempDir dir;
    std::string database = dir.file("repo.db");
    SQLCA ca;
};

}  // namespace platformtest
