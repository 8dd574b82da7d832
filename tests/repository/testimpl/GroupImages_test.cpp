// The packed images of the group versions, groups, group lists, group version lists, group file
// and group group links, group filters, group file and item selectors, corporate groups and
// corporate group versions over their test implementations, against
// tests/repository/golden/groups.images: a group version's version part, then its base group
// version (nil without one), group, system, phase, project and configuration; a group's
// versionable part, name and three references; a list's part, then its members as a count and
// bare identifiers; links, filters and selectors after their repository object records; a
// selector's own base record first, then the repository object record once; a corporate group
// version's own number, comments, creation time as a signed long and file versions (the count 0
// without a saved group version).
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "repository/testimpl/CorporateGroupVersion_proxy.h"
#include "repository/testimpl/CorporateGroup_proxy.h"
#include "repository/testimpl/File_proxy.h"
#include "repository/testimpl/GroupFileLink_proxy.h"
#include "repository/testimpl/GroupFileSelector_proxy.h"
#include "repository/testimpl/GroupFilter_proxy.h"
#include "repository/testimpl/GroupGroupLink_proxy.h"
#include "repository/testimpl/GroupItemSelector_proxy.h"
#include "repository/testimpl/GroupList_proxy.h"
#include "repository/testimpl/GroupVersionList_proxy.h"
#include "repository/testimpl/GroupVersion_proxy.h"
#include "repository/testimpl/Group_proxy.h"

#include <typeinfo>

// The file's names apart from those of the other files compiled in one unit with it.
namespace group_images_test {

namespace {

using namespace repositorytest;

// All expected images of these tests sit in this one golden file and are told apart by entry name.
const char kGolden[] = "tests/repository/golden/groups.images";

// The fixture ties the tests to their golden file and gives them one shared way to fill a group
// version. A test sets the fields of a proxy directly, then compares the image packed from that
// proxy.
class GroupImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // A group version "gv" of Group 3 in Config 30, derived from the given base version.
    static void describe(GroupVersion_proxy* v, const Version& base) {
        // Fills the version part and the group version's own references, but leaves
        // baseGroupVersionValue alone, so a caller that wants one must set it. Two golden images
        // hold these values, "groupversion" and "groupversion-nobase", and changing a value here
        // means both must change.
        v->fullNameValue = "gv";
        v->versionNumberValue = VersionNumber("2.1");
        v->versionNameValue = "second";
        v->statusValue = 1;
        v->commentsValue = "grp";
        // The two times differ, as do the creator and the updator below, so fields packed in the
        // wrong order would alter the image.
        v->createTimeValue = Date(1000);
        v->updateTimeValue = Date(2000);
        v->creatorValue = "ann";
        v->updatorValue = "bob";
        v->objectValue = Versionable(idOf("Group", 3));
        v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 53));
        v->baseVersionValue = base;
        // The own references carry the different numbers 3, 22, 31, 23 and 30, which makes a swap
        // of two of them visible in the bytes.
        v->groupValue = Group(idOf("Group", 3));
        v->systemValue = System(idOf("System", 22));
        v->phaseValue = Phase(idOf("Phase", 31));
        v->projectValue = Project(idOf("Project", 23));
        v->configValue = Config(idOf("Config", 30));
    }
};

TEST_F(GroupImagesTest, AGroupVersionCarriesItsVersionPartThenBaseGroupSystemPhaseProjectAndConfig) {
    const GroupVersion version(idOf("GroupVersion", 10));
    GroupVersion_proxy* v = version.get();
    // The base is given twice, here as the plain Version of the version part and below as the
    // typed GroupVersion. Both name GroupVersion 9, but they are separate fields and neither
    // assignment fills the other.
    describe(v, Version(idOf("GroupVersion", 9)));
    v->baseGroupVersionValue = GroupVersion(idOf("GroupVersion", 9));
    // With a null handle here the test would pack the case without a base, so it stops before
    // comparing anything.
    ASSERT_FALSE(v->baseGroupVersionValue.isNull());
    // The expected list is the four names of the controlled chain, then Version and GroupVersion,
    // six in this order. Checking the names apart from the bytes tells a missing or misplaced
    // record from a wrong field value.
    EXPECT_EQ(imageClasses(v), chainThen({"Version", "GroupVersion"}));
    EXPECT_EQ(imageHex(v), golden("groupversion"));
}

TEST_F(GroupImagesTest, AGroupVersionWithoutABaseGroupVersionPacksANilFirstField) {
    const GroupVersion version(idOf("GroupVersion", 11));
    // The null Version is the base of the version part. Since describe does not touch
    // baseGroupVersionValue, that field keeps its default and is the nil first field of the own
    // record.
    describe(version.get(), Version());
    EXPECT_EQ(imageHex(version.get()), golden("groupversion-nobase"));
}

TEST_F(GroupImagesTest, AGroupCarriesItsVersionablePartThenNameVersionListSystemAndProject) {
    const Group group(idOf("Group", 3));
    Group_proxy* g = group.get();
    g->fullNameValue = "g";
    // The same list, GroupVersionList 4, is set here through the general VersionList handle of the
    // versionable part and again below through the group's own typed handle. Each record packs its
    // own field, so both must be set.
    g->versionListValue = VersionList(idOf("GroupVersionList", 4));
    g->nameValue = "pumps";
    g->groupVersionListValue = GroupVersionList(idOf("GroupVersionList", 4));
    g->systemValue = System(idOf("System", 22));
    g->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(g), chainThen({"Versionable", "Group"}));
    EXPECT_EQ(imageHex(g), golden("group"));

    // A group whose row cannot be loaded answers an empty name and null handles.
    const Group unloaded(idOf("Group", 12));
    // In contrast to Group 3 above, no field of this proxy is set, so nothing in its image comes
    // from the test but the identifier.
    EXPECT_EQ(imageHex(unloaded.get()), golden("group-unloaded"));
}

TEST_F(GroupImagesTest, AGroupListCarriesItsControlledListPartThenGroupsSystemAndProject) {
    const GroupList list(idOf("GroupList", 13));
    GroupList_proxy* l = list.get();
    l->fullNameValue = "gl";
    // System 22 is both the owner, held as a ControlledObject in the list part, and the system of
    // the list's own record.
    l->ownerValue = ControlledObject(idOf("System", 22));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    // The empty case has to run before the members are added, because the same proxy is packed
    // again below. The system and the project are already set, so they still follow a member count
    // of 0.
    EXPECT_EQ(imageHex(l), golden("grouplist-empty"));

    *l->groupsValue.at(0, 1) = Group(idOf("Group", 3));
    *l->groupsValue.at(1, 1) = Group(idOf("Group", 5));
    // Two members are now in the sequence, so the own record has a count of 2 with Group 3 and
    // Group 5 after it, and the system and project move behind them.
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "GroupList"}));
    EXPECT_EQ(imageHex(l), golden("grouplist"));
}

TEST_F(GroupImagesTest, AGroupVersionListCarriesItsVersionListPartThenVersionsGroupSystemAndProject) {
    const GroupVersionList list(idOf("GroupVersionList", 4));
    GroupVersionList_proxy* l = list.get();
    l->fullNameValue = "gvl";
    // Group 3 is named three times in this test, as owner, as versionable and as group, once for
    // each of the records ControlledList, VersionList and GroupVersionList.
    l->ownerValue = ControlledObject(idOf("Group", 3));
    l->versionableValue = Versionable(idOf("Group", 3));
    *l->groupVersionsValue.at(0, 1) = GroupVersion(idOf("GroupVersion", 9));
    *l->groupVersionsValue.at(1, 1) = GroupVersion(idOf("GroupVersion", 8));
    l->groupValue = Group(idOf("Group", 3));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "GroupVersionList"}));
    // The versions were put in as 9 and then 8, so an image that sorted them by number would
    // differ from one that keeps the order of the sequence.
    EXPECT_EQ(imageHex(l), golden("groupversionlist"));
}

TEST_F(GroupImagesTest, AGroupFileLinkHoldsBareIdentifiersAndNoImageOfItsGroupVersionOrFile) {
    const GroupFileLink link(idOf("GroupFileLink", 14));
    const GroupVersion version(idOf("GroupVersion", 8));
    const File file(idOf("File", 4));
    // Were the referenced objects' images pulled in, their records would follow.
    describe(version.get(), Version());
    // The file gets a name of its own for the same reason as the group version above: an object
    // with nothing in it would make a wrongly included image harder to notice.
    file.get()->fullNameValue = "f";
    GroupFileLink_proxy* l = link.get();
    l->fullNameValue = "gfl";
    // The link gets the very handles whose proxies were filled above, so the full objects are
    // within its reach while it is packed.
    l->groupVersionValue = version;
    l->fileValue = file;
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    // A link does not start with the controlled chain, so chainThen does not fit here. A third
    // name in the list would mean that a referenced object was packed along.
    EXPECT_EQ(imageClasses(l), (std::vector<std::string>{"RepositoryObject", "GroupFileLink"}));
    EXPECT_EQ(imageHex(l), golden("groupfilelink"));
}

TEST_F(GroupImagesTest, AGroupGroupLinkWithoutGroupVersionPacksNilDerivedReferences) {
    const GroupGroupLink link(idOf("GroupGroupLink", 15));
    GroupGroupLink_proxy* l = link.get();
    l->fullNameValue = "ggl";
    // Apart from the name, the subgroup is all that is set. The group version and whatever depends
    // on it stay null and must still take their places in the record as nil references.
    l->subgroupValue = Group(idOf("Group", 5));
    EXPECT_EQ(imageClasses(l), (std::vector<std::string>{"RepositoryObject", "GroupGroupLink"}));
    EXPECT_EQ(imageHex(l), golden("groupgrouplink"));
}

TEST_F(GroupImagesTest, AGroupFilterListsTypeAndPatternsBeforeItsGroupVersionAndProject) {
    const GroupFilter filter(idOf("GroupFilter", 16));
    GroupFilter_proxy* f = filter.get();
    f->fullNameValue = "flt";
    f->filterTypeValue = GroupFilter::FileFilter;
    // The four texts differ from one another, so a pattern packed in the place of another one
    // changes the image.
    f->namePatternValue = "p*";
    f->typePatternValue = "c";
    f->propNameValue = "owner";
    f->propPatternValue = "ann";
    f->groupVersionValue = GroupVersion(idOf("GroupVersion", 8));
    f->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(f), (std::vector<std::string>{"RepositoryObject", "GroupFilter"}));
    EXPECT_EQ(imageHex(f), golden("groupfilter"));
}

TEST_F(GroupImagesTest, AGroupFileSelectorHoldsItsFileSelectorThenRepositoryObjectThenOwnRecord) {
    const GroupFileSelector selector(idOf("GroupFileSelector", 17));
    GroupFileSelector_proxy* s = selector.get();
    s->itemTypeValue = "class";
    // The file types are held as one text with a space between them, here the two types diagram
    // and code, and not as a sequence with a count.
    s->joinedFileTypesValue = "diagram code";
    s->fullNameValue = "gfs";
    s->groupVersionValue = GroupVersion(idOf("GroupVersion", 8));
    s->projectValue = Project(idOf("Project", 23));
    // Unlike links and filters, a selector does not begin with RepositoryObject. Code that reads
    // these images must expect the selector base first.
    EXPECT_EQ(imageClasses(s),
              (std::vector<std::string>{"FileSelector", "RepositoryObject", "GroupFileSelector"}));
    EXPECT_EQ(imageHex(s), golden("groupfileselector"));
}

TEST_F(GroupImagesTest, AGroupItemSelectorHoldsItsItemSelectorThenRepositoryObjectThenOwnRecord) {
    const GroupItemSelector selector(idOf("GroupItemSelector", 18));
    GroupItemSelector_proxy* s = selector.get();
    s->fileTypeValue = "diagram";
    s->itemTypeValue = "class";
    // The number is cast to the enum without naming an enumerator, as the test needs a value other
    // than 0 and not a certain meaning.
    s->qualifiedTypeValue = static_cast<ItemSelector::QualifiedType>(2);
    s->fullNameValue = "gis";
    s->groupVersionValue = GroupVersion(idOf("GroupVersion", 8));
    s->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(s),
              (std::vector<std::string>{"ItemSelector", "RepositoryObject", "GroupItemSelector"}));
    EXPECT_EQ(imageHex(s), golden("groupitemselector"));
}

TEST_F(GroupImagesTest, AGroupItemSelectorCastsToBothBasesAndItselfButNoUnrelatedClass) {
    const GroupItemSelector selector(idOf("GroupItemSelector", 19));
    GroupItemSelector_proxy* s = selector.get();
    EXPECT_EQ(s->castTo(typeid(GroupItemSelector_proxy)), static_cast<void*>(s));
    // An object with two bases can hold them at different addresses, so the expected pointer is
    // first converted to the base and then to void. Casting s straight to void would give the
    // address of the whole object, which need not be that of this base.
    EXPECT_EQ(s->castTo(typeid(ItemSelector_proxy)), static_cast<void*>(static_cast<ItemSelector_proxy*>(s)));
    EXPECT_EQ(s->castTo(typeid(RepositoryObject_proxy)),
              static_cast<void*>(static_cast<RepositoryObject_proxy*>(s)));
    // The ORB_proxy part both bases reach is one, so their answers agree.
    EXPECT_EQ(s->castTo(typeid(ORB_proxy)), static_cast<void*>(static_cast<ORB_proxy*>(s)));
    // File_proxy is no base of the selector. GroupFileSelector_proxy in the next check is a
    // sibling that shares RepositoryObject_proxy, and a common base must not be enough for a cast.
    EXPECT_EQ(s->castTo(typeid(File_proxy)), nullptr);
    EXPECT_EQ(s->castTo(typeid(GroupFileSelector_proxy)), nullptr);

    const GroupFileSelector fileSelector(idOf("GroupFileSelector", 20));
    GroupFileSelector_proxy* f = fileSelector.get();
    EXPECT_EQ(f->castTo(typeid(FileSelector_proxy)), static_cast<void*>(static_cast<FileSelector_proxy*>(f)));
    EXPECT_EQ(f->castTo(typeid(RepositoryObject_proxy)),
              static_cast<void*>(static_cast<RepositoryObject_proxy*>(f)));
    // The file selector has FileSelector_proxy where the item selector has ItemSelector_proxy, so
    // the cast that succeeded for the item selector must give null here.
    EXPECT_EQ(f->castTo(typeid(ItemSelector_proxy)), nullptr);
}

TEST_F(GroupImagesTest, ACorporateGroupCarriesItsControlledPartThenNameSavedGroupProjectAndCorporate) {
    const CorporateGroup group(idOf("CorporateGroup", 2));
    CorporateGroup_proxy* g = group.get();
    g->fullNameValue = "cg";
    g->corporateValue = Corporate(idOf("Corporate", 1));
    // The security level is a handle of another type on the same object, Corporate 1, and is a
    // separate field from the corporate above.
    g->securityLevelValue = SecurityLevel(idOf("Corporate", 1));
    g->groupNameValue = "shared";
    g->savedGroupValue = SavedGroup(idOf("SavedGroup", 6));
    g->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(g), chainThen({"CorporateGroup"}));
    EXPECT_EQ(imageHex(g), golden("corporategroup"));
}

TEST_F(GroupImagesTest, ACorporateGroupVersionCarriesItsOwnNumberCommentsTimeAndFileVersions) {
    const CorporateGroupVersion version(idOf("CorporateGroupVersion", 21));
    CorporateGroupVersion_proxy* v = version.get();
    v->fullNameValue = "cgv";
    v->corporateValue = Corporate(idOf("Corporate", 1));
    v->securityLevelValue = SecurityLevel(idOf("Corporate", 1));
    // The number is a plain integer here, while describe gives a group version the dotted
    // VersionNumber "2.1".
    v->versionNumberValue = 3;
    v->commentsValue = "kept";
    // The time is 6553f100 in hex and lies below the signed 32-bit limit of 2147483647. The last
    // test of the file covers a negative time.
    v->createTimeValue = Date(1700000000);
    // The saved group version has to be set for the file versions below to be packed, as without
    // one the image carries a count of 0 in their place.
    v->savedGroupVersionValue = SavedGroupVersion(idOf("SavedGroupVersion", 7));
    *v->fileVersionsValue.at(0, 1) = FileVersion(idOf("FileVersion", 40));
    *v->fileVersionsValue.at(1, 1) = FileVersion(idOf("FileVersion", 41));
    v->corporateGroupValue = CorporateGroup(idOf("CorporateGroup", 2));
    // No Version record stands between the chain and the class's own record, which is why the
    // number, comments and time must be in the latter.
    EXPECT_EQ(imageClasses(v), chainThen({"CorporateGroupVersion"}));
    EXPECT_EQ(imageHex(v), golden("corporategroupversion"));
}

TEST_F(GroupImagesTest, ACorporateGroupVersionWithoutSavedGroupVersionPacksTheCountZeroThenGroupAndCorporate) {
    const CorporateGroupVersion version(idOf("CorporateGroupVersion", 22));
    CorporateGroupVersion_proxy* v = version.get();
    v->fullNameValue = "cgv";
    v->corporateValue = Corporate(idOf("Corporate", 1));
    v->securityLevelValue = SecurityLevel(idOf("Corporate", 1));
    v->versionNumberValue = 1;
    // One second before 1970: the time travels as a signed 32-bit count.
    v->createTimeValue = Date(-1);
    v->corporateGroupValue = CorporateGroup(idOf("CorporateGroup", 2));
    // A time of -1 is ffffffff in two's complement, which an unsigned reading would take for
    // 4294967295. Neither a saved group version nor file versions were set, so the group and the
    // corporate follow straight after the count 0.
    EXPECT_EQ(imageHex(v), golden("corporategroupversion-nosaved"));
}

}  // namespace

}  // namespace group_images_test
