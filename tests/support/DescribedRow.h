// A described table's test inputs made from its class's column description, so that a test
// names only the values it cares about and a column added to the description reaches every
// input at once: the fixture CREATE TABLE, a dump record, a row object, a positional INSERT and
// the row as the stock client prints it.
//
// The description is the static describeColumns(row) the generator writes for a class with a
// table or columns (every column in table order, the bases' first, each with its storage type).
// A column the test does not set takes its kind's default: the nil identifier, the empty text,
// 0. Values are those of the sample layouts (support/SampleLayouts.h): an identifier, a text,
// a number or a float; an identifier column also takes a text, its identifier's text form as
// a query prints it (the dump record refuses that, as a dump holds the identifier itself).
//
//     testsupport::DescribedRow project(&Project_proxy::describeColumns);
//     project.set("c_id", id).set("c_name", "Alpha").set("c_status", 1);
//     run(testsupport::DescribedRow::createTable("project3", &Project_proxy::describeColumns));
//     run(project.insert("project3"));
//     file.record(project.dumpRecord());
//
// A name the description lacks, a value of another kind than its column, or a value a form
// cannot hold is a test failure (ADD_FAILURE) naming the column. Header-only: the test
// support library stays below the database layer, and only a program that links the database
// layer includes it.
#pragma once

#include "database/BlobInfo.h"
#include "database/DatabaseObject.h"
#include "database/NilObidText.h"
#include "support/DumpWriter.h"
#include "support/SampleLayouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

class DescribedRow {
public:
    using Describe = void (*)(DatabaseObject&);

    explicit DescribedRow(Describe describe) { describe(described_); }

    // The value of column, replacing an earlier one.
    DescribedRow& set(const char* column, const sample::Value& value) {
        const DBOField& field = described_.findField(column);
        if (field.type() == dbNone) {
            ADD_FAILURE() << "the description has no column " << column;
        } else if (!fits(field.type(), value.kind())) {
            ADD_FAILURE() << "a value of another kind for column " << column;
        } else {
            values_.set(column, value);
        }
        return *this;
    }

    // The CREATE TABLE statement of the description: "c_id" the key (unless keyed is false), a
    // long text as its state and text columns.
    static std::string createTable(const std::string& table, Describe describe, bool keyed = true) {
        DatabaseObject row;
        describe(row);
        std::vector<std::string> columns;
        for (int i = 0; i < row.count(); ++i) {
            const std::string name = row.field(i).name();
            if (row.field(i).type() == dbLongString) {
                columns.push_back(name + kStateSuffix + " SMALLINT");
                columns.push_back(name + kTextSuffix + " LONG VARCHAR");
            } else {
                columns.push_back(name + " " + sqlType(row.field(i).type()) +
                                  (keyed && name == kKeyColumn ? " PRIMARY KEY" : ""));
            }
        }
        return "CREATE TABLE " + table + " (" + joined(columns, ", ") + ")";
    }

    // The columns that line() prints, as a SELECT names them: a long text by its text column.
    static std::string selectColumns(Describe describe) {
        DatabaseObject row;
        describe(row);
        std::vector<std::string> columns;
        for (int i = 0; i < row.count(); ++i) {
            columns.push_back(std::string(row.field(i).name()) + (row.field(i).type() == dbLongString ? kTextSuffix : ""));
        }
        return joined(columns, ", ");
    }

    // The row's dump record, every column in order by its storage type.
    dumpwriter::DumpRecord dumpRecord() const {
        std::vector<sample::Column> columns;
        for (int i = 0; i < described_.count(); ++i) {
            columns.push_back({described_.field(i).name(), static_cast<sample::ColumnType>(described_.field(i).type())});
        }
        const sample::TableLayout layout{"described", true, columns};
        dumpwriter::DumpRecord record;
        std::string error;
        if (!layout.encode(values_, record, error)) ADD_FAILURE() << error << " (a dump takes the identifier)";
        return record;
    }

    // The row object: the description's fields holding the values.
    DatabaseObject row() const {
        DatabaseObject row = described_;
        for (const auto& entry : values_.values()) setField(row, entry.first.c_str(), entry.second);
        return row;
    }

    // The positional INSERT of the row into table: a long text as its state and its text.
    std::string insert(const std::string& table) const {
        std::vector<std::string> literals;
        for (int i = 0; i < described_.count(); ++i) {
            const DBOField& field = described_.field(i);
            const std::string text = printed(field);
            if (field.type() == dbLongString) {
                if (text.size() + 1 >= static_cast<std::size_t>(kMaxShortStringLength) ||
                    (!text.empty() && text.back() == ' ')) {
                    ADD_FAILURE() << "column " << field.name() << ": a positional INSERT writes short texts only";
                }
                literals.push_back(std::to_string(longTextShort));
                literals.push_back(quoted(text));
            } else if (field.type() == dbObid || field.type() == dbString) {
                literals.push_back(quoted(text));
            } else {
                literals.push_back(text);
            }
        }
        return "INSERT INTO " + table + " VALUES (" + joined(literals, ", ") + ")";
    }

    // The row as the stock client prints it for a SELECT of selectColumns: its columns in order
    // joined by '|'.
    std::string line() const {
        std::vector<std::string> fields;
        for (int i = 0; i < described_.count(); ++i) fields.push_back(printed(described_.field(i)));
        return joined(fields, "|");
    }

private:
    // The key column of every table.
    static constexpr const char* kKeyColumn = "c_id";
    // The columns that hold a long text's state and its text.
    static constexpr const char* kStateSuffix = "_t";
    static constexpr const char* kTextSuffix = "_s";

    static bool fits(DBType type, sample::Value::Kind kind) {
        using Kind = sample::Value::Kind;
        switch (type) {
            case dbObid: return kind == Kind::Id || kind == Kind::Text;
            case dbString:
            case dbLongString: return kind == Kind::Text;
            case dbFloat: return kind == Kind::Float || kind == Kind::Number;
            case dbShort:
            case dbInt:
            case dbLong: return kind == Kind::Number;
            default: return false;
        }
    }

    static std::string sqlType(DBType type) {
        switch (type) {
            case dbObid: return "VARCHAR(80)";
            case dbString: return "VARCHAR(254)";
            case dbShort: return "SMALLINT";
            case dbInt:
            case dbLong: return "INTEGER";
            case dbFloat: return "FLOAT";
            default:
                ADD_FAILURE() << "no column kind stores type " << type;
                return std::string();
        }
    }

    static float realOf(const sample::Value& value) {
        return value.kind() == sample::Value::Kind::Float ? value.real() : static_cast<float>(value.number());
    }

    static void setField(DatabaseObject& row, const char* column, const sample::Value& value) {
        const DBType type = row.findField(column).type();
        if (type == dbObid && value.kind() == sample::Value::Kind::Text) {
            ADD_FAILURE() << "column " << column << ": a row object takes the identifier";
        } else if (type == dbObid) {
            row.set(column, value.id());
        } else if (type == dbString || type == dbLongString) {
            row.set(column, String(value.text().c_str()));
        } else if (type == dbShort) {
            row.set(column, static_cast<short>(value.number()));
        } else if (type == dbFloat) {
            row.set(column, realOf(value));
        } else {
            row.set(column, static_cast<int>(value.number()));
        }
    }

    // The column's value as the client prints it: the nil identifier as "0", a float as the
    // engine prints a real (with a decimal point).
    std::string printed(const DBOField& field) const {
        const sample::Value* value = values_.find(field.name());
        if (value == nullptr) return defaultText(field.type());
        switch (value->kind()) {
            case sample::Value::Kind::Id: return value->id().isNil() ? kNilObidText : value->id().asString().chars();
            case sample::Value::Kind::Text: return value->text();
            case sample::Value::Kind::Number:
                return field.type() == dbFloat ? realText(realOf(*value)) : std::to_string(value->number());
            case sample::Value::Kind::Float: return realText(value->real());
        }
        return std::string();
    }

    // What the client prints for a column the row does not set.
    static std::string defaultText(DBType type) {
        switch (type) {
            case dbObid: return kNilObidText;
            case dbFloat: return realText(0);
            case dbShort:
            case dbInt:
            case dbLong: return "0";
            default: return std::string();
        }
    }

    static std::string realText(float value) {
        // Fifteen significant digits, as the engine prints a real, in room for any double.
        constexpr int kRealDigits = 15;
        constexpr std::size_t kRealTextSize = 32;
        char text[kRealTextSize];
        std::snprintf(text, sizeof text, "%.*g", kRealDigits, static_cast<double>(value));
        std::string written = text;
        // A whole number keeps a decimal point; an exponent, "inf" and "nan" stay as they are.
        if (written.find_first_of(".eEinfa") == std::string::npos) written += ".0";
        return written;
    }

    static std::string quoted(const std::string& text) {
        std::string literal = "'";
        for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
        return literal + "'";
    }

    static std::string joined(const std::vector<std::string>& parts, const char* separator) {
        std::string text;
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
        return text;
    }

    DatabaseObject described_;
    sample::Row values_;
};

}  // namespace testsupport
