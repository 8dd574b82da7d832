// One dumped row of any table's column list for the tests of the table steps: a value of its
// type in every column (each column's own), every identifier new and carrying a given table
// id, with the columns and the texts a second connection reads back once the row is restored
// or copied.
#pragma once

#include "database/DatabaseObject.h"
#include "orb/OBID.h"
#include "support/DumpWriter.h"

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

// The row of describe's columns; its identifiers are of the class "Sample" with the
// implementation id dumpImplemId and the extra word tableId, read back with runImplemId, except
// the identifier columns named (as dumped).
inline SampleRow sampleRow(Describe describe, std::uint32_t tableId, std::uint32_t dumpImplemId,
                           std::uint32_t runImplemId, const std::map<std::string, OBID>& named = {}) {
    DatabaseObject row;
    describe(row);
    SampleRow sample;
    for (int i = 0; i < row.count(); ++i) {
        const DBOField& field = row.field(i);
        const std::string name = field.name();
        std::string column = name;
        std::string value;
        switch (field.type()) {
            case dbObid: {
                const auto given = named.find(name);
                OBID id = given != named.end() ? given->second : OBID::create(String("Sample"), dumpImplemId, tableId);
                if (i == 0) sample.firstId = id;
                sample.record.obid(id);
                id.implemId = runImplemId;
                value = id.asString().chars();
                break;
            }
            case dbString: value = "text" + std::to_string(i); sample.record.string(value); break;
            case dbLongString:
                value = "long text " + std::to_string(i);
                sample.record.string(value);
                column = name + "_s";
                break;
            case dbShort: sample.record.shortValue(static_cast<short>(-i)); value = std::to_string(-i); break;
            case dbFloat: sample.record.floatValue(i + 0.5f); value = std::to_string(i) + ".5"; break;
            default: sample.record.integer(70000 + i); value = std::to_string(70000 + i); break;
        }
        sample.selectList += (i > 0 ? ", " : "") + column;
        sample.expected += (i > 0 ? "|" : "") + value;
    }
    return sample;
}

}  // namespace sampletest
