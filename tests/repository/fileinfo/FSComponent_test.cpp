// Tests of the stored component, label, item-reference and property records: the golden lines
// of one component (two properties, a label with two references, one qualified by the other,
// and a label without text) and what reading them into an empty file info makes (values,
// reversed properties, old identifiers as source identifiers, the qualifier linked, the states),
// multi-line values, negative and missing counts, and records that end early.
#include "FileInfoFixture.h"

#include "repository/fileinfo/FSCompItemRef.h"
#include "repository/fileinfo/FSLabel.h"
#include "repository/fileinfo/FSProperty.h"

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fscomponent_test {

using namespace fileinfotest;

namespace {

// Checks the text form of component records in both directions: a component built in info is
// written and compared with lines put together by hand, and such lines are read into target, a
// second file info with its own diagram. Reading makes new records with new identifiers and keeps
// the written ones as source identifiers, so the tests match old and new through sourceId.
// Qualifiers are linked in a separate step, resolveAll, which has to come before any check of
// those links. The helper here gives an identifier the line form in which a record holds it.
std::string idLine(const OBID& id) {
    return std::string(id.asString().chars()) + "\n";
}

class FSComponentTest : public FileInfoTest {
protected:
    // The base fixture comes first. The diagram number 9 given to target turns up as the extra
    // part of identifiers read into it, which is how a test sees that they were moved.
    void SetUp() override {
        FileInfoTest::SetUp();
        targetDiagram = new DiagramD(9);
        target.setDiagram(Diagram(targetDiagram));
    }
    // Undoes SetUp in reverse: target is emptied while its diagram is still set, then gives up the
    // diagram, and the base fixture goes last.
    void TearDown() override {
        target.clear();
        target.setDiagram(Diagram());
        FileInfoTest::TearDown();
    }

    // The component of the golden lines in info.
    void makeGolden() {
        golden = newComponent("Class");
        golden->createProperty(String("A"), String("1"));
        golden->createProperty(String("B"), String("two\nlines"));
        named = new FILabel(golden, String("name"));
        named->setValue(String("Widget.attr"));
        qualifierItem = Item(new ItemDouble(diagramTableId("Item"), Item()));
        // The range counts from 0 in "Widget.attr": 6 characters from 0 are "Widget", the point is
        // at 6, and 4 characters from 7 are "attr". This reference is qualified by an item, the
        // next one by this reference.
        first = new FICompItemRef(named, String("Class"), 0, 6, qualifierItem);
        second = new FICompItemRef(named, String("Attribute"), 7, 4, first);
        // Gets no value, so that the record of an empty text is covered: a count of 1 followed by
        // an empty line.
        empty = new FILabel(golden, String("note"));
    }
    // Needs makeGolden first, as the identifiers are taken from the records it made. Properties
    // are put last first, and a value is preceded by its number of lines. In a reference the order
    // is identifier, property count, qualifying reference, item type, scope, qualifier item, begin
    // and length.
    std::string goldenLines() const {
        const std::string nil = idLine(OBID::nil());
        return idLine(golden->id) + "2\n" +                                            // part
               idLine(golden->properties.at(1)->id) + "B\n2\ntwo\nlines\n" +              // last property
               idLine(golden->properties.at(0)->id) + "A\n1\n1\n" +                       // first property
               "Class\n2\n" +                                                           // type, labels
               idLine(named->id) + "0\nname\n1\nWidget.attr\n2\n" +                     // label
               idLine(first->id) + "0\n" + nil + "Class\n3\n" + idLine(qualifierItem.objectId()) + "0\n6\n" +
               idLine(second->id) + "0\n" + idLine(first->id) + "Attribute\n3\n" + nil + "7\n4\n" +
               idLine(empty->id) + "0\nnote\n1\n\n0\n";                                 // empty label
    }
    // A component of target read from text; the stream's fail state in failed.
    TestComponent* readInto(const std::string& text, bool& failed) {
        auto* made = new TestComponent(&target, "");
        std::istringstream in(text);
        made->FSComponent::read(in);
        // Callers preset failed to the value they do not expect, so a result that was never set
        // cannot pass.
        failed = in.fail();
        return made;
    }
    // Links the references after the whole component is read, when the reference that a stored
    // qualifier identifier names has been made.
    static void resolveAll(FIComponent& component) {
        for (int l = 0; l < component.labels.count(); ++l) {
            for (int r = 0; r < component.labels.at(l)->itemRefs.count(); ++r) {
                component.labels.at(l)->itemRefs.at(r)->resolveQualifier();
            }
        }
    }

    TestFileInfo target;
    DiagramD* targetDiagram = nullptr;
    TestComponent* golden = nullptr;
    FILabel* named = nullptr;
    FILabel* empty = nullptr;
    FICompItemRef* first = nullptr;
    FICompItemRef* second = nullptr;
    Item qualifierItem;
};

TEST_F(FSComponentTest, AComponentIsWrittenAsItsGoldenLines) {
    makeGolden();
    std::ostringstream out;
    golden->FSComponent::write(out);
    EXPECT_EQ(out.str(), goldenLines());
}

TEST_F(FSComponentTest, ReadingTheGoldenLinesMakesTheSameContentUnderFreshIdentifiers) {
    makeGolden();
    bool failed = true;
    TestComponent* read = readInto(goldenLines(), failed);
    ASSERT_FALSE(failed);
    resolveAll(*read);
    EXPECT_EQ(read->type, String("Class"));
    EXPECT_EQ(read->sourceId, golden->id);
    EXPECT_EQ(read->sourceId.extra, 9u) << "moved to the reading diagram's table";
    EXPECT_NE(read->id, golden->id);
    // Properties come back in the reverse of their order.
    ASSERT_EQ(read->properties.count(), 2);
    EXPECT_EQ(read->properties.at(0)->name, String("B"));
    EXPECT_EQ(read->properties.at(0)->value, String("two\nlines"));
    EXPECT_EQ(read->properties.at(0)->sourceId, golden->properties.at(1)->id);
    EXPECT_EQ(read->properties.at(1)->name, String("A"));
    EXPECT_EQ(read->properties.at(1)->objectId, read->id);
    ASSERT_EQ(read->labels.count(), 2);
    FILabel* label = read->labels.at(0);
    EXPECT_EQ(label->type, String("name"));
    EXPECT_EQ(label->value, String("Widget.attr"));
    EXPECT_EQ(label->sourceId, named->id);
    EXPECT_EQ(label->state, FIObject::kCreated);
    ASSERT_EQ(label->itemRefs.count(), 2);
    FICompItemRef* readFirst = label->itemRefs.at(0);
    FICompItemRef* readSecond = label->itemRefs.at(1);
    EXPECT_EQ(readFirst->sourceId, first->id);
    EXPECT_EQ(readFirst->itemType, String("Class"));
    EXPECT_EQ(readFirst->scope, 3);
    EXPECT_EQ(readFirst->qualifierItem.objectId(), qualifierItem.objectId());
    // No name is stored; it is cut from the label's text by the range, here 6 characters from 0.
    EXPECT_EQ(readFirst->name, String("Widget"));
    EXPECT_EQ(readFirst->state, FIObject::kCreated);
    EXPECT_EQ(readSecond->qualifier, readFirst);
    // Resolving also replaces the identifier from the text by the new one of the reference found.
    EXPECT_EQ(readSecond->qualifierId, readFirst->id);
    EXPECT_EQ(readFirst->qualifiedRefs.count(), 1);
    EXPECT_TRUE(readSecond->qualifierItem.isNull());
    EXPECT_EQ(readSecond->name, String("attr"));
    EXPECT_EQ(readSecond->nameBegin, 7);
    EXPECT_EQ(readSecond->nameLength, 4);
    FILabel* readEmpty = read->labels.at(1);
    EXPECT_EQ(readEmpty->type, String("note"));
    // Without text the label is neither marked as created nor entered in the label changes, so two
    // labels read give one change.
    EXPECT_EQ(readEmpty->state, FIObject::kUnchanged);
    EXPECT_EQ(readEmpty->persistent, 0);
    EXPECT_EQ(target.labelChanges().count(), 1) << "only the label with text";
    EXPECT_EQ(target.labelChanges().at(0), label);
    EXPECT_EQ(target.itemRefChanges().count(), 2);
    EXPECT_EQ(target.propertyChanges().count(), 2);
}

TEST_F(FSComponentTest, ContentReadBackTwiceIsWrittenAsTheSameLinesApartFromItsIdentifiers) {
    makeGolden();
    // Each pass turns the properties round, so two passes give the golden order back.
    std::string text = goldenLines();
    for (int pass = 0; pass < 2; ++pass) {
        bool failed = true;
        TestComponent* read = readInto(text, failed);
        ASSERT_FALSE(failed) << pass;
        resolveAll(*read);
        std::ostringstream written;
        read->FSComponent::write(written);
        text = written.str();
    }
    std::ostringstream out;
    out << text;
    // Same line count and the same non-identifier lines.
    std::istringstream a(out.str());
    std::istringstream b(goldenLines());
    std::string left;
    std::string right;
    int lines = 0;
    while (std::getline(a, left) && std::getline(b, right)) {
        ++lines;
        // New identifiers differ on each pass, so a pair of lines with a colon on both sides is
        // taken as identifiers and not compared. None of the golden texts and numbers has a colon,
        // so they are all compared.
        const bool identifier = left.find(':') != std::string::npos && right.find(':') != std::string::npos;
        if (!identifier) {
            EXPECT_EQ(left, right) << "line " << lines;
        }
    }
    EXPECT_FALSE(std::getline(b, right)) << "the golden lines go on";
    EXPECT_FALSE(std::getline(a, left)) << "the written lines go on";
}

TEST_F(FSComponentTest, MultiLineAndEmptyValuesReadBackEqual) {
    // Three lines, no text at all, and a line feed at the end; the last one checks that the empty
    // line after it is counted and not dropped.
    const char* values[] = {"one\ntwo\nthree", "", "trailing\n"};
    for (const char* value : values) {
        TestComponent* part = newComponent();
        part->createProperty(String("p"), String(value));
        std::ostringstream out;
        part->FSComponent::write(out);
        bool failed = true;
        TestComponent* read = readInto(out.str(), failed);
        ASSERT_FALSE(failed) << value;
        ASSERT_EQ(read->properties.count(), 1);
        EXPECT_EQ(read->properties.at(0)->value, String(value));
    }
    std::ostringstream threeLines;
    FSProperty::writeRecord(threeLines, *newComponent()->createProperty(String("p"), String("a\nb\nc")));
    EXPECT_NE(threeLines.str().find("\np\n3\na\nb\nc\n"), std::string::npos) << threeLines.str();
}

TEST_F(FSComponentTest, AStoredTextCountOf0ReadsAsAnEmptyValue) {
    // The count 0 has no text line after it, so the next line, Class, has to be taken as the type.
    // An empty text written by a label has the count 1 and an empty line instead.
    const std::string text = idLine(diagramTableId("GraphComponent")) + "1\n" + idLine(diagramTableId("PropertyValue")) +
                             "p\n0\nClass\n0\n";
    bool failed = true;
    TestComponent* read = readInto(text, failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(read->properties.count(), 1);
    EXPECT_EQ(read->properties.at(0)->value, String());
    EXPECT_EQ(read->type, String("Class"));
}

TEST_F(FSComponentTest, ANegativeCountFailsTheStreamAndMakesNothingOfItsList) {
    const std::string head = idLine(diagramTableId("GraphComponent"));
    const std::string label = idLine(diagramTableId("CompLabel")) + "0\nname\n1\nWidget\n";
    // The counts are those of the records expected to remain. In the last case the label is
    // complete before the count -1 of its references, so the label stays and has none.
    struct Case {
        std::string text;
        int properties;
        int labels;
        int itemRefs;
    } cases[] = {
        {head + "-1\nClass\n0\n", 0, 0, 0},
        {head + "0\nClass\n-2\n", 0, 0, 0},
        {head + "0\nClass\n1\n" + label + "-1\n", 0, 1, 0},
    };
    for (const Case& c : cases) {
        bool failed = false;
        TestComponent* read = readInto(c.text, failed);
        EXPECT_TRUE(failed) << c.text;
        EXPECT_EQ(read->properties.count(), c.properties) << c.text;
        ASSERT_EQ(read->labels.count(), c.labels) << c.text;
        if (c.labels > 0) {
            EXPECT_EQ(read->labels.at(0)->itemRefs.count(), c.itemRefs) << c.text;
        }
    }
}

TEST_F(FSComponentTest, ARecordEndingEarlyKeepsWhatWasReadAndFailsTheStream) {
    makeGolden();
    const std::string lines = goldenLines();
    // Cut inside the second reference, after its qualifier identifier.
    const std::string cut = lines.substr(0, lines.find("Attribute\n"));
    bool failed = false;
    // "Attribute" first occurs as the type of the second reference, so the text stops just before
    // it; the count 2 of references has been read by then and the second one is made.
    TestComponent* read = readInto(cut, failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(read->labels.count(), 1) << "the empty label after it is not read";
    ASSERT_EQ(read->labels.at(0)->itemRefs.count(), 2);
    FICompItemRef* partial = read->labels.at(0)->itemRefs.at(1);
    EXPECT_EQ(partial->scope, 1) << "the new reference's scope stays";
    // The line of the qualifier identifier is in the text, yet a reference cut short does not take
    // it over.
    EXPECT_TRUE(partial->qualifierId.isNil());
    EXPECT_EQ(partial->nameBegin, 0);
    EXPECT_EQ(partial->name, String()) << "its name was cut from position 0 for 0 characters";
    EXPECT_EQ(read->labels.at(0)->itemRefs.at(0)->name, String("Widget"));
}

TEST_F(FSComponentTest, AReferenceIsSixLinesAfterItsPartWithANilQualifierItem) {
    makeGolden();
    std::ostringstream out;
    FSCompItemRef::writeRecord(out, *second);
    EXPECT_EQ(out.str(), idLine(second->id) + "0\n" + idLine(first->id) + "Attribute\n3\n" + idLine(OBID::nil()) + "7\n4\n");
}

TEST_F(FSComponentTest, StoredFormsMadeFromTheRepositoryWriteAndReadAlike) {
    loadStoredLabel();
    // The stored forms are made from repository objects, and each constructor finds the record it
    // belongs to in info, which is why loadStoredLabel has to bring in the component and the label
    // first.
    auto* stored = new FSLabel(&info, CompLabel(new CompLabelD(storedComponent, "other", "Gadget")), 0);
    ASSERT_EQ(stored->component, component);
    EXPECT_EQ(stored->persistent, 1);
    auto* storedRefForm = new FSCompItemRef(&info, CompItemRef(new CompItemRefD(diagram, storedLabel)), 0);
    EXPECT_EQ(storedRefForm->label, label);
    auto* property = new FSProperty(&info, storedValue(storedComponent, "colour", "red"), 0);
    EXPECT_EQ(property->part, component);
    std::ostringstream out;
    stored->write(out);
    EXPECT_EQ(out.str(), idLine(stored->id) + "0\nother\n1\nGadget\n0\n");
}

}  // namespace

}  // namespace fscomponent_test
