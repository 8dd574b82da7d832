// Copying a whole system version of 2,000 file versions into a new version of the same
// system, in file versions per second (items_per_second): once when every file version of
// the source is frozen, so that the copy selects each as it is, and once when every one is
// working, so that the copy makes a new file version for each with its contents and commits
// the repository transaction after each.
//
// The world is the system versions' test fixture (tests/repository/version/
// SystemVersionFixture.h): a real database file and file store in a temporary directory, the
// project's tables, the class records and a client holding the owner's role. The source is
// made once before the benchmark runs; each iteration copies it into a new target version.
//
//     ZQ_HOME=$PWD/home build/bench/bench/system_version_copy_bench
#include "tests/repository/version/SystemVersionFixture.h"

#include "repository/core/TransactionOnLevel.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

namespace {

using namespace systemversiontest;

constexpr int kFileVersions = 2000;
constexpr int kFrozen = 2;
constexpr int kWorking = 1;

class CopyWorld : public SystemVersionTest {
public:
    // The fixture set up and a source version linking kFileVersions versions of new files of
    // status; false after a failed check of the fixture (GoogleTest printed it).
    bool build(int status) {
        SetUp();
        if (HasFailure()) return false;
        source = newSystemVersion(1, SystemVersion(), "1");
        for (int i = 0; i < kFileVersions; ++i) {
            link(source, versionOf(("f" + std::to_string(i)).c_str(), status));
        }
        ExceptionHandler::instance().clear();
        return !HasFailure();
    }
    void finish() {
        source = SystemVersion();
        TearDown();
    }
    void TestBody() override {}

    // A new target version, then the copy of the source into it in a level of its own: 0 or
    // -1. The notices of new file versions go to standard output, which is set aside.
    int copyOnce() {
        const SystemVersion target = newSystemVersion(1, SystemVersion(), std::to_string(++made_ + 1).c_str());
        target.get()->setCurrentContext(context);
        std::streambuf* kept = std::cout.rdbuf(nullptr);
        const int result = inTransaction([&] { return target.get()->copy(source, context); });
        std::cout.rdbuf(kept);
        return result;
    }

    SystemVersion source;

private:
    int made_ = 0;
};

void copyBench(benchmark::State& state, int status) {
    CopyWorld world;
    if (!world.build(status)) {
        state.SkipWithError("the world could not be built");
        return;
    }
    for (auto _ : state) {
        if (world.copyOnce() != 0) {
            state.SkipWithError("a copy failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileVersions);
    world.finish();
}

void BM_CopyAllSelected(benchmark::State& state) {
    copyBench(state, kFrozen);
}
BENCHMARK(BM_CopyAllSelected)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyAllNew(benchmark::State& state) {
    copyBench(state, kWorking);
}
BENCHMARK(BM_CopyAllNew)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
