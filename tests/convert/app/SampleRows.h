// One dumped row of any table's column list for the tests of the table steps: a value of its
// type in every column (each column's own), every identifier new and carrying a given table
// id, with the columns and the texts a second connection reads back once the row is restored
// or copied, made through the described-row builder.
#pragma once

#include "database/DatabaseObject.h"
#include "orb/OBID.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <cstdint>
#include <map>
#include <string>

namespace sampletest {

using Describe = void (*)(DatabaseObject&);

struct SampleRow {
    dumpwriter::DumpRecord record;
    // The row's columns as the client is asked for them (a long text by its text column),
    // joined with ", ", and what it prints for them, joined with '|'.
    std::string selectList;
    std::string expected;
    // The first column's identifier as dumped ("c_id" in every table).
    OBID firstId;
};

// What column i of a type other than an identifier holds: "text<i>" (a text), "long text <i>"
// (a long text), -i (a short), i + 0.5 (a float) or 70000 + i (any other number).
inline sample::Value sampleValue(DBType type, int i) {
    // The numbers of the columns that hold neither a short nor a float.
    constexpr int kNumberBase = 70000;
    constexpr double kFloatFraction = 0.5;
    switch (type) {
        case dbString: return "text" + std::to_string(i);
        case dbLongString: return "long text " + std::to_string(i);
        case dbShort: return -i;
        case dbFloat: return i + kFloatFraction;
        default: return kNumberBase + i;
    }
}

// The row of describe's columns; its identifiers are of the class "Sample" with the
// implementation id dumpImplemId and the extra word tableId, read back with runImplemId, except
// the identifier columns named (as dumped).
inline SampleRow sampleRow(Describe describe, std::uint32_t tableId, std::uint32_t dumpImplemId,
                           std::uint32_t runImplemId, const std::map<std::string, OBID>& named = {}) {
    DatabaseObject row;
    describe(row);
    testsupport::DescribedRow dumped(describe);
    testsupport::DescribedRow readBack(describe);
    SampleRow sample;
    for (int i = 0; i < row.count(); ++i) {
        const char* name = row.field(i).name();
        if (row.field(i).type() != dbObid) {
            dumped.set(name, sampleValue(row.field(i).type(), i));
            readBack.set(name, sampleValue(row.field(i).type(), i));
            continue;
        }
        const auto given = named.find(name);
        OBID id = given != named.end() ? given->second : OBID::create(String("Sample"), dumpImplemId, tableId);
        if (i == 0) sample.firstId = id;
        dumped.set(name, id);
        id.implemId = runImplemId;
        readBack.set(name, id);
    }
    sample.record = dumped.dumpRecord();
    sample.selectList = testsupport::DescribedRow::selectColumns(describe);
    sample.expected = readBack.line();
    return sample;
}

}  // namespace sampletest
