// The phases, phase versions, systems and their lists and links as the program builds them:
// each registered with its number of rows, every row dispatched under its text (the rows that
// overload a base's operations among them), and the factories of the phase, phase version and
// system classes making their own proxies.
#include "RepositoryWorld.h"

#include "repository/Phase.h"
#include "repository/PhaseList.h"
#include "repository/PhaseVersionList.h"
#include "repository/PhaseVersion.h"
#include "repository/System.h"
#include "repository/SystemList.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"
#include "tests/support/DynamicType.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_classes_test {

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

TEST_F(PhaseClassesTest, ThePhaseClassesMakeTheirProxiesNotYetFetched) {
    const Phase phase(idOf("Phase", 1));
    const PhaseList list(idOf("PhaseList", 4));
    const PhaseVersionList versions(idOf("PhaseVersionList", 5));
    const System system(idOf("System", 3));
    const SystemList systems(idOf("SystemList", 6));
    const PhaseVersion version(idOf("PhaseVersion", 2));
    ASSERT_FALSE(phase.isNull());
    ASSERT_FALSE(list.isNull());
    ASSERT_FALSE(versions.isNull());
    ASSERT_FALSE(system.isNull());
    ASSERT_FALSE(systems.isNull());
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(testsupport::dynamicType(*phase.get()), typeid(Phase_proxy));
    EXPECT_EQ(testsupport::dynamicType(*list.get()), typeid(PhaseList_proxy));
    EXPECT_EQ(testsupport::dynamicType(*versions.get()), typeid(PhaseVersionList_proxy));
    EXPECT_EQ(testsupport::dynamicType(*system.get()), typeid(System_proxy));
    EXPECT_EQ(testsupport::dynamicType(*systems.get()), typeid(SystemList_proxy));
    EXPECT_EQ(testsupport::dynamicType(*version.get()), typeid(PhaseVersion_proxy));
    for (ORB_proxy* proxy : {static_cast<ORB_proxy*>(phase.get()), static_cast<ORB_proxy*>(list.get()),
                             static_cast<ORB_proxy*>(versions.get()), static_cast<ORB_proxy*>(system.get()),
                             static_cast<ORB_proxy*>(systems.get()), static_cast<ORB_proxy*>(version.get())}) {
        EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    }
    EXPECT_TRUE(numbers().empty());
}

}  // namespace

}  // namespace phase_classes_test
