// Loading and searching the file links of one system version: a list of 20,000 links (10,000
// items of the project, each with a "text" and a "data" file, one version of each file linked)
// read afresh, then each link found by its file's name and type, by its item and type, and by
// its file. Every figure is links per second (items_per_second).
//
// The world is the version tests' fixture (tests/repository/version/SystemLinkListFixture.h): a
// real database file in a temporary directory, the project's tables, the class records and a
// client holding the owner's role, the file versions behind the tests' row kind. It is made
// once before the benchmarks run; its links are stored through createLink and committed.
// A load empties the list's cache (clearCache) and reads its members: the list's row, then the
// one joined SELECT of link, file, file version and item rows, each object built or refreshed
// from its row and the four indexes filled. The items, files and versions stay in memory
// meanwhile. Each find goes through the list's read check; the finds visit the links in a fixed
// shuffled order, and each found link is checked against the version it must hold.
//
//     ZQ_HOME=$PWD/home build/bench/bench/file_link_list_bench
#include "tests/repository/version/SystemLinkListFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace systemtest;

constexpr int kItems = 10000;
constexpr const char* kTypes[] = {"text", "data"};
constexpr int kLinks = kItems * 2;

// One linked file: the keys the finds take, and the version its link holds.
struct Entry {
    String name;
    FileType type;
    Item item;
    File file;
    FileVersion version;
};

class LinkListWorld : public SystemLinkListTest {
public:
    // The fixture set up and every link stored and committed; false after a failed check of
    // the fixture (GoogleTest printed it) or a refused link.
    bool build() {
        SetUp();
        for (int i = 0; i < kItems && !HasFailure(); ++i) addItem(i);
        run("COMMIT WORK");
        if (HasFailure() || static_cast<int>(entries_.size()) != kLinks) return false;
        for (Entry& entry : entries_) order.push_back(&entry);
        std::shuffle(order.begin(), order.end(), std::mt19937(93));
        ExceptionHandler::instance().clear();
        return true;
    }
    void finish() {
        order.clear();
        entries_.clear();
        TearDown();
    }
    void TestBody() override {}

    // The list forgotten; the next reader reads its row and links again.
    void forget() { fileListProxy->clearCache(); }
    // The links the list holds, read first when forgotten.
    int32_t loaded() { return fileList->fileLinks().length; }
    SystemFileLink byName(const Entry& entry) { return fileList->find(entry.name, entry.type); }
    SystemFileLink byItem(const Entry& entry) { return fileList->find(entry.item, entry.type); }
    SystemFileLink byFile(const Entry& entry) { return fileList->find(entry.file); }

    std::vector<const Entry*> order;

private:
    void addItem(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%05d", i);
        const Item item = newItem(name);
        for (const char* type : kTypes) {
            const File file = newFile(item, type);
            const FileVersion version = newVersion(file);
            if (fileLink(version).isNull()) {
                std::fprintf(stderr, "link %s %s refused:\n%s", name, type, raisedText().c_str());
                return;
            }
            entries_.push_back({String(name), FileType(type), item, file, version});
        }
    }

    std::vector<Entry> entries_;
};

LinkListWorld* world = nullptr;

void BM_LoadFileLinkList(benchmark::State& state) {
    for (auto _ : state) {
        world->forget();
        if (world->loaded() != kLinks) {
            state.SkipWithError("the list did not load every link");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_LoadFileLinkList)->Unit(benchmark::kMillisecond);

// Every link found once per iteration by find, each holding its entry's version.
template <SystemFileLink (LinkListWorld::*find)(const Entry&)>
void findEach(benchmark::State& state) {
    if (world->loaded() != kLinks) state.SkipWithError("the list did not load every link");
    for (auto _ : state) {
        for (const Entry* entry : world->order) {
            const SystemFileLink found = (world->*find)(*entry);
            if (found.isNull() || SystemFileLink_proxy::fileVersionKey(found)->value() != entry->version) {
                state.SkipWithError("a link was not found");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK_TEMPLATE(findEach, &LinkListWorld::byName)->Name("BM_FindByNameAndType")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(findEach, &LinkListWorld::byItem)->Name("BM_FindByItemAndType")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(findEach, &LinkListWorld::byFile)->Name("BM_FindByFile")->Unit(benchmark::kMillisecond);

}  // namespace

// The world is made before the benchmarks run and taken down after them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    LinkListWorld made;
    const bool ready = made.build();
    if (ready) {
        world = &made;
        benchmark::RunSpecifiedBenchmarks();
        world = nullptr;
    }
    made.finish();
    benchmark::Shutdown();
    return ready ? 0 : 1;
}
