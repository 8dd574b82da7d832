// A writer of dump-file bytes for tests and benchmarks, built from the dump format itself
// rather than from DumpStream, so that files standing for 6.1 dump files are independent of
// the reader they exercise.
//
// A dump file is a sequence of XDR records with record marking: each record is one or more
// fragments, a fragment a 4-byte big-endian header (top bit set in the record's last
// fragment, the low 31 bits the data length) and its data. Record 1 holds the tag string;
// every further record one row. Field codings: strings (also identifiers in their text
// form, empty for nil) as a 4-byte length, the bytes and zero padding to a multiple of 4;
// ints, shorts (sign-extended), longs and dates as 4-byte two's complement; floats as IEEE
// single precision; binaries as the count, then the count again, the bytes and padding.
//
//     dumpwriter::DumpFile file;                          // header record with the tag
//     file.record(dumpwriter::DumpRecord().obid(id).string("name").integer(3));
//     file.record(row, {8, 5});                           // fragments of 8, 5, then the rest
//     temp.write("project12.tbl", file.bytes());
//
// Damaged files: raw() appends bytes as they are, cut() gives the file's first n bytes. A
// large file is written record by record with DumpFileStream, which holds one record only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

class OBID;

namespace dumpwriter {

// The tag of a dump file's header record.
constexpr const char* kTag = "Vexlar-4.0/01";
constexpr std::uint32_t kLastFragmentBit = 0x80000000u;
constexpr std::size_t kXdrUnit = 4;

// ---- XDR pieces ----

std::string word(std::uint32_t value);
std::string padding(std::size_t length);
std::string xdrInt(std::int32_t value);
std::string xdrFloat(float value);
std::string xdrString(const std::string& text);
std::string xdrBinary(const std::string& bytes);
// The dump text of an identifier: empty for the nil identifier, else its text form.
std::string obidText(const OBID& id);
std::string fragmentHeader(std::uint32_t length, bool last);

// ---- one record's data, field by field ----

class DumpRecord {
public:
    DumpRecord& string(const std::string& text) { return raw(xdrString(text)); }
    DumpRecord& obid(const OBID& id) { return string(obidText(id)); }
    DumpRecord& integer(std::int32_t value) { return raw(xdrInt(value)); }
    DumpRecord& shortValue(short value) { return integer(value); }
    DumpRecord& floatValue(float value) { return raw(xdrFloat(value)); }
    DumpRecord& binary(const std::string& bytes) { return raw(xdrBinary(bytes)); }
    // Bytes appended as they are.
    DumpRecord& raw(const std::string& bytes) {
        data_ += bytes;
        return *this;
    }

    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// The marked form of a record: a fragment of each given size, then the last with the rest of
// the data (possibly empty). The sizes must not add up to more than the record's data.
std::string markedRecord(const DumpRecord& row, std::initializer_list<std::size_t> sizes = {});

// Writes bytes to path, replacing the file; answers whether the writes and the close worked.
// The writers of this folder write their files through it.
bool writeBytes(const std::string& path, const std::string& bytes);

// ---- a whole file in memory ----

class DumpFile {
public:
    // A file that starts with the header record holding tag, in one fragment.
    explicit DumpFile(const std::string& tag = kTag);

    // A file with no records yet (not even the header).
    static DumpFile empty() { return DumpFile(nullptr); }

    // The record in one (last) fragment.
    DumpFile& record(const DumpRecord& row) { return record(row, {}); }
    // The record in fragments, as markedRecord makes them.
    DumpFile& record(const DumpRecord& row, std::initializer_list<std::size_t> sizes);
    // Bytes appended as they are (damaged or hand-made marking).
    DumpFile& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }

    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // The first count bytes of the file.
    std::string cut(std::size_t count) const { return bytes_.substr(0, count); }

    // Writes the bytes to path, replacing the file; answers whether that worked.
    bool writeTo(const std::string& path) const;

private:
    explicit DumpFile(std::nullptr_t) {}

    std::string bytes_;
};

// ---- a whole file written as it is made ----

class DumpFileStream {
public:
    // Creates (replaces) the file at path and writes the header record holding tag.
    explicit DumpFileStream(const std::string& path, const std::string& tag = kTag);

    // Appends the record in one fragment.
    DumpFileStream& record(const DumpRecord& row);
    // Closes the file; answers whether every write worked.
    bool close();

private:
    std::ofstream out_;
};

}  // namespace dumpwriter
