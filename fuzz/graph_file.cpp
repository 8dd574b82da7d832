// Fuzz target: the graph diagram file ("@(#)GRAPH 1.0", its nodes, connected nodes, connectors
// and segments) as a graph file info reads it (repository/fileinfo/FSGraph.h: load), with the
// stored records of its parts, properties, labels and item references (FSComponent.h,
// FSProperty.h, FSLabel.h, FSCompItemRef.h).
//
// Input: the file's bytes.
//
// Checks: the load answers 0, or -1 with an error on the stack, and leaves the directory as it
// was; whatever it read has a faithful form (every connected node nested under what it hangs
// on, every segment on its connector's chain), so the graph saves, loaded or not. A graph that
// loaded is written, read back and written again twice: the third file is the first (each pass
// turns the nodes, the connectors and a part's properties round, as the format stores them last
// first). A graph whose texts hold a CR at a line's end is not compared: a line end read as
// CR LF loses that CR.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "orb/ORB_admin.h"
#include "repository/Registration.h"
#include "repository/fileinfo/FSGraph.h"

#include <string>

namespace {

// The graph keeps every text read and a record per node, connected node, connector, segment,
// label, reference and property.
constexpr std::size_t kLengthFactor = 8;

bool endsLineInCr(const String& text) {
    const char* chars = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        const bool lineEnd = i + 1 == text.length() || chars[i + 1] == '\n';
        if (chars[i] == '\r' && lineEnd) return true;
    }
    return false;
}

bool comparablePart(const FIPart& part) {
    for (int i = 0; i < part.properties.count(); ++i) {
        const FIProperty* property = part.properties.at(i);
        if (endsLineInCr(property->name) || endsLineInCr(property->value)) return false;
    }
    return true;
}

bool comparable(const FIGraph& graph) {
    for (int c = 0; c < graph.components().count(); ++c) {
        const FIComponent* component = graph.components().at(c);
        if (endsLineInCr(component->type) || !comparablePart(*component)) return false;
        for (int l = 0; l < component->labels.count(); ++l) {
            const FILabel* label = component->labels.at(l);
            if (endsLineInCr(label->type) || endsLineInCr(label->value) || !comparablePart(*label)) return false;
            for (int r = 0; r < label->itemRefs.count(); ++r) {
                const FICompItemRef* ref = label->itemRefs.at(r);
                if (endsLineInCr(ref->itemType) || !comparablePart(*ref)) return false;
            }
        }
    }
    return true;
}

// Saves graph to name in the scratch directory; answers the file's bytes.
std::string saved(FSGraph& graph, const char* name, const char* what) {
    const std::string path = fuzzsupport::scratch().file(name);
    fuzzsupport::check(graph.save(PathName(path.c_str())) == 0, what);
    return testsupport::TempDir::read(path);
}

// Loads the file name of the scratch directory into a new graph and saves it as next.
std::string passedOn(const char* name, const char* next) {
    FSGraph graph;
    fuzzsupport::check(graph.load(PathName(fuzzsupport::scratch().file(name).c_str())) == 0,
                       "a saved graph file does not load");
    std::string bytes = saved(graph, next, "a graph read from a saved file does not save");
    graph.clear();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::prepareProcess();
    // Qualifier items are made by the item class's factory, as in the program.
    repository_registerClasses();
    ORB_admin::instance()->fillRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const std::string directory = fuzzsupport::freshDirectory("graph");
    const std::string file = fuzzsupport::scratch().write("graph/diagram.grf", fuzzsupport::Input(data, size).rest());
    const fuzzsupport::Tree before = fuzzsupport::treeOf(directory);
    std::string first;
    {
        FSGraph graph;
        const int loaded = graph.load(PathName(file.c_str()));
        fuzzsupport::checkUnchanged(directory, before, "loading a graph file");
        if (loaded != 0) run.expectError("a graph file that did not load");
        const int mark = ExceptionHandler::instance().count();
        first = saved(graph, "first.grf", "what a graph file load read does not save");
        fuzzsupport::check(ExceptionHandler::instance().count() == mark, "a graph that saved left a message");
        const bool compare = loaded == 0 && comparable(graph);
        graph.clear();
        if (!compare) return 0;
    }
    passedOn("first.grf", "second.grf");
    fuzzsupport::check(passedOn("second.grf", "third.grf") == first, "a saved graph file loads to another graph");
    return 0;
}
