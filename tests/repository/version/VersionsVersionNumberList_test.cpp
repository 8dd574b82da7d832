// The version numbers of a sequence of versions, for each of the six version classes: copied
// in order, null handles left out, owned by the list.
#include "VersionFixture.h"

#include "repository/files/FileVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "tests/repository/files/TestGroupVersion.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"
#include "tests/repository/NeutralKeeper.h"

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace versions_version_number_list_test {
namespace {

// A present version over the neutral double Base with a number, never stored.
template <class Base>
class Numbered : public Base {
public:
    explicit Numbered(const char* number)
        : ORB_proxy(newId("Numbered"), ORB_proxy::kPresent),
          Version_proxy(kDocVersionInfo, TableOwner(kVersionTableId), Versionable(), Version(),
                        VersionNumber(number)) {}
    String tableName() override { return String("numbered7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A file version of no file numbered number, never stored: the file version's own creation
// constructor builds its version part.
class NumberedFileVersion : public NeutralVersion<FileVersion_proxy> {
public:
    explicit NumberedFileVersion(const char* number)
        : ORB_proxy(newId("Numbered"), ORB_proxy::kPresent),
          NeutralVersion(FileVersion_classInfo, File(), FileVersion(), Config(), VersionNumber(number), 0) {}
    String tableName() override { return String("numbered7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A group version of no group numbered number, never stored: the group version's own creation
// constructor builds its version part.
class NumberedGroupVersion : public TestGroupVersion {
public:
    explicit NumberedGroupVersion(const char* number)
        : ORB_proxy(newId("Numbered"), ORB_proxy::kPresent),
          TestGroupVersion(Group(), GroupVersion(), Config(), VersionNumber(number)) {}
    String tableName() override { return String("numbered7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A phase version of no phase numbered number, never stored: the phase version's own creation
// constructor builds its version part.
class NumberedPhaseVersion : public PhaseVersion_proxy {
public:
    explicit NumberedPhaseVersion(const char* number)
        : ORB_proxy(newId("Numbered"), ORB_proxy::kPresent),
          PhaseVersion_proxy(Phase(), PhaseVersion(), Config(), VersionNumber(number)) {}
    String tableName() override { return String("numbered7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A new present version of class Double numbered number.
template <class Double>
Double* numbered(const char* number) {
    return new Double(number);
}

// The custom file version's own class: a new version of no file, never stored.
template <>
CustomFileVersion_proxy* numbered<CustomFileVersion_proxy>(const char* number) {
    return new CustomFileVersion_proxy(CustomFile(), CustomFileVersion(), VersionNumber(number));
}

// A new system version of no system, never stored.
template <>
TestSystemVersion* numbered<TestSystemVersion>(const char* number) {
    return new TestSystemVersion(System(), SystemVersion(), Config(), VersionNumber(number), Item::SystemScope);
}

std::vector<std::string> texts(const SList<VersionNumber>& numbers) {
    std::vector<std::string> all;
    SListIter<VersionNumber> walk(numbers);
    while (VersionNumber* number = walk.next()) all.emplace_back(number->text().chars());
    return all;
}

class VersionsVersionNumberListTest : public VersionTest {
protected:
    // The numbers copied from a sequence of Handle: "2", a null handle, "1.1", "10".
    template <class Handle, class Double>
    std::vector<std::string> numbersOf() {
        ORB_Sequence<Handle> versions;
        *versions.at(versions.length, 1) = Handle(numbered<Double>("2"));
        *versions.at(versions.length, 1) = Handle();
        *versions.at(versions.length, 1) = Handle(numbered<Double>("1.1"));
        *versions.at(versions.length, 1) = Handle(numbered<Double>("10"));
        const VersionsVersionNumberList numbers(versions);
        return texts(numbers);
    }
};

TEST_F(VersionsVersionNumberListTest, EveryVersionClassGivesItsNumbersInOrder) {
    const std::vector<std::string> expected = {"2", "1.1", "10"};
    EXPECT_EQ((numbersOf<ConfigVersion, Numbered<NeutralLevelVersion<TestConfigVersion>>>()), expected);
    EXPECT_EQ((numbersOf<PhaseVersion, NumberedPhaseVersion>()), expected);
    EXPECT_EQ((numbersOf<SystemVersion, TestSystemVersion>()), expected);
    EXPECT_EQ((numbersOf<FileVersion, NumberedFileVersion>()), expected);
    EXPECT_EQ((numbersOf<CustomFileVersion, CustomFileVersion_proxy>()), expected);
    EXPECT_EQ((numbersOf<GroupVersion, NumberedGroupVersion>()), expected);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(VersionsVersionNumberListTest, AnEmptyListAndAClearedOneHoldNoNumbers) {
    VersionsVersionNumberList numbers;
    EXPECT_TRUE(numbers.isEmpty());
    numbers.append(new VersionNumber("1"));
    numbers.append(new VersionNumber("2"));
    EXPECT_EQ(texts(numbers), (std::vector<std::string>{"1", "2"}));
    numbers.clear();
    EXPECT_TRUE(numbers.isEmpty());
}

TEST_F(VersionsVersionNumberListTest, TheNumbersOfExistingVersionsDecideTheNextOne) {
    ORB_Sequence<FileVersion> versions;
    for (const char* number : {"1", "2", "1.1"}) {
        *versions.at(versions.length, 1) = FileVersion(new NumberedFileVersion(number));
    }
    const VersionsVersionNumberList used(versions);
    const Version base(new NumberedFileVersion("1"));
    EXPECT_EQ(Version_proxy::newVersionNumber(doc, base, used, ExceptionHandler::instance().count()).text(),
              String("1.0.1"));
}

}  // namespace
}  // namespace versions_version_number_list_test
}  // namespace versiontest
