// Tests of argument lists: masks and order, stopping at a failed stream, owned values, the int
// arguments, and the dispatch functions' first step (unpackRequest).
#include "OrbTestWorld.h"
#include "XdrTestBuffer.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_args_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// An argument that records its calls and writes or reads one int; it can fail the stream.
class Probe : public ORB_AbstractArgument {
public:
    // Several probes share one log, so it shows the order of calls across the whole list. The log
    // belongs to the test and must outlive them.
    Probe(uint32_t mode, int value, std::vector<std::string>* log)
        : ORB_AbstractArgument(mode), value(value), log_(log) {}
    void write(ORB_ostream& out) override {
        log_->push_back("write " + std::to_string(value));
        // The call is logged before the stream fails, and the value after the flag never reaches
        // the buffer. The stopping test relies on both: the failing probe is in the log, but its
        // int is not in the output.
        if (failStream) out.setFlag();
        out << value;
    }
    void read(ORB_istream& in) override {
        log_->push_back("read " + std::to_string(value));
        if (failStream) in.setFlag();
        in >> value;
    }
    void release() override { log_->push_back("release " + std::to_string(value)); }

    // Also names the probe in the log. It is logged before reading, so a probe that starts with 1
    // logs "read 1" even if it then reads 10.
    int value;
    bool failStream = false;

private:
    std::vector<std::string>* log_;
};

TEST(ORB_ArgsTest, PackAndUnpackTakeTheArgumentsOfTheMaskInListOrder) {
    std::vector<std::string> log;
    Probe result(ORB_AbstractArgument::kOutput, 1, &log);
    Probe first(ORB_AbstractArgument::kInput, 2, &log);
    Probe both(ORB_AbstractArgument::kInput | ORB_AbstractArgument::kOutput, 3, &log);
    Probe second(ORB_AbstractArgument::kInput, 4, &log);
    ORB_AbstractArgument* list[] = {&result, &first, &both, &second, nullptr};
    ORB_Args args(list, 0);

    Encoder out;
    args.pack(out.stream(), ORB_AbstractArgument::kInput);
    EXPECT_EQ(out.hex(), "000000020000000300000004");
    EXPECT_EQ(log, (std::vector<std::string>{"write 2", "write 3", "write 4"}));

    log.clear();
    Decoder in(std::string("0000000a0000000b"));
    // Takes the two arguments with the output flag, result and both, and gives them 0x0a and 0x0b.
    // The argument with both flags takes part in each direction.
    args.unpack(in.stream(), ORB_AbstractArgument::kOutput);
    EXPECT_EQ(log, (std::vector<std::string>{"read 1", "read 3"}));
    EXPECT_EQ(result.value, 10);
    EXPECT_EQ(both.value, 11);
}

TEST(ORB_ArgsTest, AListWithoutArrayOrAStreamOfTheWrongDirectionDoesNothing) {
    // The owning flag is set although there is no array, so release and the destructor must cope
    // with a null list too.
    ORB_Args empty(nullptr, ORB_Args::kOwnsValues);
    Encoder out;
    empty.pack(out.stream(), ORB_AbstractArgument::kInput);
    empty.unpack(out.stream(), ORB_AbstractArgument::kInput);
    empty.release();
    EXPECT_EQ(out.hex(), "");

    std::vector<std::string> log;
    Probe input(ORB_AbstractArgument::kInput, 5, &log);
    ORB_AbstractArgument* list[] = {&input, nullptr};
    ORB_Args args(list, 0);
    Decoder in(std::string("00000001"));
    // The list checks the direction before it calls any argument, which is why the log stays
    // empty.
    args.pack(in.stream(), ORB_AbstractArgument::kInput);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(in.stream().good()) << "packing into a decoding stream fails it";
}

TEST(ORB_ArgsTest, PackingStopsAtTheFirstArgumentThatFailsTheStream) {
    std::vector<std::string> log;
    Probe first(ORB_AbstractArgument::kInput, 1, &log);
    Probe failing(ORB_AbstractArgument::kInput, 2, &log);
    Probe later(ORB_AbstractArgument::kInput, 3, &log);
    failing.failStream = true;
    ORB_AbstractArgument* list[] = {&first, &failing, &later, nullptr};
    ORB_Args args(list, 0);

    Encoder out;
    args.pack(out.stream(), ORB_AbstractArgument::kInput);
    EXPECT_EQ(log, (std::vector<std::string>{"write 1", "write 2"}));
    EXPECT_EQ(out.hex(), "00000001");

    log.clear();
    Decoder in(std::string("000000070000000800000009"));
    args.unpack(in.stream(), ORB_AbstractArgument::kInput);
    // The failing argument is still called, but nothing after it is, so later keeps the value it
    // started with.
    EXPECT_EQ(log, (std::vector<std::string>{"read 1", "read 2"}));
    EXPECT_EQ(later.value, 3);
}

TEST(ORB_ArgsTest, OnlyAListWithFlagFourFreesItsValues) {
    ORB_IntArg kept(ORB_AbstractArgument::kInput);
    kept.value = new int(5);
    {
        ORB_AbstractArgument* list[] = {&kept, nullptr};
        // With flag 0, neither the explicit release nor the destructor at the end of the block
        // touches the value.
        ORB_Args stubList(list, 0);
        stubList.release();
    }
    ASSERT_NE(kept.value, nullptr);
    EXPECT_EQ(*kept.value, 5);

    {
        ORB_AbstractArgument* list[] = {&kept, nullptr};
        ORB_Args dispatchList(list, ORB_Args::kOwnsValues);
    }  // the destructor releases
    // The pointer is cleared as well as freed, so nobody can follow it to freed memory.
    EXPECT_EQ(kept.value, nullptr);
}

TEST(ORB_ArgsTest, IntSequenceArgumentWritesChunksAndReadsWhole) {
    ORB_Sequence<int> sequence;
    for (int i = 0; i < 6; ++i) *sequence.at(i, 1) = i * 10;  // two chunks: 4 and 4 slots
    ORB_IntSeqArg arg(ORB_AbstractArgument::kInput);
    arg.value = &sequence;
    Encoder out;
    arg.write(out.stream());
    // The count 6 and then the ints 0 to 50 in one row: the border between the chunks leaves no
    // trace on the wire.
    EXPECT_EQ(out.hex(), "00000006000000000000000a000000140000001e0000002800000032");

    ORB_Sequence<int> target;
    *target.at(0, 1) = 99;
    arg.value = &target;
    Decoder in(out.bytes());
    arg.read(in.stream());
    ASSERT_EQ(target.length, 6);
    EXPECT_EQ(*target.at(5, 0), 50);
    // The sequences are locals, while release() deletes what value points to, so the argument lets
    // go of them before the test ends.
    arg.value = nullptr;
}

TEST(ORB_ArgsTest, IntSequenceEdgeCases) {
    ORB_Sequence<int> target;
    *target.at(0, 1) = 1;
    *target.at(1, 1) = 2;
    ORB_IntSeqArg arg(ORB_AbstractArgument::kOutput);
    arg.value = &target;

    // Announces three ints but brings only 7 and 8. The target keeps its own two, so values must
    // not be stored in it before the whole sequence has been read.
    Decoder truncated(std::string("00000003" "00000007" "00000008"));
    arg.read(truncated.stream());
    EXPECT_FALSE(truncated.stream().good());
    ASSERT_EQ(target.length, 2) << "a truncated sequence leaves the target unchanged";
    EXPECT_EQ(*target.at(1, 0), 2);

    // A count of -1 is refused and fails the stream; the target is not touched.
    Decoder negative(std::string("ffffffff"));
    arg.read(negative.stream());
    EXPECT_FALSE(negative.stream().good());
    EXPECT_EQ(target.length, 2);

    Decoder empty(std::string("00000000"));
    arg.read(empty.stream());
    EXPECT_TRUE(empty.stream().good());
    EXPECT_EQ(target.length, 0);
    EXPECT_EQ(target.firstChunk(), nullptr) << "count 0 allocates nothing";
    arg.value = nullptr;
}

TEST(ORB_ArgsTest, PointerArgumentsReleaseTheirHeapValue) {
    ORB_IntSeqArg sequenceArg(ORB_AbstractArgument::kOutput);
    sequenceArg.value = new ORB_Sequence<int>;
    sequenceArg.release();
    EXPECT_EQ(sequenceArg.value, nullptr);

    // This argument holds the int itself instead of a pointer, so there is nothing to free and
    // release leaves the 8 in place.
    ORB_ValuedArg<int> valued(ORB_AbstractArgument::kOutput);
    EXPECT_EQ(valued.value, 0);
    valued.value = 8;
    valued.release();
    EXPECT_EQ(valued.value, 8);
}

// unpackRequest, the first step of every dispatch function.
class UnpackRequestTest : public orbtest::OrbTest {
protected:
    void SetUp() override {
        orbtest::OrbTest::SetUp();
        arg.value = nullptr;
    }
    // One owned int input, as a dispatch function keeps it.
    OBID unpack(const OBID& target, const std::string& hex) {
        // An earlier call may have left its value here. After a release the pointer is null, and
        // deleting null does nothing.
        delete arg.value;
        arg.value = new int(-1);
        Decoder in(hex);
        return ORB_Args::unpackRequest(target, in.stream(), &args);
    }

    // The order of these three members matters. They are initialised from top to bottom, so args
    // receives a finished list, and destroyed from bottom to top, so args releases the value while
    // arg still exists.
    ORB_IntArg arg{ORB_AbstractArgument::kInput};
    ORB_AbstractArgument* list[2] = {&arg, nullptr};
    ORB_Args args{list, ORB_Args::kOwnsValues};
};

TEST_F(UnpackRequestTest, APresentTargetGivesItsIdentifierAndTheInputs) {
    addLocal(orbtest::kLocalImp);
    const OBID id = orbtest::newId("Part", orbtest::kLocalImp);
    orbtest::Part part(id);
    EXPECT_EQ(unpack(id, "0000002a"), id);
    ASSERT_NE(arg.value, nullptr);
    EXPECT_EQ(*arg.value, 42);
    EXPECT_EQ(part.get()->fetches, 1) << "a not yet fetched target is fetched";
    EXPECT_TRUE(numbers().empty());
    // On success the values stay with the list for the caller to use, so the caller releases them.
    // On a refusal unpackRequest has already done it, as the tests below show.
    args.release();
}

TEST_F(UnpackRequestTest, NoHandleForTheTargetGives120015AndReleasesTheValues) {
    EXPECT_EQ(unpack(OBID::nil(), "0000002a"), OBID::nil());
    EXPECT_EQ(numbers(), std::vector<int>{120015});
    EXPECT_EQ(arg.value, nullptr);
}

TEST_F(UnpackRequestTest, InputsThatDoNotReadGive120018) {
    const OBID id = orbtest::newId("Part", orbtest::kLocalImp);
    orbtest::Part part(id);
    // Two bytes, where an int needs four.
    EXPECT_EQ(unpack(id, "0000"), OBID::nil());
    EXPECT_EQ(numbers(), std::vector<int>{120018});
    EXPECT_EQ(arg.value, nullptr);
}

TEST_F(UnpackRequestTest, ATargetThatIsNotPresentIsRefreshedAndFetchedAgain) {
    const OBID id = orbtest::newId("Part", orbtest::kLocalImp);
    orbtest::Part part(id);
    orbtest::Part_proxy& proxy = *part.get();

    // First round: the fetch leaves the target stale, and one reload makes it present, so the
    // request goes ahead.
    proxy.fetchResult = ORB_proxy::kStale;
    proxy.reloadResult = ORB_proxy::kPresent;
    EXPECT_EQ(unpack(id, "00000001"), id);
    EXPECT_EQ(proxy.reloads, 1);
    args.release();

    proxy.setStateWord(ORB_proxy::kStale);
    proxy.reloadResult = ORB_proxy::kNotFetched;  // the reload asks for a fetch
    proxy.fetchResult = ORB_proxy::kPresent;
    // The earlier round has fetched too, so only the increase is checked: the reload that answers
    // kNotFetched must lead to exactly one more fetch.
    const int fetchesBefore = proxy.fetches;
    EXPECT_EQ(unpack(id, "00000002"), id);
    EXPECT_EQ(proxy.fetches, fetchesBefore + 1);
    args.release();

    proxy.setStateWord(ORB_proxy::kStale);
    // Third round: the target is still stale after its reload, so the request is refused with
    // 120010. It is the only error in the list, since the two rounds before pushed none.
    proxy.reloadResult = ORB_proxy::kStale;
    EXPECT_EQ(unpack(id, "00000003"), OBID::nil());
    EXPECT_EQ(numbers(), std::vector<int>{120010});
    EXPECT_EQ(arg.value, nullptr);
}

TEST_F(UnpackRequestTest, ADeletedTargetIsRefused) {
    const OBID id = orbtest::newId("Part", orbtest::kLocalImp);
    orbtest::Part part(id);
    part.get()->markDeleted();
    EXPECT_EQ(unpack(id, "00000001"), OBID::nil());
    EXPECT_EQ(numbers(), std::vector<int>{120064});
    // Deletion is final, so no reload is tried for the target, unlike for a stale one.
    EXPECT_EQ(part.get()->reloads, 0);
}

}  // namespace

}  // namespace orb_args_test
