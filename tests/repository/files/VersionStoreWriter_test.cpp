// Tests of the writer of compressed-store histories (support/VersionStoreWriter.h): every version
// of the histories it writes reads back through the store, byte for byte, an empty one too, and
// the map is the counter and one line per version.
#include "support/VersionStoreWriter.h"

#include "base/ExceptionHandler.h"
#include "repository/files/VersionStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_store_writer_test {

namespace {

using testsupport::TempDir;

TEST(VersionStoreWriter, EveryVersionReadsBackThroughTheStore) {
    TempDir dir;
    const std::string binary("bin\r\n\0\xff\r", 8);
    versionstorewriter::CompressedHistory history;
    history.version("Vfirst", "one\ntwo\n").version("Vempty", "").version("Vbinary", binary);
    ASSERT_TRUE(history.writeTo(dir.path(), "h"));
    EXPECT_EQ(TempDir::read(dir.file("h/map")), "3\n0|Vfirst\n1|Vempty\n2|Vbinary\n");
    EXPECT_EQ(TempDir::read(dir.file("h/1")), "");

    const struct {
        const char* key;
        std::string bytes;
    } versions[] = {{"Vfirst", "one\ntwo\n"}, {"Vempty", ""}, {"Vbinary", binary}};
    for (const auto& version : versions) {
        const std::string target = dir.file(std::string("out-") + version.key);
        ASSERT_EQ(retrieveVersion(String(dir.path().c_str()), String("h"), String(version.key),
                                  PathName(target.c_str())),
                  0)
            << version.key;
        EXPECT_EQ(TempDir::read(target), version.bytes) << version.key;
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST(VersionStoreWriter, AHistoryThatExistsOrABaseThatDoesNotIsNotWritten) {
    TempDir dir;
    versionstorewriter::CompressedHistory history;
    history.version("V1", "x");
    ASSERT_TRUE(history.writeTo(dir.path(), "h"));
    EXPECT_FALSE(history.writeTo(dir.path(), "h"));
    EXPECT_FALSE(history.writeTo(dir.file("missing"), "h"));
}

}  // namespace

}  // namespace version_store_writer_test
