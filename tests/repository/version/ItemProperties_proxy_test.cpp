// Item properties: the identifier shared with the work item in both directions, the name,
// every operation passed on to the fetched work item with its arguments and result, the
// property values, and the ORB's state question, over a work item double.
#include "tests/repository/core/PropertyFixture.h"

#include "repository/version/WorkItem_proxy.h"
#include "repository/version/ItemProperties_proxy.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DynamicType.h"

#include <functional>
#include <string>
#include <vector>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_properties_proxy_test {
namespace {

using namespace coretest;

// Registers the message environment for this source file while static objects are initialized,
// ahead of the tests.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The implementation id of the process that served the identifiers the ORB reads.
const implemId_t kOtherImplemId = 3;

// A work item named "Work item w" that records every call passed to it ("name(arguments)")
// and answers each with the value the test sets; its fetch is counted.
class WorkItemD : public WorkItem_proxy {
public:
    // RepositoryObject_proxy is a virtual base, so this most derived class must initialize it
    // itself, and the state passed here is the one that counts. By default the work item starts as
    // present and needs no fetch.
    explicit WorkItemD(const OBID& id, int state = kPresent)
        : RepositoryObject_proxy(id, state), WorkItem_proxy(id), owner_(static_cast<int>(kTableId)) {}
    String tableName() override { return String("wrkitem3"); }
    TableOwner* tableOwner() override { return &owner_; }
    void describeRow(DatabaseObject& row) override { PropertyObject_proxy::describeColumns(row); }
    String fullName() override { return String("Work item w"); }
    // Counts as one fetch and answers present without touching the database, so a test can tell
    // how often an operation asked for the work item to be loaded.
    int state() override {
        ++fetches;
        return kPresent;
    }

    Corporate corporate() override { return record("corporate()", Corporate(corp)); }
    int lockForWrite(const String& r) override { return record("lockForWrite(" + text(r) + ")", answer); }
    int lockForRead(const String& r) override { return record("lockForRead(" + text(r) + ")", answer); }
    int unlock() override { return record("unlock()", answer); }
    int edit() override { return record("edit()", answer); }
    int quit() override { return record("quit()", answer); }
    PropertyValue findProperty(const String& n) override { return record("findProperty(" + text(n) + ")", value); }
    String getPropertyValue(const String& n) override {
        return record("getPropertyValue(" + text(n) + ")", String("the value"));
    }
    int setProperty(const String& n, const String& v) override {
        return record("setProperty(" + text(n) + "," + text(v) + ")", answer);
    }
    int removeProperty(const String& n) override { return record("removeProperty(" + text(n) + ")", answer); }
    ItemKeeper itemKeeper() override { return record("itemKeeper()", keeper); }

    std::vector<std::string> calls;
    int fetches = 0;
    int answer = 0;
    Corporate corp;
    PropertyValue value;
    ItemKeeper keeper;

private:
    static std::string text(const String& s) { return s.chars(); }
    // Notes the call and hands the result back unchanged. Being a template, it serves the
    // operations that return a number as well as those that return a handle or a string.
    template <class T>
    T record(const std::string& call, T result) {
        calls.push_back(call);
        return result;
    }

    TableOwner owner_;
};

// Gives each test a work item double with an identifier of this run, held by a handle for as long
// as the test lasts.
class ItemPropertiesTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        item = WorkItem(new WorkItemD(OBID::create("WorkItem", kRunImplemId, kTableId)));
    }
    void TearDown() override {
        // The handle is let go before the base class takes down the surroundings the work item was
        // created in.
        item = WorkItem();
        PropertyTest::TearDown();
    }

    // Gives access to the double's recorded calls and settable answers, which the WorkItem handle
    // does not offer.
    WorkItemD* itemD() const { return dynamic_cast<WorkItemD*>(item.get()); }

    WorkItem item;
};

TEST_F(ItemPropertiesTest, ThePropertiesTakeTheWorkItemsIdentifierUnderTheirOwnClassName) {
    const ItemProperties properties(new ItemProperties_proxy(item));
    const OBID& id = properties.get()->id();
    EXPECT_EQ(id.className, String("ItemProperties"));
    EXPECT_EQ(id.implemId, item.get()->id().implemId);
    EXPECT_EQ(id.extra, item.get()->id().extra);
    // Renaming back yields an identifier equal to the work item's, so the exchange of class names
    // loses nothing in either direction.
    EXPECT_EQ(ItemProperties_proxy::renamed(id, "WorkItem").compare(item.get()->id()), 0);
    // The properties count as present from the start, without any row having been read for them.
    EXPECT_EQ(properties.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(properties.get()->workItem(), item);
}

// Identifiers of this run and of another process are both renamed. With implementation id 0 the
// identifier comes back with its class name "ItemProperties" untouched. The implementation id and
// the extra part are kept in all three cases.
TEST_F(ItemPropertiesTest, TheClassNameIsExchangedOnlyForAnIdentifierWithAnImplementationId) {
    struct Case {
        implemId_t implemId;
        const char* expected;
    } cases[] = {{kRunImplemId, "WorkItem"}, {kOtherImplemId, "WorkItem"}, {0, "ItemProperties"}};
    for (const Case& c : cases) {
        const OBID id = OBID::create("ItemProperties", c.implemId, kTableId);
        const OBID work = ItemProperties_proxy::renamed(id, "WorkItem");
        EXPECT_EQ(work.className, String(c.expected)) << c.implemId;
        EXPECT_EQ(work.implemId, id.implemId);
        EXPECT_EQ(work.extra, id.extra);
    }
}

TEST_F(ItemPropertiesTest, TheFactoryMakesPropertiesThatReachTheWorkItemOfTheSameIdentifier) {
    const OBID workId = OBID::create("WorkItem", kOtherImplemId, kTableId);
    // This work item must exist before the properties are used: they are made from an identifier
    // alone and have to find it by that identifier, not by a handle passed in.
    const WorkItem other(new WorkItemD(workId));
    const ItemProperties properties(ItemProperties_proxy::renamed(workId, "ItemProperties"));
    ASSERT_FALSE(properties.isNull()) << raisedText();
    // Checks the exact class the factory made, which a check through the base class would not
    // show.
    EXPECT_EQ(testsupport::dynamicType(*properties.get()), typeid(ItemProperties_proxy));
    EXPECT_EQ(properties.get()->workItem(), other);
    EXPECT_EQ(properties.get()->lockForWrite(String("x")), 0);
    // The call arrived at the work item with the matching identifier, and not at the fixture's own
    // item.
    EXPECT_EQ(dynamic_cast<WorkItemD*>(other.get())->calls, std::vector<std::string>{"lockForWrite(x)"});
}

TEST_F(ItemPropertiesTest, ThePropertiesAreNamedAfterTheWorkItem) {
    EXPECT_EQ(ItemProperties_proxy(item).fullName(), String("Properties for Work item w"));
}

TEST_F(ItemPropertiesTest, EveryOperationIsTheFetchedWorkItemsWithItsArgumentsAndResult) {
    itemD()->setStateWord(ORB_proxy::kNotFetched);
    // 7 is neither the usual 0 nor -1, so getting it back shows that the work item's result is
    // passed through and not replaced by a fixed success or failure code.
    itemD()->answer = 7;
    const ItemProperties properties(new ItemProperties_proxy(item));
    // The lambdas below use this plain pointer. The handle above keeps the object alive until the
    // last case has run.
    ItemProperties_proxy* p = properties.get();
    // The text is exactly what the double records for the call, arguments included. The function
    // performs the operation on the properties and tells whether the work item's answer came back.
    struct Case {
        std::string call;
        std::function<bool()> answered;
    } cases[] = {
        {"lockForWrite(why)", [p] { return p->lockForWrite(String("why")) == 7; }},
        {"lockForRead(see)", [p] { return p->lockForRead(String("see")) == 7; }},
        {"unlock()", [p] { return p->unlock() == 7; }},
        {"edit()", [p] { return p->edit() == 7; }},
        {"quit()", [p] { return p->quit() == 7; }},
        {"findProperty(doc)", [this, p] { return p->findProperty(String("doc")) == itemD()->value; }},
        {"getPropertyValue(doc)", [p] { return p->getPropertyValue(String("doc")) == String("the value"); }},
        {"setProperty(doc,text)", [p] { return p->setProperty(String("doc"), String("text")) == 7; }},
        {"removeProperty(doc)", [p] { return p->removeProperty(String("doc")) == 7; }},
        {"itemKeeper()", [this, p] { return p->itemKeeper() == itemD()->keeper; }},
        {"corporate()", [this, p] { return p->corporate() == itemD()->corp; }},
    };
    for (const Case& c : cases) {
        itemD()->calls.clear();
        // Setting the state back before each case forces every operation to fetch the work item
        // for itself. Without this, only the first would need to, and the count below would fail
        // for the others.
        itemD()->setStateWord(ORB_proxy::kNotFetched);
        const int fetchesBefore = itemD()->fetches;
        EXPECT_TRUE(c.answered()) << c.call;
        // Comparing the whole list also rules out extra calls: one operation on the properties
        // causes one call on the work item.
        EXPECT_EQ(itemD()->calls, std::vector<std::string>{c.call});
        EXPECT_EQ(itemD()->fetches, fetchesBefore + 1) << c.call;
    }
    // The work item itself is answered without asking it anything.
    itemD()->calls.clear();
    EXPECT_EQ(p->workItem(), item);
    EXPECT_EQ(itemD()->calls, std::vector<std::string>{});
}

TEST_F(ItemPropertiesTest, ThePropertyValuesAreTheWorkItemsAsAPropertyObject) {
    // The value is stored for the work item, not for the properties object, whose identifier has
    // another class name.
    const OBID value = insertValueOf(PropertyObject(item.get()), "doc", "text");
    const ItemProperties properties(new ItemProperties_proxy(item));
    // The double does not override properties(), so this runs the real reading of values and not a
    // recorded answer.
    const ORB_Sequence<PropertyValue> values = properties.get()->properties();
    // A fatal check, since the next line reads the first element.
    ASSERT_EQ(values.length, 1u) << raisedText();
    EXPECT_EQ(values[0].get()->id().compare(value), 0);
}

TEST_F(ItemPropertiesTest, TheStateQuestionAnswersPresentWithoutARowAndReportsADeletedObject) {
    // Each case gives the state word set, the answer of state() and the messages raised. A
    // properties object not yet fetched is answered as present, the other three states as
    // themselves, and only the deleted one raises a message.
    struct Case {
        int stateWord;
        int answer;
        std::vector<int> numbers;
    } cases[] = {{ORB_proxy::kNotFetched, ORB_proxy::kPresent, {}},
                 {ORB_proxy::kPresent, ORB_proxy::kPresent, {}},
                 {ORB_proxy::kStale, ORB_proxy::kStale, {}},
                 {ORB_proxy::kDeleted, ORB_proxy::kDeleted, {112174}}};
    for (const Case& c : cases) {
        ExceptionHandler::instance().clear();
        ItemProperties_proxy properties(item);
        properties.setStateWord(c.stateWord);
        EXPECT_EQ(properties.state(), c.answer) << c.stateWord;
        EXPECT_EQ(raisedNumbers(), c.numbers) << c.stateWord;
        // Asking does not alter the state word: one set to not fetched stays so, even though the
        // answer was present.
        EXPECT_EQ(properties.stateWord(), c.stateWord);
    }
    // The messages are cleared at the start of each round, so those of the last case remain. These
    // two checks depend on the deleted state being last in the table.
    EXPECT_NE(raisedText().find("Properties for Work item w has been deleted."), std::string::npos) << raisedText();
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112174 102"});
}

TEST_F(ItemPropertiesTest, DiscardingThePropertiesReleasesNothing) {
    ItemProperties_proxy properties(item);
    // Discarding succeeds, is not passed on to the work item, and leaves the properties still able
    // to name it.
    EXPECT_EQ(properties.discard(), 0);
    EXPECT_EQ(properties.workItem(), item);
    EXPECT_EQ(itemD()->calls, std::vector<std::string>{});
}

}  // namespace
}  // namespace item_properties_proxy_test
}  // namespace versiontest
