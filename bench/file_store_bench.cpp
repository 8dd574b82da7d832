// Benchmarks of the file store's directories: a 64 MiB file stored into a history and
// retrieved from it through FSDir, as text and as binary, beside the compressed version
// store's own calls doing the same, so that what FSDir adds shows (the checks for the
// directory and the history when storing; for text the temporary file and the copy that drops
// every CR when retrieving).
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "bench/GeneratedText.h"
#include "bench/ScratchDirectory.h"
#include "repository/files/FSDir.h"
#include "repository/files/VersionStore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The bytes of the stored file.
constexpr std::size_t kLargeSize = 64u << 20;
constexpr char kHistory[] = "h";
// The key FSDir is given; the store is given it with the "V" FSDir puts before it.
constexpr char kKey[] = "k";
constexpr char kStoreKey[] = "Vk";
constexpr int kNow = 1;
// The benchmarks' argument: 0 text, 1 binary.
constexpr int kText = 0;
constexpr int kBinary = 1;

// The directory "d" with a history holding the large file under the key, made once.
struct StoredFile {
    ScratchDirectory scratch;
    FSDir dir{String(scratch.file("d").c_str())};
    PathName source{scratch.file("source").c_str()};
    PathName target{scratch.file("target").c_str()};
    bool ok = false;

    StoredFile() {
        writeFile(scratch.file("source"), generatedText(kLargeSize));
        ok = scratch.ok() && dir.storeVersion(source, kHistory, kKey, kBinary, kNow) == 0;
    }
};

StoredFile& storedFile() {
    static StoredFile made;
    return made;
}

void finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeSize));
    ExceptionHandler::instance().clear();
}

void BM_FSDirStoreVersion64MiB(benchmark::State& state) {
    StoredFile& files = storedFile();
    if (!files.ok) state.SkipWithError("no stored file");
    const int isBinary = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (files.dir.storeVersion(files.source, kHistory, kKey, isBinary, kNow) != 0) {
            state.SkipWithError("FSDir::storeVersion failed");
        }
    }
    finish(state);
}
BENCHMARK(BM_FSDirStoreVersion64MiB)->Arg(kText)->Arg(kBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StoreVersion64MiB(benchmark::State& state) {
    StoredFile& files = storedFile();
    if (!files.ok) state.SkipWithError("no stored file");
    const String backup = files.dir.backupDir();
    for (auto _ : state) {
        if (storeVersion(backup, kHistory, kStoreKey, files.source) != 0) state.SkipWithError("storeVersion failed");
    }
    finish(state);
}
BENCHMARK(BM_StoreVersion64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FSDirRetrieveVersion64MiB(benchmark::State& state) {
    StoredFile& files = storedFile();
    if (!files.ok) state.SkipWithError("no stored file");
    const int isBinary = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (files.dir.retrieveVersion(files.target, kHistory, kKey, isBinary, kNow) != 0) {
            state.SkipWithError("FSDir::retrieveVersion failed");
        }
    }
    finish(state);
}
BENCHMARK(BM_FSDirRetrieveVersion64MiB)->Arg(kText)->Arg(kBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RetrieveVersion64MiB(benchmark::State& state) {
    StoredFile& files = storedFile();
    if (!files.ok) state.SkipWithError("no stored file");
    const String backup = files.dir.backupDir();
    for (auto _ : state) {
        if (retrieveVersion(backup, kHistory, kStoreKey, files.target) != 0) {
            state.SkipWithError("retrieveVersion failed");
        }
    }
    finish(state);
}
BENCHMARK(BM_RetrieveVersion64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
