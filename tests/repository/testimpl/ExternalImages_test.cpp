// The packed images of the external file versions, external links and external link lists over
// their test implementations, against tests/repository/golden/externals.images: an external file
// version's whole file version part first, then the records "RemoteFile" and
// "ExternalFileVersion" without fields, its ORB_proxy part once; castTo through its two bases,
// remote file part first; a link's path as three strings (an empty third one without extension),
// name, type and three references; a link list whose members are its links, once as controlled
// objects and once as links, and for a client without the action with bit value 8 two counts 0
// before the system version, system and project.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/FirstVersions.h"

#include "base/Date.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/ExternalFileVersion_proxy.h"
#include "repository/testimpl/ExternalLinkList_proxy.h"
#include "repository/testimpl/ExternalLink_proxy.h"
#include "repository/testimpl/File_proxy.h"
#include "repository/testimpl/Model_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace external_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/externals.images";

class ExternalImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    orbtest::FakeImplementation* local() {
        return static_cast<orbtest::FakeImplementation*>(admin()->implementationFor(idOf("ExternalFileVersion", 1)));
    }

    // A first version of File 4 with every version and file version field set.
    static void fill(ExternalFileVersion_proxy* v) {
        fillFirstFileVersion(v, "efv");
    }

    // A link of SystemVersion 21 named "spec" of type "doc".
    static void fill(ExternalLink_proxy* l, const PathName& path) {
        l->fullNameValue = "el";
        l->pathValue = path;
        l->linkNameValue = "spec";
        l->linkTypeValue = "doc";
        l->systemValue = System(idOf("System", 22));
        l->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
        l->projectValue = Project(idOf("Project", 23));
    }
};

TEST_F(ExternalImagesTest, AnExternalFileVersionEndsWithTwoClassNamesAfterItsFileVersionPart) {
    const ExternalFileVersion version(idOf("ExternalFileVersion", 2));
    ExternalFileVersion_proxy* v = version.get();
    fill(v);
    ASSERT_FALSE(v->phaseValue.isNull());
    EXPECT_EQ(imageClasses(v), chainThen({"Version", "FileVersion", "RemoteFile", "ExternalFileVersion"}));
    local()->subscribed.clear();
    EXPECT_EQ(imageHex(v), golden("externalfileversion"));
    // The file version side enters the one ORB_proxy part in the image's set; the remote file
    // part finds it there: one subscription for the image.
    EXPECT_EQ(local()->subscribed, std::vector<ORB_proxy*>{static_cast<ORB_proxy*>(v)});
}

TEST_F(ExternalImagesTest, AnExternalFileVersionCastsThroughItsRemoteFileThenItsFileVersionPart) {
    const ExternalFileVersion version(idOf("ExternalFileVersion", 3));
    ExternalFileVersion_proxy* v = version.get();
    struct Case {
        const char* what;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(ExternalFileVersion_proxy), static_cast<ExternalFileVersion_proxy*>(v)},
        {"only the remote file part knows it", typeid(RemoteFile_proxy), static_cast<RemoteFile_proxy*>(v)},
        {"only the file version part knows it", typeid(FileVersion_proxy), static_cast<FileVersion_proxy*>(v)},
        {"the file version side's version part", typeid(Version_proxy), static_cast<Version_proxy*>(v)},
        {"the file version side's controlled part", typeid(ControlledObject_proxy),
         static_cast<ControlledObject_proxy*>(v)},
        {"the file version side's root", typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(v)},
        {"ORB_proxy, which both bases reach", typeid(ORB_proxy), static_cast<ORB_proxy*>(v)},
        {"RTTI, which both bases reach", typeid(RTTI), static_cast<RTTI*>(v)},
        {"a type neither base knows", typeid(Model_proxy), nullptr},
        {"a file", typeid(File_proxy), nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(v->castTo(k.type), k.expected) << k.what;
        // For any other type than its own, the answer is what mergeCasts makes of the two
        // bases' answers, the remote file part's first: the one that is not null, the common
        // one, null when they differ. (The two bases of this class share their ORB_proxy and
        // RTTI parts, so no type has two different answers here; the pilot's Triple has one.)
        if (k.type != typeid(ExternalFileVersion_proxy)) {
            void* const merged = mergeCasts(v->RemoteFile_proxy::castTo(k.type), v->FileVersion_proxy::castTo(k.type));
            EXPECT_EQ(v->castTo(k.type), merged) << k.what;
        }
    }
    // A disagreement of the two answers gives null.
    int one = 0, other = 0;
    EXPECT_EQ(mergeCasts(&one, &other), nullptr);
    // The handles of both sides find the one object.
    EXPECT_EQ(FileVersion(idOf("ExternalFileVersion", 3)).get(), static_cast<FileVersion_proxy*>(v));
    EXPECT_EQ(Version(idOf("ExternalFileVersion", 3)).get(), static_cast<Version_proxy*>(v));
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(ExternalImagesTest, AnExternalLinkCarriesItsPathAsThreeStringsThenNameTypeAndReferences) {
    const ExternalLink link(idOf("ExternalLink", 4));
    ExternalLink_proxy* l = link.get();
    fill(l, PathName("/ext/docs", "spec", "pdf"));
    ASSERT_FALSE(l->systemVersionValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ExternalLink"}));
    EXPECT_EQ(imageHex(l), golden("externallink"));

    // A path without extension: an empty third string.
    l->pathValue = PathName("/ext/docs", "README", "");
    EXPECT_EQ(imageHex(l), golden("externallink-noextension"));
}

// Like the real list: its member getter hands out its links as controlled objects, and both
// getters answer the links only to a client that holds the action with bit value 8 on the list.
class ReadableLinks : public ExternalLinkList_proxy {
public:
    explicit ReadableLinks(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    ORB_Sequence<ExternalLink> externalLinks() override {
        return clientHoldsRead ? links : ORB_Sequence<ExternalLink>();
    }
    ORB_Sequence<ControlledObject> members() override {
        ORB_Sequence<ControlledObject> found;
        ORB_Sequence<ExternalLink> mine = externalLinks();
        for (int32_t i = 0; i < mine.length; ++i) *found.at(found.length, 1) = ControlledObject(mine.at(i, 0)->get());
        return found;
    }
    ORB_Sequence<ExternalLink> links;
    bool clientHoldsRead = true;
};

TEST_F(ExternalImagesTest, AnExternalLinkListCarriesItsLinksTwiceOrTwoCountsZero) {
    const ExternalLinkList list(new ReadableLinks(idOf("ExternalLinkList", 5)));
    ReadableLinks* l = static_cast<ReadableLinks*>(list.get());
    l->fullNameValue = "ell";
    l->ownerValue = ControlledObject(idOf("SystemVersion", 21));
    *l->links.at(0, 1) = ExternalLink(idOf("ExternalLink", 60));
    *l->links.at(1, 1) = ExternalLink(idOf("ExternalLink", 61));
    l->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    ASSERT_FALSE(l->ownerValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "ExternalLinkList"}));
    EXPECT_EQ(imageHex(l), golden("externallinklist"));

    // A client without the action with bit value 8: both link sequences are empty.
    l->clientHoldsRead = false;
    EXPECT_EQ(imageHex(l), golden("externallinklist-denied"));
}

TEST_F(ExternalImagesTest, AnEmptyLinkListOfTheTestImplementationCarriesTheCountZeroTwice) {
    const ExternalLinkList list(idOf("ExternalLinkList", 6));
    ExternalLinkList_proxy* l = list.get();
    l->fullNameValue = "ell";
    l->ownerValue = ControlledObject(idOf("SystemVersion", 21));
    l->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageHex(l), golden("externallinklist-denied"));
}

TEST_F(ExternalImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"externalfileversion", "externallink", "externallink-noextension", "externallinklist",
                             "externallinklist-denied"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace external_images_test
