// Test support for the readers of the 6.1 tables: the row fixture's database (made as dbinit
// makes it) with the repository's classes registered and projects made as test projects,
// 7.1 tables created from the classes' column lists, 6.1 dump files written with the test
// dump writer, each table run through its TableConverter inside a pass of its own, and the
// rows read back with the stock sqlite3 client.
//
// The readers' look-up tables live for the whole test program, so every test makes fresh
// identifiers (OBID::create) and never depends on what earlier tests recorded.
#pragma once

#include "orb/ORB_admin.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/core/RowFixture.h"

#include "convert/TableConverter.h"
#include "convert/TableDump.h"
#include "convert/app/WaitingFiles.h"
#include "database/DbTransaction.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "repository/Registration.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSName.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace readertest {

using coretest::kRunImplemId;
using coretest::Raised;
using coretest::raised;
using coretest::raisedNumbers;
using coretest::raisedText;

// The implementation id the 6.1 release stored in the dumped identifiers.
constexpr std::uint32_t kDumpImplemId = 0x00050001u;

// A new identifier of className as a 6.1 dump holds it, with the table id extra.
inline OBID dumpedId(const char* className, std::uint32_t extra = 0) {
    return OBID::create(String(className), kDumpImplemId, extra);
}

// The identifier as this run reads it from the dump: this run's implementation id.
inline OBID runId(const OBID& dumped) {
    if (dumped.isNil()) return dumped;
    OBID id = dumped;
    id.implemId = kRunImplemId;
    return id;
}

// The identifier with another extra word.
inline OBID withExtra(const OBID& id, std::uint32_t extra) {
    OBID moved = id;
    moved.extra = extra;
    return moved;
}

// The column text the database holds for a dumped identifier: "0" for nil, else the text form
// of the identifier as this run reads it.
inline std::string stored(const OBID& dumped) {
    return dumped.isNil() ? "0" : runId(dumped).asString().chars();
}

// The on-disk name of an object.
inline std::string onDisk(const OBID& id) { return FSName(id).chars(); }

// The fields of one 7.1 row as the client prints them.
inline std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : "|") + fields[i];
    return text;
}

// A 6.1 corporate row of the name, with the project list given (none by default).
inline dumpwriter::DumpRecord corporateRow(const OBID& corporate, const char* name,
                                           const OBID& projectList = OBID::nil()) {
    return dumpwriter::DumpRecord()
        .obid(corporate)
        .integer(1)
        .obid(OBID::nil())
        .obid(OBID::nil())
        .string(name)
        .integer(0)
        .integer(4)
        .string("QZ-6.1.0")
        .string("/srv/repos")
        .obid(projectList);
}

// A 6.1 project row of the table id.
inline dumpwriter::DumpRecord projectRow(const OBID& project, const char* name, int tableId) {
    return dumpwriter::DumpRecord()
        .obid(project)
        .integer(0)
        .obid(OBID::nil())
        .obid(OBID::nil())
        .obid(OBID::nil())
        .integer(tableId)
        .string(name)
        .obid(OBID::nil())
        .obid(OBID::nil());
}

// A 6.1 corporate group row of the saved group, whose extra word names the project tables that
// hold it.
inline dumpwriter::DumpRecord groupRow(const OBID& group, const OBID& savedGroup, const char* name = "g") {
    return dumpwriter::DumpRecord().obid(group).integer(0).obid(dumpedId("Corporate")).obid(savedGroup).string(name);
}

class ReaderTest : public coretest::RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_admin::instance()->fillRegistry();
    }
    // The rewrites that readers left waiting (convert/app/WaitingFiles.h) go with the test.
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        waitingFiles().discardAll();
        RowTest::TearDown();
    }

    std::string dumpDir() const { return dir.path(); }

    // The table of a class's column list.
    void createTable(const std::string& table, void (*describe)(DatabaseObject&), bool keyed = true) {
        run(testsupport::DescribedRow::createTable(table, describe, keyed));
    }
    void writeDump(const std::string& table, const dumpwriter::DumpFile& file) {
        ASSERT_TRUE(file.writeTo(dir.file(table + ".tbl")));
    }

    // Converts the dump of the table of X_proxy with table id tableId (from dumpDir(), or the
    // directory given) through TableConverter<OldX_proxy, X_proxy> in a pass of its own, as the
    // driver's passes run them: the converter's answer (-1 also when the pass cannot commit).
    template <class OldX_proxy, class X_proxy>
    int convertTable(int tableId, const std::string& from = std::string()) {
        run("COMMIT WORK");
        testing::internal::CaptureStdout();
        int result = -1;
        {
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.status(), 0) << raisedText();
            TableConverter<OldX_proxy, X_proxy> converter(tableId);
            result = converter.convert(String((from.empty() ? dumpDir() : from).c_str()));
            if (pass.commit(0) != 0) result = -1;
        }
        testing::internal::GetCapturedStdout();
        return result;
    }

    // Restores the dump of the unchanged table of X_proxy (from dumpDir(), or the directory
    // given) through TableDump<X_proxy> in a pass of its own: the dumper's answer.
    template <class X_proxy>
    int restoreTable(int tableId, const std::string& from = std::string()) {
        run("COMMIT WORK");
        testing::internal::CaptureStdout();
        int result = -1;
        {
            DbTransaction pass(theDatabase());
            TableDump<X_proxy> dumper(tableId);
            result = dumper.restore(String((from.empty() ? dumpDir() : from).c_str()));
            if (pass.commit(0) != 0) result = -1;
        }
        testing::internal::GetCapturedStdout();
        return result;
    }

    // Inserts row into table as a restored or converted table would hold it.
    void insertRow(const char* table, const DatabaseObject& row) {
        Database& db = theDatabase();
        Query* query = db.newInsert();
        db.insertInto(table);
        db.insertRow(row);
        ASSERT_EQ(db.execute(query), 0) << table << "\n" << raisedText();
    }

    // The lines the stock client prints for a query, the engine's open transaction committed
    // first.
    std::vector<std::string> query(const std::string& sql) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(coretest::kDatabaseName) + ".db"), sql});
        std::vector<std::string> lines;
        std::string text = result.output + result.errors;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // The rows of table by a class's columns, in insertion order.
    std::vector<std::string> rows(const std::string& table, void (*describe)(DatabaseObject&)) {
        return query("SELECT " + testsupport::DescribedRow::selectColumns(describe) + " FROM " + table +
                     " ORDER BY rowid");
    }
    std::string single(const std::string& sql) {
        const std::vector<std::string> lines = query(sql);
        return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " lines>";
    }
};

}  // namespace readertest
