// The generated heartbeat receiver stub: its place in the stub chain, an attached
// implementation answering in-process, the starting values of an unreachable receiver, the
// beat's identifier and the interval as a date on the wire, and its image.
#include "tests/services/ServiceWorld.h"

#include "orb/BaseTypeStreams.h"
#include "orb/ORB_object.h"
#include "orb/PackedObject.h"
#include "orb/ValueArgs.h"
#include "services/HeartBeatReceiver_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace heart_beat_receiver_test {

namespace {

using namespace servicetest;

// Stands in for a remote receiver: its fixed answers differ from the 0 and -1 that an unreachable
// stub gives, except handleBeat's 0, so a test can tell a real answer from a starting value. Each
// sender identifier is kept in arrival order, which lets a test check the argument as well as the
// call.
class Receiver : public HeartBeatReceiver_interface {
public:
    String host() override { return "beathost"; }
    int pid() override { return 55; }
    String owner() override { return "erin"; }
    Date beatInterval() override { return Date(30); }
    int maxMissedBeats() override { return 4; }
    int handleBeat(const OBID& senderId) override {
        beats.push_back(senderId);
        return 0;
    }
    std::vector<OBID> beats;
};

class HeartBeatReceiverTest : public ServiceTest {};

TEST_F(HeartBeatReceiverTest, TheFactoryMakesAStaleStubThatIsAProcess) {
    // A stub made from an identifier alone is not null and begins in the stale state; nothing has
    // to be reachable for that.
    HeartBeatReceiver receiver(idOf("HeartBeatReceiver", 1));
    ASSERT_FALSE(receiver.isNull());
    EXPECT_EQ(receiver.get()->stateWord(), ORB_proxy::kStale);
    const ORBProcess asProcess = ORBProcess::narrow(ORB_object(receiver.get()));
    ASSERT_FALSE(asProcess.isNull());
    // Narrowing has to hand back the very same stub, not a second one for the same identifier, so
    // the pointers are compared after the upcast.
    EXPECT_EQ(asProcess.get(), static_cast<ORBProcess_proxy*>(receiver.get()));
    // The relation runs one way: a receiver is a process, but a plain process stub narrowed to the
    // receiver gives a null handle.
    ORBProcess process(idOf("ORBProcess", 2));
    EXPECT_TRUE(HeartBeatReceiver::narrow(ORB_object(process.get())).isNull());
}

TEST_F(HeartBeatReceiverTest, AnAttachedImplementationAnswersWithoutARequest) {
    HeartBeatReceiver receiver(idOf("HeartBeatReceiver", 1));
    auto* implementation = new Receiver;
    receiver.get()->setLocalObject(implementation);
    // Attaching moves the state word on from kStale, yet it does not claim fetched data.
    EXPECT_EQ(receiver.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(receiver->beatInterval(), Date(30));
    EXPECT_EQ(receiver->maxMissedBeats(), 4);
    const OBID sender = idOf("Sender", 7);
    EXPECT_EQ(receiver->handleBeat(sender), 0);
    ASSERT_EQ(implementation->beats.size(), 1u);
    EXPECT_EQ(implementation->beats[0].compare(sender), 0);
    EXPECT_EQ(receiver->pid(), 55) << "the process stub's method reaches the same implementation";
    EXPECT_EQ(receiver.get()->localObject(), static_cast<ORB_interface*>(implementation));
    // The two accessors differ on purpose here: with an implementation attached state2 answers
    // present, while state keeps reporting the unchanged word.
    EXPECT_EQ(receiver.get()->state2(), ORB_proxy::kPresent);
    EXPECT_EQ(receiver.get()->state(), ORB_proxy::kNotFetched) << "state answers the state word";
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_EQ(remote.imageRequests, 0);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(HeartBeatReceiverTest, AnUnreachableReceiverAnswersDateZeroAndMinusOnes) {
    transport.code = ORB_TransportSeam::kNoConnection;
    HeartBeatReceiver receiver(idOf("HeartBeatReceiver", 1));
    EXPECT_EQ(receiver->beatInterval(), Date(0));
    // The error count is sampled after each call, so every one of the three must add errors of its
    // own; a single check at the end would also pass if only the first call reported.
    const int afterInterval = errors().count();
    EXPECT_GT(afterInterval, 0);
    EXPECT_EQ(receiver->maxMissedBeats(), -1);
    const int afterMaximum = errors().count();
    EXPECT_GT(afterMaximum, afterInterval);
    EXPECT_EQ(receiver->handleBeat(idOf("Sender", 7)), -1);
    EXPECT_GT(errors().count(), afterMaximum);
    // An earlier failure does not short-circuit the later calls: each one tries the transport
    // again.
    EXPECT_EQ(transport.invocations, 3);
}

TEST_F(HeartBeatReceiverTest, TheBeatCarriesTheSenderAndTheIntervalComesBackAsSeconds) {
    ORB_ValuedArg<Date> interval(ORB_AbstractArgument::kOutput);
    ORB_IntValuedArg answered(ORB_AbstractArgument::kOutput);
    // Argument lists end with a null pointer, so one output argument needs an array of two.
    ORB_AbstractArgument* dateList[] = {&interval, nullptr};
    ORB_AbstractArgument* intList[] = {&answered, nullptr};
    ORB_Args dateArgs(dateList, 0);
    ORB_Args intArgs(intList, 0);
    interval.value = Date(12);
    // The same integer answers both maxMissedBeats and handleBeat; 1 is neither the failure value
    // -1 nor the usual success 0, so it can only have come from the reply.
    answered.value = 1;
    std::vector<std::string> arguments;
    // Plays the remote side, choosing the reply by the method number just recorded: 1 gets the
    // date, 2 and 3 the integer. Only method 3 carries an argument, which is decoded here and kept
    // as text for the comparison below.
    answer = [&](ORB_istream& in) -> ORB_Args* {
        if (sentMethod.back() == 1) return &dateArgs;
        if (sentMethod.back() == 3) {
            OBID sender;
            in >> sender;
            arguments.push_back(in.good() ? sender.asString().chars() : "unreadable");
        }
        return &intArgs;
    };
    HeartBeatReceiver receiver(idOf("HeartBeatReceiver", 1));
    const OBID sender = idOf("Sender", 7);
    EXPECT_EQ(receiver->beatInterval(), Date(12));
    EXPECT_EQ(receiver->maxMissedBeats(), 1);
    EXPECT_EQ(receiver->handleBeat(sender), 1);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"HeartBeatReceiver", "HeartBeatReceiver", "HeartBeatReceiver"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{1, 2, 3}));
    EXPECT_EQ(arguments, (std::vector<std::string>{sender.asString().chars()}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(HeartBeatReceiverTest, ADateIsOneLongOfSeconds) {
    // Four different bytes make the byte order visible: the most significant byte comes first,
    // giving 01020304.
    Date date(0x01020304);
    ORB_Arg<Date> out(ORB_AbstractArgument::kOutput);
    out.value = &date;
    orbtest::Encoder encoder;
    out.write(encoder.stream());
    EXPECT_EQ(encoder.hex(), "01020304");

    // Reading back the bytes just written checks that both directions agree, with the stream still
    // good at the end.
    orbtest::Decoder decoder(encoder.bytes());
    Date read;
    ORB_Arg<Date> in(ORB_AbstractArgument::kOutput);
    in.value = &read;
    in.read(decoder.stream());
    EXPECT_TRUE(decoder.stream().good());
    EXPECT_EQ(read, date);
}

TEST_F(HeartBeatReceiverTest, TheImageIsTheProcessRecordThenTheReceiverRecord) {
    HeartBeatReceiver receiver(idOf("HeartBeatReceiver", 2, kLocalImp));
    PackedObject image(PackedObject::kEncode);
    receiver.get()->packObject(image);
    PackedObject expected(PackedObject::kEncode);
    // Neither class adds fields, so each level contributes just its name and an end of record,
    // base class first.
    expected.putClassName("ORBProcess");
    expected.endOfRecord();
    expected.putClassName("HeartBeatReceiver");
    expected.endOfRecord();
    ASSERT_TRUE(image.good());
    EXPECT_EQ(orbtest::toHex(image.unreadData(), image.unreadCount()),
              orbtest::toHex(expected.unreadData(), expected.unreadCount()));

    // The process record is right both times and only the last name changes. A wrong name shows up
    // as a read image that is no longer good, since unpackObject's result is not looked at.
    for (const char* last : {"HeartBeatReceiver", "ORBClient"}) {
        PackedObject sent(PackedObject::kEncode);
        sent.putClassName("ORBProcess");
        sent.endOfRecord();
        sent.putClassName(last);
        sent.endOfRecord();
        std::vector<char> bytes(sent.unreadData(), sent.unreadData() + sent.unreadCount());
        PackedObject read(PackedObject::kDecode);
        orbtest::FakeRemote::appendBytes(read, bytes);
        HeartBeatReceiver other(idOf("HeartBeatReceiver", 3));
        other.get()->unpackObject(read);
        EXPECT_EQ(read.good(), std::string(last) == "HeartBeatReceiver") << last;
    }
}

TEST_F(HeartBeatReceiverTest, TheServedTableAnswersTheBeatOfTheAttachedImplementation) {
    const OBID target = idOf("HeartBeatReceiver", 4, kLocalImp);
    HeartBeatReceiver receiver(target);
    auto* implementation = new Receiver;
    receiver.get()->setLocalObject(implementation);
    const OBID sender = idOf("Sender", 9);
    // Calls row 3 of the table with the sender as its encoded argument. The request names the same
    // identifier as the stub above, and so ends at the implementation attached to it.
    const Served served = serve(HeartBeatReceiver_servedMethods, HeartBeatReceiver_servedCount, 3, target,
                                [&](ORB_ostream& out) { out << sender; });
    ASSERT_TRUE(served.list);
    EXPECT_TRUE(served.errors.empty());
    ASSERT_EQ(implementation->beats.size(), 1u);
    EXPECT_EQ(implementation->beats[0].compare(sender), 0);
    // The first word is a record mark: the top bit says last fragment and the low bits give its
    // length, 4 bytes. The second word is handleBeat's integer answer.
    EXPECT_EQ(served.body, "80000004" "00000000") << "one record holding the result 0";
}

}  // namespace

}  // namespace heart_beat_receiver_test
