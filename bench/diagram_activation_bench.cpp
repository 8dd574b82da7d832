// Deactivating and activating one graph diagram version of 10,000 parts (2,500 nodes and 2,500
// connectors, each from one node to the next with two segments), in parts per second
// (items_per_second). A deactivation loads every part, writes the background file, removes the
// rows and stores the file in the file's history; an activation restores the file, reads it and
// writes every part back as a row under a new identifier. Each runs in its own committed
// transaction, as a request does.
//
// The world is the diagram versions' test fixture (tests/repository/diagram/
// DiagramVersionFixture.h): a real database file and file store in a temporary directory, the
// project's tables, the class records and a client holding the owner's role. It is made once
// before the benchmark runs.
//
//     ZQ_HOME=$PWD/home build/bench/bench/diagram_activation_bench
#include "tests/repository/diagram/DiagramVersionFixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace diagramversiontest;

constexpr int kNodes = 2500;
constexpr int kSegmentsPerConnector = 2;
constexpr int kParts = kNodes * (2 + kSegmentsPerConnector);

class ActivationWorld : public DiagramVersionTest {
public:
    // The fixture set up and the graph stored; false after a failed check of the fixture
    // (GoogleTest printed it) or a refused save.
    bool build() {
        SetUp();
        if (HasFailure()) return false;
        graph = newGraph();
        const int stored = storeContent<FSGraph>(graph, [](FSGraph& info) {
            std::vector<FINode*> nodes;
            for (int i = 0; i < kNodes; ++i) {
                nodes.push_back(new FINode(&info, String("Class")));
                nodes.back()->setPosition(static_cast<float>(i), 0.5f);
            }
            for (int i = 0; i < kNodes; ++i) {
                FIConnector* connector = new FIConnector(&info, String("assoc"), nodes[i], nodes[(i + 1) % kNodes]);
                FISegment* last = nullptr;
                for (int s = 0; s < kSegmentsPerConnector; ++s) {
                    last = new FISegment(&info, String("assoc"), connector, last);
                }
            }
        });
        ExceptionHandler::instance().clear();
        return stored == 0 && !HasFailure();
    }
    void finish() {
        graph = Graph();
        TearDown();
    }
    void TestBody() override {}

    // One deactivation and one activation: 0 or -1.
    int cycle() {
        const Diagram diagram = asDiagram(graph);
        if (deactivate(diagram) != 0) return -1;
        graph.get()->clearCache();
        return activate(diagram);
    }

    Graph graph;
};

void BM_DeactivateAndActivate(benchmark::State& state) {
    ActivationWorld world;
    if (!world.build()) {
        state.SkipWithError("the world could not be built");
        return;
    }
    for (auto _ : state) {
        if (world.cycle() != 0) {
            state.SkipWithError("a cycle failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kParts);
    world.finish();
}
BENCHMARK(BM_DeactivateAndActivate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
