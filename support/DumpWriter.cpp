// The dump-file writer of tests and benchmarks: XDR pieces, record marking, whole files.
#include "support/DumpWriter.h"

#include "orb/OBID.h"

#include <cstring>
#include <fstream>

namespace dumpwriter {

namespace {

// Turns C++ values into the bytes of a dump file. The small functions code one field each, a
// DumpRecord joins their strings, and markedRecord cuts the joined data into fragments with a
// header word in front of each. DumpFile collects the marked records in memory, while
// DumpFileStream writes each one out at once; both constructors that take a tag put its record
// first.
constexpr int kWordBytes = 4;
constexpr int kBitsPerByte = 8;

}  // namespace

std::string word(std::uint32_t value) {
    std::string bytes(kWordBytes, '\0');
    // The highest byte goes first whatever the machine's own order: 0x00000102 is shifted by 24,
    // 16, 8 and 0 and gives the bytes 0, 0, 1, 2.
    for (int i = 0; i < kWordBytes; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (kBitsPerByte * (kWordBytes - 1 - i)));
    return bytes;
}

std::string padding(std::size_t length) {
    // The outer remainder turns a full unit into nothing: length 5 gives 3 zero bytes, length 8
    // gives (4 - 0) % 4 = 0.
    return std::string((kXdrUnit - length % kXdrUnit) % kXdrUnit, '\0');
}

std::string xdrInt(std::int32_t value) {
    return word(static_cast<std::uint32_t>(value));
}

std::string xdrFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return word(bits);
}

std::string xdrString(const std::string& text) {
    return word(static_cast<std::uint32_t>(text.size())) + text + padding(text.size());
}

std::string xdrBinary(const std::string& bytes) {
    std::string count = word(static_cast<std::uint32_t>(bytes.size()));
    return count + count + bytes + padding(bytes.size());
}

std::string obidText(const OBID& id) {
    return id.isNil() ? std::string() : std::string(id.asString().chars());
}

std::string fragmentHeader(std::uint32_t length, bool last) {
    return word(length | (last ? kLastFragmentBit : 0u));
}

std::string markedRecord(const DumpRecord& row, std::initializer_list<std::size_t> sizes) {
    const std::string& data = row.data();
    std::string marked;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        marked += fragmentHeader(static_cast<std::uint32_t>(size), false) + data.substr(at, size);
        at += size;
    }
    // Sizes that use up the data leave an empty rest, which still gets its header, since only the
    // last fragment carries the end bit.
    std::string rest = at < data.size() ? data.substr(at) : std::string();
    marked += fragmentHeader(static_cast<std::uint32_t>(rest.size()), true) + rest;
    return marked;
}

DumpFile::DumpFile(const std::string& tag) { record(DumpRecord().string(tag)); }

DumpFile& DumpFile::record(const DumpRecord& row, std::initializer_list<std::size_t> sizes) {
    bytes_ += markedRecord(row, sizes);
    return *this;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Closing flushes buffered bytes, so the state is read after it; a failed open shows here too.
    return static_cast<bool>(out);
}

bool DumpFile::writeTo(const std::string& path) const { return writeBytes(path, bytes_); }

DumpFileStream::DumpFileStream(const std::string& path, const std::string& tag)
    : out_(path, std::ios::binary | std::ios::trunc) {
    record(DumpRecord().string(tag));
}

DumpFileStream& DumpFileStream::record(const DumpRecord& row) {
    const std::string marked = markedRecord(row);
    out_.write(marked.data(), static_cast<std::streamsize>(marked.size()));
    return *this;
}

bool DumpFileStream::close() {
    out_.close();
    return static_cast<bool>(out_);
}

}  // namespace dumpwriter
