// The packed images of the diagram contents over their test implementations, against
// tests/repository/golden/diagrams.images: every part starts with its property object part and
// the diagram part record; a connector names its end before its start, an item reference leaves
// its three type columns out, a cell and an item reference ask their getters last field first,
// a graph carries its file version and item keeper parts then two records without fields, a
// node ends with four floats and a segment puts its floats before its references.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/FirstVersions.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/Cell_proxy.h"
#include "repository/testimpl/CompItemRef_proxy.h"
#include "repository/testimpl/Connector_proxy.h"
#include "repository/testimpl/Graph_proxy.h"
#include "repository/testimpl/Node_proxy.h"
#include "repository/testimpl/Segment_proxy.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/diagrams.images";

class DiagramImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }
};

// The diagram part fields every golden part carries.
template <typename Proxy>
void setDiagramPart(Proxy* p, const char* fullName) {
    p->fullNameValue = fullName;
    p->projectValue = Project(idOf("Project", 23));
    p->systemValue = System(idOf("System", 22));
    p->diagramValue = Diagram(idOf("Graph", 60));
}

// A cell that records which of its own getters was asked, in order.
class OrderedCell : public Cell_proxy {
public:
    explicit OrderedCell(const OBID& id) : ORB_proxy(id, kNotFetched), Cell_proxy(id) {}
    float width() override { return asked("width"), Cell_proxy::width(); }
    Row row() override { return asked("row"), Cell_proxy::row(); }
    Cell previous() override { return asked("previous"), Cell_proxy::previous(); }
    Cell next() override { return asked("next"), Cell_proxy::next(); }
    std::vector<std::string> order;

private:
    void asked(const char* getter) { order.push_back(getter); }
};

// An item reference that records which of its own getters was asked, in order.
class OrderedCompItemRef : public CompItemRef_proxy {
public:
    explicit OrderedCompItemRef(const OBID& id) : ORB_proxy(id, kNotFetched), CompItemRef_proxy(id) {}
    int nameBegin() override { return asked("nameBegin"), CompItemRef_proxy::nameBegin(); }
    int nameLength() override { return asked("nameLength"), CompItemRef_proxy::nameLength(); }
    String itemName() override { return asked("itemName"), CompItemRef_proxy::itemName(); }
    Item::Scope scope() override { return asked("scope"), CompItemRef_proxy::scope(); }
    ItemType itemType() override { return asked("itemType"), CompItemRef_proxy::itemType(); }
    Component component() override { return asked("component"), CompItemRef_proxy::component(); }
    CompLabel label() override { return asked("label"), CompItemRef_proxy::label(); }
    Item item() override { return asked("item"), CompItemRef_proxy::item(); }
    Item qualifier() override { return asked("qualifier"), CompItemRef_proxy::qualifier(); }
    CompItemRef qualifierRef() override { return asked("qualifierRef"), CompItemRef_proxy::qualifierRef(); }
    std::vector<std::string> order;

private:
    void asked(const char* getter) { order.push_back(getter); }
};

TEST_F(DiagramImagesTest, AConnectorWithDifferentEndsCarriesItsEndBeforeItsStart) {
    const Connector connector(idOf("Connector", 1));
    Connector_proxy* c = connector.get();
    setDiagramPart(c, "cn");
    c->typeValue = "flow";
    c->widthValue = 1.5f;
    c->endXValue = 2.0f;
    c->endYValue = 3.25f;
    c->toValue = GraphComponent(idOf("Node", 61));
    c->fromValue = GraphComponent(idOf("Node", 62));
    EXPECT_EQ(imageClasses(c),
              (std::vector<std::string>{"RepositoryObject", "PropertyObject", "DiagramPart", "Component", "Connector"}));
    EXPECT_EQ(imageHex(c), golden("connector"));
}

TEST_F(DiagramImagesTest, AnItemReferenceAsksItsGettersLastFieldFirstAndLeavesItsTypeColumnsOut) {
    OrderedCompItemRef r(idOf("CompItemRef", 2));
    setDiagramPart(&r, "cir");
    r.nameBeginValue = 3;
    r.nameLengthValue = 4;
    r.itemNameValue = "Pump";
    r.scopeValue = Item::Scope(2);
    r.itemTypeValue = "class";
    r.componentValue = Component(idOf("Node", 63));
    r.labelValue = CompLabel(idOf("CompLabel", 64));
    r.itemValue = Item(idOf("Item", 14));
    r.qualifierValue = Item(idOf("Item", 15));
    EXPECT_EQ(imageHex(&r), golden("compitemref"));
    EXPECT_EQ(r.order, (std::vector<std::string>{"qualifierRef", "qualifier", "item", "label", "component", "itemType",
                                                 "scope", "itemName", "nameLength", "nameBegin"}));
}

TEST_F(DiagramImagesTest, ACellAsksItsGettersLastFieldFirst) {
    OrderedCell c(idOf("Cell", 3));
    setDiagramPart(&c, "ce");
    c.typeValue = "cell";
    c.widthValue = 0.75f;
    c.rowValue = Row(idOf("Row", 65));
    c.previousValue = Cell(idOf("Cell", 66));
    EXPECT_EQ(imageClasses(&c), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "DiagramPart",
                                                          "Component", "MatrixComponent", "Cell"}));
    c.order.clear();
    EXPECT_EQ(imageHex(&c), golden("cell"));
    EXPECT_EQ(c.order, (std::vector<std::string>{"next", "previous", "row", "width"}));
}

TEST_F(DiagramImagesTest, AGraphCarriesItsFileVersionAndItemKeeperPartsThenTwoRecordsWithoutFields) {
    const Graph graph(idOf("Graph", 4));
    Graph_proxy* g = graph.get();
    fillFirstFileVersion(g, "fv");
    EXPECT_EQ(imageHex(g), golden("graph"));
}

TEST_F(DiagramImagesTest, ADiagramMergesTheAnswersOfItsItemKeeperAndFileVersionParts) {
    const Graph graph(idOf("Graph", 7));
    Graph_proxy* g = graph.get();
    const std::type_info* types[] = {&typeid(Diagram_proxy), &typeid(ItemKeeper_proxy), &typeid(ItemFinder_proxy),
                                     &typeid(FileVersion_proxy), &typeid(Version_proxy), &typeid(ORB_proxy),
                                     &typeid(Node_proxy)};
    for (const std::type_info* type : types) {
        const void* merged = mergeCasts(g->ItemKeeper_proxy::castTo(*type), g->FileVersion_proxy::castTo(*type));
        if (*type != typeid(Diagram_proxy)) {
            EXPECT_EQ(g->Diagram_proxy::castTo(*type), merged) << type->name();
        }
    }
    EXPECT_EQ(g->castTo(typeid(Diagram_proxy)), static_cast<Diagram_proxy*>(g));
    EXPECT_EQ(g->castTo(typeid(ItemKeeper_proxy)), static_cast<ItemKeeper_proxy*>(g));
    EXPECT_EQ(g->castTo(typeid(FileVersion_proxy)), static_cast<FileVersion_proxy*>(g));
    EXPECT_EQ(g->castTo(typeid(Node_proxy)), nullptr);
    // Two parts answering one type with different objects give null.
    int one = 0, other = 0;
    EXPECT_EQ(mergeCasts(&one, &other), nullptr);
}

TEST_F(DiagramImagesTest, ANodeEndsWithFourFloats) {
    const Node node(idOf("Node", 5));
    Node_proxy* n = node.get();
    setDiagramPart(n, "nd");
    n->typeValue = "box";
    n->xValue = 10.0f;
    n->yValue = 20.0f;
    n->sizeXValue = 30.5f;
    n->sizeYValue = 40.25f;
    const std::string hex = imageHex(n);
    EXPECT_EQ(hex, golden("node"));
    // The Node record: its header, its name, then 16 bytes of floats and nothing after them.
    EXPECT_EQ(hex.substr(hex.size() - 32), "41200000" "41a00000" "41f40000" "42210000");
}

TEST_F(DiagramImagesTest, ASegmentPutsItsFloatsBeforeItsReferences) {
    const Segment segment(idOf("Segment", 6));
    Segment_proxy* s = segment.get();
    setDiagramPart(s, "sg");
    s->typeValue = "seg";
    s->startXValue = 1.0f;
    s->startYValue = 2.0f;
    s->connectorValue = Connector(idOf("Connector", 67));
    s->previousValue = Segment(idOf("Segment", 68));
    EXPECT_EQ(imageHex(s), golden("segment"));
}

TEST_F(DiagramImagesTest, TheGoldenFileHoldsEveryCase) {
    for (const char* name : {"connector", "compitemref", "cell", "graph", "node", "segment"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace diagram_images_test
