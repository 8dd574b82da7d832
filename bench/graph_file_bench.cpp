// Benchmarks of the graph diagram file: a graph of 5,000 nodes and 5,000 connectors of two
// segments each (every connector from one node to the next, 20,000 records) written by FSGraph
// and read back by it, in records per second. Reading looks up both ends of every connector
// among the records read, each look-up a linear search from the last record, so reading grows
// with the square of the graph's size; the 1,000-node graph shows how.
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "bench/ScratchDirectory.h"
#include "repository/fileinfo/FSGraph.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kSegmentsPerConnector = 2;

// An identifier of the class that no other record of the run has.
OBID benchId(const char* className) {
    static std::uint32_t sequence = 0;
    OBID id(0x0A000001u, 760000000u);
    id.sequence = ++sequence;
    id.className = className;
    id.implemId = 7;
    id.extra = 3;
    return id;
}

// In graph: nodes nodes, and as many connectors, each from a node to the next with its
// segments chained; every record with an identifier of its own (a graph without diagram makes
// none).
void buildGraph(FSGraph& graph, int nodes) {
    std::vector<FINode*> made;
    for (int i = 0; i < nodes; ++i) {
        FINode* node = new FINode(&graph, String("Class"));
        node->id = benchId("Node");
        node->x = static_cast<float>(i);
        node->sizex = 100;
        made.push_back(node);
    }
    for (int i = 0; i < nodes; ++i) {
        FIConnector* connector = new FIConnector(&graph, String("assoc"), nullptr, nullptr);
        connector->id = benchId("Connector");
        connector->fromId = made[i]->id;
        connector->toId = made[(i + 1) % nodes]->id;
        FISegment* last = nullptr;
        for (int s = 0; s < kSegmentsPerConnector; ++s) {
            last = new FISegment(&graph, String("assoc"), connector, last);
            last->id = benchId("Segment");
            last->startx = static_cast<float>(s) * 0.5f;
        }
    }
}

int64_t recordsOf(int nodes) {
    return static_cast<int64_t>(nodes) * (2 + kSegmentsPerConnector);
}

void BM_WriteGraphFile(benchmark::State& state) {
    ScratchDirectory directory;
    if (!directory.ok()) state.SkipWithError("no scratch directory");
    const int nodes = static_cast<int>(state.range(0));
    FSGraph graph;
    buildGraph(graph, nodes);
    const PathName file(directory.file("graph.grf").c_str());
    for (auto _ : state) {
        if (graph.save(file) != 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(recordsOf(nodes)), benchmark::Counter::kIsIterationInvariantRate);
    graph.clear();
    ExceptionHandler::instance().clear();
}
BENCHMARK(BM_WriteGraphFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ReadGraphFile(benchmark::State& state) {
    ScratchDirectory directory;
    if (!directory.ok()) state.SkipWithError("no scratch directory");
    const int nodes = static_cast<int>(state.range(0));
    const PathName file(directory.file("graph.grf").c_str());
    {
        FSGraph graph;
        buildGraph(graph, nodes);
        if (graph.save(file) != 0) state.SkipWithError("save failed");
        graph.clear();
    }
    for (auto _ : state) {
        FSGraph graph;
        if (graph.load(file) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        graph.clear();
        state.ResumeTiming();
    }
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(recordsOf(nodes)), benchmark::Counter::kIsIterationInvariantRate);
    ExceptionHandler::instance().clear();
}
BENCHMARK(BM_ReadGraphFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
