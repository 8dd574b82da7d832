// The packed images of the system file links, system group links, their lists, the system file
// references and their lists over their test implementations, against
// tests/repository/golden/systemcontents.images: a link's link object part, then five
// references; a link list's link list part, whose controlled list record carries the links a
// first time, then the four fields in the list's own order (the file link list begins with the
// system, the group link list with its links); a file reference's controlled object part, its
// status as one long and eight fields, a fixed one still without its file version; a reference
// list's controlled list part, then its references, system version, system and project.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "orb/PackedObject.h"
#include "repository/testimpl/SystemFileLinkList_proxy.h"
#include "repository/testimpl/SystemFileLink_proxy.h"
#include "repository/testimpl/SystemFileReferenceList_proxy.h"
#include "repository/testimpl/SystemFileReference_proxy.h"
#include "repository/testimpl/SystemGroupLinkList_proxy.h"
#include "repository/testimpl/SystemGroupLink_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace system_content_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/systemcontents.images";

class SystemContentImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The owner, system and project every object here reports.
    template <class Proxy>
    static void ownedBySystemVersion21(Proxy* p) {
        p->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
        p->systemValue = System(idOf("System", 22));
        p->projectValue = Project(idOf("Project", 23));
    }

    // The list's controlled list part: owned by SystemVersion 21, with these members.
    static void listPart(ControlledList_proxy* l, const char* fullName, const std::vector<OBID>& members) {
        l->fullNameValue = fullName;
        l->ownerValue = ControlledObject(idOf("SystemVersion", 21));
        for (size_t i = 0; i < members.size(); ++i) *l->membersValue.at(i, 1) = ControlledObject(members[i]);
    }
};

TEST_F(SystemContentImagesTest, AFileLinkCarriesItsLinkObjectPartThenFiveReferences) {
    const SystemFileLink link(idOf("SystemFileLink", 1));
    SystemFileLink_proxy* l = link.get();
    l->fullNameValue = "sfl";
    l->statusValue = static_cast<LinkObject::LinkStatus>(2);
    l->fileValue = File(idOf("File", 4));
    l->fileVersionValue = FileVersion(idOf("FileVersion", 40));
    ownedBySystemVersion21(l);
    EXPECT_EQ(imageClasses(l), chainThen({"LinkObject", "SystemFileLink"}));
    EXPECT_EQ(imageHex(l), golden("systemfilelink"));
}

TEST_F(SystemContentImagesTest, AGroupLinkCarriesItsLinkObjectPartThenFiveReferences) {
    const SystemGroupLink link(idOf("SystemGroupLink", 2));
    SystemGroupLink_proxy* l = link.get();
    l->fullNameValue = "sgl";
    l->statusValue = static_cast<LinkObject::LinkStatus>(1);
    l->groupValue = Group(idOf("Group", 5));
    l->groupVersionValue = GroupVersion(idOf("GroupVersion", 41));
    ownedBySystemVersion21(l);
    EXPECT_EQ(imageClasses(l), chainThen({"LinkObject", "SystemGroupLink"}));
    EXPECT_EQ(imageHex(l), golden("systemgrouplink"));
}

TEST_F(SystemContentImagesTest, AFileLinkListBeginsWithTheSystemAndCarriesItsLinksTwice) {
    const SystemFileLinkList list(idOf("SystemFileLinkList", 3));
    SystemFileLinkList_proxy* l = list.get();
    listPart(l, "sfll", {idOf("SystemFileLink", 50), idOf("SystemFileLink", 51)});
    *l->fileLinksValue.at(0, 1) = SystemFileLink(idOf("SystemFileLink", 50));
    *l->fileLinksValue.at(1, 1) = SystemFileLink(idOf("SystemFileLink", 51));
    ownedBySystemVersion21(l);
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "LinkList", "SystemFileLinkList"}));
    EXPECT_EQ(imageHex(l), golden("systemfilelinklist"));

    // Without links: system and system version, the count 0, then the project.
    const SystemFileLinkList empty(idOf("SystemFileLinkList", 4));
    listPart(empty.get(), "sfll", {});
    ownedBySystemVersion21(empty.get());
    EXPECT_EQ(imageHex(empty.get()), golden("systemfilelinklist-empty"));
}

TEST_F(SystemContentImagesTest, AGroupLinkListBeginsWithItsLinks) {
    const SystemGroupLinkList list(idOf("SystemGroupLinkList", 5));
    SystemGroupLinkList_proxy* l = list.get();
    listPart(l, "sgll", {idOf("SystemGroupLink", 52), idOf("SystemGroupLink", 53)});
    *l->groupLinksValue.at(0, 1) = SystemGroupLink(idOf("SystemGroupLink", 52));
    *l->groupLinksValue.at(1, 1) = SystemGroupLink(idOf("SystemGroupLink", 53));
    ownedBySystemVersion21(l);
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "LinkList", "SystemGroupLinkList"}));
    EXPECT_EQ(imageHex(l), golden("systemgrouplinklist"));

    // Without links: the count 0 first.
    const SystemGroupLinkList empty(idOf("SystemGroupLinkList", 6));
    listPart(empty.get(), "sgll", {});
    ownedBySystemVersion21(empty.get());
    EXPECT_EQ(imageHex(empty.get()), golden("systemgrouplinklist-empty"));
}

TEST_F(SystemContentImagesTest, AFileReferenceCarriesItsStatusAsALongAndNoFileVersionEvenWhenFixed) {
    const SystemFileReference reference(idOf("SystemFileReference", 7));
    SystemFileReference_proxy* r = reference.get();
    r->fullNameValue = "sfr";
    r->statusValue = 1;
    r->nameValue = "spec";
    r->typeValue = "doc";
    r->referredFileValue = File(idOf("File", 4));
    r->referredFileSystemValue = System(idOf("System", 24));
    r->configVersionValue = ConfigVersion(idOf("ConfigVersion", 31));
    ownedBySystemVersion21(r);
    // The fixed version a peer asks "referredFileVersion()" for stays out of the image.
    r->answer1 = FileVersion(idOf("FileVersion", 40));
    EXPECT_EQ(imageClasses(r), chainThen({"SystemFileReference"}));
    EXPECT_EQ(imageHex(r), golden("systemfilereference"));

    r->statusValue = 2;
    EXPECT_EQ(imageHex(r), golden("systemfilereference-fixed"));
    EXPECT_TRUE(r->calls1.empty());
}

TEST_F(SystemContentImagesTest, AReferenceListEndsWithItsOwnRecordAfterTheControlledList) {
    const SystemFileReferenceList list(idOf("SystemFileReferenceList", 8));
    SystemFileReferenceList_proxy* l = list.get();
    listPart(l, "sfrl", {idOf("SystemFileReference", 60), idOf("SystemFileReference", 61)});
    *l->referencesValue.at(0, 1) = SystemFileReference(idOf("SystemFileReference", 60));
    *l->referencesValue.at(1, 1) = SystemFileReference(idOf("SystemFileReference", 61));
    ownedBySystemVersion21(l);
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "SystemFileReferenceList"}));
    EXPECT_EQ(imageHex(l), golden("systemfilereferencelist"));
}

}  // namespace

}  // namespace system_content_images_test
