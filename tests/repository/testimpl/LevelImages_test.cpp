// The packed images of the custom levels, the link bases, the corporate and the models over
// their test implementations, against tests/repository/golden/levels.images: the corporate's
// records in order with the shared controlled-object part once and its database password left
// out, a model's eight fields in table order, a link status of any int value, a failed image
// that asks for no status, the list classes' parts, and castTo of the corporate to the one
// shared controlled-object part.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/Corporate_proxy.h"
#include "repository/testimpl/CustomLevelVersion_proxy.h"
#include "repository/testimpl/CustomLevel_proxy.h"
#include "repository/testimpl/LinkList_proxy.h"
#include "repository/testimpl/LinkObject_proxy.h"
#include "repository/testimpl/ModelList_proxy.h"
#include "repository/testimpl/Model_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"

#include <climits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace level_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/levels.images";

// The records of the controlled-object chain that open every image below.
// A corporate that would answer a password if anything asked it for one.
class CorporateWithPassword : public Corporate_proxy {
public:
    explicit CorporateWithPassword(const OBID& id) : ORB_proxy(id, kPresent) {}
    String databasePassword() {
        ++passwordAsked;
        return "secret";
    }
    int passwordAsked = 0;
};

class LevelImagesTest : public RepositoryTest {
protected:
    void TearDown() override {
        // The corporate names itself as its level: break the cycle so that it is deleted.
        if (!corporate.isNull()) corporate.get()->customLevelValue = CustomLevel();
        corporate = Corporate();
        RepositoryTest::TearDown();
    }

    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The corporate of the images: every field set, itself as its own level, no parent level.
    CorporateWithPassword* makeCorporate(const OBID& id) {
        CorporateWithPassword* object = new CorporateWithPassword(id);
        corporate = Corporate(object);
        object->fullNameValue = "acme";
        object->supportedActionsValue = 0x3ff;
        object->customFileListValue = CustomFileList(idOf("CustomFileList", 43));
        object->customLevelValue = CustomLevel(object);
        object->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 44));
        object->nameValue = "Acme";
        object->databaseHostValue = "db1";
        object->databaseServerValue = "srv";
        object->databaseDirectoryValue = "/db";
        object->databaseNameValue = "repo";
        object->databaseUserValue = "DBA";
        object->dbmsValue = "sa5";
        object->directoryValue = "/repo";
        object->releaseValue = "7.1";
        object->projectListValue = ProjectList(idOf("ProjectList", 41));
        object->modelListValue = ModelList(idOf("ModelList", 42));
        return object;
    }

    Corporate corporate;
};

TEST_F(LevelImagesTest, TheCorporateImageHoldsTheSharedPartOnceAndNoPassword) {
    CorporateWithPassword* c = makeCorporate(idOf("Corporate", 40));
    EXPECT_EQ(imageClasses(c), chainThen({"CustomLevel", "CustomLevelVersion", "SecurityLevel", "Corporate"}));
    EXPECT_EQ(imageHex(c), golden("corporate"));
    EXPECT_EQ(c->passwordAsked, 0);
    // The database user, then the empty string where the password was, then the dbms.
    EXPECT_NE(golden("corporate").find("00000003444241" "00" "00000000" "00000003736135" "00"), std::string::npos);
}

TEST_F(LevelImagesTest, AnUnsetDbmsAndAnUnloadableRowGiveEmptyTextsAndTheDot) {
    // Fields 8 and 10 empty, field 9 "." (what the corporate answers then); the texts held in
    // memory still travel.
    CorporateWithPassword* c = makeCorporate(idOf("Corporate", 45));
    c->dbmsValue = String();
    c->directoryValue = ".";
    c->releaseValue = String();
    c->projectListValue = ProjectList();
    c->modelListValue = ModelList();
    EXPECT_EQ(imageHex(c), golden("corporate-unloaded"));
}

TEST_F(LevelImagesTest, TheCorporateCastsToEachBaseAndToTheOneSharedControlledPart) {
    Corporate_proxy* c = makeCorporate(idOf("Corporate", 46));
    struct Case {
        const char* what;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(Corporate_proxy), static_cast<Corporate_proxy*>(c)},
        {"custom level", typeid(CustomLevel_proxy), static_cast<CustomLevel_proxy*>(c)},
        {"custom level version", typeid(CustomLevelVersion_proxy), static_cast<CustomLevelVersion_proxy*>(c)},
        {"security level", typeid(SecurityLevel_proxy), static_cast<SecurityLevel_proxy*>(c)},
        {"the shared controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(c)},
        {"the root", typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(c)},
        {"unrelated", typeid(Model_proxy), nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(c->castTo(k.type), k.expected) << k.what;
    // Handles of the bases find the same object.
    EXPECT_EQ(CustomLevelVersion(idOf("Corporate", 46)).get(), static_cast<CustomLevelVersion_proxy*>(c));
    EXPECT_EQ(CustomLevel(idOf("Corporate", 46)).get(), static_cast<CustomLevel_proxy*>(c));
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(LevelImagesTest, TheLevelPartsAloneAndAfterTheSharedPart) {
    const CustomLevel level(new CustomLevel_proxy(idOf("CustomLevel", 47)));
    level.get()->fullNameValue = "cl";
    level.get()->customFileListValue = CustomFileList(idOf("CustomFileList", 43));
    EXPECT_EQ(imageHex(level.get()), golden("customlevel"));

    // The base class's own level is none: the nil identifier, then the link list.
    const CustomLevelVersion version(new CustomLevelVersion_proxy(idOf("CustomLevelVersion", 48)));
    version.get()->fullNameValue = "clv";
    version.get()->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 44));
    EXPECT_EQ(imageHex(version.get()), golden("customlevelversion"));

    // Another base of the object has packed the controlled part: each writes its own record only.
    const auto afterSharedPart = [](ORB_proxy* object, ControlledObject_proxy* shared) {
        PackedObject image(PackedObject::kEncode);
        EXPECT_TRUE(ORB_firstInImage(image, shared));
        object->packObject(image);
        const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
        std::vector<std::string> names;
        for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
        return names;
    };
    EXPECT_EQ(afterSharedPart(level.get(), level.get()), std::vector<std::string>{"CustomLevel"});
    EXPECT_EQ(afterSharedPart(version.get(), version.get()), std::vector<std::string>{"CustomLevelVersion"});
}

TEST_F(LevelImagesTest, AModelCarriesItsEightFieldsInTableOrder) {
    const Model model(idOf("Model", 50));
    Model_proxy* m = model.get();
    m->fullNameValue = "m";
    m->nameValue = "Pumps";
    m->typeValue = "sa";
    m->creatorValue = "ann";
    m->createTimeValue = Date(0x01020304);
    m->reservedValue = 1;
    m->reserveTimeValue = Date(-2);
    m->reserveUserValue = "bob";
    m->reserveCommentsValue = "fix";
    EXPECT_EQ(imageClasses(m), chainThen({"Model"}));
    EXPECT_EQ(imageHex(m), golden("model"));

    // A model that cannot be loaded: empty texts, dates 0 and flag 0.
    const Model unloaded(idOf("Model", 51));
    unloaded.get()->fullNameValue = "m";
    EXPECT_EQ(imageHex(unloaded.get()), golden("model-unloaded"));
}

TEST_F(LevelImagesTest, AModelListCarriesItsModelsAsBareIdentifiers) {
    const ModelList list(idOf("ModelList", 52));
    ModelList_proxy* l = list.get();
    l->fullNameValue = "ml";
    l->ownerValue = ControlledObject(idOf("Corporate", 40));
    *l->modelsValue.at(0, 1) = Model(idOf("Model", 50));
    *l->modelsValue.at(1, 1) = Model(idOf("Model", 51));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "ModelList"}));
    EXPECT_EQ(imageHex(l), golden("modellist"));
    // A list whose access check fails answers no models: a count of 0.
    l->modelsValue = ORB_Sequence<Model>();
    EXPECT_EQ(imageHex(l).substr(imageHex(l).size() - 8), "00000000");
}

// A link that counts how often its status is asked for.
class CountingLink : public LinkObject_proxy {
public:
    explicit CountingLink(const OBID& id) : ORB_proxy(id, kPresent) {}
    using LinkObject_proxy::status;
    LinkObject::LinkStatus status() override {
        ++asked;
        return statusValue;
    }
    int asked = 0;
};

TEST_F(LevelImagesTest, ALinkPacksItsControlledPartAlwaysAndAnyStatusAsALong) {
    const LinkObject link(new CountingLink(idOf("LinkObject", 53)));
    CountingLink* l = static_cast<CountingLink*>(link.get());
    l->fullNameValue = "lk";
    l->statusValue = static_cast<LinkObject::LinkStatus>(-5);
    EXPECT_EQ(imageHex(l), golden("linkobject"));
    EXPECT_EQ(l->asked, 1);

    // The controlled part is an ordinary base: written whatever the image holds.
    PackedObject image(PackedObject::kEncode);
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ControlledObject_proxy*>(l)));
    l->packObject(image);
    const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    std::vector<std::string> names;
    for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
    EXPECT_EQ(names, chainThen({"LinkObject"}));

    // The status's last four bytes, for the values at the ends of the int range and 0.
    struct Case {
        int status;
        const char* hex;
    } cases[] = {{0, "00000000"}, {INT_MAX, "7fffffff"}, {INT_MIN, "80000000"}, {1, "00000001"}};
    for (const Case& k : cases) {
        l->statusValue = static_cast<LinkObject::LinkStatus>(k.status);
        const std::string hex = imageHex(l);
        EXPECT_EQ(hex.substr(hex.size() - 8), k.hex) << k.status;
    }
}

TEST_F(LevelImagesTest, AFailedImageAsksNoStatusAndStaysFailed) {
    const LinkObject link(new CountingLink(idOf("LinkObject", 54)));
    CountingLink* l = static_cast<CountingLink*>(link.get());
    PackedObject image(PackedObject::kEncode);
    image.setFlag();
    l->packObject(image);
    EXPECT_FALSE(image.good());
    EXPECT_EQ(image.unreadCount(), 0u);
    EXPECT_EQ(l->asked, 0);
}

TEST_F(LevelImagesTest, ALinkListIsItsControlledListPartThenItsClassName) {
    const LinkList list(new LinkList_proxy(idOf("LinkList", 55)));
    list.get()->fullNameValue = "ll";
    EXPECT_EQ(imageClasses(list.get()), chainThen({"ControlledList", "LinkList"}));
    EXPECT_EQ(imageHex(list.get()), golden("linklist"));
}

TEST_F(LevelImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"corporate", "corporate-unloaded", "customlevel", "customlevelversion", "model",
                             "model-unloaded", "modellist", "linkobject", "linklist"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace level_images_test
