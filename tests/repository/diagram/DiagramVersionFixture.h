// Test support for the diagram versions: the file versions' fixture (table id 3: files, file
// versions and their links, the system directory on disk with its file store and action log,
// rights, the lock-manager client double) with the project's content tables of "proj_create"
// beside, a project whose item look-ups work over its "item" table, graph and matrix versions
// made by the files of classes 2 and 1, and helpers that store content through the versions'
// own "saveGraph" and "saveMatrix" (file infos opened for editing, records made as an editor
// makes them, saved in a transaction) and read it back as text.
#pragma once

#include "repository/core/HandleAccess.h"
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/files/KeeperFixture.h"

#include "database/DatabaseTemplate.h"
#include "repository/diagram/Graph_proxy.h"
#include "repository/diagram/Matrix_proxy.h"
#include "repository/fileinfo/FSGraph.h"
#include "repository/fileinfo/FSMatrix.h"
#include "repository/files/FSName.h"
#include "repository/files/VersionStore.h"

#include <functional>
#include <string>
#include <vector>

namespace diagramversiontest {

using namespace fileversiontest;

// The project of the tests: item look-ups over "item3", and no configuration version to follow
// a frozen version.
class DiagramProject : public keepertest::KeeperProject {
public:
    DiagramProject()
        : ORB_proxy(fileversiontest::newId("Project"), kPresent), KeeperProject(static_cast<int>(kTableId)) {
        rows = true;
    }
};

class DiagramVersionTest : public FileVersionTest {
protected:
    void SetUp() override {
        FileVersionTest::SetUp();
        // The content tables; those the file versions' fixture made already stay as they are.
        DatabaseTemplate script{String("proj_create"), String(DatabaseTemplate::kExtension)};
        script.setVariable("databaseName", String(kDatabaseName));
        script.setVariable("tableSuffix", static_cast<int>(kTableId));
        ASSERT_NE(script.loaded(), 0);
        ASSERT_EQ(script.expand(), 0) << raisedText();
        theDatabase().runScript(script.text(), 1);
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
        records.push_back(makeRecord("Graph", kAllActions));
        records.push_back(makeRecord("Matrix", kAllActions));
        File_proxy::setVersionMaker(File_proxy::kGraphDiagram, &Graph_proxy::make);
        File_proxy::setVersionMaker(File_proxy::kMatrixDiagram, &Matrix_proxy::make);
        diagramProject = new DiagramProject();
        project = Project(diagramProject);
        client.hold(SecurityLevel(static_cast<SecurityLevel_proxy*>(diagramProject)), role("owner"));
        fileSystem = System(new DirectorySystem(level, project, corp, repoText()));
        item = Item(new Item_proxy(newId("Item"), project, Item(), String("chart"), ItemType("class")));
    }
    void TearDown() override {
        graphVersion = Graph();
        matrixVersion = Matrix();
        FileVersionTest::TearDown();
    }

    // A new graph (matrix) version of a new file of class 2 (1), created and committed.
    Graph newGraph() {
        const FileVersion made = newVersion(newFile(File_proxy::kGraphDiagram), config);
        return handleAs<Graph>(made);
    }
    Matrix newMatrix() {
        const FileVersion made = newVersion(newFile(File_proxy::kMatrixDiagram), config);
        return handleAs<Matrix>(made);
    }

    // In the graph: node N ("Class" at 10, 20.5 of size 100, 50) labelled "Widget.attr" with a
    // reference to "Widget" (class) and one to "attr" (attribute) qualified by it; connector K
    // from N to N with segments s1 -> s2 -> s3; connected node C on s2; properties on N and s3.
    static void buildExampleGraph(FIGraph& info) {
        FINode* node = new FINode(&info, String("Class"));
        node->setPosition(10, 20.5f);
        node->setSize(100, 50);
        FILabel* label = new FILabel(node, String("name"));
        label->setValue(String("Widget.attr"));
        FICompItemRef* widget = new FICompItemRef(label, String("class"), 0, 6, 1);
        new FICompItemRef(label, String("attribute"), 7, -1, widget);
        node->setProperty(String("doc"), String("two\nlines"));
        FIConnector* connector = new FIConnector(&info, String("assoc"), node, node);
        connector->setWidth(2);
        FISegment* s1 = new FISegment(&info, String("s1"), connector, nullptr);
        FISegment* s2 = new FISegment(&info, String("s2"), connector, s1);
        FISegment* s3 = new FISegment(&info, String("s3"), connector, s2);
        s1->setStart(1.25f, 2);
        s3->setStart(0.33333f, 6);
        s3->setProperty(String("colour"), String("red"));
        FIConnectedNode* cono = new FIConnectedNode(&info, String("note"), s2);
        cono->setPosition(3, 4);
    }

    // Builds records in a file info opened for editing on the version, then saves it in a
    // committed transaction: 0 or -1.
    template <class Info, class Handle>
    int storeContent(const Handle& version, const std::function<void(Info&)>& build) {
        Info info;
        if (info.edit(version) != 0) return -1;
        build(info);
        const int saved = inTransaction([&] { return info.save(); });
        info.clear();
        return saved;
    }

    // What the stock client prints for a statement, after a commit.
    std::string select(const std::string& sql) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), sql});
        return result.output + result.errors;
    }
    // The rows of a content table of the tests' project for a diagram, by type.
    std::string contentRows(const char* base, const char* columns, const OBID& diagram) {
        return select(std::string("SELECT ") + columns + " FROM " + base + "3 WHERE c_diagram = '" + text(diagram) +
                      "' ORDER BY c_type");
    }
    // The number of rows of the content tables that name diagram: "node cono conn segment row
    // cell label compitr propval".
    std::string contentCounts(const OBID& diagram) {
        std::string counts;
        for (const char* base : {"node", "cono", "conn", "segment", "row", "cell", "label", "compitr", "propval"}) {
            std::string count =
                select(std::string("SELECT COUNT(*) FROM ") + base + "3 WHERE c_diagram = '" + text(diagram) + "'");
            if (!count.empty() && count.back() == '\n') count.pop_back();
            counts += (counts.empty() ? "" : " ") + count;
        }
        return counts;
    }

    // The bytes of the version's entry in its file's history, retrieved into a scratch file.
    std::string storedBackground(const FileVersion& version) {
        FSDir historyDir;
        String history;
        String key;
        int binary = 0;
        if (version.get()->location(historyDir, history, key, binary) != 1) return "<no location>";
        const std::string target = dir.file("retrieved");
        if (historyDir.retrieveVersion(PathName(target.c_str()), history, key, binary, 1) != 0) return "<not stored>";
        return testsupport::TempDir::read(target);
    }

    static Diagram asDiagram(const Graph& graph) { return widened<Diagram>(graph); }
    static Diagram asDiagram(const Matrix& matrix) { return widened<Diagram>(matrix); }
    static FileVersion asVersion(const Diagram& diagram) {
        return widened<FileVersion>(diagram);
    }
    int deactivate(const Diagram& diagram) {
        return inTransaction([&] { return diagram.get()->deactivate(); });
    }
    int activate(const Diagram& diagram) {
        return inTransaction([&] { return diagram.get()->activate(); });
    }
    // A graph version holding the example graph.
    Graph exampleGraph() {
        const Graph graph = newGraph();
        EXPECT_EQ((storeContent<FSGraph>(graph, [](FSGraph& info) { buildExampleGraph(info); })), 0) << raisedText();
        return graph;
    }

    DiagramProject* diagramProject = nullptr;
    Graph graphVersion;
    Matrix matrixVersion;
};

}  // namespace diagramversiontest
