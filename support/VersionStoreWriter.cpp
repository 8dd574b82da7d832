// A writer of compressed-store histories from the store's format (support/VersionStoreWriter.h).
#include "support/VersionStoreWriter.h"

#include "support/DumpWriter.h"

#include <sys/stat.h>

#include <zlib.h>


namespace versionstorewriter {

namespace {

constexpr mode_t kDirectoryMode = 0755;
constexpr char kMapName[] = "map";
constexpr char kSeparator = '|';

}  // namespace

// The position in versions_ becomes the version's file number, so the order of calls matters; a
// repeated key gets a second entry. Returning *this lets calls be chained.
CompressedHistory& CompressedHistory::version(const std::string& key, const std::string& bytes) {
    versions_.emplace_back(key, bytes);
    return *this;
}

std::string CompressedHistory::mapBytes() const {
    // Files are numbered from 0 without gaps, so the size is also the next free number: keys Va
    // and Vb give "2", "0|Va", "1|Vb".
    std::string map = std::to_string(versions_.size()) + "\n";
    for (std::size_t number = 0; number < versions_.size(); ++number)
        map += std::to_string(number) + kSeparator + versions_[number].first + "\n";
    return map;
}

bool CompressedHistory::writeTo(const std::string& base, const std::string& name) const {
    const std::string directory = base + "/" + name;
    // mkdir makes one level and fails on an existing path, so a second write of the same history
    // returns false before touching its files.
    if (::mkdir(directory.c_str(), kDirectoryMode) != 0) return false;
    for (std::size_t number = 0; number < versions_.size(); ++number) {
        if (!writeGzipFile(directory + "/" + std::to_string(number), versions_[number].second)) return false;
    }
    // The map comes last: when a version fails, the directory stays behind with the files written
    // so far but no map.
    return dumpwriter::writeBytes(directory + "/" + kMapName, mapBytes());
}

bool writeGzipFile(const std::string& path, const std::string& bytes) {
    // zlib would write a header and trailer even for no data, so empty bytes bypass it.
    if (bytes.empty()) return dumpwriter::writeBytes(path, bytes);
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const int written = gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing flushes buffered data, so a write error may show only here; it runs after a short
    // write too, to release the file.
    const int closed = gzclose(file);
    return written == static_cast<int>(bytes.size()) && closed == Z_OK;
}

}  // namespace versionstorewriter
