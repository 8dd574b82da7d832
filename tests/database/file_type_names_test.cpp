// FileTypeNames: the system kinds the project structure compares with, and the shape of the
// file type and phase type tables.
#include "database/FileTypeNames.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_type_names_test {

namespace {

TEST(FileTypeNames, SystemKindsAreSystemAndDocument) {
    EXPECT_EQ(FileTypeNames::systemKind(), "system");
    EXPECT_EQ(FileTypeNames::documentKind(), "document");
    // The names live as long as the process: a reference kept across later calls still reads.
    const String& kept = FileTypeNames::systemKind();
    EXPECT_TRUE(FileTypeNames::isDocumentKind(FileTypeNames::documentKind()));
    EXPECT_EQ(kept, "system");
}

TEST(FileTypeNames, KindComparisonIsExactAndCaseSensitive) {
    EXPECT_TRUE(FileTypeNames::isDocumentKind("document"));
    EXPECT_FALSE(FileTypeNames::isDocumentKind("DOCUMENT"));
    EXPECT_FALSE(FileTypeNames::isDocumentKind("system"));
}

TEST(FileTypeNames, TenDistinctThreeLetterFileTypesAndFourPhaseTypes) {
    std::set<std::string> seen;
    for (int i = 0; i < FileTypeNames::kFileTypeCount; ++i) {
        const String& type = FileTypeNames::fileType(i);
        ASSERT_EQ(type.length(), 3u) << i;
        for (unsigned k = 0; k < 3; ++k) EXPECT_TRUE(type[k] >= 'a' && type[k] <= 'z') << i;
        seen.insert(type.chars());
    }
    EXPECT_EQ(seen.size(), 10u);
    std::set<std::string> phases;
    for (int i = 0; i < FileTypeNames::kPhaseTypeCount; ++i) {
        EXPECT_FALSE(FileTypeNames::phaseType(i).isEmpty());
        phases.insert(FileTypeNames::phaseType(i).chars());
    }
    EXPECT_EQ(phases.size(), 4u);
}

TEST(FileTypeNamesDeathTest, IndexOutsideTheTableAborts) {
    EXPECT_DEATH(FileTypeNames::fileType(FileTypeNames::kFileTypeCount), "INDEXRANGE");
    EXPECT_DEATH(FileTypeNames::phaseType(-1), "INDEXRANGE");
}

}  // namespace

}  // namespace file_type_names_test
