// DatabaseObject: the fields of a row, their look-up by position and name, the statement
// builders by field type, identifier extra-word replacement and dump-record input and output.
#include "database/DatabaseObject.h"

#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/Database.h"
#include "database/DumpStream.h"
#include "message/Messages110.h"

#include <cstring>

namespace {

// The column name reported for a reference read past the last field.
constexpr const char* kUnknownColumn = "<unknown>";

// Carries a float through the 32-bit integer interface without changing a bit. memcpy is used
// because reading the float through an integer pointer would break the aliasing rules. With IEEE
// floats 1.0 becomes 1065353216.
std::int32_t floatBits(float value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The exact inverse of floatBits: 1065353216 becomes 1.0 again.
float bitsFloat(std::int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

String directoryText(const DBOField& field) {
    return dirOrDot(field.text());
}

// One action for the whole process, null until setNilReferenceAction stores one. The reference
// returned lets that setter write to it and checkedReference read it.
DatabaseObject::NilReferenceAction& nilReferenceAction() {
    static DatabaseObject::NilReferenceAction action = nullptr;
    return action;
}

// A nil mandatory reference ends the process: through the action set for it, else (or should
// the action return) with FATAL 110028.
const OBID& checkedReference(const DatabaseObject& row, const DBOField& field, const char* column) {
    // The answer refers to the id inside the field, so it is valid only while the field lives;
    // nextReference and getReference return it as a copy.
    if (!field.obid().isNil()) return field.obid();
    if (nilReferenceAction() != nullptr) nilReferenceAction()(row, column);
    ExceptionHandler::instance().add(FATAL, kMessageNilReference) << field.text() << column;
    ExceptionHandler::printAndAbort();
}

// Column names are mostly the same static texts, so the pointers are compared first.
bool sameName(const char* name, const char* column) {
    return name == column || std::strcmp(name, column) == 0;
}

}  // namespace

// ---- DBOField ----

DBOField::DBOField() : name_(kNoName), type_(dbNone) {}

// Makes a column without a value: only name and type are given, and the value comes later from a
// SELECT, a dump record or a set call.
DBOField::DBOField(const char* name, DBType type) : name_(name), type_(type) {}

DBOField::DBOField(const char* name, const String& text) : name_(name), type_(dbString), text_(text) {}

// Long text shares text_ with ordinary text, and only the type tells them apart. Readers of text
// therefore serve both, while the statement builders choose by type.
DBOField::DBOField(const char* name, const LongText& text)
    : name_(name), type_(dbLongString), text_(text) {}

DBOField::DBOField(const char* name, const Binary& bytes)
    : name_(name), type_(dbBinary), binary_(bytes) {}

DBOField::DBOField(const char* name, const LongBinary& bytes)
    : name_(name), type_(dbLongBinary), binary_(bytes) {}

DBOField::DBOField(const char* name, short value) : name_(name), type_(dbShort), short_(value) {}

DBOField::DBOField(const char* name, int value) : name_(name), type_(dbInt), int_(value) {}

// The value is cut to 32 bits here, even where long is wider: with a 64-bit long, 4294967297 is
// stored as 1.
DBOField::DBOField(const char* name, long value)
    : name_(name), type_(dbLong), long_(static_cast<std::int32_t>(value)) {}

DBOField::DBOField(const char* name, float value) : name_(name), type_(dbFloat), float_(value) {}

DBOField::DBOField(const char* name, const OBID& id) : name_(name), type_(dbObid), id_(id) {}

// The type must be set before copyValue runs, because copyValue switches on this field's own type
// to pick the member to copy.
DBOField::DBOField(const DBOField& other) : name_(other.name_), type_(other.type_) {
    copyValue(other);
}

DBOField& DBOField::operator=(const DBOField& other) {
    if (this == &other) return *this;
    name_ = other.name_;
    type_ = other.type_;
    copyValue(other);
    return *this;
}

// Copies just the member that the type uses. Both callers have already taken over the other
// field's type, so number and setNumber below work on the same type on both sides, and a float
// passes between them as its bit pattern without rounding.
void DBOField::copyValue(const DBOField& other) {
    switch (type_) {
        case dbObid: id_ = other.id_; break;
        case dbString:
        case dbLongString: text_ = other.text_; break;
        case dbBinary:
        case dbLongBinary: binary_ = other.binary_; break;
        case dbShort:
        case dbInt:
        case dbLong:
        case dbFloat: setNumber(other.number()); break;
        default: break;
    }
}

// A float field answers its bit pattern, not its rounded value: 1.0 gives 1065353216, and
// floatValue turns that back. Types that hold no number give 0.
std::int32_t DBOField::number() const {
    switch (type_) {
        case dbShort: return short_;
        case dbInt: return int_;
        case dbLong: return static_cast<std::int32_t>(long_);
        case dbFloat: return floatBits(float_);
        default: return 0;
    }
}

float DBOField::floatValue() const {
    // Meant for a float field, whose number is a bit pattern. On an integer field the integer's
    // bits would be read as a float, so 1 would not give 1.0; a field without a number gives 0.0.
    return bitsFloat(number());
}

// The counterpart of number: a float field expects a bit pattern from floatBits. A short field
// keeps the low 16 bits, so 70000 is stored as 4464. A field of a type without a number is left
// unchanged.
void DBOField::setNumber(std::int32_t number) {
    switch (type_) {
        case dbShort: short_ = static_cast<short>(number); break;
        case dbInt: int_ = number; break;
        case dbLong: long_ = number; break;
        case dbFloat: float_ = bitsFloat(number); break;
        default: break;
    }
}

// ---- construction ----

DatabaseObject::DatabaseObject() = default;

DatabaseObject::DatabaseObject(const DatabaseObject& other) {
    copyFields(other);
}

DatabaseObject& DatabaseObject::operator=(const DatabaseObject& other) {
    // Without this test a self-assignment would destroy the fields before copying them.
    if (this == &other) return *this;
    fields_.clearAndDestroy();
    copyFields(other);
    return *this;
}

DatabaseObject::~DatabaseObject() {
    fields_.clearAndDestroy();
}

// Makes a new DBOField for each field, so the two rows share none and each destroys its own. The
// fields are appended to what is there, so the assignment empties the row first. The read cursor
// is copied too: a copy of a half-read row goes on at the same column.
void DatabaseObject::copyFields(const DatabaseObject& other) {
    for (int i = 0; i < other.count(); ++i) append(new DBOField(other.field(i)));
    cursor_ = other.cursor_;
}

// The single field that stands for "no such column". Look-ups answer it instead of null, so a read
// of a missing column yields an empty field's value. fieldNamed recognises a miss by its address,
// so every miss must answer this same object.
const DBOField& DatabaseObject::placeholder() {
    static const DBOField empty;
    return empty;
}

// ---- appending ----

void DatabaseObject::add(const char* c, const OBID& id) { append(new DBOField(c, id)); }
// The text is stored as given; dirOrDot is applied only when nextDirectory or getDirectory reads
// it.
void DatabaseObject::addDirectory(const char* c, const String& text) { append(new DBOField(c, text)); }
void DatabaseObject::add(const char* c, const PathName& path) {
    append(new DBOField(c, String(path.fullName())));
}
void DatabaseObject::add(const char* c, const VersionNumber& version) {
    append(new DBOField(c, version.text()));
}
void DatabaseObject::add(const char* c, const String& text) { append(new DBOField(c, text)); }
void DatabaseObject::add(const char* c, const char* text) { append(new DBOField(c, String(text))); }
void DatabaseObject::addLongText(const char* c, const String& text) {
    // The LongText wrapper selects the constructor that marks the field dbLongString; a plain
    // String would make it dbString and change how it is bound in statements.
    append(new DBOField(c, LongText(text)));
}
void DatabaseObject::add(const char* c, const LongText& text) { append(new DBOField(c, text)); }
void DatabaseObject::add(const char* c, const Binary& bytes) { append(new DBOField(c, bytes)); }
void DatabaseObject::addLongBinary(const char* c, const Binary& bytes) {
    // As with long text, the wrapper is what makes the field dbLongBinary instead of dbBinary.
    append(new DBOField(c, LongBinary(bytes)));
}
void DatabaseObject::add(const char* c, const LongBinary& bytes) { append(new DBOField(c, bytes)); }
void DatabaseObject::add(const char* c, const Date& date) {
    // A date is kept as its seconds in a dbLong field, limited to 32 bits by that constructor.
    // nextDate and getDate build the Date from this number again.
    append(new DBOField(c, static_cast<long>(date.seconds())));
}
void DatabaseObject::add(const char* c, short value) { append(new DBOField(c, value)); }
void DatabaseObject::add(const char* c, int value) { append(new DBOField(c, value)); }
void DatabaseObject::add(const char* c, long value) { append(new DBOField(c, value)); }
void DatabaseObject::add(const char* c, float value) { append(new DBOField(c, value)); }

// The column adders lay out a row to be filled later. Directories, paths and versions all become
// dbString and dates dbLong, so the field does not remember which it was: the caller must read it
// back with the matching next or get member.
void DatabaseObject::addOBIDColumn(const char* c) { append(new DBOField(c, dbObid)); }
void DatabaseObject::addDirectoryColumn(const char* c) { append(new DBOField(c, dbString)); }
void DatabaseObject::addPathColumn(const char* c) { append(new DBOField(c, dbString)); }
void DatabaseObject::addVersionColumn(const char* c) { append(new DBOField(c, dbString)); }
void DatabaseObject::addStringColumn(const char* c) { append(new DBOField(c, dbString)); }
void DatabaseObject::addLongTextColumn(const char* c) { append(new DBOField(c, dbLongString)); }
void DatabaseObject::addBinaryColumn(const char* c) { append(new DBOField(c, dbBinary)); }
void DatabaseObject::addLongBinaryColumn(const char* c) { append(new DBOField(c, dbLongBinary)); }
void DatabaseObject::addDateColumn(const char* c) { append(new DBOField(c, dbLong)); }
void DatabaseObject::addShortColumn(const char* c) { append(new DBOField(c, dbShort)); }
void DatabaseObject::addIntColumn(const char* c) { append(new DBOField(c, dbInt)); }
void DatabaseObject::addLongColumn(const char* c) { append(new DBOField(c, dbLong)); }
void DatabaseObject::addFloatColumn(const char* c) { append(new DBOField(c, dbFloat)); }

// ---- look-up ----

const DBOField& DatabaseObject::nextField() const {
    // The test guards both ends, since the cursor goes on counting past the last field.
    const bool inside = cursor_ >= 0 && cursor_ < count();
    const DBOField& found = inside ? field(cursor_) : placeholder();
    // The cursor moves even when nothing was there. In a row of three fields the fourth read
    // answers the placeholder and leaves the cursor at 4.
    ++cursor_;
    return found;
}

// On a miss neither the cursor nor the look-up start changes, so a failed get does not disturb the
// reads after it.
const DBOField& DatabaseObject::findField(const char* column, int* cursor) const {
    const int at = positionOf(column);
    if (at < 0) return placeholder();
    // The next search begins behind this field, or at the first one after the last: in a row of
    // three, finding position 2 sets the start to 0.
    lookupStart_ = at + 1 < count() ? at + 1 : 0;
    // The get family passes the read cursor here, so a next call continues after the column just
    // got: after a get that found position 1, next reads position 2.
    if (cursor != nullptr) *cursor = at + 1;
    return field(at);
}

// Converters look a row's columns up mostly in column order, and in the same order row after
// row, so the search starts after the last field found and goes round. That finds the first
// field of the name only when no two fields share one; otherwise it goes from the first.
int DatabaseObject::positionOf(const char* column) const {
    const int fields = count();
    // The start is checked against the count because assignment may have left the row with fewer
    // fields. With four fields and a start of 2 the two loops visit 2, 3, 0, 1.
    const int start = lookupStart_ < fields && namesUnique() ? lookupStart_ : 0;
    for (int i = start; i < fields; ++i) {
        if (sameName(field(i).name(), column)) return i;
    }
    for (int i = 0; i < start; ++i) {
        if (sameName(field(i).name(), column)) return i;
    }
    return -1;
}

// Compares every field with those before it until a pair matches, at most six comparisons for four
// fields. The result is kept in namesUnique_, so this work is repeated only when that is
// kNamesUnknown again.
bool DatabaseObject::namesUnique() const {
    if (namesUnique_ == kNamesUnknown) {
        namesUnique_ = 1;
        for (int i = 1; i < count() && namesUnique_ == 1; ++i) {
            for (int j = 0; j < i; ++j) {
                if (!sameName(field(j).name(), field(i).name())) continue;
                namesUnique_ = 0;
                // This leaves the inner loop only; the outer one ends through its test of
                // namesUnique_.
                break;
            }
        }
    }
    return namesUnique_ == 1;
}

DBOField* DatabaseObject::fieldNamed(const char* column) {
    // No cursor is passed, so the set members leave the position of the next family alone.
    const DBOField& found = findField(column);
    // Null for a miss keeps callers from writing to the shared constant placeholder. The cast is
    // allowed because the row's own fields are created as non-const objects.
    return &found == &placeholder() ? nullptr : const_cast<DBOField*>(&found);
}

void DatabaseObject::setNilReferenceAction(NilReferenceAction action) {
    // Replaces the action set before; null brings back the FATAL message alone.
    nilReferenceAction() = action;
}

// ---- the next family ----

OBID DatabaseObject::nextOBID() const { return nextField().obid(); }
OBID DatabaseObject::nextReference() const {
    // Worked out before nextField, which moves the cursor. Past the end the placeholder has no
    // useful name, so kUnknownColumn is reported.
    const bool inside = cursor_ >= 0 && cursor_ < count();
    const DBOField& next = nextField();
    return checkedReference(*this, next, inside ? next.name() : kUnknownColumn);
}
String DatabaseObject::nextDirectory() const { return directoryText(nextField()); }
PathName DatabaseObject::nextPath() const { return PathName(nextField().text()); }
VersionNumber DatabaseObject::nextVersion() const { return VersionNumber(nextField().text()); }
String DatabaseObject::nextString() const { return nextField().text(); }
String DatabaseObject::nextLongText() const { return nextField().text(); }
Binary DatabaseObject::nextBinary() const { return nextField().binary(); }
Binary DatabaseObject::nextLongBinary() const { return nextField().binary(); }
// The number readers do not check the field's type: a text or binary field gives 0, and a float
// field read as an integer gives its bit pattern.
Date DatabaseObject::nextDate() const { return Date(nextField().number()); }
short DatabaseObject::nextShort() const { return static_cast<short>(nextField().number()); }
int DatabaseObject::nextInt() const { return nextField().number(); }
long DatabaseObject::nextLong() const { return nextField().number(); }
float DatabaseObject::nextFloat() const { return nextField().floatValue(); }

// ---- the get family ----

OBID DatabaseObject::getOBID(const char* c) const { return findField(c, &cursor_).obid(); }
OBID DatabaseObject::getReference(const char* c) const {
    // Reports the name the caller asked for, which is also right when the column is missing and
    // the placeholder was found.
    return checkedReference(*this, findField(c, &cursor_), c);
}
String DatabaseObject::getDirectory(const char* c) const { return directoryText(findField(c, &cursor_)); }
PathName DatabaseObject::getPath(const char* c) const { return PathName(findField(c, &cursor_).text()); }
VersionNumber DatabaseObject::getVersion(const char* c) const {
    return VersionNumber(findField(c, &cursor_).text());
}
String DatabaseObject::getString(const char* c) const { return findField(c, &cursor_).text(); }
String DatabaseObject::getLongText(const char* c) const { return findField(c, &cursor_).text(); }
Binary DatabaseObject::getBinary(const char* c) const { return findField(c, &cursor_).binary(); }
Binary DatabaseObject::getLongBinary(const char* c) const { return findField(c, &cursor_).binary(); }
Date DatabaseObject::getDate(const char* c) const { return Date(findField(c, &cursor_).number()); }
short DatabaseObject::getShort(const char* c) const {
    return static_cast<short>(findField(c, &cursor_).number());
}
int DatabaseObject::getInt(const char* c) const { return findField(c, &cursor_).number(); }
long DatabaseObject::getLong(const char* c) const { return findField(c, &cursor_).number(); }
float DatabaseObject::getFloat(const char* c) const { return findField(c, &cursor_).floatValue(); }

// ---- the set family ----

int DatabaseObject::setTableId(int tableId) {
    for (int i = 0; i < count(); ++i) {
        DBOField& f = *fields_[i];
        // Ids whose extra is 0 stay as they are. With table id 7, extras 0 and 5 become 0 and 7.
        if (f.type() != dbObid || f.obid().extra == 0) continue;
        OBID moved = f.obid();
        moved.extra = static_cast<uint32_t>(tableId);
        f.setObid(moved);
    }
    return 0;
}

// Setting a column that the row does not have does nothing and reports nothing; this holds for the
// whole set family.
void DatabaseObject::set(const char* c, const OBID& id) {
    if (DBOField* found = fieldNamed(c)) found->setObid(id);
}
void DatabaseObject::set(const char* c, const String& text) {
    if (DBOField* found = fieldNamed(c)) found->setText(text);
}
void DatabaseObject::set(const char* c, const char* text) {
    set(c, String(text));
}
void DatabaseObject::set(const char* c, const PathName& path) {
    set(c, String(path.fullName()));
}
void DatabaseObject::set(const char* c, const VersionNumber& version) {
    set(c, version.text());
}
void DatabaseObject::set(const char* c, const Binary& bytes) {
    if (DBOField* found = fieldNamed(c)) found->setBinary(bytes);
}
void DatabaseObject::set(const char* c, const Date& date) { setNumber(c, date.seconds()); }
void DatabaseObject::set(const char* c, short value) { setNumber(c, value); }
void DatabaseObject::set(const char* c, int value) { setNumber(c, value); }
void DatabaseObject::set(const char* c, long value) { setNumber(c, static_cast<std::int32_t>(value)); }
// Passed as bits because setNumber on a float field expects them. The overload has to match the
// column's type: an int 2 set on a float column would be taken as a bit pattern, not as 2.0.
void DatabaseObject::set(const char* c, float value) { setNumber(c, floatBits(value)); }

void DatabaseObject::setNumber(const char* c, std::int32_t number) {
    if (DBOField* found = fieldNamed(c)) found->setNumber(number);
}

// ---- statement building ----

void DatabaseObject::addSelect(Database& database, const char* qualifier) {
    // Binds each column to storage inside this row's own field, which fetch then fills. Assigning
    // to the row destroys its fields, so that must wait until the query is removed. The type of
    // the target pointer selects the Query overload, and a field of type dbNone adds no column.
    for (int i = 0; i < count(); ++i) {
        DBOField& f = *fields_[i];
        const char* c = f.name();
        switch (f.type()) {
            case dbObid: database.select(c, f.obidTarget(), qualifier); break;
            case dbString: database.select(c, f.textTarget(), qualifier); break;
            case dbLongString: database.select(c, f.longTextTarget(), qualifier); break;
            case dbBinary: database.select(c, f.binaryTarget(), qualifier); break;
            case dbLongBinary: database.select(c, f.longBinaryTarget(), qualifier); break;
            case dbShort: database.select(c, f.shortTarget(), qualifier); break;
            case dbInt: database.select(c, f.intTarget(), qualifier); break;
            case dbLong: database.select(c, f.longTarget(), qualifier); break;
            case dbFloat: database.select(c, f.floatTarget(), qualifier); break;
            default: break;
        }
    }
}

void DatabaseObject::addInsert(Database& database) const {
    for (int i = 0; i < count(); ++i) {
        const DBOField& f = field(i);
        const char* c = f.name();
        // The static type of each argument selects the Query overload. Hence long text and long
        // binary are wrapped again, numbers are cast back from the common 32-bit form, and a float
        // goes through floatValue, since number would give its bits.
        switch (f.type()) {
            case dbObid: database.insertValue(c, f.obid()); break;
            case dbString: database.insertValue(c, f.text()); break;
            case dbLongString: database.insertValue(c, LongText(f.text())); break;
            case dbBinary: database.insertValue(c, f.binary()); break;
            case dbLongBinary: database.insertValue(c, LongBinary(f.binary())); break;
            case dbShort: database.insertValue(c, static_cast<short>(f.number())); break;
            case dbInt: database.insertValue(c, static_cast<int>(f.number())); break;
            case dbLong: database.insertValue(c, static_cast<long>(f.number())); break;
            case dbFloat: database.insertValue(c, f.floatValue()); break;
            default: break;
        }
    }
}

void DatabaseObject::addUpdate(Database& database) const {
    // INSERT values and UPDATE SET values are written by one rule.
    addInsert(database);
}

void DatabaseObject::setExtra(std::uint32_t extra) {
    for (int i = 0; i < count(); ++i) {
        DBOField& f = *fields_[i];
        // The same rule as in setTableId: an extra of 0 is kept and every other one is replaced.
        if (f.type() != dbObid || f.obid().extra == 0) continue;
        OBID id = f.obid();
        id.extra = extra;
        f.setObid(id);
    }
}

// ---- dump records ----

namespace {

// Reads straight into the field's storage. The row's own types decide what is read, so they must
// come in the order and kinds that writeField wrote. A type added to one of the two switches is
// needed in the other as well.
void readField(DBOField& f, DumpStream& stream) {
    switch (f.type()) {
        case dbObid: stream.readOBID(*f.obidTarget()); break;
        case dbString:
        case dbLongString: stream.readString(*f.textTarget()); break;
        case dbBinary:
        case dbLongBinary: stream.readBinary(*f.binaryTarget()); break;
        case dbShort: stream.readShort(*f.shortTarget()); break;
        case dbInt: stream.readInt(*f.intTarget()); break;
        case dbLong: stream.readLong(*f.longTarget()); break;
        case dbFloat: stream.readFloat(*f.floatTarget()); break;
        default: break;
    }
}

void writeField(const DBOField& f, DumpStream& stream) {
    switch (f.type()) {
        case dbObid: stream.writeOBID(f.obid()); break;
        case dbString:
        case dbLongString: stream.writeString(f.text()); break;
        case dbBinary:
        case dbLongBinary: stream.writeBinary(f.binary()); break;
        // number answers 32 bits, so the value is narrowed to the short that readField expects
        // back.
        case dbShort: stream.writeShort(static_cast<short>(f.number())); break;
        case dbInt: stream.writeInt(f.number()); break;
        case dbLong: stream.writeLong(f.number()); break;
        case dbFloat: stream.writeFloat(f.floatValue()); break;
        default: break;
    }
}

}  // namespace

int DatabaseObject::readFields(DumpStream& stream) {
    // Tested before the loop so that a row without columns also fails on a bad stream.
    if (!stream.good()) return -1;
    for (int i = 0; i < count(); ++i) {
        readField(*fields_[i], stream);
        // Stops at the first failure. The fields before it already hold the new values, so after
        // -1 the row may be a mixture of old and new.
        if (stream.fail()) return -1;
    }
    return 0;
}

int DatabaseObject::read(DumpStream& stream) {
    if (readFields(stream) != 0) return -1;
    // A row without columns reads nothing, so only the skip meets the end of the file.
    if (stream.skipRecord() != 0 && count() == 0) return -1;
    // A row with columns succeeds even if the skip failed, because all its values had been read by
    // then.
    return 0;
}

int DatabaseObject::readExactly(DumpStream& stream) {
    if (readFields(stream) != 0) return -1;
    // Unlike read, this passes on the answer of finishRecord whatever the number of columns, so a
    // complete set of fields is not enough for success.
    return stream.finishRecord();
}

int DatabaseObject::write(DumpStream& stream) const {
    for (int i = 0; i < count(); ++i) {
        writeField(field(i), stream);
        // Returns before endRecord, so a record that failed midway is not closed.
        if (stream.fail()) return -1;
    }
    stream.endRecord();
    // Checked again after the record end, so a failure in writing the end counts too, also for a
    // row without columns.
    return stream.good() ? 0 : -1;
}
