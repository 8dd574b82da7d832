// Tests of image requests: the method-0 message, the failure report, and a proxy filled from
// its server through the remote seam's default fetch.
#include "OrbTestWorld.h"
#include "WireFixtures.h"
#include "WireLoopback.h"
#include "orb/ImageRequest.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace image_request_test {

namespace {

// The test world's remote side, except that images are fetched the default way: by an
// image request through the transport.
class DefaultImageRemote : public ORB_RemoteSeam {
public:
    // Keeps a reference only, so the world must outlive this object; the four overrides pass their
    // calls on to it unchanged.
    explicit DefaultImageRemote(orbtest::FakeRemote& world) : world_(world) {}
    Implementation* makeRemote(RemoteKind kind, const ImpDescriptor& d) override {
        return world_.makeRemote(kind, d);
    }
    int getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out) override {
        return world_.getImpById(broker, id, out);
    }
    int getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out) override {
        return world_.getImpByName(broker, service, out);
    }
    int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& out) override {
        return world_.getAddrFor(book, obj, meth, proto, out);
    }

private:
    orbtest::FakeRemote& world_;
};

class ImageRequestTest : public orbtest::OrbTest {
protected:
    // The base class sets up first, and only then are its seams replaced; in the other order its
    // set-up could put its own back. The description entered last gives the broker the
    // implementation that the tests' remote ids name.
    void SetUp() override {
        orbtest::OrbTest::SetUp();
        admin()->setRemoteSeam(&defaultRemote);
        admin()->setTransportSeam(&transport);
        brokerKnows(orbtest::describe(orbtest::kRemoteImp, "remote_service", kPolicyShared));
    }

    // Binding to the inherited remote is sound because base class members are constructed before
    // this one and destroyed after it.
    DefaultImageRemote defaultRemote{remote};
    wire::LoopbackTransport transport;
};

// Serves method 0 with an image of one "Part" level holding value.
wire::LoopbackTransport::Server imageServer(int value, methId_t* askedMethod) {
    // The lambda keeps the askedMethod pointer, so the caller's variable must live as long as the
    // server may be called.
    return [value, askedMethod](const RequestHeader& header, ORB_istream&) -> ORB_Args* {
        *askedMethod = header.method;
        // These are static because the caller uses the returned pointer after the lambda has
        // ended. All servers made here share them, so a later reply replaces the value of an
        // earlier one.
        static ORB_Arg<PackedObject> image(ORB_AbstractArgument::kOutput);
        // The null pointer ends the argument list.
        static ORB_AbstractArgument* list[] = {&image, nullptr};
        static ORB_Args args(list, ORB_Args::kOwnsValues);
        // The image is written in the order in which it is read: class name, then the level's
        // value, then the end of the record.
        image.value = new PackedObject(PackedObject::kEncode);
        image.value->putClassName("Part");
        *image.value << value;
        image.value->endOfRecord();
        return &args;
    };
}

TEST_F(ImageRequestTest, AProxyIsFilledFromItsServer) {
    // Starts at 99 so that the final check for 0 proves the server was really asked.
    methId_t askedMethod = 99;
    transport.serve = imageServer(31, &askedMethod);
    // The id carries kRemoteImp, the implementation described in SetUp, so the part is a proxy and
    // its image has to come through the transport.
    orbtest::Part part(orbtest::newId("Part", orbtest::kRemoteImp));
    EXPECT_EQ(part.get()->fetchImage(orbtest::kPartInfo), ORB_proxy::kPresent);
    EXPECT_EQ(part.get()->value, 31);
    EXPECT_EQ(askedMethod, 0u) << "method 0, _packObject()";
    EXPECT_TRUE(numbers().empty());
    // The test world counts the images it hands out itself; zero shows that the value 31 took the
    // path through ImageRequest.
    EXPECT_EQ(remote.imageRequests, 0) << "no image came from the test world's own fetch";
}

TEST_F(ImageRequestTest, TheRequestIsMethodZeroWithAnEmptyArgumentRecord) {
    // Opened for decoding because the request fills it from the reply; here only the bytes sent
    // are of interest.
    PackedObject image(PackedObject::kDecode);
    ImageRequest request(wire::target(), wire::kPartClass, &image);
    ASSERT_EQ(request.invoke(0), 0);
    // Each variable-length item follows its length in bytes: "Part" is 4 followed by 50 61 72 74,
    // which fills a whole four-byte unit and needs no padding. The argument record likewise has
    // length 4, so even an empty one takes up space.
    const std::string expected = wire::kMessageStart + wire::kNoDeltas +
                                 "00000001" + wire::kTarget +
                                 "00000000"            // method 0
                                 "00000004" "50617274" // "Part"
                                 "00000004" "80000000";// an empty argument record
    EXPECT_EQ(transport.requestHex, expected);
}

TEST_F(ImageRequestTest, AFailedFetchLeavesTheProxyAndReportsTheClass) {
    transport.code = ORB_TransportSeam::kSendFailed;
    orbtest::Part part(orbtest::newId("Part", orbtest::kRemoteImp));
    // Set to stale beforehand so that the result can be told from a fresh proxy: a failed fetch
    // must hand back the state it found.
    part.get()->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(part.get()->fetchImage(orbtest::kPartInfo), ORB_proxy::kStale);
    // The order counts: the transport's error is raised first, then the one for the failed
    // request.
    EXPECT_EQ(numbers(), (std::vector<int>{120056, 120050}));

    // Not every failure raises two errors. A missing connection is followed by 120050, as a failed
    // send is above, while a failed receive and a time-out raise one number each.
    const struct {
        int code;
        std::vector<int> raised;
    } cases[] = {
        {ORB_TransportSeam::kNoConnection, {120020, 120050}},
        {ORB_TransportSeam::kReceiveFailed, {120057}},
        {ORB_TransportSeam::kTimedOut, {120014}},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, since otherwise the numbers of the previous case would still be in
        // the list.
        errors().clear();
        transport.code = c.code;
        PackedObject image(PackedObject::kDecode);
        // Calls the static fetch directly, where failure shows as -1; fetchImage above reports a
        // proxy state instead.
        EXPECT_EQ(ImageRequest::fetch(part.get()->id(), orbtest::kPartInfo, image), -1);
        EXPECT_EQ(numbers(), c.raised) << c.code;
    }
}

}  // namespace

}  // namespace image_request_test
