// Variable: binding of result columns to the caller's variables, and the conversion of an
// untyped result field into each value type.
#include "database/Variable.h"

#include "base/Date.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/DirectoryText.h"
#include "database/NilObidText.h"
#include "database/ResultRow.h"
#include "orb/OBID.h"

#include <cstring>

namespace {

OBID identifierOf(const String& text) {
    OBID id;
    // The nil text is answered before any parsing, with the identifier as it was constructed.
    if (text == kNilObidText) return id;
    // A fresh identifier is answered, so nothing that the failed parse may have left in id reaches
    // the caller.
    if (id.fromString(text) != 0) return OBID();
    return id;
}

float floatOf(std::int32_t bits) {
    float value;
    static_assert(sizeof value == sizeof bits, "a float column holds 32 bits");
    // The bytes are copied because a cast would convert the number: the bits 0x3F800000 must give
    // 1.0, not 1065353216.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

// The pointer's type selects the overload, which records the matching type code. The casts in
// deliver rely on this pairing, so a new value type needs its constructor and its case together;
// the constructor taking a bare void pointer stays private for the same reason.
Variable::Variable(OBID* target) : Variable(dbObid, target) {}
Variable::Variable(DirectoryText* target) : Variable(dbDirectory, target) {}
Variable::Variable(PathName* target) : Variable(dbPath, target) {}
Variable::Variable(VersionNumber* target) : Variable(dbVersion, target) {}
Variable::Variable(String* target) : Variable(dbString, target) {}
Variable::Variable(Binary* target) : Variable(dbBinary, target) {}
Variable::Variable(Date* target) : Variable(dbDate, target) {}
Variable::Variable(short* target) : Variable(dbShort, target) {}
Variable::Variable(int* target) : Variable(dbInt, target) {}
Variable::Variable(long* target) : Variable(dbLong, target) {}
Variable::Variable(float* target) : Variable(dbFloat, target) {}

// Const covers the Variable only: the caller's variable is overwritten at each call, so a value to
// be kept must be copied before the next one.
void Variable::deliver(const ResultField& field) const {
    switch (type_) {
    case dbObid:
        *static_cast<OBID*>(target_) = identifierOf(field.text);
        break;
    case dbDirectory:
        *static_cast<DirectoryText*>(target_) = dirOrDot(field.text);
        break;
    case dbPath:
        *static_cast<PathName*>(target_) = PathName(field.text);
        break;
    case dbVersion:
        static_cast<VersionNumber*>(target_)->set(field.text);
        break;
    case dbString:
        *static_cast<String*>(target_) = field.text;
        break;
    case dbBinary:
        *static_cast<Binary*>(target_) = field.binary;
        break;
    case dbDate:
        *static_cast<Date*>(target_) = Date(field.number);
        break;
    case dbShort:
        *static_cast<short*>(target_) = static_cast<std::int16_t>(field.number & 0xFFFF);
        // The upper half is dropped and bit 15 becomes the sign: 65535 is stored as -1 and 40000
        // as -25536.
        break;
    case dbInt:
        *static_cast<int*>(target_) = field.number;
        break;
    case dbLong:
        *static_cast<long*>(target_) = field.number;
        break;
    case dbFloat:
        *static_cast<float*>(target_) = floatOf(field.number);
        break;
    default:
        // Long values never become Variables; they go to the query's long-value holder.
        break;
    }
}

VariableList::~VariableList() {
    // Deletes the Variables that add made with new, so whatever is appended must come from new
    // too. The targets belong to the caller and are left alone.
    clearAndDestroy();
}
