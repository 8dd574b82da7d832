// Tests of the last step of a database's creation, through its seams: the complete building
// file is put on disk before it gets the database's name, and it takes that name by a link that
// replaces nothing, so that a database that appears at the name meanwhile stays as it was.
#include "platform/esql/DatabaseFile.h"

#include "tests/platform/EsqlFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_database_file_test {

namespace {

using platformtest::kPageSize;
using platformtest::kStartPassword;

// What the seams saw of one creation.
struct Publishing {
    std::vector<ino_t> synced;          // the files synced through the seam, in order
    std::vector<ino_t> syncedAtLink;    // those synced when the link was about to be made
    ino_t buildingAtLink = 0;           // the building file then
    std::string appearing;              // a file put at the database's name just before the link
};

Publishing& publishing() {
    static Publishing seen;
    return seen;
}

ino_t inodeOf(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

int recordSync(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) == 0) publishing().synced.push_back(status.st_ino);
    return ::fsync(descriptor);
}

void beforeLink(const std::string& building, const std::string& database) {
    Publishing& seen = publishing();
    seen.syncedAtLink = seen.synced;
    seen.buildingAtLink = inodeOf(building);
    if (!seen.appearing.empty()) std::ofstream(database) << seen.appearing;
}

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        publishing() = Publishing();
        esql::setPublishSeamsForTests(&recordSync, &beforeLink);
    }
    void TearDown() override { esql::setPublishSeamsForTests(nullptr, nullptr); }

    bool create(std::string& error) { return esql::createDatabaseFile(database, kPageSize, kStartPassword, error); }

    testsupport::TempDir dir;
    std::string database = dir.file("repo.db");
};

TEST_F(DatabaseFileTest, TheBuildingFileIsSyncedBeforeItGetsTheDatabasesName) {
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    const Publishing& seen = publishing();
    ASSERT_NE(seen.buildingAtLink, 0u) << "no link made through the seam";
    EXPECT_EQ(std::count(seen.syncedAtLink.begin(), seen.syncedAtLink.end(), seen.buildingAtLink), 1);
    EXPECT_EQ(inodeOf(database), seen.buildingAtLink);
    EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
}

// A file at the database's name between the check that it was free and the link: the creation
// fails as for any existing file, which keeps its bytes, and leaves no building file.
TEST_F(DatabaseFileTest, ADatabaseThatAppearsBeforeTheLinkIsNotReplaced) {
    publishing().appearing = "another database\n";
    std::string error;
    EXPECT_FALSE(create(error));
    EXPECT_NE(error.find("'" + database + "' already exists"), std::string::npos) << error;
    EXPECT_EQ(testsupport::TempDir::read(database), "another database\n");
    EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
}

// A path whose last name is no file's (empty, "." or "..") names a folder: it is refused as one,
// to be created or opened, and nothing is made.
TEST_F(DatabaseFileTest, APathThatNamesAFolderIsNoDatabaseFile) {
    for (const std::string& path : {dir.path() + "/", dir.file("."), dir.file("..")}) {
        SCOPED_TRACE(path);
        std::string real = "unchanged";
        errno = 0;
        EXPECT_FALSE(esql::realDatabasePath(path, real));
        EXPECT_EQ(errno, EISDIR);
        std::string error;
        EXPECT_FALSE(esql::openableDatabasePath(path, real, error));
        EXPECT_EQ(error, "cannot open '" + path + "': " + std::strerror(EISDIR));
        EXPECT_FALSE(esql::createDatabaseFile(path, kPageSize, kStartPassword, error));
        EXPECT_EQ(error, "cannot create '" + path + "': " + std::strerror(EISDIR));
    }
    EXPECT_EQ(publishing().synced, std::vector<ino_t>{});
}

}  // namespace

}  // namespace esql_database_file_test
