// Custom file version lists: finding a version by its exact number, loading the versions of
// one file, and adding and removing versions with each refusal, over the real database of the
// custom fixture.
#include "CustomFixture.h"

#include "tests/support/SourceSelection.h"

#include <gtest/gtest.h>

namespace customtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_version_list_proxy_test {
namespace {

// The constant exists for its initializer: it adds the environment while the program's
// namespace-scope objects are set up, so no test has to call for it.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each test starts from a stored file that has no versions yet. Storing a version and adding it to
// the list are separate helpers, so a test can let the first succeed and have the second refused.
class CustomFileVersionListTest : public CustomTest {
protected:
    void SetUp() override {
        CustomTest::SetUp();
        file = newFile("setup", "TCL");
    }
    void TearDown() override {
        // The handle is emptied before the base class tears its part down, so this fixture no
        // longer holds the file by then.
        file = CustomFile();
        CustomTest::TearDown();
    }

    // The list is asked of the file again at each call, so no test keeps a list pointer across an
    // unload or a failed load.
    CustomFileVersionList_proxy* list() { return file.get()->customFileVersionList().get(); }

    // A stored version of file numbered number, not yet in the list.
    CustomFileVersion looseVersion(const char* number) {
        // The number is given outright instead of being worked out from a base, which lets a test
        // make two versions with the same number.
        const CustomFileVersion made(new CustomFileVersion_proxy(file, CustomFileVersion(), VersionNumber(number)));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. A failed create therefore still hands the version
        // back.
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }

    // A version of file numbered number, stored and in the list.
    CustomFileVersion listedVersion(const char* number) {
        const CustomFileVersion made = looseVersion(number);
        // The add has a transaction of its own, begun after the one that stored the version has
        // ended.
        EXPECT_EQ(inTransaction([&] { return list()->add(made); }), 0) << raisedText();
        return made;
    }

    // Reduces the versions to the texts of their numbers in the order of the sequence, so that one
    // comparison checks both which versions are there and how they are ordered.
    static std::vector<std::string> numbers(const ORB_Sequence<CustomFileVersion>& versions) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < versions.length; ++i) found.push_back(versions[i].get()->versionNumber().text().chars());
        return found;
    }

    CustomFile file;
};

TEST_F(CustomFileVersionListTest, AFileWithoutVersionsHasAnEmptyList) {
    EXPECT_EQ(list()->customFileVersions().length, 0);
    EXPECT_EQ(list()->versions().length, 0);
    EXPECT_EQ(list()->members().length, 0);
    EXPECT_TRUE(list()->find(VersionNumber("1")).isNull());
    EXPECT_EQ(list()->customFile(), file);
    EXPECT_EQ(list()->tableName(), String("customfvl3"));
    // An empty list is a valid answer and not a failure: the reads and the search above raise
    // nothing.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileVersionListTest, ANumberIsFoundByItsExactText) {
    const CustomFileVersion upper = listedVersion("1A");
    EXPECT_EQ(list()->find(VersionNumber("1A")), upper);
    // The search respects case and takes the whole text: "1A" is found neither as "1a" nor by its
    // beginning "1".
    EXPECT_TRUE(list()->find(VersionNumber("1a")).isNull());
    EXPECT_TRUE(list()->find(VersionNumber("1")).isNull());
}

TEST_F(CustomFileVersionListTest, TheListReadsTheVersionsOfItsFileOnlyInNumberOrder) {
    // Added as "2" then "1", so that the expected order "1", "2" cannot simply be the order of
    // adding.
    listedVersion("2");
    listedVersion("1");
    const CustomFile other = newFile("other", "TCL");
    // This version is stored in the same table, so only the condition on the file keeps it out of
    // the list.
    newVersion(other);
    // Without the unload the list could answer from memory, and the load from the table would not
    // be tested.
    list()->unload();
    ASSERT_EQ(list()->ensureLoaded(), 0) << raisedText();
    EXPECT_EQ(numbers(list()->customFileVersions()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(list()->versions().length, 2);
    // The statement is compared as text, so the two spaces after the equals sign are part of the
    // match.
    EXPECT_NE(trace().find("FROM customfv3 WHERE c_object =  '" + idText(file.get()->id()) + "'"), std::string::npos);
}

TEST_F(CustomFileVersionListTest, AddingNeedsTheInsertRight) {
    // Has to come before the prohibition, since this helper goes through the same add that is
    // refused below.
    listedVersion("1");
    prohibit(list(), 0x20);
    // Not stored, so that only the add could bring it into the index.
    const CustomFileVersion loose(new CustomFileVersion_proxy(file, CustomFileVersion(), VersionNumber("2")));
    // Shows that the list can still be read with 0x20 prohibited, so the refusal below concerns
    // the add alone.
    ASSERT_EQ(numbers(list()->customFileVersions()), std::vector<std::string>{"1"});
    EXPECT_EQ(list()->add(loose), -1);
    EXPECT_EQ(raisedNumbers().back(), 112147) << raisedText();
    // The refused version must not stay behind in memory either: the list still holds "1" and not
    // "2".
    EXPECT_EQ(numbers(list()->customFileVersions()), std::vector<std::string>{"1"});
}

TEST_F(CustomFileVersionListTest, ASecondVersionOfOneNumberIsRefused) {
    const CustomFileVersion first = listedVersion("1");
    // Storing a second "1" succeeds. It is the add to the list that keeps numbers unique within a
    // file.
    const CustomFileVersion twin = looseVersion("1");
    // The next check compares all the raised numbers, so nothing from the setup may remain among
    // them.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->add(twin), -1);
    // The cause is raised first and the failed add last. The same closing 112147 follows the
    // missing right and the null version, while the number before it tells the duplicate (112092)
    // from the null (112173).
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112092, 112147})) << raisedText();
    ASSERT_EQ(list()->customFileVersions().length, 1);
    EXPECT_EQ(list()->find(VersionNumber("1")), first);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->add(CustomFileVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147})) << raisedText();
}

TEST_F(CustomFileVersionListTest, AVersionLeavesTheListAndOthersAreRefused) {
    const CustomFileVersion first = listedVersion("1");
    listedVersion("2");
    // The list removes members by their general type, so the version's pointer is cast to the
    // controlled object it derives from before it is wrapped.
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(first.get()))), 0)
        << raisedText();
    EXPECT_EQ(numbers(list()->customFileVersions()), std::vector<std::string>{"2"});
    // The handle is still good after the removal, but the version is no longer a member, so the
    // same call now fails.
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(first.get()))), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156) << raisedText();
    ExceptionHandler::instance().clear();
    // A controlled object of another kind, here the file itself, is refused with the same number
    // as a version that has already left.
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(file.get()))), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->removeMember(ControlledObject()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112156})) << raisedText();
    EXPECT_EQ(numbers(list()->customFileVersions()), std::vector<std::string>{"2"});
}

TEST_F(CustomFileVersionListTest, AFailedLoadLeavesNoVersionBehind) {
    listedVersion("1");
    // The table goes while version "1" is still held by the list, so the reload has something old
    // that it could wrongly keep.
    run("DROP TABLE customfv3");
    run("COMMIT WORK");
    EXPECT_EQ(list()->loadMembers(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112159) << raisedText();
    // After the failed load the list is empty instead of showing its former member, and the search
    // agrees with it.
    EXPECT_EQ(list()->customFileVersions().length, 0);
    EXPECT_TRUE(list()->find(VersionNumber("1")).isNull());
}

TEST_F(CustomFileVersionListTest, ReadingNeedsTheReadRight) {
    listedVersion("1");
    prohibit(list(), 0x08);
    // A refused read looks to the caller like an empty list: length 0 from the three reads and a
    // null handle from the search, although version "1" is stored and listed.
    EXPECT_EQ(list()->customFileVersions().length, 0);
    EXPECT_EQ(list()->versions().length, 0);
    EXPECT_EQ(list()->members().length, 0);
    EXPECT_TRUE(list()->find(VersionNumber("1")).isNull());
}

}  // namespace
}  // namespace custom_file_version_list_proxy_test
}  // namespace customtest
