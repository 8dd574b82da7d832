// Benchmarks of the edit-history program as the conversion's reader of the 6.1 file store
// uses it: a module created from an empty file, 100 versions of a 2,000-line file stored as
// named edits ("-u -i file -name V<n>") and every version extracted by name ("-e V<n> -o
// target -fw"), all at verbosity 0 in a storage directory of real files.
#include "base/ExceptionHandler.h"
#include "bench/ScratchDirectory.h"
#include "convert/FscMain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Lines of the stored file and versions stored.
constexpr int kLineCount = 2000;
constexpr int kVersionCount = 100;
// Lines changed between two versions.
constexpr int kChangesPerVersion = 20;
// Seed of the version texts, so that every run measures the same work.
constexpr unsigned kSeed = 2024;
// The module's name: the stored file's name.
const char* const kModule = "file.txt";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The texts of the versions: a 2,000-line file, each version with some lines replaced,
// inserted or deleted from the one before.
std::vector<std::string> versionTexts() {
    std::mt19937 random(kSeed);
    std::vector<std::string> lines;
    for (int i = 0; i < kLineCount; ++i) lines.push_back("line " + std::to_string(i) + " of the stored file");
    std::vector<std::string> texts;
    for (int version = 1; version <= kVersionCount; ++version) {
        for (int change = 0; change < kChangesPerVersion; ++change) {
            std::size_t at = random() % lines.size();
            std::string text = "version " + std::to_string(version) + " change " + std::to_string(change);
            switch (change % 3) {
                case 0: lines[at] = text; break;
                case 1: lines.insert(lines.begin() + static_cast<long>(at), text); break;
                default: lines.erase(lines.begin() + static_cast<long>(at)); break;
            }
        }
        std::string joined;
        for (const std::string& line : lines) joined += line + "\n";
        texts.push_back(joined);
    }
    return texts;
}

// The working files of the versions, written once.
struct Versions {
    ScratchDirectory directory;
    std::vector<std::string> texts = versionTexts();
    std::vector<std::string> files;

    Versions() {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            files.push_back(directory.file("version" + std::to_string(i + 1)));
            writeFile(files.back(), texts[i]);
        }
        writeFile(directory.file("empty"), "");
    }
};

const Versions& versions() {
    static const Versions made;
    return made;
}

std::string editName(int version) { return "V" + std::to_string(version); }

bool createModule(const std::string& store) {
    std::string empty = versions().directory.file("empty");
    return runFsc(kModule, "-create", "-i", empty.c_str(), "-p", store.c_str(), "-v", "0",
                  static_cast<const char*>(nullptr)) == 0;
}

bool storeVersion(const std::string& store, int version) {
    std::string name = editName(version);
    const std::string& file = versions().files[static_cast<std::size_t>(version - 1)];
    return runFsc(kModule, "-u", "-i", file.c_str(), "-name", name.c_str(), "-p", store.c_str(), "-v", "0",
                  static_cast<const char*>(nullptr)) == 0;
}

bool extractVersion(const std::string& store, int version, const std::string& target) {
    std::string name = editName(version);
    return runFsc(kModule, "-e", name.c_str(), "-o", target.c_str(), "-fw", "-p", store.c_str(), "-v", "0",
                  static_cast<const char*>(nullptr)) == 0;
}

// A module holding every version, for the extraction benchmark.
bool storeAll(const std::string& store) {
    if (!createModule(store)) return false;
    for (int version = 1; version <= kVersionCount; ++version) {
        if (!storeVersion(store, version)) return false;
    }
    return true;
}

void BM_StoreAndExtract100Versions(benchmark::State& state) {
    if (!versions().directory.ok()) state.SkipWithError("no scratch directory");
    for (auto _ : state) {
        ScratchDirectory store;
        std::string target = store.file("target");
        std::string storePath = store.file("");
        if (!store.ok() || !storeAll(storePath)) {
            state.SkipWithError("storing failed");
            break;
        }
        for (int version = 1; version <= kVersionCount; ++version) {
            if (!extractVersion(storePath, version, target)) {
                state.SkipWithError("extraction failed");
                break;
            }
        }
        if (readFile(target) != versions().texts.back()) state.SkipWithError("wrong text extracted");
    }
    ExceptionHandler::instance().clear();
}
BENCHMARK(BM_StoreAndExtract100Versions)->Unit(benchmark::kMillisecond);

void BM_ExtractOldestOf100Versions(benchmark::State& state) {
    ScratchDirectory store;
    std::string storePath = store.file("");
    if (!store.ok() || !storeAll(storePath)) state.SkipWithError("storing failed");
    std::string target = store.file("target");
    for (auto _ : state) {
        if (!extractVersion(storePath, 1, target)) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    if (readFile(target) != versions().texts.front()) state.SkipWithError("wrong text extracted");
    ExceptionHandler::instance().clear();
}
BENCHMARK(BM_ExtractOldestOf100Versions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
