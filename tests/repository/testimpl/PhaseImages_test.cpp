// The packed images of the phases, phase versions, systems and their lists and links over
// their test implementations, against tests/repository/golden/phases.images: a phase and a
// system with the controlled-object part once, before the custom level record, then the
// versionable record and their own; the ends of a phase chain as nil identifiers; a phase
// version's custom level version, item finder and version parts before its five references,
// which are all read before the first is written and not at all into a failed image; the
// lists with their members (none when unreadable) and the two link classes; castTo of a system
// and of a phase version to their parts.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/CustomLevelVersion_proxy.h"
#include "repository/testimpl/CustomLevel_proxy.h"
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/PhaseList_proxy.h"
#include "repository/testimpl/PhaseSystemLinkList_proxy.h"
#include "repository/testimpl/PhaseSystemLink_proxy.h"
#include "repository/testimpl/PhaseVersionList_proxy.h"
#include "repository/testimpl/PhaseVersion_proxy.h"
#include "repository/testimpl/Phase_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"
#include "repository/testimpl/SystemCorporateLinkList_proxy.h"
#include "repository/testimpl/SystemCorporateLink_proxy.h"
#include "repository/testimpl/System_proxy.h"
#include "repository/testimpl/Version_proxy.h"
#include "repository/testimpl/Versionable_proxy.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/phases.images";

// A phase version that notes which of its own image getters ran, in order.
class NotingPhaseVersion : public PhaseVersion_proxy {
public:
    // ORB_proxy is not the direct base here, so it is a virtual one, and C++ leaves its
    // construction to the most derived class. The identifier must therefore be passed from this
    // constructor and cannot be left to PhaseVersion_proxy.
    explicit NotingPhaseVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
    // Returns the same field that fillPhaseVersion sets, so the noting changes the record of calls
    // and not the bytes packed. The text must match the names the order test compares with.
    Project project() override { return noted("project", projectValue); }
    Phase phase() override { return noted("phase", phaseValue); }
    Config config() override { return noted("config", configValue); }
    PhaseSystemLinkList systemVersionLinkList() override {
        return noted("systemVersionLinkList", systemVersionLinkListValue);
    }
    PhaseVersion basePhaseVersion() override { return noted("basePhaseVersion", basePhaseVersionValue); }
    // Two getters of its base parts.
    CustomLevel customLevel() override { return noted("customLevel", customLevelValue); }
    Versionable object() override { return noted("object", objectValue); }

    // Grows by one entry per call and is never cleared, so a getter asked twice shows up twice,
    // and a second packing of the same object would append its calls after those of the first.
    std::vector<std::string> asked;

private:
    // T is deduced from the field passed in, so one helper serves getters of different handle
    // types and gives back a copy of the field.
    template <class T>
    T noted(const char* getter, const T& value) {
        asked.push_back(getter);
        return value;
    }
};

class PhaseImagesTest : public RepositoryTest {
protected:
    // Ties the image names used in the tests to the one golden file of this fixture, so a test
    // states the name alone.
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The first phase of the project: Phase 12 follows it.
    static Phase firstPhase() {
        // The fields are set on the object behind the handle, and the handle is returned, so the
        // caller reaches the filled object through get(). previousValue is left untouched, which
        // makes this phase the start of its chain.
        const Phase phase(idOf("Phase", 11));
        Phase_proxy* p = phase.get();
        p->fullNameValue = "Analysis";
        p->customFileListValue = CustomFileList(idOf("CustomFileList", 13));
        // Number 14 is one phase version list held twice: here through a handle of the base type
        // VersionList, and below as phaseVersionListValue through its own type. Both must keep the
        // same identifier to describe one list.
        p->versionListValue = VersionList(idOf("PhaseVersionList", 14));
        p->nameValue = "Analysis";
        p->typeValue = "analysis";
        p->projectValue = Project(idOf("Project", 10));
        p->phaseVersionListValue = PhaseVersionList(idOf("PhaseVersionList", 14));
        p->systemListValue = SystemList(idOf("SystemList", 15));
        p->nextValue = Phase(idOf("Phase", 12));
        return phase;
    }

    // A phase version without a base, of the phase Phase 11.
    static void fillPhaseVersion(PhaseVersion_proxy* v) {
        // Takes the proxy pointer rather than making the object, so a plain phase version and a
        // noting one get equal contents and can be compared with the same golden image.
        // basePhaseVersionValue is not set here; a test that wants a base adds it afterwards.
        v->fullNameValue = "Analysis 1";
        // The custom level, the versioned object and the phase of this version are one object,
        // Phase 11, held through handles of three types. The identifier names the class Phase in
        // each of them.
        v->customLevelValue = CustomLevel(idOf("Phase", 11));
        v->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 31));
        v->versionNumberValue = VersionNumber("1");
        v->versionNameValue = "1";
        v->statusValue = 1;
        // Creation and update times differ, 100 against 200, so an image with the two exchanged
        // could not equal the golden one.
        v->createTimeValue = Date(100);
        v->updateTimeValue = Date(200);
        v->creatorValue = "ann";
        v->updatorValue = "ann";
        v->objectValue = Versionable(idOf("Phase", 11));
        v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 32));
        v->projectValue = Project(idOf("Project", 10));
        v->phaseValue = Phase(idOf("Phase", 11));
        v->configValue = Config(idOf("Config", 33));
        v->systemVersionLinkListValue = PhaseSystemLinkList(idOf("PhaseSystemLinkList", 34));
    }
};

TEST_F(PhaseImagesTest, APhaseHoldsTheSharedPartOnceBeforeItsCustomLevelRecord) {
    const Phase phase = firstPhase();
    // A fatal check: if these handles were null, the test would stop here instead of comparing an
    // image that lacks the references it is meant to cover.
    ASSERT_FALSE(phase.get()->versionListValue.isNull());
    ASSERT_FALSE(phase.get()->nextValue.isNull());
    // The list of record classes is compared whole and in order, so a second copy of the
    // controlled-object part, written once through each base, would fail here with readable names
    // before the hex comparison below.
    EXPECT_EQ(imageClasses(phase.get()), chainThen({"CustomLevel", "Versionable", "Phase"}));
    EXPECT_EQ(imageHex(phase.get()), golden("phase-first"));
}

TEST_F(PhaseImagesTest, TheEndsOfThePhaseChainAreNilIdentifiers) {
    const Phase last(idOf("Phase", 19));
    Phase_proxy* p = last.get();
    p->fullNameValue = "Design";
    p->customFileListValue = CustomFileList(idOf("CustomFileList", 16));
    p->versionListValue = VersionList(idOf("PhaseVersionList", 17));
    p->nameValue = "Design";
    p->typeValue = "design";
    p->projectValue = Project(idOf("Project", 10));
    p->phaseVersionListValue = PhaseVersionList(idOf("PhaseVersionList", 17));
    p->systemListValue = SystemList(idOf("SystemList", 18));
    // Only the link backwards is set. nextValue keeps its initial null handle, which is the nil
    // end this image has to show.
    p->previousValue = Phase(idOf("Phase", 11));
    EXPECT_EQ(imageHex(p), golden("phase-last"));

    // The only phase of a project: both ends nil, the last 48 bytes of the image.
    p->previousValue = Phase();
    // Two hex digits stand for one byte, so 96 digits are 48 bytes: 24 for the nil previous phase
    // and 24 for the nil next one. Packing the same object again is enough, as the image is built
    // afresh from the current fields.
    const std::string only = imageHex(p);
    EXPECT_EQ(only.substr(only.size() - 96), std::string(96, '0'));
}

TEST_F(PhaseImagesTest, ASystemHoldsTheSharedPartOnceAndNoItemScope) {
    const System system(idOf("System", 20));
    System_proxy* s = system.get();
    s->fullNameValue = "Pump";
    s->customFileListValue = CustomFileList(idOf("CustomFileList", 21));
    s->versionListValue = VersionList(idOf("SystemVersionList", 22));
    s->nameValue = "Pump";
    s->typeValue = "subsystem";
    s->projectValue = Project(idOf("Project", 10));
    s->phaseValue = Phase(idOf("Phase", 11));
    // The item is set to a real identifier, yet the class list expected below has no record for an
    // item part: the system refers to its item and does not inherit from it.
    s->itemValue = Item(idOf("Item", 23));
    s->systemVersionListValue = SystemVersionList(idOf("SystemVersionList", 22));
    s->fileListValue = FileList(idOf("FileList", 24));
    s->groupListValue = GroupList(idOf("GroupList", 25));
    ASSERT_FALSE(s->itemValue.isNull());
    ASSERT_FALSE(s->groupListValue.isNull());
    EXPECT_EQ(imageClasses(s), chainThen({"CustomLevel", "Versionable", "System"}));
    EXPECT_EQ(imageHex(s), golden("system"));
}

TEST_F(PhaseImagesTest, ASystemWithoutItemCarriesWhatItsNameAnswersAndTheNilItem) {
    const System system(idOf("System", 26));
    System_proxy* s = system.get();
    // The name is an ordinary string to the packing code. itemValue stays unset and supplies the
    // nil item, and the full name, custom file list and version list also keep their initial
    // values.
    s->nameValue = "<no item>";
    s->typeValue = "subsystem";
    s->projectValue = Project(idOf("Project", 10));
    s->phaseValue = Phase(idOf("Phase", 11));
    s->systemVersionListValue = SystemVersionList(idOf("SystemVersionList", 27));
    s->fileListValue = FileList(idOf("FileList", 28));
    s->groupListValue = GroupList(idOf("GroupList", 29));
    EXPECT_EQ(imageHex(s), golden("system-noitem"));

    // A system whose row cannot be loaded: what its getters then answer.
    const System unloaded(idOf("System", 28));
    // No field of this object has been filled, so the image consists of the proxy's initial values
    // alone.
    EXPECT_EQ(imageHex(unloaded.get()), golden("system-unloaded"));
}

TEST_F(PhaseImagesTest, ASystemCastsToEachBaseAndToTheOneSharedControlledPart) {
    const System system(idOf("System", 20));
    System_proxy* s = system.get();
    // The expected addresses come from static_cast, which moves the pointer to the base part
    // before it becomes a void pointer. With several bases the parts can lie at different
    // addresses, so a castTo that returned the unadjusted object pointer could fail. The cast to
    // ControlledObject_proxy compiles only while that part is shared; two copies would make it
    // ambiguous.
    struct Case {
        const char* what;
        // A reference, because type_info cannot be copied. The objects that typeid yields live
        // until the program ends, so it cannot dangle.
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(System_proxy), static_cast<System_proxy*>(s)},
        {"versionable", typeid(Versionable_proxy), static_cast<Versionable_proxy*>(s)},
        {"custom level", typeid(CustomLevel_proxy), static_cast<CustomLevel_proxy*>(s)},
        {"the shared controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(s)},
        {"the root", typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(s)},
        {"unrelated", typeid(Phase_proxy), nullptr},
    };
    // The label is printed on a mismatch, since the addresses alone would not tell which case
    // failed.
    for (const Case& k : cases) EXPECT_EQ(s->castTo(k.type), k.expected) << k.what;
    // Handles of the bases find the same object.
    EXPECT_EQ(Versionable(idOf("System", 20)).get(), static_cast<Versionable_proxy*>(s));
    // The identifier still says System while the handle type is a base. The address must be that
    // of the part inside the existing object, so a separate CustomLevel_proxy made for the same
    // identifier would fail.
    EXPECT_EQ(CustomLevel(idOf("System", 20)).get(), static_cast<CustomLevel_proxy*>(s));
}

TEST_F(PhaseImagesTest, APhaseVersionPacksItsThreeBasePartsThenItsReferencesEndingWithTheNilBase) {
    const PhaseVersion version(idOf("PhaseVersion", 30));
    fillPhaseVersion(version.get());
    ASSERT_FALSE(version.get()->systemVersionLinkListValue.isNull());
    // The order of the three base records is part of the format under test: CustomLevelVersion,
    // then ItemFinder, then Version, with the phase version's own record last.
    EXPECT_EQ(imageClasses(version.get()),
              chainThen({"CustomLevelVersion", "ItemFinder", "Version", "PhaseVersion"}));
    EXPECT_EQ(imageHex(version.get()), golden("phaseversion"));

    // A derived version ends with its base instead.
    version.get()->basePhaseVersionValue = PhaseVersion(idOf("PhaseVersion", 36));
    // The fields other than the base are unchanged, so the difference lies at the end of the
    // image. This identifier takes 72 digits, or 36 bytes, where a nil one takes 24 bytes.
    const std::string derived = imageHex(version.get());
    EXPECT_EQ(derived.substr(derived.size() - 72),
              "000000240a00000101020304" "0000000c506861736556657273696f6e" "0007000100000000");
}

TEST_F(PhaseImagesTest, APhaseVersionReadsItsFiveReferencesOnceEachInFieldOrder) {
    // Built from a pointer, not from an identifier, so that get() leads to the noting object. An
    // identifier alone would give no way to choose the derived class.
    const PhaseVersion version(new NotingPhaseVersion(idOf("PhaseVersion", 37)));
    // The downcast is valid because the line above created the object as a NotingPhaseVersion.
    NotingPhaseVersion* v = static_cast<NotingPhaseVersion*>(version.get());
    fillPhaseVersion(v);
    // The object is number 37, whereas the golden image was also matched by number 30, so an
    // object's own identifier is not part of these bytes.
    EXPECT_EQ(imageHex(v), golden("phaseversion"));
    // Seven entries are expected: two from the base parts, then the five references. Filling the
    // object wrote the fields directly and noted nothing, so the entries come from the one packing
    // above. Comparing whole vectors catches a missing, repeated or reordered call.
    EXPECT_EQ(v->asked, (std::vector<std::string>{"customLevel", "object", "project", "phase", "config",
                                                  "systemVersionLinkList", "basePhaseVersion"}));
}

TEST_F(PhaseImagesTest, AFailedImageReceivesNothingFromAPhaseVersionAndAsksNoGetter) {
    const PhaseVersion version(new NotingPhaseVersion(idOf("PhaseVersion", 38)));
    NotingPhaseVersion* v = static_cast<NotingPhaseVersion*>(version.get());
    fillPhaseVersion(v);
    PackedObject image(PackedObject::kEncode);
    // The image is put into its failed state before any packing, and packObject is called directly
    // because imageHex takes just the object and offers no place for a prepared image.
    image.setFlag();
    v->packObject(image);
    EXPECT_FALSE(image.good());
    // Nothing may be left to read: the base parts and the phase version's own record must each
    // hold back their bytes.
    EXPECT_EQ(image.unreadCount(), 0u);
    // An empty record also covers customLevel and object, so the base parts too must test the
    // image before asking their getters.
    EXPECT_EQ(v->asked, std::vector<std::string>{});
}

TEST_F(PhaseImagesTest, APhaseVersionCastsToItsThreeDirectBasesAndTheSharedPart) {
    const PhaseVersion version(idOf("PhaseVersion", 30));
    PhaseVersion_proxy* v = version.get();
    struct Case {
        const char* what;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(PhaseVersion_proxy), static_cast<PhaseVersion_proxy*>(v)},
        {"the item finder part", typeid(ItemFinder_proxy), static_cast<ItemFinder_proxy*>(v)},
        {"the custom level version part", typeid(CustomLevelVersion_proxy), static_cast<CustomLevelVersion_proxy*>(v)},
        {"the version part", typeid(Version_proxy), static_cast<Version_proxy*>(v)},
        {"the shared controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(v)},
        {"unrelated", typeid(System_proxy), nullptr},
    };
    // System_proxy shares the controlled part with a phase version but is no base of it, so a
    // common ancestor must not be enough for a cast to succeed.
    for (const Case& k : cases) EXPECT_EQ(v->castTo(k.type), k.expected) << k.what;
    EXPECT_EQ(ItemFinder(idOf("PhaseVersion", 30)).get(), static_cast<ItemFinder_proxy*>(v));
}

TEST_F(PhaseImagesTest, APhaseVersionListCarriesItsVersionListPartAndItsMembersOrTheCountZero) {
    const PhaseVersionList list(idOf("PhaseVersionList", 35));
    PhaseVersionList_proxy* l = list.get();
    l->fullNameValue = "pvl";
    l->ownerValue = ControlledObject(idOf("Phase", 11));
    l->versionableValue = Versionable(idOf("Phase", 11));
    l->projectValue = Project(idOf("Project", 10));
    l->phaseValue = Phase(idOf("Phase", 11));
    ASSERT_FALSE(l->ownerValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "PhaseVersionList"}));
    // No member has been put into phaseVersionsValue yet, so this image has the count zero. The
    // same list is filled and packed again below, which leaves the members as the one difference
    // between the two golden images.
    EXPECT_EQ(imageHex(l), golden("phaseversionlist-unread"));

    *l->phaseVersionsValue.at(0, 1) = PhaseVersion(idOf("PhaseVersion", 30));
    *l->phaseVersionsValue.at(1, 1) = PhaseVersion(idOf("PhaseVersion", 36));
    EXPECT_EQ(imageHex(l), golden("phaseversionlist"));
}

// The order comes from the positions given here, 11 at 0 and 12 at 1, matching the chain in
// firstPhase. The phases themselves are not filled, so their next and previous links play no part.
TEST_F(PhaseImagesTest, APhaseListCarriesItsProjectAndItsPhasesInChainOrder) {
    const PhaseList list(idOf("PhaseList", 40));
    PhaseList_proxy* l = list.get();
    l->fullNameValue = "pl";
    l->ownerValue = ControlledObject(idOf("Project", 10));
    l->projectValue = Project(idOf("Project", 10));
    *l->phasesValue.at(0, 1) = Phase(idOf("Phase", 11));
    *l->phasesValue.at(1, 1) = Phase(idOf("Phase", 12));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "PhaseList"}));
    EXPECT_EQ(imageHex(l), golden("phaselist"));
}

TEST_F(PhaseImagesTest, ThePhaseSystemLinkAndItsListFollowTheirLinkParts) {
    const PhaseSystemLink link(idOf("PhaseSystemLink", 41));
    PhaseSystemLink_proxy* k = link.get();
    k->fullNameValue = "psl";
    // The cast is needed because an integer does not convert to an enumeration by itself.
    k->statusValue = static_cast<LinkObject::LinkStatus>(2);
    k->phaseVersionValue = PhaseVersion(idOf("PhaseVersion", 30));
    k->systemValue = System(idOf("System", 20));
    k->systemVersionValue = SystemVersion(idOf("SystemVersion", 42));
    k->projectValue = Project(idOf("Project", 10));
    EXPECT_EQ(imageClasses(k), chainThen({"LinkObject", "PhaseSystemLink"}));
    EXPECT_EQ(imageHex(k), golden("phasesystemlink"));

    // The list has the identifier that fillPhaseVersion gives as systemVersionLinkListValue, and
    // its owner is PhaseVersion 30, so the sample objects refer to one another consistently.
    const PhaseSystemLinkList list(idOf("PhaseSystemLinkList", 34));
    PhaseSystemLinkList_proxy* l = list.get();
    l->fullNameValue = "psll";
    l->ownerValue = ControlledObject(idOf("PhaseVersion", 30));
    l->phaseVersionValue = PhaseVersion(idOf("PhaseVersion", 30));
    *l->phaseSystemLinksValue.at(0, 1) = link;
    l->projectValue = Project(idOf("Project", 10));
    // A LinkList record stands between the general list part and the list's own, unlike in the
    // phase list and the phase version list.
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "LinkList", "PhaseSystemLinkList"}));
    EXPECT_EQ(imageHex(l), golden("phasesystemlinklist"));
}

TEST_F(PhaseImagesTest, TheSystemCorporateLinkIsAControlledObjectAndAnEmptyListWritesTheCountZeroFirst) {
    const SystemCorporateLink link(idOf("SystemCorporateLink", 43));
    SystemCorporateLink_proxy* k = link.get();
    k->fullNameValue = "scl";
    k->corporateGroupValue = CorporateGroup(idOf("CorporateGroup", 44));
    k->corporateGroupVersionValue = CorporateGroupVersion(idOf("CorporateGroupVersion", 45));
    k->systemVersionValue = SystemVersion(idOf("SystemVersion", 42));
    k->systemValue = System(idOf("System", 20));
    k->projectValue = Project(idOf("Project", 10));
    // No LinkObject record is expected here, in contrast to the phase system link: the link's own
    // record follows the shared chain directly.
    EXPECT_EQ(imageClasses(k), chainThen({"SystemCorporateLink"}));
    EXPECT_EQ(imageHex(k), golden("systemcorporatelink"));

    const SystemCorporateLinkList list(idOf("SystemCorporateLinkList", 46));
    SystemCorporateLinkList_proxy* l = list.get();
    l->fullNameValue = "scll";
    l->ownerValue = ControlledObject(idOf("SystemVersion", 42));
    l->systemVersionValue = SystemVersion(idOf("SystemVersion", 42));
    l->systemValue = System(idOf("System", 20));
    l->projectValue = Project(idOf("Project", 10));
    // This list has no LinkList record either, and no member is added before packing, so the image
    // below shows the count zero ahead of the references.
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "SystemCorporateLinkList"}));
    EXPECT_EQ(imageHex(l), golden("systemcorporatelinklist-empty"));
}

TEST_F(PhaseImagesTest, TheGoldenFileHoldsEveryImageTested) {
    // Kept by hand: the thirteen names are those the tests above pass to golden(), and a new image
    // needs its name added here as well.
    for (const char* name : {"phase-first", "phase-last", "system", "system-noitem", "system-unloaded",
                             "phaseversion", "phaselist", "phasesystemlink", "phasesystemlinklist",
                             "systemcorporatelink", "systemcorporatelinklist-empty", "phaseversionlist-unread",
                             "phaseversionlist"}) {
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every name with an
        // empty entry.
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace phase_images_test
