// The generated packObject slots and row 0 of the pilot hierarchy: one record per class part
// in the described pack order, a shared virtual base part once per image, the fields only
// while the image is writable, getters forward, in reverse and after a fetch, a constant
// field without any call, and the image that row 0 answers. Images are compared as hex with
// tests/generated/golden/pilot.images.
#include "PilotWorld.h"

#include "orb/ClassSlots.h"
#include "pilot/vdiamond.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace pilot_images_test {

namespace {

using namespace pilottest;

class PilotImagesTest : public PilotTest {
protected:
    // The class names heading the records of the object's image, in order.
    static std::vector<std::string> recordsOf(ORB_proxy* object) {
        PackedObject written(PackedObject::kEncode);
        object->packObject(written);
        PackedObject image(PackedObject::kDecode);
        orbtest::FakeRemote::appendBytes(
            image, std::vector<char>(written.unreadData(), written.unreadData() + written.unreadCount()));
        std::vector<std::string> names;
        while (image.skipRecord() == 0) {
            String name;
            image >> name;
            if (!image.good()) break;
            names.push_back(name.chars());
        }
        return names;
    }
};

TEST_F(PilotImagesTest, TheSharedBaseIsPackedOnceAndEveryPartInPackOrder) {
    const Diamond diamond(idOf("Diamond", 1));
    EXPECT_EQ(recordsOf(diamond.get()), (std::vector<std::string>{"Base", "Left", "Right", "Diamond"}));
    // Triple packs in its own order: the stand-in, then Sprout's Leaf part, then Twig's. The two
    // Leaf parts are not shared, so each has its record. Sprout's record bears its ORB class
    // name.
    const Triple triple(idOf("Triple", 2));
    EXPECT_EQ(recordsOf(triple.get()),
              (std::vector<std::string>{"RemoteFile", "Leaf", "Shoot", "Leaf", "Twig", "Triple"}));
}

TEST_F(PilotImagesTest, TheImageOfADiamondHoldsItsFieldsInOrder) {
    const Diamond diamond(idOf("Diamond", 1));
    Diamond_proxy* d = diamond.get();
    d->serialValue = 4;
    d->weightValue = 9;
    d->labelValue = "gem";
    d->partnerValue = Leaf(idOf("Leaf", 3));
    *d->leavesValue.at(0, 1) = Leaf(idOf("Leaf", 4));
    *d->leavesValue.at(1, 1) = Leaf();
    pilotCalls().clear();
    EXPECT_EQ(imageOf(d), golden("diamond"));
    // Base's, Left's and Right's getters in field order; Diamond's last field first; the
    // constant location calls nothing.
    EXPECT_EQ(pilotCalls(), (std::vector<std::string>{"serial", "name", "level", "label", "leaves",
                                                      "partner", "weight"}));
    EXPECT_EQ(d->fetches, 0);
}

TEST_F(PilotImagesTest, APrefetchingClassFetchesBeforeItsGetters) {
    const Leaf leaf(idOf("Leaf", 5));
    ASSERT_EQ(leaf.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(imageOf(leaf.get()), golden("leaf"));
    EXPECT_EQ(leaf.get()->fetches, 1);
    EXPECT_EQ(pilotCalls(), (std::vector<std::string>{"size", "text"}));
    // Present now: the next image fetches nothing.
    imageOf(leaf.get());
    EXPECT_EQ(leaf.get()->fetches, 1);
}

TEST_F(PilotImagesTest, ARecordLongerThanOneBufferTravelsInTwoFragments) {
    const Leaf leaf(idOf("Leaf", 6));
    leaf.get()->textValue = String(std::string(1100, 'x').c_str());
    const std::string image = imageOf(leaf.get());
    // "Leaf" (8 bytes), the size (4), the text's length (4) and 1100 bytes: 1116 bytes, of
    // which a 1024-byte buffer holds 1020 in the first fragment (not the last: no mark).
    ASSERT_EQ(image.size(), 2u * (4 + 1020 + 4 + 96));
    EXPECT_EQ(image.substr(0, 8), "000003fc");
    EXPECT_EQ(image.substr(8, 24), "000000044c656166" "3fc00000");
    EXPECT_EQ(image.substr(2 * (4 + 1020), 8), recordHeader(96));
    EXPECT_EQ(image, golden("long-leaf"));
}

TEST_F(PilotImagesTest, AFailedImageGetsNoClassNameNorFieldsButKeepsItsFailure) {
    const Diamond diamond(idOf("Diamond", 7));
    PackedObject image(PackedObject::kEncode);
    image.setFlag();
    diamond.get()->packObject(image);
    EXPECT_FALSE(image.good());
    EXPECT_EQ(image.unreadCount(), 0u);
    EXPECT_TRUE(pilotCalls().empty()) << "no getter is called for a failed image";
}

TEST_F(PilotImagesTest, RowZeroAnswersThePresentObjectsImage) {
    const Diamond diamond(idOf("Diamond", 8));
    const Served served = serve("Diamond", 0, idOf("Diamond", 8));
    EXPECT_EQ(diamond.get()->fetches, 1);
    const std::string image = imageOf(diamond.get());
    char count[9];
    std::snprintf(count, sizeof count, "%08x", static_cast<unsigned>(image.size() / 2));
    EXPECT_EQ(served.body, recordHeader(static_cast<uint32_t>(4 + image.size() / 2)) + count + image);
    EXPECT_TRUE(served.errors.empty());
    // The release after the reply deleted the image: the next call answers a new one.
    EXPECT_EQ(serve("Diamond", 0, idOf("Diamond", 8)).body, served.body);
}

TEST_F(PilotImagesTest, RowZeroAnswersAnEmptyImageForADeletedOrMissingObject) {
    const Diamond diamond(idOf("Diamond", 9));
    diamond.get()->fetchResult = ORB_proxy::kDeleted;
    const std::string empty = recordHeader(4) + "00000000";
    Served served = serve("Diamond", 0, idOf("Diamond", 9));
    EXPECT_EQ(served.body, empty);
    EXPECT_TRUE(pilotCalls().empty());
    // Base is abstract: no object can be made for its identifier.
    errors().clear();
    served = serve("Base", 0, idOf("Base", 10));
    EXPECT_EQ(served.body, empty);
    EXPECT_EQ(served.errors, std::vector<int>{120043});
}

TEST_F(PilotImagesTest, AReferenceInAReplyCarriesTheImageTheFirstTimeOnly) {
    const Diamond diamond(idOf("Diamond", 11));
    diamond.get()->setStateWord(ORB_proxy::kPresent);
    MemRecStream body(MemRecStream::kEncode);
    body.setPacking(true);
    body << diamond << diamond;
    body.endOfRecord();
    const std::string id = idHex("Diamond", 11);
    const std::string image = imageOf(diamond.get());
    char count[9];
    std::snprintf(count, sizeof count, "%08x", static_cast<unsigned>(image.size() / 2));
    const std::string payload = id + count + image + id + "00000000";
    EXPECT_EQ(toHex(body.unreadData(), body.unreadCount()),
              recordHeader(static_cast<uint32_t>(payload.size() / 2)) + payload);
}

}  // namespace

}  // namespace pilot_images_test
