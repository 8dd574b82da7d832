// Fuzz target: custom text files (base/CustomFileFormat.h), read with the custom-file reader
// (base/CustomFileInput.h) as the message catalogue, the dump-on list and the phases files
// are read: typed fields, record by record.
//
// Input: a byte for the number of fields in a record (1 to kMaxFields), one byte per field
// for its type (every extractor's type), a byte whose low bit makes empty fields allowed,
// then the file's bytes.
//
// Checks: reading ends at the end of the file or with an error on the stack, within one
// record per byte of the file; the records read are written with the custom-file writer and
// read again with the same layout: the same values.
#include "fuzz/support/FuzzSupport.h"

#include "base/CustomFileInput.h"
#include "base/CustomFileOutput.h"
#include "base/String.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr unsigned kMaxFields = 8;
// The reader keeps one field's text and the values of a record.
constexpr std::size_t kLengthFactor = 4;
// Digits enough that a float or double written reads back as itself.
constexpr int kExactPrecision = 17;

using Value = std::variant<String, char, unsigned char, short, unsigned short, int, unsigned int, long,
                           unsigned long, float, double>;
using Record = std::vector<Value>;

Value valueOfKind(unsigned kind) {
    Value value;
    switch (kind % std::variant_size_v<Value>) {
    case 0: value = String(); break;
    case 1: value = char(); break;
    case 2: value = static_cast<unsigned char>(0); break;
    case 3: value = short(); break;
    case 4: value = static_cast<unsigned short>(0); break;
    case 5: value = int(); break;
    case 6: value = 0u; break;
    case 7: value = 0L; break;
    case 8: value = 0UL; break;
    case 9: value = 0.0f; break;
    default: value = 0.0; break;
    }
    return value;
}

template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameValue(const Value& a, const Value& b) {
    return a.index() == b.index() &&
           std::visit([&b](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

// A record of one empty text writes as a blank line, which readers skip: such a record
// cannot come back.
bool blankRecord(const Record& record) {
    const String* text = record.size() == 1 ? std::get_if<String>(&record[0]) : nullptr;
    return text != nullptr && text->isEmpty();
}

// Reads every record of path with layout; answers whether the whole file read.
bool readRecords(const String& path, const Record& layout, bool emptyAllowed, std::size_t fileSize,
                 std::vector<Record>& records, const fuzzsupport::Run& run) {
    CustomInputFile in(path);
    fuzzsupport::check(!in.bad(), "a custom file written just now does not open");
    while (!in.eof()) {
        fuzzsupport::check(records.size() <= fileSize, "more records than bytes in the file");
        Record record = layout;
        if (emptyAllowed) in >> allowEmpty;
        for (Value& value : record) std::visit([&in](auto& target) { in >> target; }, value);
        in >> endRecord;
        if (in.fail()) {
            run.expectError("a custom file read that failed");
            return false;
        }
        records.push_back(record);
    }
    return true;
}

void writeRecords(const String& path, const std::vector<Record>& records) {
    CustomOutputFile out(path);
    out.precision(kExactPrecision);
    for (const Record& record : records) {
        for (const Value& value : record) std::visit([&out](const auto& field) { out << field; }, value);
        out << endRecord;
    }
    // Closing gives up the stream's buffer, which leaves it bad: the writes are checked before.
    fuzzsupport::check(!out.fail(), "records read from a custom file do not write back");
    out.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    fuzzsupport::Input input(data, size);
    Record layout(1 + input.byte() % kMaxFields);
    for (Value& value : layout) value = valueOfKind(input.byte());
    const bool emptyAllowed = (input.byte() & 1) != 0;
    const std::string bytes = input.rest();
    const String path = fuzzsupport::scratch().write("custom", bytes).c_str();

    std::vector<Record> records;
    if (!readRecords(path, layout, emptyAllowed, bytes.size(), records, run)) return 0;
    const String copy = fuzzsupport::scratch().file("custom.copy").c_str();
    writeRecords(copy, records);
    std::vector<Record> again;
    fuzzsupport::check(readRecords(copy, layout, emptyAllowed, 2 * bytes.size() + 1, again, run),
                       "records written by the custom-file writer do not read back");
    records.erase(std::remove_if(records.begin(), records.end(), blankRecord), records.end());
    fuzzsupport::check(again.size() == records.size(), "records read back are of another number");
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t f = 0; f < layout.size(); ++f) {
            fuzzsupport::check(sameValue(records[r][f], again[r][f]), "a field read back holds another value");
        }
    }
    return 0;
}
