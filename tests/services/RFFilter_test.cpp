// Tests of the block protocol of remote-file transfers over a real TCP connection on
// 127.0.0.1 with real files: the headers and acknowledgements on the wire for an empty file
// and for exactly two full blocks, both transfer modes moving the same bytes, the modes
// without a filter, a peer that reports failure or sends another kind, a peer that closes in
// the middle, and file errors on either end.
#include "RemoteFileTestSupport.h"
#include "services/RFFilter.h"
#include "services/TransparentFilter.h"

#include "tests/support/TempDir.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace rffilter_test {

namespace {

using namespace remotefiletest;

// The filter under test works on the near end while the test plays the peer by hand on the far
// end, except where two filters talk to each other.
class RFFilterTest : public ::testing::Test {
protected:
    // The error stack is one instance for the process, so it is emptied before each test, for
    // exact counts, and after it, so that expected errors do not reach other tests.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    TcpPair pair;
};

TEST_F(RFFilterTest, AnEmptyFileIsOneLastHeaderOfCountZeroAndItsAcknowledgement) {
    std::FILE* empty = fileWith("");
    TransparentFilter sender(empty, pair.near);
    EXPECT_EQ(sender.send(), RFFilter::kDone);
    // The upper 16 bits of a header word hold the kind and the lower 16 the number of bytes that
    // follow. Kind 0 announces that more blocks come and kind 1 the last one, so this word is
    // 0x00010000.
    EXPECT_EQ(readWord(pair.far), header(1, 0));
    ASSERT_TRUE(sendWord(pair.far, header(1, 0)));
    // Starts at a value no acknowledgement here carries, so the 0 below shows that readHeader
    // stored the count.
    unsigned count = 99;
    EXPECT_EQ(sender.readHeader(count), RFFilter::kDone);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
    std::fclose(empty);
}

TEST_F(RFFilterTest, ExactlyTwoBlocksGoAsTwoFullBlocksAndAnEmptyLastOne) {
    // Twice the block size of 512. Reading the second full block does not yet reveal the end of
    // the file, so the end has to travel in a third block of count 0.
    const std::string bytes = patternOf(1024);
    std::FILE* source = fileWith(bytes);
    TransparentFilter sender(source, pair.near);
    std::vector<uint32_t> headers;
    std::string arrived;
    int state = RFFilter::kMore;
    while (state == RFFilter::kMore) {
        sender.send();
        const uint32_t word = readWord(pair.far);
        headers.push_back(word);
        arrived += readBytes(pair.far, word & 0xffff);
        // The acknowledgement repeats the block's kind with count 0. The sender takes its next
        // state from it, so the loop goes on after kind 0 and ends after kind 1.
        ASSERT_TRUE(sendWord(pair.far, header(word >> 16, 0)));
        unsigned count = 0;
        state = sender.readHeader(count);
        // Bounds the loop, which would otherwise run on if the sender never reached its last
        // block.
        ASSERT_LE(headers.size(), 3u);
    }
    EXPECT_EQ(state, RFFilter::kDone);
    EXPECT_EQ(headers, (std::vector<uint32_t>{header(0, 512), header(0, 512), header(1, 0)}));
    EXPECT_EQ(arrived, bytes);
    std::fclose(source);
}

TEST_F(RFFilterTest, TheReceiverStoresEachBlockAndAcknowledgesItWithCountZero) {
    const std::string bytes = patternOf(1024);
    std::FILE* target = std::tmpfile();
    TransparentFilter receiver(target, pair.near);
    std::vector<uint32_t> acknowledgements;
    for (int block = 0; block < 3; ++block) {
        const bool last = block == 2;
        // Blocks 0 and 1 are announced as kind 0 with 512 bytes, block 2 as kind 1 with none.
        ASSERT_TRUE(sendWord(pair.far, header(last ? 1 : 0, last ? 0 : 512)));
        if (!last) {
            ASSERT_EQ(pair.far.sendN(bytes.data() + block * 512, 512), 512);
        }
        EXPECT_EQ(receiver.receive(), last ? RFFilter::kDone : RFFilter::kMore);
        // Must follow receive(), because the kind sent back comes from the state that receive()
        // left: 0 after kMore, 1 after kDone.
        receiver.writeHeader(0);
        acknowledgements.push_back(readWord(pair.far));
    }
    EXPECT_EQ(acknowledgements, (std::vector<uint32_t>{header(0, 0), header(0, 0), header(1, 0)}));
    EXPECT_EQ(contentsOf(target), bytes);
    std::fclose(target);
}

TEST_F(RFFilterTest, ModesZeroAndOneMoveExactlyTheSameBytes) {
    // Two full blocks of 512 and a remainder of 276, so a partly filled block passes through both
    // modes too.
    const std::string bytes = patternOf(1300);
    for (int mode : {0, 1}) {
        std::FILE* source = fileWith(bytes);
        std::FILE* target = std::tmpfile();
        std::unique_ptr<RFFilter> sender = RFFilter::create(mode, source, pair.far);
        std::unique_ptr<RFFilter> receiver = RFFilter::create(mode, target, pair.near);
        ASSERT_TRUE(sender && receiver);
        int state = RFFilter::kMore;
        for (int blocks = 0; state == RFFilter::kMore && blocks < 10; ++blocks) {
            // Both ends run in this one thread, so each call may only wait for bytes already sent:
            // block out, block in, acknowledgement out, acknowledgement in. In another order a
            // read would wait for a peer that never gets its turn.
            sender->send();
            receiver->receive();
            receiver->writeHeader(0);
            unsigned count = 0;
            state = sender->readHeader(count);
        }
        EXPECT_EQ(state, RFFilter::kDone) << mode;
        EXPECT_EQ(receiver->state(), RFFilter::kDone) << mode;
        EXPECT_EQ(contentsOf(target), bytes) << mode;
        std::fclose(source);
        std::fclose(target);
    }
}

TEST_F(RFFilterTest, OnlyModesZeroAndOneHaveAFilter) {
    std::FILE* file = std::tmpfile();
    for (int mode : {-1, 2, 3, 100}) EXPECT_EQ(RFFilter::create(mode, file, pair.near), nullptr) << mode;
    EXPECT_NE(RFFilter::create(0, file, pair.near), nullptr);
    EXPECT_NE(RFFilter::create(1, file, pair.near), nullptr);
    std::fclose(file);
}

TEST_F(RFFilterTest, AHeaderOfAnyOtherKindIs120036AndStateThreeAnsweredWithKindThree) {
    for (uint32_t kind : {2u, 3u, 4u, 0xffffu}) {
        // Without this the numbers of earlier kinds would still be on the stack, and the second
        // pass would find 120036 twice.
        ExceptionHandler::instance().clear();
        std::FILE* target = std::tmpfile();
        TransparentFilter receiver(target, pair.near);
        ASSERT_TRUE(sendWord(pair.far, header(kind, 0)));
        EXPECT_EQ(receiver.receive(), RFFilter::kPeerFailed) << kind;
        EXPECT_EQ(stackNumbers(), std::vector<int>{120036}) << kind;
        // The failure stays in the receiver's state, so the usual acknowledgement call now sends
        // kind 3. Reading it below also leaves the connection empty for the next kind.
        EXPECT_EQ(receiver.writeHeader(0), RFFilter::kPeerFailed);
        EXPECT_EQ(readWord(pair.far), header(3, 0)) << kind;
        std::fclose(target);
    }
}

TEST_F(RFFilterTest, APeerClosingInTheMiddleOfABlockIs120013AndStateTwo) {
    std::FILE* target = std::tmpfile();
    TransparentFilter receiver(target, pair.near);
    ASSERT_TRUE(sendWord(pair.far, header(0, 512)));
    // 100 of the 512 announced bytes arrive before the close, so the receiver is left waiting for
    // 412 that cannot come.
    ASSERT_EQ(pair.far.sendN(patternOf(100).data(), 100), 100);
    pair.far.close();
    EXPECT_EQ(receiver.receive(), RFFilter::kFailed);
    // The system error, shown as -1, is pushed first and the transfer's own 120013 after it.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{-1, 120013}));
    std::fclose(target);
}

TEST_F(RFFilterTest, AHeaderCutShortIs120013AndStateTwo) {
    std::FILE* target = std::tmpfile();
    TransparentFilter receiver(target, pair.near);
    // Half of the four bytes of a header, so the failure comes while reading the header itself,
    // before any count is known.
    ASSERT_EQ(pair.far.sendN("\0\0", 2), 2);
    pair.far.close();
    unsigned count = 0;
    EXPECT_EQ(receiver.readHeader(count), RFFilter::kFailed);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{-1, 120013}));
    std::fclose(target);
}

TEST_F(RFFilterTest, AFileReadErrorIsTheSystemErrorAndAFailureHeaderToThePeer) {
    testsupport::TempDir dir;
    // Opened for writing only, so reading from it fails. Such a read yields no bytes, just like an
    // empty file, yet it must end as kFailed and not as a last block of count 0.
    std::FILE* unreadable = std::fopen(dir.write("out", "data").c_str(), "w");
    ASSERT_NE(unreadable, nullptr);
    TransparentFilter sender(unreadable, pair.near);
    EXPECT_EQ(sender.send(), RFFilter::kFailed);
    EXPECT_EQ(stackNumbers(), std::vector<int>{-1});
    // The failure header tells the peer that no block will come, so it need not wait for one.
    EXPECT_EQ(readWord(pair.far), header(3, 0));
    std::fclose(unreadable);
}

TEST_F(RFFilterTest, AFileThatTakesNoBytesIsTheSystemErrorAndStateTwo) {
    testsupport::TempDir dir;
    std::FILE* readOnly = std::fopen(dir.write("in", "data").c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    TransparentFilter receiver(readOnly, pair.near);
    ASSERT_TRUE(sendWord(pair.far, header(1, 10)));
    ASSERT_EQ(pair.far.sendN("0123456789", 10), 10);
    // All 10 bytes arrive, so only storing them can fail: the stack holds the system error alone,
    // without the 120013 of a broken connection.
    EXPECT_EQ(receiver.receive(), RFFilter::kFailed);
    EXPECT_EQ(stackNumbers(), std::vector<int>{-1});
    std::fclose(readOnly);
}

TEST_F(RFFilterTest, AWaitOnAStalledPeerEndsWithinTheLimit) {
    // The peer stays open but sends none of the 512 bytes it announces, so without this limit
    // receive() would have nothing to end its wait.
    ASSERT_EQ(limitWaits(pair.near, TimeValue(0, 100000)), 0);
    std::FILE* target = std::tmpfile();
    TransparentFilter receiver(target, pair.near);
    ASSERT_TRUE(sendWord(pair.far, header(0, 512)));
    EXPECT_EQ(receiver.receive(), RFFilter::kFailed);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{-1, 120013}));
    std::fclose(target);
}

}  // namespace

}  // namespace rffilter_test
