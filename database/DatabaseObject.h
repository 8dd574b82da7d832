// DatabaseObject: one table row held in memory as an ordered list of typed fields, each named
// by its column.
//
// The table dumper and converter describe a table by appending empty columns in column order
// (addOBIDColumn, addStringColumn, ...), read dumped rows into the row (read, from a
// database/DumpStream.h), pick values out by column name (the get family) or in order (the
// next family), and insert the row through the global Database with Database::insertRow.
// Repository classes read a whole row with one SELECT through Database::selectRow.
//
// A row knows five storage kinds only: identifier (type 1), text (5) and long text (6),
// binary (7) and long binary (8), and number (10 short, 11 int, 12 long, 13 float). Directory
// texts, paths and version numbers are stored as texts and dates as longs (seconds since
// 1970); each is turned back into its type when read.
//
// Look-ups of a column the row does not have answer the placeholder field: the process-wide
// empty field named "<none>" of type 0, whose values are the empty text, the empty binary,
// 0 and the nil identifier ("." as a directory text). Nothing ever writes into it.
//
// The read cursor is reading state, not part of the row's value: reading through a const
// row moves it.
#pragma once

#include "base/QZList.h"
#include "base/String.h"
#include "database/LongValue.h"
#include "database/Variable.h"
#include "orb/OBID.h"

#include <cstdint>

class Database;
class Date;
class DumpStream;
class PathName;
class VersionNumber;

// One field of a row: a column name, a type and the value's member for that type.
class DBOField {
public:
    // The name of the placeholder field.
    static constexpr const char* kNoName = "<none>";

    // The empty field: name "<none>", type 0, every value empty.
    DBOField();
    // An empty field of a name and type. The name is not copied: it must outlive the field
    // (column names are static texts).
    DBOField(const char* name, DBType type);
    // One per kind, with its value: type 5, 6, 7, 8, 10, 11, 12, 13 and 1.
    DBOField(const char* name, const String& text);
    DBOField(const char* name, const LongText& text);
    DBOField(const char* name, const Binary& bytes);
    DBOField(const char* name, const LongBinary& bytes);
    DBOField(const char* name, short value);
    DBOField(const char* name, int value);
    DBOField(const char* name, long value);
    DBOField(const char* name, float value);
    DBOField(const char* name, const OBID& id);
    // Copy the name pointer, the type and the value of the member the type uses.
    DBOField(const DBOField& other);
    DBOField& operator=(const DBOField& other);

    const char* name() const { return name_; }
    DBType type() const { return type_; }

    // The values by storage kind. A text serves types 5 and 6; a binary types 7 and 8; the
    // number is the 32-bit value of types 10 (sign-extended), 11, 12 and 13 (the float's
    // bits), and 0 for every other type.
    const OBID& obid() const { return id_; }
    const String& text() const { return text_; }
    const Binary& binary() const { return binary_; }
    std::int32_t number() const;
    // The float whose bits are the number.
    float floatValue() const;

    void setObid(const OBID& id) { id_ = id; }
    void setText(const String& text) { text_ = text; }
    void setBinary(const Binary& bytes) { binary_ = bytes; }
    // Stores the number into the field's number of its type: a short keeps the low 16 bits,
    // a float takes the bits unchanged. Fields of other types are left alone.
    void setNumber(std::int32_t number);

    // The member of the field's type handed to the statement builders and the dump stream.
    OBID* obidTarget() { return &id_; }
    String* textTarget() { return &text_; }
    LongText* longTextTarget() { return &text_; }
    Binary* binaryTarget() { return &binary_; }
    LongBinary* longBinaryTarget() { return &binary_; }
    short* shortTarget() { return &short_; }
    int* intTarget() { return &int_; }
    long* longTarget() { return &long_; }
    float* floatTarget() { return &float_; }

private:
    void copyValue(const DBOField& other);

    const char* name_;
    DBType type_;
    LongText text_;      // types 5 and 6
    LongBinary binary_;  // types 7 and 8
    short short_ = 0;    // type 10
    int int_ = 0;        // type 11
    long long_ = 0;      // type 12, always within 32 bits
    float float_ = 0;    // type 13
    OBID id_;            // type 1
};

// A literal column text and a pair of texts: plain values of the database layer.
struct DBLiteral {
    String text;
};
struct DBStringValue {
    String first;
    String second;
};

class DatabaseObject {
public:
    // An empty row, cursor 0.
    DatabaseObject();
    // Deep copies of every field; the cursor is copied too.
    DatabaseObject(const DatabaseObject& other);
    // Deletes the old fields first, then as the copy constructor.
    DatabaseObject& operator=(const DatabaseObject& other);
    // Deletes the fields.
    ~DatabaseObject();

    // The process-wide placeholder field.
    static const DBOField& placeholder();

    // What a nil mandatory reference (nextReference, getReference) does in place of FATAL
    // 110028: called with the row and the column's name; it must end the process (should it
    // return, the FATAL follows). Null, the default, keeps the FATAL. A program that reads
    // rows it restored from files it does not trust sets one that ends it with an error.
    using NilReferenceAction = void (*)(const DatabaseObject& row, const char* column);
    static void setNilReferenceAction(NilReferenceAction action);

    // ---- appending a field with a value (the row's column order is the order of
    // appending; column names must outlive the row) ----
    void add(const char* column, const OBID& id);               // type 1
    void addDirectory(const char* column, const String& text);  // type 5
    void add(const char* column, const PathName& path);         // type 5, the full text
    void add(const char* column, const VersionNumber& version); // type 5, the version text
    void add(const char* column, const String& text);           // type 5
    void add(const char* column, const char* text);             // type 5
    void addLongText(const char* column, const String& text);   // type 6
    void add(const char* column, const LongText& text);         // type 6
    void add(const char* column, const Binary& bytes);          // type 7
    void addLongBinary(const char* column, const Binary& bytes);// type 8
    void add(const char* column, const LongBinary& bytes);      // type 8
    void add(const char* column, const Date& date);             // type 12, the seconds
    void add(const char* column, short value);                  // type 10
    void add(const char* column, int value);                    // type 11
    void add(const char* column, long value);                   // type 12, cut to 32 bits
    void add(const char* column, float value);                  // type 13

    // ---- appending an empty column ----
    void addOBIDColumn(const char* column);        // 1
    void addDirectoryColumn(const char* column);   // 5
    void addPathColumn(const char* column);        // 5
    void addVersionColumn(const char* column);     // 5
    void addStringColumn(const char* column);      // 5
    void addLongTextColumn(const char* column);    // 6
    void addBinaryColumn(const char* column);      // 7
    void addLongBinaryColumn(const char* column);  // 8
    void addDateColumn(const char* column);        // 12
    void addShortColumn(const char* column);       // 10
    void addIntColumn(const char* column);         // 11
    void addLongColumn(const char* column);        // 12
    void addFloatColumn(const char* column);       // 13

    // ---- the next family: the field at the read cursor (the placeholder past the last
    // field); the cursor moves one field on in either case ----
    OBID nextOBID() const;
    // The identifier, which must not be nil: a nil one pushes FATAL 110028 with the field's
    // text and its column name ("<unknown>" past the last field), prints the error stack
    // and aborts the process, unless a nil-reference action ends it first.
    OBID nextReference() const;
    String nextDirectory() const;  // "." for the empty text
    PathName nextPath() const;
    VersionNumber nextVersion() const;
    String nextString() const;
    String nextLongText() const;
    // Nothing in the system calls the two binary readers; they complete the class's interface.
    Binary nextBinary() const;
    Binary nextLongBinary() const;
    Date nextDate() const;
    short nextShort() const;
    int nextInt() const;
    long nextLong() const;
    float nextFloat() const;

    // ---- the get family: the field of the column (findField with the row's cursor, so
    // that a following next reads the column after it); the placeholder's value when the
    // row has no such column ----
    OBID getOBID(const char* column) const;
    // As nextReference, naming the column asked for.
    OBID getReference(const char* column) const;
    String getDirectory(const char* column) const;
    PathName getPath(const char* column) const;
    VersionNumber getVersion(const char* column) const;
    String getString(const char* column) const;
    String getLongText(const char* column) const;
    Binary getBinary(const char* column) const;
    Binary getLongBinary(const char* column) const;
    Date getDate(const char* column) const;
    short getShort(const char* column) const;
    int getInt(const char* column) const;
    long getLong(const char* column) const;
    float getFloat(const char* column) const;

    // ---- the set family: stores the value into the column's field; a column the row does
    // not have changes nothing ----
    // Gives every identifier field whose extra word (its table id) is not 0 the table id
    // tableId: the row of an object moving to another owner's tables. Answers 0.
    int setTableId(int tableId);
    void set(const char* column, const OBID& id);
    // Texts go into the text of a text or long-text column.
    void set(const char* column, const String& text);
    void set(const char* column, const char* text);
    void set(const char* column, const PathName& path);          // the full text
    void set(const char* column, const VersionNumber& version);  // the version text
    void set(const char* column, const Binary& bytes);
    void set(const char* column, const Date& date);              // the seconds
    // Numbers go into the column's number by its type (see DBOField::setNumber).
    void set(const char* column, short value);
    void set(const char* column, int value);
    void set(const char* column, long value);  // cut to 32 bits
    void set(const char* column, float value); // its bits

    // The first field named column (exact comparison), else the placeholder. When found and
    // cursor is given, *cursor becomes the field's position + 1.
    const DBOField& findField(const char* column, int* cursor = nullptr) const;

    // ---- statement building: every field, in order, under its column name, by its type
    // (1 identifier, 5 String, 6 long String, 7 Binary, 8 long Binary, 10 short, 11 int,
    // 12 long, 13 float) ----
    // Result columns of the current SELECT bound to the fields, so that a fetched row lands
    // in them. The row must outlive the query.
    void addSelect(Database& database, const char* qualifier);
    // Column values of the current INSERT (addUpdate: SET values of the current UPDATE).
    void addInsert(Database& database) const;
    void addUpdate(Database& database) const;

    // Every identifier whose extra word is not 0 gets extra as its extra word; identifiers
    // with extra 0 (corporate rows) stay.
    void setExtra(std::uint32_t extra);

    // ---- dump records ----
    // Reads one row record: -1 at once on a stream that is not good; every field in order by
    // its type; after a field that leaves the stream failed, -1 (the remaining fields keep
    // their values). Then skips to the next record and answers 0 (a failed skip shows at the
    // next read), except for a row without columns, whose failed skip is its -1.
    int read(DumpStream& stream);
    // read for a reader that knows the record's whole layout: a record holding more data
    // after the last field is refused (DumpStream::finishRecord: ERROR 110035, -1), and so is
    // one whose end cannot be reached.
    int readExactly(DumpStream& stream);
    // Writes every field in order and ends the record: 0, or -1 when the stream failed.
    int write(DumpStream& stream) const;

    // ---- shape ----
    int count() const { return fields_.count(); }
    // Field index (0 <= index < count, otherwise the list's index error).
    const DBOField& field(int index) const { return *fields_[index]; }
    int cursor() const { return cursor_; }
    // Moves the read cursor back to the first field.
    void rewind() { cursor_ = 0; }

private:
    void append(DBOField* field) {
        fields_.append(field);
        namesUnique_ = kNamesUnknown;
    }
    void copyFields(const DatabaseObject& other);
    const DBOField& nextField() const;
    // The position of the first field named column, or -1.
    int positionOf(const char* column) const;
    bool namesUnique() const;
    DBOField* fieldNamed(const char* column);
    void setNumber(const char* column, std::int32_t number);
    // Every field of a row record in order: 0, or -1 on a stream that is not good or that a
    // field leaves failed.
    int readFields(DumpStream& stream);

    QZList<DBOField> fields_;  // owned
    mutable int cursor_ = 0;
    // Look-up state, not part of the row's value: where the next look-up by name starts (the
    // position after the last field found), and whether no two fields share a name (worked
    // out at the first look-up that needs it after the fields changed).
    static constexpr signed char kNamesUnknown = -1;
    mutable int lookupStart_ = 0;
    mutable signed char namesUnique_ = kNamesUnknown;
};
