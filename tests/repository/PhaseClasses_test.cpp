// The phases, phase versions, systems and their lists and links as the program builds them:
// each registered with its number of rows, every row dispatched under its text (the rows that
// overload a base's operations among them), and their placeholders making nothing yet.
#include "RepositoryWorld.h"

#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/System.h"

namespace {

using namespace repositorytest;

using PhaseClassesTest = RepositoryTest;

TEST_F(PhaseClassesTest, EachClassDispatchesEveryRowUnderItsText) {
    const RowsCase cases[] = {
        {"Phase", 11, 8,
         "createSystem(String const & name, ItemType const & itemType, SystemType const & type, int defineItem)"},
        {"PhaseList", 4, 1, "find(String const & name, PhaseType const & type)"},
        {"PhaseSystemLink", 1, 0, "_packObject()"},
        {"PhaseSystemLinkList", 6, 5, "find(Item const & item, SystemType const & type)"},
        {"PhaseVersion", 30, 21, "select(SystemVersion const & version, LinkObject::LinkStatus status)"},
        {"PhaseVersion", 30, 25, "copy(CustomFileVersion const & version)"},
        {"PhaseVersionList", 2, 1, "find(Config const & config, VersionNumber const & nr)"},
        {"System", 15, 9,
         "createFile(Item const & item, int scopePhase, FileType const & type, File::FileClass fileClass)"},
        {"SystemCorporateLink", 1, 0, "_packObject()"},
        {"SystemCorporateLinkList", 5, 3, "find(CorporateGroup const & object)"},
    };
    for (const RowsCase& c : cases) expectEveryRowDispatched(c);
}

TEST_F(PhaseClassesTest, ThePlaceholdersMakeNothingForANewIdentifier) {
    EXPECT_TRUE(Phase(idOf("Phase", 1)).isNull());
    EXPECT_TRUE(PhaseVersion(idOf("PhaseVersion", 2)).isNull());
    EXPECT_TRUE(System(idOf("System", 3)).isNull());
    EXPECT_EQ(numbers(), (std::vector<int>{120043, 120043, 120043}));
}

}  // namespace
