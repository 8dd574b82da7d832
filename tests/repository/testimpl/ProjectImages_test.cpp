// The packed images of the projects, the configurations, the configuration versions and their
// lists and phase links over their test implementations, against
// tests/repository/golden/projects.images: a project's controlled-object records once, then its
// custom level, custom level version (itself as its level) and security level (its corporate)
// parts before its own; a configuration's version list twice, under its base class and its own;
// a configuration version's custom level version part ahead of its version part and the nil
// identifier for a missing base; the lists' members twice, a version list's after its version
// list part; a phase link list without phase
// versions with the count 0. castTo of the three classes with several bases reaches each base
// and the one shared controlled-object part.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "repository/testimpl/ConfigList_proxy.h"
#include "repository/testimpl/ConfigPhaseLinkList_proxy.h"
#include "repository/testimpl/ConfigPhaseLink_proxy.h"
#include "repository/testimpl/ConfigVersionList_proxy.h"
#include "repository/testimpl/ConfigVersion_proxy.h"
#include "repository/testimpl/Config_proxy.h"
#include "repository/testimpl/ProjectList_proxy.h"
#include "repository/testimpl/Project_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_images_test {

namespace {

using namespace repositorytest;

// Checks, byte for byte, what each test implementation packs. A test gets an object through a
// handle, fills its value fields directly, then compares the class sequence from imageClasses and
// the packed text from imageHex with a named record of this golden file. The cast tests compare
// addresses instead and read no record. Projects need the fixture's help because they hold handles
// to themselves; the other objects live as long as the handles of their test.
const char kGolden[] = "tests/repository/golden/projects.images";

// The records of the controlled-object chain that open every image below.
class ProjectImagesTest : public RepositoryTest {
protected:
    // Runs the project clean-up before the base fixture's own. Leaving it to the destructor of the
    // projects member would be too late, since a fixture's members are destroyed only after
    // TearDown has returned.
    void TearDown() override {
        // A project names itself as its level: break the cycles so that the projects are deleted.
        for (Project& project : projects) {
            // This must come before the handle is dropped on the next step: the object is reached
            // through that handle, and its own reference to itself would otherwise keep it alive
            // with nothing in the fixture left to find it.
            project.get()->customLevelValue = CustomLevel();
            project = Project();
        }
        RepositoryTest::TearDown();
    }

    // Binds the look-up to this file's records, so that a test names only the record.
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // A project whose level parts are set: itself as its level, Corporate 40 above it.
    Project_proxy* makeProject(uint32_t sequence) {
        // An identifier yields a project object here only because ProjectFactory_test.cpp installs
        // a factory for the class; without it the pointer taken below would have no object behind
        // it.
        const Project project(idOf("Project", sequence));
        // The copy kept in the fixture outlives the local handle, so the raw pointer returned
        // stays valid until TearDown, which also needs the copy to break the cycle.
        projects.push_back(project);
        Project_proxy* p = project.get();
        p->fullNameValue = "pr";
        // The handle to itself closes a reference cycle. Any project given such a level outside
        // this helper has to be added to the projects member too, or TearDown will not release it.
        p->customLevelValue = CustomLevel(p);
        p->superLevelValue = SecurityLevel(idOf("Corporate", 40));
        return p;
    }

    // The configuration version of the images, with ConfigVersion 83 as its base.
    ConfigVersion_proxy* makeConfigVersion(const ConfigVersion& version) {
        // The pointer is borrowed: the caller's handle must stay alive for as long as the returned
        // pointer is used.
        ConfigVersion_proxy* v = version.get();
        v->fullNameValue = "cv";
        v->customLevelValue = CustomLevel(idOf("Config", 70));
        v->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 81));
        v->versionNumberValue = VersionNumber("1.2");
        v->versionNameValue = "first";
        v->statusValue = 2;
        v->commentsValue = "done";
        // The three times differ, as do the creator and updator below, so that an image with two
        // of them exchanged cannot equal the golden record.
        v->createTimeValue = Date(100);
        v->updateTimeValue = Date(200);
        v->freezeTimeValue = Date(300);
        v->creatorValue = "ann";
        v->updatorValue = "bob";
        // Config 70 is named three times, as the custom level, as the versioned object and as the
        // configuration, each through a handle of another class for another part of the image.
        v->objectValue = Versionable(idOf("Config", 70));
        v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 82));
        v->baseVersionValue = Version(idOf("ConfigVersion", 83));
        v->projectValue = Project(idOf("Project", 60));
        v->configValue = Config(idOf("Config", 70));
        v->phaseVersionLinkListValue = ConfigPhaseLinkList(idOf("ConfigPhaseLinkList", 84));
        // The same base as baseVersionValue, held a second time under the derived class. A test
        // that wants no base must clear both fields.
        v->baseConfigVersionValue = ConfigVersion(idOf("ConfigVersion", 83));
        return v;
    }

    // Filled only by makeProject; TearDown leaves nil handles in it.
    std::vector<Project> projects;
};

TEST_F(ProjectImagesTest, AProjectCarriesTheSharedPartOnceThenItsThreeLevelPartsAndItsOwn) {
    Project_proxy* p = makeProject(60);
    p->supportedActionsValue = 0x3ff;
    p->customFileListValue = CustomFileList(idOf("CustomFileList", 61));
    p->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 62));
    p->nameValue = "Pumps";
    p->configListValue = ConfigList(idOf("ConfigList", 63));
    p->phaseListValue = PhaseList(idOf("PhaseList", 64));
    // The class sequence is checked apart from the bytes. Both checks are EXPECTs, so a part out
    // of place is reported by class name and the byte comparison still runs.
    EXPECT_EQ(imageClasses(p), chainThen({"CustomLevel", "CustomLevelVersion", "SecurityLevel", "Project"}));
    EXPECT_EQ(imageHex(p), golden("project"));
}

TEST_F(ProjectImagesTest, AProjectWhoseRowCannotBeLoadedCarriesAnEmptyNameAndNoLists) {
    // The helper sets only the full name and the two levels. The project's name, its lists and its
    // supported actions keep their initial values, and these are what the record shows.
    Project_proxy* p = makeProject(65);
    EXPECT_EQ(imageHex(p), golden("project-unloaded"));
}

TEST_F(ProjectImagesTest, AProjectCastsToEachBaseAndToTheOneSharedControlledPart) {
    Project_proxy* p = makeProject(66);
    struct Case {
        const char* what;
        const std::type_info& type;
        // Each static_cast adjusts the address to its base before the result becomes a void
        // pointer. With several bases these addresses can differ, so castTo must return the
        // adjusted one and not merely the start of the object. The casts to the controlled part
        // and the root also compile only while those bases are unambiguous, that is, present once.
        void* expected;
    } cases[] = {
        {"own type", typeid(Project_proxy), static_cast<Project_proxy*>(p)},
        {"custom level", typeid(CustomLevel_proxy), static_cast<CustomLevel_proxy*>(p)},
        {"custom level version", typeid(CustomLevelVersion_proxy), static_cast<CustomLevelVersion_proxy*>(p)},
        {"security level", typeid(SecurityLevel_proxy), static_cast<SecurityLevel_proxy*>(p)},
        {"the shared controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(p)},
        {"the root", typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(p)},
        {"unrelated", typeid(Config_proxy), nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(p->castTo(k.type), k.expected) << k.what;
    // Handles of the bases find the same object.
    EXPECT_EQ(SecurityLevel(idOf("Project", 66)).get(), static_cast<SecurityLevel_proxy*>(p));
    // The identifier's class is Project while the handle's class is a base, so the handle must
    // find the existing object 66 and convert it to that base.
    EXPECT_EQ(CustomLevelVersion(idOf("Project", 66)).get(), static_cast<CustomLevelVersion_proxy*>(p));
}

TEST_F(ProjectImagesTest, AProjectListCarriesItsProjectsTwice) {
    const ProjectList list(idOf("ProjectList", 67));
    ProjectList_proxy* l = list.get();
    l->fullNameValue = "pl";
    l->ownerValue = ControlledObject(idOf("Corporate", 40));
    *l->membersValue.at(0, 1) = ControlledObject(idOf("Project", 60));
    *l->membersValue.at(1, 1) = ControlledObject(idOf("Project", 65));
    *l->projectsValue.at(0, 1) = Project(idOf("Project", 60));
    *l->projectsValue.at(1, 1) = Project(idOf("Project", 65));
    // Projects 60 and 65 stand in both sequences in the same order, once as plain members for the
    // list part and once as projects for the list's own part.
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "ProjectList"}));
    EXPECT_EQ(imageHex(l), golden("projectlist"));
}

TEST_F(ProjectImagesTest, AConfigCarriesItsVersionListUnderTheBaseClassAndItsOwn) {
    const Config config(idOf("Config", 70));
    Config_proxy* c = config.get();
    c->fullNameValue = "cf";
    c->customFileListValue = CustomFileList(idOf("CustomFileList", 71));
    // The handle is of the base class but the identifier names a ConfigVersionList, the same one,
    // 72, that configVersionListValue takes below.
    c->versionListValue = VersionList(idOf("ConfigVersionList", 72));
    c->nameValue = "Main";
    c->projectValue = Project(idOf("Project", 60));
    c->configVersionListValue = ConfigVersionList(idOf("ConfigVersionList", 72));
    // A nil handle would mean that the base class could not resolve the derived list's identifier;
    // stopping here shows that cause rather than a difference in the bytes.
    ASSERT_FALSE(c->versionListValue.isNull());
    EXPECT_EQ(imageClasses(c), chainThen({"CustomLevel", "Versionable", "Config"}));
    EXPECT_EQ(imageHex(c), golden("config"));

    // A second object, not the first one reset, so no value set above can reach this image; only
    // the full name is given.
    const Config unloaded(idOf("Config", 74));
    unloaded.get()->fullNameValue = "cf";
    EXPECT_EQ(imageHex(unloaded.get()), golden("config-unloaded"));
}

TEST_F(ProjectImagesTest, AConfigCastsToBothBasesAndToTheOneSharedControlledPart) {
    const Config config(idOf("Config", 75));
    Config_proxy* c = config.get();
    EXPECT_EQ(c->castTo(typeid(Config_proxy)), static_cast<Config_proxy*>(c));
    EXPECT_EQ(c->castTo(typeid(CustomLevel_proxy)), static_cast<CustomLevel_proxy*>(c));
    EXPECT_EQ(c->castTo(typeid(Versionable_proxy)), static_cast<Versionable_proxy*>(c));
    EXPECT_EQ(c->castTo(typeid(ControlledObject_proxy)), static_cast<ControlledObject_proxy*>(c));
    // Config has Versionable as a base, not Version, so asking for the similarly named class must
    // give null.
    EXPECT_EQ(c->castTo(typeid(Version_proxy)), nullptr);
}

TEST_F(ProjectImagesTest, AConfigListCarriesItsProjectAndItsConfigurationsTwice) {
    const ConfigList list(idOf("ConfigList", 76));
    ConfigList_proxy* l = list.get();
    l->fullNameValue = "cl";
    l->ownerValue = ControlledObject(idOf("Project", 60));
    *l->membersValue.at(0, 1) = ControlledObject(idOf("Config", 70));
    *l->membersValue.at(1, 1) = ControlledObject(idOf("Config", 73));
    // The project appears twice, as the owner in the list part and here in the configuration
    // list's own part.
    l->projectValue = Project(idOf("Project", 60));
    *l->configsValue.at(0, 1) = Config(idOf("Config", 70));
    *l->configsValue.at(1, 1) = Config(idOf("Config", 73));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "ConfigList"}));
    EXPECT_EQ(imageHex(l), golden("configlist"));
}

TEST_F(ProjectImagesTest, AConfigVersionPacksItsLevelVersionPartAheadOfItsVersionPart) {
    const ConfigVersion version(idOf("ConfigVersion", 80));
    ConfigVersion_proxy* v = makeConfigVersion(version);
    EXPECT_EQ(imageClasses(v), chainThen({"CustomLevelVersion", "Version", "ConfigVersion"}));
    EXPECT_EQ(imageHex(v), golden("configversion"));

    // Without a base version the image ends with the nil identifier.
    v->baseVersionValue = Version();
    // Both base fields are cleared, since each belongs to a different part of the image.
    // Everything else stays as in the record before.
    v->baseConfigVersionValue = ConfigVersion();
    const std::string first = imageHex(v);
    EXPECT_EQ(first, golden("configversion-first"));
    // The last 48 hex digits are 24 bytes, all zero for a nil identifier, which also shows that
    // the base configuration version is packed last. The image must have at least 48 digits: for a
    // shorter one the subtraction wraps round and substr throws.
    EXPECT_EQ(first.substr(first.size() - 48), std::string(48, '0'));
}

TEST_F(ProjectImagesTest, AConfigVersionAsksItsVersionPartFirstAndReachesTheOneSharedPart) {
    const ConfigVersion version(idOf("ConfigVersion", 87));
    ConfigVersion_proxy* v = version.get();
    EXPECT_EQ(v->castTo(typeid(ConfigVersion_proxy)), static_cast<ConfigVersion_proxy*>(v));
    EXPECT_EQ(v->castTo(typeid(Version_proxy)), static_cast<Version_proxy*>(v));
    EXPECT_EQ(v->castTo(typeid(CustomLevelVersion_proxy)), static_cast<CustomLevelVersion_proxy*>(v));
    EXPECT_EQ(v->castTo(typeid(ControlledObject_proxy)), static_cast<ControlledObject_proxy*>(v));
    // Unlike a project, a configuration version has the custom level version base without the
    // custom level base.
    EXPECT_EQ(v->castTo(typeid(CustomLevel_proxy)), nullptr);
    EXPECT_EQ(Version(idOf("ConfigVersion", 87)).get(), static_cast<Version_proxy*>(v));
}

TEST_F(ProjectImagesTest, AConfigVersionListCarriesItsVersionsAfterItsVersionListPart) {
    const ConfigVersionList list(idOf("ConfigVersionList", 72));
    ConfigVersionList_proxy* l = list.get();
    l->fullNameValue = "vl";
    l->ownerValue = ControlledObject(idOf("Config", 70));
    *l->membersValue.at(0, 1) = ControlledObject(idOf("ConfigVersion", 80));
    *l->membersValue.at(1, 1) = ControlledObject(idOf("ConfigVersion", 83));
    l->versionableValue = Versionable(idOf("Config", 70));
    l->projectValue = Project(idOf("Project", 60));
    l->configValue = Config(idOf("Config", 70));
    // In the order of the version numbers, not of the members.
    *l->configVersionsValue.at(0, 1) = ConfigVersion(idOf("ConfigVersion", 83));
    *l->configVersionsValue.at(1, 1) = ConfigVersion(idOf("ConfigVersion", 80));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "ConfigVersionList"}));
    // The members run 80, 83 and the versions 83, 80, so packing either sequence in place of the
    // other would change the image.
    EXPECT_EQ(imageHex(l), golden("configversionlist"));
}

TEST_F(ProjectImagesTest, AConfigPhaseLinkIsItsLinkObjectPartThenFourReferences) {
    const ConfigPhaseLink link(idOf("ConfigPhaseLink", 85));
    ConfigPhaseLink_proxy* l = link.get();
    l->fullNameValue = "ln";
    // The field is an enumeration, so the plain number needs the cast.
    l->statusValue = static_cast<LinkObject::LinkStatus>(1);
    l->configVersionValue = ConfigVersion(idOf("ConfigVersion", 80));
    l->phaseValue = Phase(idOf("Phase", 90));
    l->phaseVersionValue = PhaseVersion(idOf("PhaseVersion", 91));
    l->projectValue = Project(idOf("Project", 60));
    EXPECT_EQ(imageClasses(l), chainThen({"LinkObject", "ConfigPhaseLink"}));
    EXPECT_EQ(imageHex(l), golden("configphaselink"));
}

TEST_F(ProjectImagesTest, AConfigPhaseLinkListCarriesItsLinksInPhaseOrderOrTheCountZero) {
    const ConfigPhaseLinkList list(idOf("ConfigPhaseLinkList", 84));
    ConfigPhaseLinkList_proxy* l = list.get();
    l->fullNameValue = "pll";
    l->ownerValue = ControlledObject(idOf("ConfigVersion", 80));
    l->configVersionValue = ConfigVersion(idOf("ConfigVersion", 80));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "LinkList", "ConfigPhaseLinkList"}));
    // Taken before either sequence gets an element. The same object is filled afterwards, so the
    // two records differ only by what the elements add.
    EXPECT_EQ(imageHex(l), golden("configphaselinklist-empty"));

    // Created as 85 then 86, the owner's phase chain holds 86 first.
    *l->membersValue.at(0, 1) = ControlledObject(idOf("ConfigPhaseLink", 85));
    *l->membersValue.at(1, 1) = ControlledObject(idOf("ConfigPhaseLink", 86));
    *l->phaseVersionLinksValue.at(0, 1) = ConfigPhaseLink(idOf("ConfigPhaseLink", 86));
    *l->phaseVersionLinksValue.at(1, 1) = ConfigPhaseLink(idOf("ConfigPhaseLink", 85));
    // Members run 85, 86 and links 86, 85, so the image shows whether each part keeps its own
    // order.
    EXPECT_EQ(imageHex(l), golden("configphaselinklist"));
}

// These are the twelve names the tests above pass to golden(). The list is kept by hand, so a new
// record has to be added here as well.
TEST_F(ProjectImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"project", "project-unloaded", "projectlist", "config", "config-unloaded", "configlist",
                             "configversion", "configversion-first", "configversionlist", "configphaselink",
                             "configphaselinklist", "configphaselinklist-empty"}) {
        // The name is printed because the loop would otherwise not tell which record came back
        // empty.
        EXPECT_FALSE(goldenHex(kGolden, name).empty()) << name;
    }
}

}  // namespace

}  // namespace project_images_test
