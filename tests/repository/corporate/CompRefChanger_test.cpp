// The name-change target of component item references: what it names, what it locks and what
// it hands the reference and its label, over doubles of a reference, its label, its diagram
// and items that record what they are asked.
#include "tests/repository/core/AccessFixture.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include "repository/corporate/CompItemRefCalls.h"
#include "repository/corporate/CompLabelCalls.h"
#include "repository/corporate/CompRefChanger.h"
#include "repository/files/Item_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Diagram_proxy.h"

#include <memory>
#include <string>
#include <vector>

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace comp_ref_changer_test {
namespace {

using namespace coretest;
using Log = std::vector<std::string>;

// Each call makes a fresh identifier, which also lets a test name a reference that was never
// stored.
OBID newId(const char* className) { return OBID::create(className, kRunImplemId, kTableId); }

// Gives a double a table name but no table owner, and describes its row by the base columns alone.
#define NOT_STORED(table)                                 \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }

class ItemD : public Item_proxy {
public:
    // Delegates to the private constructor so that one new identifier reaches both bases; calling
    // newId for each would give them different ones.
    explicit ItemD(const char* name) : ItemD(newId("Item"), name) {}
    String fullName() override { return String("Item ") + itemName(); }

private:
    // RepositoryObject_proxy is a virtual base, so the most derived class has to initialise it
    // itself.
    ItemD(const OBID& id, const char* name)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, Project(), Item(), String(name), ItemType()) {}
};

// Only its identity matters here: the tests compare it with the lock target.
class DiagramD : public NeutralVersion<NeutralKeeperOf<Diagram_proxy>> {
public:
    // The item keeper and the file version both declare it: a diagram of no project.
    Project project() override { return Project(); }
    DiagramD() : ORB_proxy(newId("Diagram"), kPresent) {}
    NOT_STORED("filev3")
    String fullName() override { return String("Diagram D"); }
};

class LabelD : public CompLabel_proxy {
public:
    explicit LabelD(Log& log) : ORB_proxy(newId("CompLabel"), kPresent), log_(log) {}
    NOT_STORED("label3")
    int replaceText(int begin, int length, const String& text, const Item& item) override {
        // The quotes keep leading and trailing blanks of the text visible in the entry, and a null
        // item is written as "null" instead of being dereferenced.
        log_.push_back("replaceText " + std::to_string(begin) + " " + std::to_string(length) + " '" + text.chars() +
                       "' " + (item.isNull() ? "null" : item.get()->name().chars()));
        return answer;
    }

    // What replaceText returns after logging; a test sets it to -1 to play a failure.
    int answer = 0;

private:
    Log& log_;
};

// Holds handles to its item, label and diagram, and the label may be null. It shares one log with
// the label, so an entry shows which of the two was called.
class RefD : public CompItemRef_proxy {
public:
    RefD(Log& log, const Item& item, const CompLabel& label, const Diagram& diagram)
        : ORB_proxy(newId("CompItemRef"), kPresent), log_(log), item_(item), label_(label), diagram_(diagram) {}
    NOT_STORED("compitr3")
    String fullName() override { return String("Reference R"); }
    Item item() override { return item_; }
    CompLabel label() override { return label_; }
    Diagram diagram() override { return diagram_; }
    // Start and length differ, so swapped arguments would show in the log as "5 4".
    int nameBegin() override { return 4; }
    int nameLength() override { return 5; }
    // Only records the call: item_ stays as it was, so item() goes on answering the old item.
    int rebind(const Item& item, int begin, int length) override {
        log_.push_back("rebind " + std::string(item.isNull() ? "null" : item.get()->name().chars()) + " " +
                       std::to_string(begin) + " " + std::to_string(length));
        return answer;
    }

    int answer = 0;

private:
    Log& log_;
    Item item_;
    CompLabel label_;
    Diagram diagram_;
};

class CompRefChangerTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        // A reference the ORB no longer holds is looked for in its table.
        DatabaseObject columns;
        // The table takes its column names from the class's own description, so it follows any
        // change there. The columns get no type, and the table stays empty.
        CompItemRef_proxy::describeColumns(columns);
        std::string statement = "CREATE TABLE compitr3 (";
        for (int i = 0; i < columns.count(); ++i) statement += std::string(i == 0 ? "" : ", ") + columns.field(i).name();
        run(statement + ")");
        item = Item(new ItemD("Old"));
        newItem = Item(new ItemD("New"));
        diagram = Diagram(new DiagramD());
        // The raw pointers let a test set answers on the doubles; they are valid only while the
        // handles made from them are held.
        labelProxy = new LabelD(log);
        label = CompLabel(labelProxy);
        refProxy = new RefD(log, item, label, diagram);
        ref = CompItemRef(refProxy);
        // The changer gets the identifier alone, so it must find the reference through the ORB at
        // each call.
        changer = std::make_unique<CompRefChanger>(refProxy->id());
    }
    // The handles are released before the base fixture is torn down; left to the members'
    // destructors, they would go only afterwards.
    void TearDown() override {
        changer.reset();
        ref = CompItemRef();
        label = CompLabel();
        diagram = Diagram();
        item = newItem = Item();
        AccessTest::TearDown();
    }

    // Declared before the handles and so destroyed after them, because the doubles keep a
    // reference to it.
    Log log;
    Item item;
    Item newItem;
    Diagram diagram;
    LabelD* labelProxy = nullptr;
    CompLabel label;
    RefD* refProxy = nullptr;
    CompItemRef ref;
    std::unique_ptr<CompRefChanger> changer;
};

TEST_F(CompRefChangerTest, TheDescriptionJoinsTheReferenceAndItsItem) {
    // The text is the reference's full name, " referring " and the item's full name.
    EXPECT_EQ(changer->description(), String("Reference R referring Item Old"));
}

TEST_F(CompRefChangerTest, TheReferenceIsChangedInPlaceAndItsDiagramIsLocked) {
    // Source and target are the same object, since the reference is changed in place and not
    // copied. The casts bring both pointers to one type.
    EXPECT_EQ(changer->source().get(), static_cast<RepositoryObject_proxy*>(refProxy));
    EXPECT_EQ(changer->target().get(), static_cast<RepositoryObject_proxy*>(refProxy));
    EXPECT_EQ(changer->lockTarget().get(), static_cast<RepositoryObject_proxy*>(diagram.get()));
    EXPECT_EQ(changer->referencedItem(), item);
    // None of the questions above may call rebind or replaceText.
    EXPECT_TRUE(log.empty());
}

TEST_F(CompRefChangerTest, RetargetingHandsTheReferenceItsOwnStartAndLength) {
    // Success and failure are both tried, to show that the reference's answer is passed on
    // unchanged.
    for (int answer : {0, -1}) {
        log.clear();
        refProxy->answer = answer;
        EXPECT_EQ(changer->retarget(newItem), answer);
        // Comparing the whole log also shows that there was one call and that the label was left
        // alone.
        EXPECT_EQ(log, (Log{"rebind New 4 5"}));
    }
}

TEST_F(CompRefChangerTest, RenamingHandsTheLabelTheReferencesRangeTheNewNameAndTheItem) {
    for (int answer : {0, -1}) {
        // The label must be handed the same arguments whichever value the flag has.
        for (int useOld : {0, 1}) {
            log.clear();
            labelProxy->answer = answer;
            // The name ends in a blank, which has to reach the label untrimmed.
            EXPECT_EQ(changer->rename(newItem, String("New name "), useOld), answer);
            EXPECT_EQ(log, (Log{"replaceText 4 5 'New name ' New"}));
        }
    }
}

TEST_F(CompRefChangerTest, AReferenceWhoseLabelIsGoneIsNotRenamed) {
    // The handle has to stay in scope, because the target finds the reference by its identifier
    // only while it is held.
    const CompItemRef bare(new RefD(log, item, CompLabel(), diagram));
    CompRefChanger target(bare.get()->id());
    EXPECT_EQ(target.rename(newItem, String("New"), 0), -1);
    EXPECT_TRUE(log.empty());
    // The -1 comes without a message, so a caller learns of this failure from the return value
    // alone.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CompRefChangerTest, AReferenceThatIsGoneAnswersNothingAndChangesNothing) {
    // No object and no row has this identifier, so both the ORB and the empty table fail to find
    // it.
    CompRefChanger target(newId("CompItemRef"));
    EXPECT_TRUE(target.source().isNull());
    EXPECT_TRUE(target.target().isNull());
    EXPECT_TRUE(target.lockTarget().isNull());
    EXPECT_TRUE(target.referencedItem().isNull());
    // The description is wholly empty, without the joining word between two missing names.
    EXPECT_EQ(target.description(), String());
    EXPECT_EQ(target.retarget(newItem), -1);
    EXPECT_EQ(target.rename(newItem, String("New"), 0), -1);
    EXPECT_TRUE(log.empty());
}

TEST_F(CompRefChangerTest, EveryOperationFindsTheReferenceAgain) {
    // The target holds no handle: once the reference is released the next call finds nothing.
    const OBID id = refProxy->id();
    CompRefChanger target(id);
    EXPECT_FALSE(target.source().isNull());
    // Releases the fixture's handle, after which the ORB no longer holds the reference and the
    // lookup goes to the empty table.
    ref = CompItemRef();
    // The pointer is cleared because the object it named is gone with the handle; the identifier
    // was copied beforehand for that reason.
    refProxy = nullptr;
    changer.reset();
    EXPECT_TRUE(target.source().isNull());
    EXPECT_EQ(target.retarget(newItem), -1);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace comp_ref_changer_test
}  // namespace corporatetest
