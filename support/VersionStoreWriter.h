// A writer of histories of the compressed version store for tests, benchmarks and the sample
// repository, built from the store's format itself rather than through the store, so that the
// histories standing for a repository's file store are independent of the code that reads
// them.
//
// A history is a directory: the map file "map", text with LF line ends (the counter, the
// number the next new key's file gets, then one line "file|key" per stored version), and one
// gzip file (RFC 1952) per version, named by its number from "0" on. An empty version is an
// empty file, without gzip header, as the store keeps it.
//
//     versionstorewriter::CompressedHistory history;
//     history.version("Vabc", bytes);                // file "0", map line "0|Vabc"
//     history.writeTo(dir + "/BACKUP", "name");      // dir/BACKUP/name/{map,0}
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace versionstorewriter {

class CompressedHistory {
public:
    // Appends a version stored under key (the key as the store records it: "V" and the
    // version's name).
    CompressedHistory& version(const std::string& key, const std::string& bytes);

    // The map file's bytes.
    std::string mapBytes() const;

    // Makes the history directory name in base (which must exist) and writes the map and
    // the version files; answers whether every write worked.
    bool writeTo(const std::string& base, const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> versions_;
};

// The gzip form of bytes at zlib's default level, as the store writes a version; empty
// bytes give an empty file.
bool writeGzipFile(const std::string& path, const std::string& bytes);

}  // namespace versionstorewriter
