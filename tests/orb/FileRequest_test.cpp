// Tests of file requests: the body in the fixture format, the methods of upload and fetch,
// the server's answer with and without an address, and the failure report.
#include "TransportTestSupport.h"

#include "orb/FileRequest.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_request_test {

namespace {

using namespace transporttest;

// The result block of a file request: status and the address 127.0.0.1:4711.
std::string fileResult(int status) {
    INET_Addr where(4711, kLoopback);
    AddrDescriptor descriptor(where);
    orbtest::Encoder payload;
    payload.stream() << status << descriptor;
    return resultBlock(payload.hex());
}

class FileRequestTest : public TransportTest {};

TEST_F(FileRequestTest, AFetchIsWrittenInTheFixtureFormat) {
    FileRequest request(wire::target(), 0, 1);
    orbtest::Encoder out;
    out.stream() << request;
    ASSERT_TRUE(out.stream().good());
    EXPECT_EQ(out.hex(), tailOf(wire::kFileRequest).substr(wire::kNoDeltas.size()));
}

TEST_F(FileRequestTest, AnUploadCarriesMethodOne) {
    FileRequest upload(wire::target(), 1, 0);
    EXPECT_EQ(upload.method(), FileRequest::kUploadMethod);
    orbtest::Encoder out;
    out.stream() << upload;
    const std::string hex = out.hex();
    EXPECT_EQ(hex.substr(8 + wire::kTarget.size(), 8), "00000001");
}

TEST_F(FileRequestTest, AnAgreeingServerLeavesTheAddress) {
    FileRequest request(wire::target(), 0, 1);
    orbtest::Decoder in(fileResult(0));
    in.stream() >> request;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(request.accepted(), 1);
    ASSERT_FALSE(request.address().isAny());
    const auto& where = static_cast<const INET_Addr&>(request.address());
    EXPECT_EQ(where.port(), 4711);
    EXPECT_EQ(ntohl(where.address()), 0x7F000001u);
}

TEST_F(FileRequestTest, ARefusingServerLeavesNoAddress) {
    FileRequest request(wire::target(), 0, 1);
    orbtest::Decoder in(fileResult(3));
    in.stream() >> request;
    EXPECT_EQ(request.accepted(), 0);
    EXPECT_TRUE(request.address().isAny());
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(FileRequestTest, AResultThatDoesNotReadFailsTheStream) {
    FileRequest request(wire::target(), 0, 1);
    orbtest::Decoder in(resultBlock("00000000"));  // a status without an address
    in.stream() >> request;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(numbers(), std::vector<int>{120018});
    EXPECT_EQ(request.accepted(), 0);
    EXPECT_TRUE(request.address().isAny());
}

TEST_F(FileRequestTest, AFailedRequestSaysWhichTransferFailedForTheEarlyCodes) {
    serve("tcp", 1);
    struct Case {
        int upload;
        int code;
        std::vector<int> numbers;
        const char* direction;
    };
    const Case cases[] = {
        {0, ORB_TransportSeam::kNoConnection, {120020, 120053}, "Fetching"},
        {1, ORB_TransportSeam::kSendFailed, {120056, 120053}, "Sending"},
        {1, ORB_TransportSeam::kTimedOut, {120014}, nullptr},
    };
    for (const Case& c : cases) {
        errors().clear();
        FileRequest request(wire::target(), c.upload, 0);
        request.failed(c.code);
        EXPECT_EQ(numbers(), c.numbers) << c.code;
        if (c.direction == nullptr) continue;
        const std::string text = errors().at(errors().count() - 1).text().chars();
        EXPECT_EQ(text.find(c.direction), 0u) << text;
        EXPECT_NE(text.find(wire::target().asString().chars()), std::string::npos) << text;
    }
}

}  // namespace

}  // namespace file_request_test
