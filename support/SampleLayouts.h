// The column layouts of the dump files of a 6.1 repository, as the sample repository
// (support/SampleRepository.h) writes them, and the rows it writes in them.
//
// Every table is stated here from the 6.1 schema, independent of the classes and readers that
// read the dumps: the 23 tables whose layout changed in 7.1 with their 6.1 columns, the others
// with the columns they kept. A wrong reader layout therefore shows as a failing conversion of
// the sample, and a 7.1 column list that drifts from its table shows against the layout here
// (tests/convert/app compare both). A benchmark can create bare tables of these layouts.
//
// A row is a set of named values; a table's layout encodes it into one dump record in column
// order, each column by its type. A column that the row does not name gets its type's empty
// value (the nil identifier, "", 0); a name that the layout lacks, or a value of the wrong kind,
// is refused with a text naming the table and the column.
//
//     sample::Row row;
//     row.set("c_id", id).set("c_name", "alice");
//     std::string error;
//     dumpwriter::DumpRecord record;
//     if (!sample::layoutOf("user")->encode(row, record, error)) ...
#pragma once

#include "orb/OBID.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dumpwriter {
class DumpRecord;
}

namespace sample {

// A column's type, with the type code a row object of the database layer gives it.
enum class ColumnType : int { Id = 1, Text = 5, LongText = 6, Short = 10, Int = 11, Long = 12, Float = 13 };

struct Column {
    const char* name;
    ColumnType type;
};

// One value of a row: an identifier, a text (also a long text), a number (short, int, long
// and dates) or a float.
class Value {
public:
    enum class Kind { Id, Text, Number, Float };

    Value(const OBID& id) : kind_(Kind::Id), id_(id) {}
    Value(const char* text) : kind_(Kind::Text), text_(text) {}
    Value(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    Value(int number) : kind_(Kind::Number), number_(number) {}
    Value(double real) : kind_(Kind::Float), real_(static_cast<float>(real)) {}

    Kind kind() const { return kind_; }
    const OBID& id() const { return id_; }
    const std::string& text() const { return text_; }
    std::int32_t number() const { return number_; }
    float real() const { return real_; }

private:
    Kind kind_;
    OBID id_;
    std::string text_;
    std::int32_t number_ = 0;
    float real_ = 0;
};

// The named values of one row, in the order they were set; a later value of a name replaces
// the earlier one.
class Row {
public:
    Row& set(const char* column, const Value& value);
    // The value of column, or null when the row does not name it.
    const Value* find(const std::string& column) const;

    const std::vector<std::pair<std::string, Value>>& values() const { return values_; }

private:
    std::vector<std::pair<std::string, Value>> values_;
};

struct TableLayout {
    const char* baseName;
    // Whether 7.1 reads the table with a reader of the 6.1 rows (else it restores it as it is).
    bool converted;
    std::vector<Column> columns;

    // The column of that name, or null.
    const Column* column(const std::string& name) const;
    // Appends the row's fields to record in column order: false, with error naming the table
    // and column, for a name the layout lacks or a value of another kind than its column.
    bool encode(const Row& row, dumpwriter::DumpRecord& record, std::string& error) const;
};

// The layout of a table base name, or null for a name no 6.1 table has.
const TableLayout* layoutOf(const std::string& baseName);
// Every layout, the corporate tables first, each base name once.
const std::vector<TableLayout>& allLayouts();

// The 17 corporate tables (table id 0) and the 67 tables of a project, in the order the
// conversion's passes take them.
const std::vector<std::string>& corporateTables();
const std::vector<std::string>& projectTables();

}  // namespace sample
