// Tests of the diagram versions' life and item keeping over the real tables and the file store:
// every refusal of deactivation, activation, destruction, the content queries, the scopes,
// import and export (one case per failure); the copy refusals of a graph and a matrix at their
// own lines; a marked version that stays; a failed activation that reads status 3 again;
// destruction of a working and of a deactivated version; the content removal that stops at the
// first failing table; the items the references name, defined and undefined, each once; import
// into the diagram; the unused declarations removed with the qualifiers of the used ones kept.
#include "DiagramVersionFixture.h"

#include "repository/core/OBIDSet.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/SourceSelection.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace diagramversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_version_test {
namespace {

// Diagram versions are filled through file infos, taken through their life by calls made mostly
// inside transactions, and then judged by the rows the stock client counts, the status in the
// version's row and the messages raised. Two tests run tables of cases, with new versions for each
// case; the others follow one or a few graphs through a sequence of steps. Messages pile up in one
// shared list, so a test clears it before the call whose message it reads. Items belong to the
// project, while their declarations belong to a diagram, and the last tests depend on that
// difference.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class DiagramVersionLifeTest : public DiagramVersionTest {
protected:
    // An item of the project, its row stored.
    Item projectItem(const char* name, const char* type = "class", const Item& qualifier = Item()) {
        // Asking again for the same name, type and qualifier gives the same item, which is why the
        // tests repeat the call in comparisons instead of keeping the handle.
        return diagramProject->findCreateItem(String(name), ItemType(type), qualifier);
    }
    // The names stand in the order of the sequence with one space between them, and an empty
    // sequence gives an empty text.
    static std::string names(const ORB_Sequence<Item>& items) {
        std::string text;
        for (int32_t i = 0; i < items.length; ++i)
            text += (i > 0 ? " " : "") + std::string(items[i]->itemName().chars());
        return text;
    }
};

TEST_F(DiagramVersionLifeTest, EveryRefusalHasItsMessage) {
    const Item qualified = projectItem("attr", "attribute", projectItem("Widget"));
    // A call answers -1 when it was refused. Where the method returns a handle or a sequence
    // instead of a status, the case turns a null or empty answer into -1.
    struct Refusal {
        const char* what;
        std::function<int(const Diagram&)> call;
        int number;
        const char* inserted;  // a text the message holds; empty: the diagram's name
    };
    const Refusal cases[] = {
        {"deactivate of a deactivated version",
         [this](const Diagram& d) {
             // The first deactivation is only preparation. Its messages are cleared so that the
             // one read afterwards belongs to the second call.
             deactivate(d);
             ExceptionHandler::instance().clear();
             return d.get()->deactivate();
         },
         112266, ""},
        {"activate of a working version", [](const Diagram& d) { return d.get()->activate(); }, 112265, ""},
        {"scope 0 asked of the diagram",
         [](const Diagram& d) { return d.get()->declarationKeeper(static_cast<Item::Scope>(0)).isNull() ? -1 : 0; },
         112215, ""},
        {"a system scope the diagram does not take",
         [](const Diagram& d) { return d.get()->checkScope(Item::SystemScope); }, 112215, "system"},
        {"no system version holds the diagram",
         [](const Diagram& d) { return d.get()->declarationKeeper(Item::SystemScope).isNull() ? -1 : 0; }, 112223,
         "system"},
        {"import into a frozen version",
         [this](const Diagram& d) {
             // Freezing needs its own transaction and comes before the clearing, which leaves only
             // the refusal of the import to be read.
             inTransaction([&] { return d.get()->freeze(String("done")); });
             ExceptionHandler::instance().clear();
             return d.get()->import(projectItem("Widget"));
         },
         112175, ""},
        {"export from a frozen version",
         [this](const Diagram& d) {
             inTransaction([&] { return d.get()->freeze(String("done")); });
             ExceptionHandler::instance().clear();
             return d.get()->exportItem(projectItem("Widget"), 0);
         },
         112175, ""},
        {"import of a qualified item", [&](const Diagram& d) { return d.get()->import(qualified); }, 112224,
         "unqualified"},
        {"export of a qualified item", [&](const Diagram& d) { return d.get()->exportItem(qualified, 1); }, 112225,
         "unqualified"},
        {"refer to a qualified item", [&](const Diagram& d) { return d.get()->refer(qualified, 0); }, 112225,
         "unqualified"},
        {"import of an item the diagram defines",
         [this](const Diagram& d) {
             // The first import has to succeed. Answering 0 when it does not makes the case fail
             // instead of passing on a refusal of the wrong call.
             if (d.get()->import(projectItem("Widget")) != 0) return 0;
             return d.get()->import(projectItem("Widget"));
         },
         112231, "defined"},
        {"export of an item the diagram does not declare",
         [this](const Diagram& d) { return d.get()->exportItem(projectItem("Other"), 0); }, 112232, "not declare"},
        {"labels that cannot be read",
         [this](const Diagram& d) {
             // The example graph has one label, so an empty list after the drop means that the
             // query failed and not that there was nothing to list.
             run("DROP TABLE label3");
             return d.get()->compLabels().length == 0 ? -1 : 0;
         },
         112159, ""},
        {"property item references that cannot be read",
         [this](const Diagram& d) {
             // Only the table of the property references is dropped. The label references can
             // still be read, and the message has to name the table that could not.
             run("DROP TABLE propitr3");
             OBIDSet used;
             return d.get()->collectReferencedItems(used, 0);
         },
         112159, "propitr3"},
        {"destroy whose contents cannot be removed",
         [this](const Diagram& d) {
             run("DROP TABLE compitr3");
             return inTransaction([&] { return d.get()->destroy(); });
         },
         112140, ""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases freeze, deactivate or import into their diagram, so a graph shared between them
        // would carry the state of one case into the next.
        const Graph graph = exampleGraph();
        const Diagram diagram = asDiagram(graph);
        // This also drops whatever the script run at the end of the previous case raised.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.call(diagram), -1);
        ASSERT_FALSE(raised().empty());
        const Raised last = raised().back();
        EXPECT_EQ(last.number, c.number) << raisedText();
        // A case without a text of its own expects the full name of the diagram in the message.
        const std::string expected =
            *c.inserted != '\0' ? std::string(c.inserted) : std::string(graph->fullName().chars());
        EXPECT_NE(last.text.find(expected), std::string::npos) << last.text;
        // A refused call may leave a transaction open, and the script below should not run inside
        // it.
        run("ROLLBACK WORK");
        // The dropped tables come back for the next case.
        DatabaseTemplate script{String("proj_create"), String(DatabaseTemplate::kExtension)};
        script.setVariable("databaseName", String(kDatabaseName));
        script.setVariable("tableSuffix", static_cast<int>(kTableId));
        script.loaded();
        script.expand();
        // The tables that were not dropped still exist, so the outcome of the script is not
        // checked here, as in the fixture's SetUp().
        theDatabase().runScript(script.text(), 1);
        run("COMMIT WORK");
    }
}

// A graph and a matrix refuse a source of the other kind, and a copy whose source cannot be read
// (its read lock refused), each at its own module and lines, naming the source, then the target.
TEST_F(DiagramVersionLifeTest, ACopyIsRefusedAtTheKindsOwnLines) {
    // Target and source are functions, so the versions are made when a case runs and not while the
    // table of cases is built.
    struct Refusal {
        const char* what;
        std::function<FileVersion()> target;
        std::function<FileVersion()> source;
        bool lockRefused;
        std::vector<std::string> sites;
    };
    // The sources are versions of a file "plan", so that the messages tell them from the target.
    const auto version = [](auto diagram) { return FileVersion(static_cast<FileVersion_proxy*>(diagram.get())); };
    const auto ofPlan = [&](auto make) {
        const Item chart = item;
        // The fixture's item is exchanged only while the source is made. It is put back
        // afterwards, so that the targets of the later cases belong to "chart" again.
        item = Item(new Item_proxy(fileversiontest::newId("Item"), project, Item(), String("plan"), ItemType("class")));
        const FileVersion made = version(make());
        item = chart;
        return made;
    };
    // A source of the wrong kind raises two messages, the one for the kind and then the general
    // copy refusal, while a refused lock is checked by the general one alone. The line numbers are
    // part of what is expected: 240 and 241 for the graph's kind check, 242 for its lock.
    const Refusal cases[] = {
        {"a matrix into a graph", [&] { return version(newGraph()); },
         [&] { return ofPlan([&] { return newMatrix(); }); }, false,
         {"112198 \"graph\", line 240", "112132 \"graph\", line 241"}},
        {"a graph into a matrix", [&] { return version(newMatrix()); },
         [&] { return ofPlan([&] { return newGraph(); }); }, false,
         {"112197 \"matrix\", line 340", "112132 \"matrix\", line 341"}},
        {"a graph whose read lock is refused", [&] { return version(newGraph()); },
         [&] { return ofPlan([&] { return exampleGraph(); }); }, true, {"112132 \"graph\", line 242"}},
        {"a matrix whose read lock is refused", [&] { return version(newMatrix()); },
         [&] { return ofPlan([&] { return newMatrix(); }); }, true, {"112132 \"matrix\", line 342"}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const FileVersion target = c.target();
        const FileVersion source = c.source();
        // The refusal is switched on only after both versions exist, because making them may ask
        // for locks too, and it is taken away right after the copy.
        if (c.lockRefused) locks.answers["lock"] = coretest::LockClientDouble::Answer::refuse;
        ExceptionHandler::instance().clear();
        EXPECT_EQ(inTransaction([&] { return target.get()->copyFrom(source); }), -1);
        locks.answers.erase("lock");
        std::vector<std::string> sites = raisedSites();
        // The step below goes back from the end by the number of expected sites, which is valid
        // only if at least that many messages were raised.
        ASSERT_GE(sites.size(), c.sites.size()) << raisedText();
        // Only the last messages are compared. With three raised and two expected, the first is
        // dropped, so messages from deeper calls do not matter.
        sites.erase(sites.begin(), sites.end() - static_cast<std::ptrdiff_t>(c.sites.size()));
        EXPECT_EQ(sites, c.sites) << raisedText();
        const std::string sourceName = source->fullName().chars();
        const std::string targetName = target->fullName().chars();
        // If both names were equal, the order check below could not tell source from target.
        ASSERT_NE(sourceName, targetName);
        const std::string last = raised().back().text;
        ASSERT_NE(last.find(sourceName), std::string::npos) << last;
        // The search for the target starts behind the source's name. If that is found at 10 and is
        // 6 characters long, the search starts at 16, so a target named only before the source
        // fails.
        EXPECT_NE(last.find(targetName, last.find(sourceName) + sourceName.size()), std::string::npos) << last;
        run("ROLLBACK WORK");
    }
}

TEST_F(DiagramVersionLifeTest, AMarkedVersionStaysAndAFailedActivationReadsDeactivatedAgain) {
    const Graph graph = exampleGraph();
    const Diagram diagram = asDiagram(graph);
    const std::string counts = contentCounts(diagram.objectId());
    // After the marking, deactivation still answers 0 but must leave the version in place: the
    // content counts are unchanged and the row holds status 4, not the 3 of a deactivated version.
    ASSERT_EQ(inTransaction([&] { return graph.get()->markReused(); }), 0) << raisedText();
    EXPECT_EQ(deactivate(diagram), 0);
    EXPECT_EQ(contentCounts(diagram.objectId()), counts);
    EXPECT_EQ(storedStatus(asVersion(diagram)), "4\n");

    // A deactivated version whose stored background is no graph file.
    const Graph other = newGraph();
    const Diagram broken = asDiagram(other);
    ASSERT_EQ(inTransaction([&] {
                  // The stream is a temporary that closes at the end of this statement, so the
                  // text is fully in the file before saveItems() runs.
                  std::ofstream(broken.get()->path().fullName()) << "@(#)GRAPH 1.1\n0\n0\n";
                  if (broken.get()->saveItems() != 0) return -1;
                  // Naming the base class skips the diagram's own deactivation, so the version
                  // becomes deactivated with the text written above as its background.
                  return broken.get()->FileVersion_proxy::deactivate();
              }),
              0)
        << raisedText();
    // Both "other" and "broken" are handles of this one version. Its memory is dropped so that the
    // activation starts from the stored row.
    other.get()->clearCache();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(activate(broken), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112121) << raisedText();
    // The failed transaction takes back the row but not what the object holds, so the status has
    // to be read again. Memory and row must both say 3.
    EXPECT_EQ(broken.get()->status(), 3) << "the status 5 was dropped from memory";
    EXPECT_EQ(storedStatus(asVersion(broken)), "3\n");
    // The nine zeros show that the failed activation left no content rows behind, not even for
    // part of the file.
    EXPECT_EQ(contentCounts(broken.objectId()), "0 0 0 0 0 0 0 0 0");
}

TEST_F(DiagramVersionLifeTest, DestroyRemovesTheRowsOfAWorkingVersionOnly) {
    const Graph kept = exampleGraph();
    // Counted before the other graph is destroyed. The same counts afterwards show that the
    // removal is limited to the rows of one diagram.
    const std::string keptCounts = contentCounts(kept.objectId());
    const Graph working = exampleGraph();
    ASSERT_EQ(inTransaction([&] { return working.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(contentCounts(working.objectId()), "0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(select("SELECT COUNT(*) FROM filev3 WHERE c_id = '" + text(working.objectId()) + "'"), "0\n");
    EXPECT_EQ(contentCounts(kept.objectId()), keptCounts);
    const Graph deactivated = exampleGraph();
    ASSERT_EQ(deactivate(asDiagram(deactivated)), 0) << raisedText();
    // Dropped after the deactivation and before destroy(), so a statement on node3 would fail and
    // the 0 expected below could not come back.
    run("DROP TABLE node3");
    ASSERT_EQ(inTransaction([&] { return deactivated.get()->destroy(); }), 0) << "no content table is touched\n"
                                                                              << raisedText();
}

TEST_F(DiagramVersionLifeTest, RemovingTheContentsStopsAtTheFirstFailingTable) {
    const Graph graph = exampleGraph();
    const Diagram diagram = asDiagram(graph);
    const std::string ofDiagram = " WHERE c_diagram = '" + text(diagram.objectId()) + "'";
    run("DROP TABLE label3");
    // The drop is committed by itself, so it stands whatever becomes of the removal that follows.
    run("COMMIT WORK");
    // The call names the base class to run the removal common to all diagrams. It is made outside
    // inTransaction(), and select() commits before it reads, so the counts below show a removal
    // that stopped halfway: propval3 was emptied before label3 failed, and the two references in
    // compitr3 were not reached.
    EXPECT_EQ(diagram.get()->Diagram_proxy::removeContents(), -1);
    EXPECT_EQ(select("SELECT COUNT(*) FROM propval3" + ofDiagram), "0\n") << "the property values went first";
    EXPECT_EQ(select("SELECT COUNT(*) FROM compitr3" + ofDiagram), "2\n") << "the references stay";
    EXPECT_EQ(select("SELECT COUNT(*) FROM node3" + ofDiagram), "1\n");
}

TEST_F(DiagramVersionLifeTest, TheItemsOfTheReferencesAreListedOnceDefinedOrNot) {
    const Graph graph = newGraph();
    ASSERT_EQ((storeContent<FSGraph>(graph,
                                     [](FSGraph& info) {
                                         FINode* node = new FINode(&info, String("Class"));
                                         FILabel* label = new FILabel(node, String("name"));
                                         label->setValue(String("Alpha Beta Alpha"));
                                         // The numbers are the begin and length of a name in the
                                         // label's text: 0 and 5 give "Alpha", 6 and 4 give
                                         // "Beta", 11 and 5 give "Alpha" again. The third
                                         // therefore leads to the same item as the first, which
                                         // must be listed once.
                                         new FICompItemRef(label, String("class"), 0, 5, 1);
                                         new FICompItemRef(label, String("class"), 6, 4, 1);
                                         new FICompItemRef(label, String("class"), 11, 5, 1);
                                         // A reference without a name has no item.
                                         new FICompItemRef(label, String("class"), 20, 0, 1);
                                     })),
              0)
        << raisedText();
    const Diagram diagram = asDiagram(graph);
    // Importing declares Alpha in the diagram, which moves it from the undefined items to the
    // defined ones. Beta has no declaration and stays undefined.
    ASSERT_EQ(inTransaction([&] { return diagram.get()->import(projectItem("Alpha")); }), 0) << raisedText();
    const ORB_Sequence<WorkItem> defined = diagram.get()->definedItemRefs(ConfigVersion());
    ASSERT_EQ(defined.length, 1) << raisedText();
    EXPECT_EQ(defined[0]->item(), projectItem("Alpha"));
    EXPECT_EQ(defined[0]->scope(), Item::FileScope);
    EXPECT_EQ(names(diagram.get()->undefinedItemRefs(ConfigVersion())), "Beta");
    // The diagram declares Alpha with file scope: a second import is refused, an export finds it.
    EXPECT_EQ(diagram.get()->findWorkItem(projectItem("Alpha")), defined[0]);
    EXPECT_TRUE(diagram.get()->findWorkItem(projectItem("Beta")).isNull());
    // The question is answered by 1 without a message, unlike a second import, which raises one.
    // The check at the end of the test holds it to that.
    EXPECT_EQ(diagram.get()->declarationBlocked(projectItem("Alpha"), Item::FileScope), 1);
    // For the file scope the diagram itself keeps the declarations, so no system version is
    // needed, as it is for the system scope.
    EXPECT_EQ(diagram.get()->declarationKeeper(Item::FileScope), ItemKeeper(diagram.get()));
    EXPECT_EQ(diagram.get()->checkScope(Item::FileScope), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(DiagramVersionLifeTest, UnusedDeclarationsGoAndTheQualifiersOfUsedOnesStay) {
    const Item widget = projectItem("Widget");
    const Item attr = projectItem("attr", "attribute", widget);
    const Item other = projectItem("Other");
    const Graph graph = newGraph();
    ASSERT_EQ((storeContent<FSGraph>(graph,
                                     [&](FSGraph& info) {
                                         FINode* node = new FINode(&info, String("Class"));
                                         FILabel* label = new FILabel(node, String("name"));
                                         label->setValue(String("attr"));
                                         // The label's text holds only "attr", and the length -1
                                         // takes the whole of it. Widget comes in solely as the
                                         // qualifier, so nothing but that role can keep its
                                         // declaration.
                                         new FICompItemRef(label, String("attribute"), 0, -1, widget);
                                     })),
              0)
        << raisedText();
    const Diagram diagram = asDiagram(graph);
    ASSERT_EQ(inTransaction([&] {
                  for (const Item& item : {widget, attr, other}) {
                      // A null answer means that the declaration failed. Returning -1 then makes
                      // the transaction fail and the assertion with it.
                      if (diagram.get()->declareItem(item, Item::FileScope).isNull()) return -1;
                  }
                  return 0;
              }),
              0)
        << raisedText();
    OBIDSet used;
    // With 0 the set takes the referenced items whether declared here or not, together with their
    // qualifiers.
    ASSERT_EQ(diagram.get()->collectReferencedItems(used, 0), 0) << raisedText();
    EXPECT_TRUE(used.contains(attr.objectId()));
    EXPECT_TRUE(used.contains(widget.objectId())) << "the qualifier of a used item";
    EXPECT_FALSE(used.contains(other.objectId()));
    OBIDSet undefined;
    // With 1 the items that the diagram declares are left out, so attr is missing although the
    // label refers to it.
    ASSERT_EQ(diagram.get()->collectReferencedItems(undefined, 1), 0) << raisedText();
    EXPECT_FALSE(undefined.contains(attr.objectId())) << "declared here";
    ASSERT_EQ(inTransaction([&] { return diagram.get()->removeUnusedDeclarations(); }), 0) << raisedText();
    // The keeper's memory is dropped so that the look-ups below answer from the stored
    // declarations and not from those held since declareItem().
    graph.get()->ItemKeeper_proxy::clearCache();
    // No reference names Widget directly, yet it must stay, because the declaration of attr would
    // otherwise lose its qualifier. Other is neither used nor a qualifier, so it goes.
    EXPECT_FALSE(diagram.get()->findWorkItem(widget).isNull());
    EXPECT_FALSE(diagram.get()->findWorkItem(attr).isNull());
    EXPECT_TRUE(diagram.get()->findWorkItem(other).isNull());
}

}  // namespace
}  // namespace diagram_version_test
}  // namespace diagramversiontest
