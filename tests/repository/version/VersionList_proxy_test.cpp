// Version lists: a new list lives in its versioned object's tables with the object as owner,
// its versioned object is the owner narrowed, its name is the text of message 112068, the base
// has no versions, and a stored list reads its owner back from its row.
#include "tests/support/SourceSelection.h"
#include "VersionFixture.h"
#include "tests/support/DescribedRow.h"

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace version_list_proxy_test {
namespace {

// Builds a version list from an owner, from an identifier and from a stored row, and checks which
// owner it then reports. The two proxy classes supply a concrete list and an owner that has no
// versions. Handles are compared by proxy address, so a match means the same live object and not
// an equal copy. Reading is lazy: a list made from an identifier stays unfetched until a question
// needs its row, and clearCache() takes a loaded list back to that state.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// A version list that adds nothing to the base but its row's place (table "docvl7").
class BareVersionList_proxy : public VersionList_proxy {
public:
    explicit BareVersionList_proxy(const OBID& id) : VersionList_proxy(id) {}
    BareVersionList_proxy(const DatabaseObject& row, int readNow) : VersionList_proxy(row, readNow) {}
    explicit BareVersionList_proxy(const Versionable& owner) : VersionList_proxy(kDocVersionListInfo, owner) {}

    // Must describe the same columns as the tests that insert into and select from "docvl7", which
    // name ControlledList_proxy::describeColumns themselves.
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String tableName() override { return String("docvl7"); }
    TableOwner* tableOwner() override { return &owner_; }

private:
    // Handed out by pointer, so it has to live as long as the proxy. The base constructors run
    // before it exists.
    TableOwner owner_{kVersionTableId};
};

inline const ORB_ClassInfo kShelfInfo = {"Shelf", "Shelf", 1, kDocVersionMethods, {0, 0, 0}};

// A controlled object that is not versioned, as a list's owner.
class Shelf_proxy : public virtual ControlledObject_proxy {
public:
    // RepositoryObject_proxy is a virtual base, so this most derived class has to initialise it
    // itself.
    explicit Shelf_proxy(const SecurityLevel& level)
        : RepositoryObject_proxy(kShelfInfo, kVersionTableId), level_(level) {}
    String fullName() override { return String("Shelf"); }
    SecurityLevel securityLevel() override { return level_; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String tableName() override { return String("shelf7"); }
    TableOwner* tableOwner() override { return &owner_; }

private:
    SecurityLevel level_;
    TableOwner owner_{kVersionTableId};
};

class VersionListTest : public VersionTest {};

TEST_F(VersionListTest, ANewListOfAVersionedObjectLivesInItsTablesAndNamesIt) {
    const VersionList list(new BareVersionList_proxy(doc));
    VersionList_proxy* l = list.get();
    EXPECT_EQ(l->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(String(l->id().className), String("DocVersionList"));
    EXPECT_EQ(l->id().extra, static_cast<uint32_t>(kVersionTableId));
    // Both sides are converted to ORB_proxy* because the owner's handle and the document's have
    // different proxy types; the shared base gives one address to compare.
    EXPECT_EQ(static_cast<ORB_proxy*>(l->owner().get()), static_cast<ORB_proxy*>(doc.get()));
    EXPECT_EQ(l->versionable().get(), doc.get());
    EXPECT_EQ(l->fullName(), String("The versions of Doc A"));
    EXPECT_EQ(VersionList_proxy::versionListFullName(doc).text(), String("The versions of Doc A"));
    EXPECT_EQ(l->versions().length, 0);
    EXPECT_EQ(l->members().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionListTest, AnOwnerThatIsNotVersionedGivesNoVersionedObject) {
    // Nothing here stores the shelf, so owner() can only give it back as the live proxy of that
    // identifier. The handle must therefore stay held until the checks are done.
    const ControlledObject shelf(new Shelf_proxy(level));
    const OBID id = newId("DocVersionList");
    run(testsupport::DescribedRow(&ControlledList_proxy::describeColumns)
            .set("c_id", id)
            .set("c_owner", shelf.get()->id())
            .insert("docvl7"));
    const VersionList list(new BareVersionList_proxy(id));
    EXPECT_EQ(static_cast<ORB_proxy*>(list.get()->owner().get()), static_cast<ORB_proxy*>(shelf.get()));
    EXPECT_TRUE(list.get()->versionable().isNull());
    // With no versioned object to name, the text takes "?" in its place and no message is raised.
    EXPECT_EQ(list.get()->fullName(), String("The versions of ?"));
    EXPECT_TRUE(raised().empty()) << raisedText();

    const VersionList unowned(new BareVersionList_proxy(Versionable()));
    EXPECT_TRUE(unowned.get()->versionable().isNull());
    EXPECT_EQ(unowned.get()->id().extra, 0u) << "no owner, no owner's tables";
}

TEST_F(VersionListTest, AStoredListReadsItsOwnerBackFromItsRow) {
    const VersionList made(new BareVersionList_proxy(doc));
    ASSERT_EQ(made.get()->create(), 0) << raisedText();
    const OBID id = made.get()->id();
    EXPECT_EQ(rows("c_id, c_owner", "docvl7"),
              std::string(id.asString().chars()) + "|" + doc.get()->id().asString().chars() + "\n");

    const DatabaseObject row = storedRow(&ControlledList_proxy::describeColumns, "docvl7", id);
    // With readNow set to 1 the row's values are taken in the constructor, so the list is present
    // before any question is asked.
    const VersionList fromRow(new BareVersionList_proxy(row, 1));
    EXPECT_EQ(fromRow.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(fromRow.get()->versionable().get(), doc.get());

    // Drops the owner given at construction; the next answer can only come from c_owner in the
    // stored row.
    made.get()->clearCache();
    EXPECT_EQ(made.get()->versionable().get(), doc.get()) << "the owner read again";
    EXPECT_EQ(made.get()->fullName(), String("The versions of Doc A"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionListTest, AListNotYetFetchedReadsItsRowOnFirstUse) {
    const VersionList made(new BareVersionList_proxy(doc));
    ASSERT_EQ(made.get()->create(), 0) << raisedText();
    const OBID id = made.get()->id();
    // The identifier is new and has no row, so the first question fails to load it. The messages
    // of that failure are cleared before the second half.
    const VersionList later(new BareVersionList_proxy(newId("DocVersionList")));
    EXPECT_EQ(later.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(later.get()->versionable().isNull()) << "no row of that identifier";
    ExceptionHandler::instance().clear();

    made.get()->clearCache();
    // Has to be checked before versionable() is called, since that call fetches the row and makes
    // the list present again.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(made.get()->id(), id);
    EXPECT_EQ(made.get()->versionable().get(), doc.get());
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
}

}  // namespace
}  // namespace version_list_proxy_test
}  // namespace versiontest
