// A writer of dump-file bytes for tests, built from the dump format itself rather than from
// DumpStream, so that fixtures standing for 6.1 dump files are independent of the reader
// they test.
//
// A dump file is a sequence of XDR records with record marking: each record is one or more
// fragments, a fragment a 4-byte big-endian header (top bit set in the record's last
// fragment, the low 31 bits the data length) and its data. Record 1 holds the tag string;
// every further record one row. Field codings: strings (also identifiers in their text
// form, empty for nil) as a 4-byte length, the bytes and zero padding to a multiple of 4;
// ints, shorts (sign-extended), longs and dates as 4-byte two's complement; floats as IEEE
// single precision; binaries as the count, then the count again, the bytes and padding.
//
//     dumpfixture::DumpFile file;                         // header record with the tag
//     file.record(dumpfixture::DumpRecord().obid(id).string("name").integer(3));
//     file.record(row, {8, 5});                           // fragments of 8, 5, then the rest
//     temp.write("project12.tbl", file.bytes());
//
// Damaged files: raw() appends bytes as they are, cut() gives the file's first n bytes.
#pragma once

#include "orb/OBID.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

namespace dumpfixture {

// The tag of a dump file's header record.
constexpr const char* kTag = "Vexlar-4.0/01";
constexpr std::uint32_t kLastFragmentBit = 0x80000000u;
constexpr std::size_t kXdrUnit = 4;

// ---- XDR pieces ----

inline std::string word(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

inline std::string padding(std::size_t length) {
    return std::string((kXdrUnit - length % kXdrUnit) % kXdrUnit, '\0');
}

inline std::string xdrInt(std::int32_t value) {
    return word(static_cast<std::uint32_t>(value));
}

inline std::string xdrFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return word(bits);
}

inline std::string xdrString(const std::string& text) {
    return word(static_cast<std::uint32_t>(text.size())) + text + padding(text.size());
}

inline std::string xdrBinary(const std::string& bytes) {
    std::string count = word(static_cast<std::uint32_t>(bytes.size()));
    return count + count + bytes + padding(bytes.size());
}

// The dump text of an identifier: empty for the nil identifier, else its text form.
inline std::string obidText(const OBID& id) {
    return id.isNil() ? std::string() : std::string(id.asString().chars());
}

inline std::string fragmentHeader(std::uint32_t length, bool last) {
    return word(length | (last ? kLastFragmentBit : 0u));
}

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

// ---- a whole file ----

class DumpFile {
public:
    // A file that starts with the header record holding tag, in one fragment.
    explicit DumpFile(const std::string& tag = kTag) { record(DumpRecord().string(tag)); }

    // A file with no records yet (not even the header).
    static DumpFile empty() { return DumpFile(nullptr); }

    // The record in one (last) fragment.
    DumpFile& record(const DumpRecord& row) { return record(row, {}); }
    // The record in fragments: one of each given size, then the last with the rest of the
    // data (possibly empty). The sizes must not add up to more than the record's data.
    DumpFile& record(const DumpRecord& row, std::initializer_list<std::size_t> sizes) {
        const std::string& data = row.data();
        std::size_t at = 0;
        for (std::size_t size : sizes) {
            bytes_ += fragmentHeader(static_cast<std::uint32_t>(size), false) + data.substr(at, size);
            at += size;
        }
        std::string rest = at < data.size() ? data.substr(at) : std::string();
        bytes_ += fragmentHeader(static_cast<std::uint32_t>(rest.size()), true) + rest;
        return *this;
    }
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
    bool writeTo(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        return static_cast<bool>(out);
    }

private:
    explicit DumpFile(std::nullptr_t) {}

    std::string bytes_;
};

}  // namespace dumpfixture
