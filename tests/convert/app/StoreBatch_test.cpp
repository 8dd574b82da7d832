// The versions the file converter gathers for a table: a version gathered is stored only when a
// version of another history comes or the batch is stored (at the table's end), then its
// working file goes and its 6.1 history is queued once; a version met again is gathered once; a
// failed store fails the version that made it; a batch abandoned with its table stores nothing,
// queues nothing and deletes the working files it gathered.
#include "convert/app/StoreBatch.h"

#include "convert/TableEnd.h"
#include "convert/app/FileConverter.h"
#include "convert/app/OldFiles.h"
#include "tests/convert/app/ConversionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace store_batch_test {

namespace {

using namespace conversiontest;
using historywriter::EditHistory;

class StoreBatchTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        queuedBefore = obsoleteFiles().count();
    }
    void TearDown() override {
        TableEnd::abandon();
        ConversionTest::TearDown();
    }

    // An edit history of object holding "<n>\n" as the n-th of versions.
    void historyOf(const OBID& object, const std::vector<OBID>& versions) {
        EditHistory history;
        history.edit("");
        for (std::size_t i = 0; i < versions.size(); ++i) history.edit(std::to_string(i) + "\n", "v" + nameOf(versions[i]));
        writeHistory(object, history);
    }
    int gather(const OBID& object, const OBID& version) {
        FileConverter converter(String(objectDir().c_str()), object, version, 3, String());
        converter.storeWithTable();
        return converter.convert();
    }
    int queued() const { return obsoleteFiles().count() - queuedBefore; }

    const std::vector<OBID> versions = {newId("FileVersion"), newId("FileVersion")};
    int queuedBefore = 0;
};

TEST_F(StoreBatchTest, AHistorysVersionsAreStoredWhenAnotherHistoryComesAndAtTheEnd) {
    const File first(new FileD(3));
    const File second(new FileD(3));
    historyOf(first.objectId(), versions);
    const OBID other = newId("FileVersion");
    historyOf(second.objectId(), {other});
    for (const OBID& version : versions) ASSERT_EQ(gather(first.objectId(), version), 0) << joined(pushedSince(0));
    EXPECT_EQ(StoreBatch::count(), 2);
    EXPECT_EQ(stored(first.objectId(), versions[0]), "<none>");
    // The bytes wait in memory: no working file is written.
    EXPECT_FALSE(pathExists(inObject(nameOf(versions[1]))));

    ASSERT_EQ(gather(second.objectId(), other), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(first.objectId(), versions[0]), "0\n");
    EXPECT_EQ(stored(first.objectId(), versions[1]), "1\n");
    EXPECT_FALSE(pathExists(inObject(nameOf(versions[0]))));
    EXPECT_EQ(queued(), 2) << "the first history's two files, once";
    EXPECT_EQ(stored(second.objectId(), other), "<none>");

    // The table's end stores the rest.
    ASSERT_EQ(TableEnd::finish(), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(second.objectId(), other), "0\n");
    EXPECT_FALSE(pathExists(inObject(nameOf(other))));
    EXPECT_EQ(queued(), 4);
    EXPECT_EQ(StoreBatch::count(), 0);
}

TEST_F(StoreBatchTest, AVersionMetAgainIsGatheredAndQueuedOnce) {
    const File first(new FileD(3));
    historyOf(first.objectId(), versions);
    for (int time = 0; time < 2; ++time) ASSERT_EQ(gather(first.objectId(), versions[0]), 0) << joined(pushedSince(0));
    EXPECT_EQ(StoreBatch::count(), 1);
    ASSERT_EQ(TableEnd::finish(), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(first.objectId(), versions[0]), "0\n");
    EXPECT_EQ(queued(), 2) << "the history's two files, once";
}

// The store of the history gathered before fails (its compressed history has no map): the
// version of the next history that comes is refused at once, not at the table's end.
TEST_F(StoreBatchTest, AFailedStoreOfTheHistoryBeforeFailsTheNextVersion) {
    const File first(new FileD(3));
    const File second(new FileD(3));
    historyOf(first.objectId(), versions);
    const OBID other = newId("FileVersion");
    historyOf(second.objectId(), {other});
    ASSERT_EQ(gather(first.objectId(), versions[0]), 0) << joined(pushedSince(0));
    ASSERT_EQ(::mkdir((historyDir() + "/" + nameOf(first.objectId())).c_str(), 0755), 0);
    EXPECT_EQ(gather(second.objectId(), other), -1);
    EXPECT_TRUE(ExceptionHandler::instance().containsError());
    EXPECT_EQ(queued(), 0);
    EXPECT_FALSE(pathExists(inObject(nameOf(versions[0]))));
}

TEST_F(StoreBatchTest, ABatchAbandonedWithItsTableStoresNothingAndLeavesNoWorkingFile) {
    const File first(new FileD(3));
    historyOf(first.objectId(), versions);
    for (const OBID& version : versions) ASSERT_EQ(gather(first.objectId(), version), 0) << joined(pushedSince(0));
    TableEnd::abandon();
    EXPECT_EQ(StoreBatch::count(), 0);
    for (const OBID& version : versions) {
        EXPECT_EQ(stored(first.objectId(), version), "<none>");
        EXPECT_FALSE(pathExists(inObject(nameOf(version))));
    }
    EXPECT_EQ(queued(), 0);
    // Nothing is left to store at the end.
    EXPECT_EQ(TableEnd::finish(), 0);
    EXPECT_EQ(stored(first.objectId(), versions[0]), "<none>");
}

}  // namespace

}  // namespace store_batch_test
