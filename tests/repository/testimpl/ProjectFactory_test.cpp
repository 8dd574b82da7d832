// The project class makes nothing for an identifier until its creation is written; its test
// implementation is whole, so this program makes it the factory of "Project" whenever a test
// fills the registry (for every test file of the program, which links this one).
#include "tests/repository/RepositoryWorld.h"

#include "orb/ORB_admin.h"
#include "repository/testimpl/Project_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_factory_test {

namespace {

using namespace repositorytest;

ORB_proxy* makeProject(const OBID& id) { return new Project_proxy(id); }

void useTestImplementationProjects() { ORB_admin::instance()->setFactory(Project_classInfo, &makeProject); }

const bool kInstalled = (afterRegistration = &useTestImplementationProjects, true);

class ProjectFactoryTest : public RepositoryTest {};

TEST_F(ProjectFactoryTest, AnIdentifierGivesTheTestImplementation) {
    ASSERT_TRUE(kInstalled);
    const Project made(idOf("Project", 23));
    ASSERT_FALSE(made.isNull());
    EXPECT_NE(dynamic_cast<Project_proxy*>(static_cast<ORB_proxy*>(made.get())), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{});
}

}  // namespace

}  // namespace project_factory_test
