// Tests of the diagram versions' deactivation and activation over the real tables, the file
// store and the version store on disk: a graph (a connector of three segments, a connected node
// on one of them, labels whose references qualify one another, properties on parts) and a
// matrix (rows A -> B -> C with cells) written to their background files, their rows removed,
// the files kept in the file's history byte for byte, then read back as rows with new
// identifiers and the same content; a history holding a 6.1 graph file with CR LF lines; an
// unwritable working path that keeps every row.
#include "DiagramVersionFixture.h"

#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "tests/support/SourceSelection.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace diagramversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_background_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Every identifier that a text of rows holds ("Class:code" words).
std::set<std::string> identifiersIn(const std::string& rowsText) {
    std::set<std::string> found;
    std::string word;
    for (char c : rowsText + "\n") {
        if (c == '|' || c == '\n') {
            if (word.find(':') != std::string::npos) found.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return found;
}

class DiagramBackgroundTest : public DiagramVersionTest {
protected:
    // The content of graph as text without identifiers: the parts' own columns, the segments
    // in chain order, the labels, references (with their items' names) and properties.
    std::string graphText(const OBID& graph) {
        std::string all = contentRows("node", "c_type, c_x, c_y, c_sizex, c_sizey", graph);
        all += contentRows("cono", "c_type, c_x, c_y", graph);
        all += contentRows("conn", "c_type, c_width", graph);
        all += select(
            "SELECT s.c_type, p.c_type, n.c_type, s.c_startx, s.c_starty FROM segment3 s LEFT JOIN segment3 p ON "
            "p.c_id = s.c_previous LEFT JOIN segment3 n ON n.c_id = "
            "s.c_next WHERE s.c_diagram = '" +
            text(graph) + "' ORDER BY s.c_type");
        all +=
            select("SELECT c.c_type, f.c_type FROM cono3 c JOIN segment3 f ON f.c_id = c.c_from WHERE c.c_diagram = '" +
                   text(graph) + "'");
        all += contentRows("label", "c_type, c_value_s", graph);
        all += select(
            "SELECT r.c_itype, i.c_name, q.c_name, r.c_namebegin, r.c_namelen, r.c_scope FROM compitr3 r LEFT JOIN "
            "item3 i ON i.c_id = r.c_item LEFT JOIN compitr3 qr ON qr.c_id = "
            "r.c_qualref LEFT JOIN item3 q ON q.c_id = qr.c_item WHERE r.c_diagram = '" +
            text(graph) + "' ORDER BY r.c_itype");
        all += select("SELECT c_name, c_value_s FROM propval3 WHERE c_diagram = '" + text(graph) + "' ORDER BY c_name");
        return all;
    }

    std::string graphIds(const OBID& graph) {
        std::string all;
        for (const char* base : {"node", "cono", "conn", "segment", "label", "compitr", "propval"}) {
            all += select("SELECT c_id FROM " + std::string(base) + "3 WHERE c_diagram = '" + text(graph) + "'");
        }
        return all;
    }
};

TEST_F(DiagramBackgroundTest, AGraphSurvivesDeactivationAndActivation) {
    const Graph graph = newGraph();
    ASSERT_FALSE(graph.isNull()) << raisedText();
    ASSERT_EQ((storeContent<FSGraph>(graph, [&](FSGraph& info) { buildExampleGraph(info); })), 0) << raisedText();
    const OBID id = graph.objectId();
    const std::string before = graphText(id);
    const std::set<std::string> oldIds = identifiersIn(graphIds(id));
    ASSERT_EQ(oldIds.size(), 11u) << graphIds(id);
    EXPECT_NE(before.find("s1||s2|1.25|2.0\ns2|s1|s3|"), std::string::npos) << before;
    EXPECT_NE(before.find("attribute|attr|Widget|7|-1|"), std::string::npos) << "qualified by the other reference\n"
                                                                             << before;
    const Diagram diagram = asDiagram(graph);
    std::string written;
    ASSERT_EQ(inTransaction([&] {
                  if (diagram.get()->deactivate() != 0) return -1;
                  written = testsupport::TempDir::read(diagram.get()->path().fullName());
                  return 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(written.substr(0, 14), "@(#)GRAPH 1.0\n");
    EXPECT_EQ(contentCounts(id), "0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(storedStatus(asVersion(diagram)), "3\n");
    EXPECT_FALSE(std::ifstream(diagram.get()->path().fullName()).good()) << "the working file went to the history";
    EXPECT_EQ(storedBackground(asVersion(diagram)), written);

    graph.get()->clearCache();
    ASSERT_EQ(activate(diagram), 0) << raisedText();
    EXPECT_EQ(storedStatus(asVersion(diagram)), "2\n");
    EXPECT_EQ(graphText(id), before);
    const std::set<std::string> newIds = identifiersIn(graphIds(id));
    EXPECT_EQ(newIds.size(), oldIds.size());
    for (const std::string& old : oldIds) EXPECT_EQ(newIds.count(old), 0u) << old << " is kept";
}

TEST_F(DiagramBackgroundTest, AMatrixSurvivesDeactivationAndActivation) {
    const Matrix matrix = newMatrix();
    ASSERT_FALSE(matrix.isNull()) << raisedText();
    ASSERT_EQ((storeContent<FSMatrix>(matrix,
                                      [](FSMatrix& info) {
                                          FIRow* a = new FIRow(&info, String("A"), nullptr);
                                          a->setHeight(12.5f);
                                          FIRow* b = new FIRow(&info, String("B"), a);
                                          FIRow* c = new FIRow(&info, String("C"), b);
                                          FICell* x = new FICell(&info, String("x"), b, nullptr);
                                          x->setWidth(0.125f);
                                          new FICell(&info, String("y"), b, x);
                                          new FICell(&info, String("z"), c, nullptr);
                                          FILabel* label = new FILabel(a, String("name"));
                                          label->setValue(String("Widget"));
                                          new FICompItemRef(label, String("class"), 0, -1, 1);
                                          x->setProperty(String("colour"), String("red"));
                                      })),
              0)
        << raisedText();
    const OBID id = matrix.objectId();
    const auto matrixText = [&] {
        std::string all = select(
            "SELECT r.c_type, p.c_type, n.c_type, r.c_height FROM row3 r LEFT JOIN row3 p ON p.c_id = r.c_previous "
            "LEFT JOIN row3 n ON n.c_id = "
            "r.c_next WHERE r.c_diagram = '" +
            this->text(id) + "' ORDER BY r.c_type");
        all += select(
            "SELECT c.c_type, r.c_type, p.c_type, n.c_type, c.c_width FROM cell3 c JOIN row3 r ON r.c_id = c.c_row "
            "LEFT JOIN cell3 p ON p.c_id = c.c_previous LEFT JOIN "
            "cell3 n ON n.c_id = c.c_next WHERE c.c_diagram = '" +
            this->text(id) + "' ORDER BY c.c_type");
        all += contentRows("label", "c_type, c_value_s", id);
        all += select(
            "SELECT r.c_itype, i.c_name FROM compitr3 r JOIN item3 i ON i.c_id = r.c_item WHERE r.c_diagram = '" +
            this->text(id) + "'");
        all += select("SELECT c_name, c_value_s FROM propval3 WHERE c_diagram = '" + this->text(id) + "'");
        return all;
    };
    const std::string before = matrixText();
    EXPECT_NE(before.find("A||B|12.5"), std::string::npos) << before;
    const std::string oldIds = select("SELECT c_id FROM row3") + select("SELECT c_id FROM cell3");
    const Diagram diagram = asDiagram(matrix);
    ASSERT_EQ(deactivate(diagram), 0) << raisedText();
    EXPECT_EQ(contentCounts(id), "0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(storedBackground(asVersion(diagram)).substr(0, 15), "@(#)MATRIX 1.0\n");
    matrix.get()->clearCache();
    ASSERT_EQ(activate(diagram), 0) << raisedText();
    EXPECT_EQ(storedStatus(asVersion(diagram)), "2\n");
    EXPECT_EQ(matrixText(), before);
    for (const std::string& old : identifiersIn(oldIds)) {
        EXPECT_EQ((select("SELECT c_id FROM row3") + select("SELECT c_id FROM cell3")).find(old), std::string::npos)
            << old;
    }
}

TEST_F(DiagramBackgroundTest, AHistoryHoldingACrLfGraphFileActivates) {
    const Graph graph = newGraph();
    ASSERT_FALSE(graph.isNull()) << raisedText();
    const Diagram diagram = asDiagram(graph);
    // The version as the conversion leaves it: deactivated, its 6.1 file stored unchanged.
    const std::string file6 = "@(#)GRAPH 1.0\r\n1\r\n" +
                              std::string(fileversiontest::newId("Node").asString().chars()) +
                              "\r\n0\r\nClass\r\n0\r\n0\r\n10\r\n20.5\r\n100\r\n50\r\n0\r\n";
    const std::string working = diagram.get()->path().fullName();
    ASSERT_EQ(inTransaction([&] {
                  std::ofstream(working, std::ios::binary) << file6;
                  if (diagram.get()->saveItems() != 0) return -1;
                  return diagram.get()->FileVersion_proxy::deactivate();
              }),
              0)
        << raisedText();
    EXPECT_EQ(storedStatus(asVersion(diagram)), "3\n");
    graph.get()->clearCache();
    ASSERT_EQ(activate(diagram), 0) << raisedText();
    EXPECT_EQ(contentRows("node", "c_type, c_x, c_y, c_sizex, c_sizey", diagram.objectId()),
              "Class|10.0|20.5|100.0|50.0\n");
    EXPECT_EQ(storedStatus(asVersion(diagram)), "2\n");
}

TEST_F(DiagramBackgroundTest, AnUnwritableWorkingPathKeepsEveryRow) {
    const Graph graph = newGraph();
    ASSERT_FALSE(graph.isNull()) << raisedText();
    ASSERT_EQ((storeContent<FSGraph>(graph, [&](FSGraph& info) { buildExampleGraph(info); })), 0) << raisedText();
    const Diagram diagram = asDiagram(graph);
    const std::string counts = contentCounts(diagram.objectId());
    // A directory where the working file would be.
    ASSERT_EQ(::mkdir(diagram.get()->path().fullName(), 0755), 0);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(deactivate(diagram), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112136) << raisedText();
    EXPECT_EQ(contentCounts(diagram.objectId()), counts);
    EXPECT_EQ(storedStatus(asVersion(diagram)), "1\n");
}

// Whether numbers holds number.
bool holds(const std::vector<int>& numbers, int number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// A type with a line feed would make the background file unreadable, and the diagram lost with
// its rows: the deactivation is refused before any row goes, and no file is written.
TEST_F(DiagramBackgroundTest, AOneLineTextWithALineFeedIsRefusedAndKeepsEveryRow) {
    const Graph graph = newGraph();
    ASSERT_FALSE(graph.isNull()) << raisedText();
    ASSERT_EQ((storeContent<FSGraph>(graph,
                                     [&](FSGraph& info) {
                                         buildExampleGraph(info);
                                         new FINode(&info, String("Class\nNote"));
                                     })),
              0)
        << raisedText();
    const Diagram diagram = asDiagram(graph);
    const std::string counts = contentCounts(diagram.objectId());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(deactivate(diagram), -1);
    EXPECT_TRUE(holds(raisedNumbers(), 170009)) << raisedText();
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112136) << raisedText();
    EXPECT_EQ(contentCounts(diagram.objectId()), counts);
    EXPECT_EQ(storedStatus(asVersion(diagram)), "1\n");
    EXPECT_FALSE(std::ifstream(diagram.get()->path().fullName()).good()) << "no background file";
}

// A declaration whose property name holds a line feed cannot be put away: the deactivation is
// refused, and once its transaction is aborted the rows and the declarations are all there.
TEST_F(DiagramBackgroundTest, ADeclarationTheItemsFileCannotHoldKeepsTheRowsAndTheDeclarations) {
    const Graph graph = exampleGraph();
    const Diagram diagram = asDiagram(graph);
    const Item widget = diagramProject->findCreateItem(String("Widget"), ItemType("class"), Item());
    ASSERT_EQ(inTransaction([&] {
                  const WorkItem declared = diagram.get()->declareItem(widget, Item::FileScope);
                  if (declared.isNull()) return -1;
                  return declared.get()->setProperty(String("two\nlines"), String("v"));
              }),
              0)
        << raisedText();
    const std::string counts = contentCounts(diagram.objectId());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(deactivate(diagram), -1);
    EXPECT_TRUE(holds(raisedNumbers(), 170009)) << raisedText();
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112136) << raisedText();
    EXPECT_EQ(contentCounts(diagram.objectId()), counts);
    EXPECT_EQ(storedStatus(asVersion(diagram)), "1\n");
    graph.get()->clearCache();
    const WorkItem kept = diagram.get()->findWorkItem(widget);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(std::string(kept.get()->getPropertyValue(String("two\nlines")).chars()), "v");
}

}  // namespace
}  // namespace diagram_background_test
}  // namespace diagramversiontest
