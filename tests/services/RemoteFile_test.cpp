// The remote-file service as the generator describes it: the method table of "RemoteFile"
// with the file request's indexes and no dispatch functions, a stub made from an identifier
// present at once, the handle's look-up and narrowing, an image of one record "RemoteFile"
// after the ORB_proxy part, and state2 that always asks the serving process for the image.
#include "tests/services/ServiceWorld.h"

#include "orb/ORB_object.h"
#include "orb/PackedObject.h"
#include "services/RemoteFile_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace remote_file_test {


namespace {

using namespace servicetest;

class RemoteFileTest : public ServiceTest {};

TEST_F(RemoteFileTest, TheTableHoldsTheFileRequestsMethodsWithoutDispatchFunctions) {
    const struct {
        const char* signature;
        uint32_t index;
    } rows[] = {{"_packObject()", 0},
                {"downLoad(PathName, FileTransferMode, openType)", 2},
                {"upLoad(PathName, FileTransferMode, openType)", 1}};
    ASSERT_EQ(RemoteFile_classInfo.methodCount, 3u);
    EXPECT_STREQ(RemoteFile_classInfo.className, "RemoteFile");
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(RemoteFile_classInfo.methods[i].signature, rows[i].signature) << i;
        EXPECT_EQ(RemoteFile_classInfo.methods[i].index, rows[i].index) << i;
        EXPECT_EQ(RemoteFile_classInfo.methods[i].function, nullptr) << i;
    }
}

TEST_F(RemoteFileTest, AStubMadeFromAnIdentifierIsPresentAndEntered) {
    const OBID id = idOf("RemoteFile", 1);
    const RemoteFile file(id);
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(admin()->findProxy(id), static_cast<ORB_proxy*>(file.get()));
    EXPECT_EQ(file.get()->ftpState(), nullptr);
    EXPECT_EQ(remote.imageRequests, 0) << "a present stub fetches nothing on access";
    EXPECT_TRUE(RemoteFile::narrow(ORB_object(file.get())) == file);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(RemoteFileTest, ObjectsOfAnotherClassAreNoRemoteFile) {
    const ORB_object other(idOf("ORBProcess", 2));
    ASSERT_FALSE(other.isNull());
    EXPECT_TRUE(RemoteFile::narrow(other).isNull());
    EXPECT_TRUE(RemoteFile(OBID::nil()).isNull());
}

TEST_F(RemoteFileTest, TheImageIsTheProxyPartOnceThenOneRemoteFileRecord) {
    const RemoteFile file(idOf("RemoteFile", 3, kLocalImp));
    PackedObject image(PackedObject::kEncode);
    file.get()->packObject(image);
    file.get()->packObject(image);
    EXPECT_EQ(local->subscribed.size(), 1u) << "the ORB_proxy part is packed once per image";
    PackedObject expected(PackedObject::kEncode);
    for (int twice = 0; twice < 2; ++twice) {
        expected.putClassName("RemoteFile");
        expected.endOfRecord();
    }
    ASSERT_TRUE(image.good());
    EXPECT_EQ(orbtest::toHex(image.unreadData(), image.unreadCount()),
              orbtest::toHex(expected.unreadData(), expected.unreadCount()));

    std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    PackedObject read(PackedObject::kDecode);
    orbtest::FakeRemote::appendBytes(read, bytes);
    const RemoteFile other(idOf("RemoteFile", 4, kLocalImp));
    other.get()->unpackObject(read);
    EXPECT_TRUE(read.good());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(RemoteFileTest, State2AlwaysFetchesTheImage) {
    const RemoteFile file(idOf("RemoteFile", 5));
    int served = 0;
    remote.serveImage = [&](const OBID&, PackedObject& image) {
        ++served;
        image.putClassName("RemoteFile");
        image.endOfRecord();
    };
    EXPECT_EQ(file.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(file.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(served, 2) << "every state2 asks the serving process";
}

TEST_F(RemoteFileTest, AnImageWithoutTheRemoteFileRecordMakesTheStubStale) {
    const RemoteFile file(idOf("RemoteFile", 6));
    remote.serveImage = [](const OBID&, PackedObject& image) {
        image.putClassName("Other");
        image.endOfRecord();
    };
    EXPECT_EQ(file.get()->state2(), ORB_proxy::kStale);
    EXPECT_EQ(remote.imageRequests, 1);
}

}  // namespace

}  // namespace remote_file_test
