// Benchmarks of the compressed version store: one store of a known key into histories of 10
// and 10,000 keys (every call reads the whole map and rewrites it), and 64 MiB compressed and
// decompressed by the store's copies beside zlib's own gzip functions doing the same copy
// with the same block size, so that the copies' own cost (the file status, the temporary
// file and its rename) shows.
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "bench/ScratchDirectory.h"
#include "repository/files/CompressedCopy.h"
#include "repository/files/VersionStore.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The bytes of the large copies, and of the version stored into the histories.
constexpr std::size_t kLargeSize = 64u << 20;
constexpr std::size_t kVersionSize = 4096;
// The block size of the store's copies, used by the contenders too.
constexpr unsigned kBlockSize = 4096;
// Seed of the generated texts, so that every run measures the same work.
constexpr unsigned kSeed = 2024;
// Words of the generated text; text of this kind compresses about as source files do.
const char* const kWords[] = {"item",   "version", "history", "store", "map",   "key",
                              "system", "file",    "group",   "phase", "0",     "1",
                              "\n",     "\r\n",    "\t",      "=",     "value", "name"};

std::string generatedText(std::size_t size) {
    std::mt19937 random(kSeed);
    const std::size_t wordCount = sizeof kWords / sizeof kWords[0];
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += kWords[random() % wordCount];
        text += ' ';
    }
    text.resize(size);
    return text;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A history "h" in directory whose map records keys V0 ... V<keys - 1>.
void writeHistory(const ScratchDirectory& directory, int keys) {
    std::filesystem::create_directory(directory.file("h"));
    std::string map = std::to_string(keys) + "\n";
    for (int i = 0; i < keys; ++i) map += std::to_string(i) + "|V" + std::to_string(i) + "\n";
    writeFile(directory.file("h/map"), map);
}

void BM_StoreIntoHistory(benchmark::State& state) {
    ScratchDirectory directory;
    if (!directory.ok()) state.SkipWithError("no scratch directory");
    const int keys = static_cast<int>(state.range(0));
    writeHistory(directory, keys);
    writeFile(directory.file("source"), generatedText(kVersionSize));
    const String base(directory.path().c_str());
    const PathName source(directory.file("source").c_str());
    for (auto _ : state) {
        if (storeVersion(base, "h", "V0", source) != 0) {
            state.SkipWithError("store failed");
            break;
        }
    }
    ExceptionHandler::instance().clear();
}
BENCHMARK(BM_StoreIntoHistory)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The large source and its gzip form, written once.
struct LargeFiles {
    ScratchDirectory directory;
    std::string text = generatedText(kLargeSize);

    LargeFiles() {
        writeFile(directory.file("source"), text);
        compressFile(PathName(directory.file("source").c_str()),
                     PathName(directory.file("packed").c_str()));
    }
};

const LargeFiles& largeFiles() {
    static const LargeFiles made;
    return made;
}

// The same copy through zlib alone: read the source in blocks and gzwrite them.
bool gzwriteCopy(const std::string& source, const std::string& target) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    gzFile out = gzopen(target.c_str(), "wb");
    bool ok = in != nullptr && out != nullptr;
    std::vector<char> block(kBlockSize);
    std::size_t got;
    while (ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0) {
        ok = gzwrite(out, block.data(), static_cast<unsigned>(got)) == static_cast<int>(got);
    }
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) ok = gzclose(out) == Z_OK && ok;
    return ok;
}

// The same copy back through zlib alone: gzread blocks and write them.
bool gzreadCopy(const std::string& source, const std::string& target) {
    gzFile in = gzopen(source.c_str(), "rb");
    std::FILE* out = std::fopen(target.c_str(), "wb");
    bool ok = in != nullptr && out != nullptr;
    std::vector<char> block(kBlockSize);
    int got;
    while (ok && (got = gzread(in, block.data(), kBlockSize)) > 0) {
        const std::size_t size = static_cast<std::size_t>(got);
        ok = std::fwrite(block.data(), 1, size, out) == size;
    }
    if (in != nullptr) ok = gzclose(in) == Z_OK && ok;
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    return ok;
}

void finishLarge(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kLargeSize));
    ExceptionHandler::instance().clear();
}

void BM_CompressFile64MiB(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const PathName source(files.directory.file("source").c_str());
    const PathName target(files.directory.file("ours.gz").c_str());
    for (auto _ : state) {
        if (compressFile(source, target) != 0) state.SkipWithError("compressFile failed");
    }
    finishLarge(state);
}
BENCHMARK(BM_CompressFile64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Gzwrite64MiB(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const std::string source = files.directory.file("source");
    const std::string target = files.directory.file("theirs.gz");
    for (auto _ : state) {
        if (!gzwriteCopy(source, target)) state.SkipWithError("gzwrite failed");
    }
    finishLarge(state);
}
BENCHMARK(BM_Gzwrite64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecompressFile64MiB(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const PathName source(files.directory.file("packed").c_str());
    const PathName target(files.directory.file("ours.out").c_str());
    for (auto _ : state) {
        if (decompressFile(source, target) != 0) state.SkipWithError("decompressFile failed");
    }
    finishLarge(state);
}
BENCHMARK(BM_DecompressFile64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Gzread64MiB(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const std::string source = files.directory.file("packed");
    const std::string target = files.directory.file("theirs.out");
    for (auto _ : state) {
        if (!gzreadCopy(source, target)) state.SkipWithError("gzread failed");
    }
    finishLarge(state);
}
BENCHMARK(BM_Gzread64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
