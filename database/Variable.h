// Variable: one result column of a SELECT bound to a variable of the caller.
//
// When a SELECT is built, each result column is bound to the caller's variable through a
// Variable that records the variable's address and its value type (DBType). When a row
// arrives, the Variable converts the row's untyped field (database/ResultRow.h) into that
// type. A VariableList holds a query's Variables in result-column order and owns them.
//
// DBType is the column and value type code shared by the whole database layer: bind
// variables, row objects, dump files and the engine binding use the same numbers.
#pragma once

#include "base/QZList.h"

#include <cstdint>

class Date;
class DirectoryText;
class OBID;
class PathName;
class String;
class Binary;
class VersionNumber;
struct ResultField;

// Column and variable type codes.
enum DBType : std::int32_t {
    dbNone = 0,         // no type (the placeholder of a row object)
    dbObid = 1,         // object identifier; field text: its text form, "0" for nil
    dbDirectory = 2,    // directory text; an empty text reads as "."
    dbPath = 3,         // path; field text: the path's full text
    dbVersion = 4,      // version number; field text: the version text
    dbString = 5,       // String
    dbLongString = 6,   // long String (only in long-value holders and row objects)
    dbBinary = 7,       // Binary
    dbLongBinary = 8,   // long Binary (only in long-value holders and row objects)
    dbDate = 9,         // Date; field number: seconds since 1970
    dbShort = 10,       // short; field number: the low 16 bits
    dbInt = 11,         // int
    dbLong = 12,        // long (32 bits of value)
    dbFloat = 13        // float; field number: the 32 bits of the float
};

class Variable {
public:
    // One constructor per value type; the target is the caller's variable (not owned) and
    // must live until the query is finished.
    explicit Variable(OBID* target);
    explicit Variable(DirectoryText* target);
    explicit Variable(PathName* target);
    explicit Variable(VersionNumber* target);
    explicit Variable(String* target);
    explicit Variable(Binary* target);
    explicit Variable(Date* target);
    explicit Variable(short* target);
    explicit Variable(int* target);
    explicit Variable(long* target);
    explicit Variable(float* target);

    DBType type() const { return type_; }
    void* target() const { return target_; }

    // Stores the field into the target by the value type: identifiers parse the text ("0"
    // and texts that do not parse give the nil identifier), directory texts take "." for the
    // empty text, paths and version numbers are made from the text, Strings take the text,
    // Binaries the binary, the number types the number (short: its low 16 bits; float: its
    // 32 bits unchanged; Date: seconds). Reports nothing.
    void deliver(const ResultField& field) const;

private:
    Variable(DBType type, void* target) : type_(type), target_(target) {}

    DBType type_;
    void* target_;
};

// The result variables of one query, in column order; owns its Variables.
class VariableList : public QZList<Variable> {
public:
    VariableList() = default;
    VariableList(const VariableList&) = delete;
    VariableList& operator=(const VariableList&) = delete;
    ~VariableList();

    // Makes a Variable bound to target, appends it and answers it. T is one of the target
    // types of Variable's constructors.
    template <class T>
    Variable* add(T* target) {
        Variable* variable = new Variable(target);
        append(variable);
        return variable;
    }
};
