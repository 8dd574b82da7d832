// Tests of probes: the request's wire form, its reply and failure report, the sample window
// and the spread decision with the examples of the probe rules.
#include "TransportTestSupport.h"

#include "orb/Probe.h"
#include "orb/SharedImplementation.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace probe_test {

namespace {

using namespace transporttest;

// An implementation with the probe values of a test.
ImpDescriptor probeValues(int minSamples, int window, long maxDelay, int maxInstances = -1) {
    // Starts from a shared remote implementation and replaces just the probe values and the
    // instance limit. The default of -1 does not hold back the spread decision, whereas the limit
    // of 1 used further down does.
    ImpDescriptor d = orbtest::describe(orbtest::kRemoteImp, "svc", kPolicyShared);
    d.probeMinSamples = minSamples;
    d.probeWindow = window;
    d.probeMaxDelay = maxDelay;
    d.maxInstances = maxInstances;
    return d;
}

TEST(ProbeCollectorTest, TheSpreadIsTheIntegerAverageLessTheSmallestSample) {
    struct Case {
        std::vector<int> delays;
        int spread;
    };
    // The average is cut to an integer before the smallest sample is taken off: 21 / 5 gives 4,
    // less 3 is 1, and 30 / 5 gives 6, less 0 is 6. A single sample has spread 0, and -1 stands
    // for no samples at all.
    const Case cases[] = {
        {{}, -1},
        {{3, 3, 3, 3, 9}, 1},  // 21 / 5 - 3
        {{0, 0, 0, 0, 30}, 6},
        {{4}, 0},
    };
    for (const Case& c : cases) {
        ProbeCollector collector(10);
        // The two times lie delay apart, so the sample stored is the delay itself. The window of
        // 10 is larger than the longest row, so nothing is replaced.
        for (int delay : c.delays) collector.add(100 + delay, 100);
        EXPECT_EQ(collector.spread(), c.spread);
    }
}

TEST(ProbeCollectorTest, SamplesAreDistancesEitherWay) {
    ProbeCollector collector(4);
    // The times come in either order: 10 - 17 is -7 and 17 - 10 is 7, and both are kept as 7.
    collector.add(10, 17);
    collector.add(17, 10);
    EXPECT_EQ(collector.sample(0), 7);
    EXPECT_EQ(collector.sample(1), 7);
}

TEST(ProbeCollectorTest, AFullWindowReplacesItsOldestSamples) {
    ProbeCollector collector(3);
    for (int delay = 1; delay <= 5; ++delay) collector.add(delay, 0);
    ASSERT_EQ(collector.count(), 3);
    // The fourth sample replaced the first, the fifth the second.
    EXPECT_EQ(collector.sample(0), 4);
    // The index names a slot, not an age: after 1 to 5 the slots hold 4, 5 and 3, with the oldest
    // sample in the last one.
    EXPECT_EQ(collector.sample(1), 5);
    EXPECT_EQ(collector.sample(2), 3);
}

TEST(ProbeCollectorTest, AWindowBelowOneKeepsOneSample) {
    for (int capacity : {0, -3}) {
        ProbeCollector collector(capacity);
        // Capacities 0 and -3 are raised to 1, so there is a slot to write to, and the sample 9
        // then replaces the 5.
        EXPECT_EQ(collector.capacity(), 1);
        collector.add(5, 0);
        collector.add(9, 0);
        ASSERT_EQ(collector.count(), 1);
        EXPECT_EQ(collector.sample(0), 9);
    }
}

class ProbeAnalyzerTest : public TransportTest {};

TEST_F(ProbeAnalyzerTest, TheDecisionFollowsTheSpreadOnceMoreThanTheMinimumSamplesArrived) {
    struct Case {
        std::vector<int> delays;
        int answer;
    };
    // The minimum is 4 samples, the window 10 and the maximum delay 5. The third row would have a
    // spread of 100 / 4 - 0 = 25, but four samples are not more than the minimum, so the answer
    // stays 0.
    const Case cases[] = {
        {{3, 3, 3, 3, 9}, 0},    // spread 1 is below the maximum delay 5
        {{0, 0, 0, 0, 30}, 1},   // spread 6
        {{0, 0, 0, 100}, 0},     // the fourth probe is answered 0 whatever its delay
        {{0, 0, 0, 0, 0, 25}, 0},  // 25 / 6 - 0 = 4, below the maximum delay
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that samples of one row do not count in the next.
        orbtest::FakeImplementation implementation(probeValues(4, 10, 5), false);
        ProbeAnalyzer analyzer(implementation);
        for (int delay : c.delays) analyzer.addSample(1000, 1000 + delay);
        EXPECT_EQ(analyzer.delayTooLarge(), c.answer) << c.delays.size();
    }
}

TEST_F(ProbeAnalyzerTest, AnImplementationOfOneInstanceIsNeverLeft) {
    orbtest::FakeImplementation implementation(probeValues(4, 10, 5, 1), false);
    ProbeAnalyzer analyzer(implementation);
    for (int delay : {0, 0, 0, 0, 30}) analyzer.addSample(0, delay);
    // The spread 6 is above the maximum delay 5, which shows that the answer 0 below comes from
    // the limit of one instance and not from a small spread.
    EXPECT_EQ(analyzer.collector().spread(), 6);
    EXPECT_EQ(analyzer.delayTooLarge(), 0);
}

TEST_F(ProbeAnalyzerTest, TheWindowComesFromTheImplementation) {
    orbtest::FakeImplementation implementation(probeValues(1, 2, 5), false);
    ProbeAnalyzer analyzer(implementation);
    // The third sample goes into a window of two, so the count stays at 2.
    for (int delay : {1, 2, 3}) analyzer.addSample(0, delay);
    EXPECT_EQ(analyzer.collector().capacity(), 2);
    EXPECT_EQ(analyzer.collector().count(), 2);
}

TEST(ProbeRequestTest, AProbeIsItsKindTheClientTimeAndAnEmptyRecord) {
    ORB_ValuedArg<int> answer(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&answer, nullptr};
    ORB_Args args(list, 0);
    ProbeRequest probe(nullptr, 1600000000, &args);
    orbtest::Encoder out;
    out.stream() << probe;
    ASSERT_TRUE(out.stream().good());
    // The expected text is cut by the length of kNoDeltas at its front, because the probe alone is
    // encoded here and that part is not among its output.
    EXPECT_EQ(out.hex(), tailOf(wire::kProbeRequest).substr(wire::kNoDeltas.size()));
}

TEST(ProbeRequestTest, TheReplyCarriesTheIntAnswer) {
    ORB_ValuedArg<int> answer(ORB_AbstractArgument::kOutput);
    ORB_AbstractArgument* list[] = {&answer, nullptr};
    ORB_Args args(list, 0);
    ProbeRequest probe(nullptr, 0, &args);
    // The result block holds the four bytes of the integer 1. Reading the probe from the stream
    // must store it in the output argument that the list points to.
    orbtest::Decoder in(resultBlock("00000001"));
    in.stream() >> probe;
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(answer.value, 1);
}

TEST_F(ProbeAnalyzerTest, AFailedProbeNamesTheImplementationForTheEarlyCodes) {
    SharedImplementation implementation(orbtest::describe(orbtest::kRemoteImp, "svc", kPolicyShared));
    // A connection that answers its calls itself, so the failure report can be tested without any
    // transport.
    struct Connection : ServerConnection {
        using ServerConnection::ServerConnection;
        int call(PendingRequest&) override { return kNoError; }
        int probe() override { return 0; }
    } connection(&implementation);
    struct Case {
        int code;
        std::vector<int> numbers;
    };
    // The first two codes report 120052 as a second error after their own number, and the other
    // two leave a single error.
    const Case cases[] = {
        {ORB_TransportSeam::kNoConnection, {120020, 120052}},
        {ORB_TransportSeam::kSendFailed, {120056, 120052}},
        {ORB_TransportSeam::kReceiveFailed, {120057}},
        {ORB_TransportSeam::kConnectionLost, {120063}},
    };
    for (const Case& c : cases) {
        errors().clear();
        ProbeRequest probe(&connection, 0, nullptr);
        probe.failed(c.code);
        EXPECT_EQ(numbers(), c.numbers) << c.code;
    }
    errors().clear();
    ProbeRequest probe(&connection, 0, nullptr);
    probe.failed(ORB_TransportSeam::kNoConnection);
    // Index 1 is the error 120052, which follows 120020, and its text has to contain the
    // implementation's name.
    EXPECT_NE(std::string(errors().at(1).text().chars()).find("svc"), std::string::npos);
}

}  // namespace

}  // namespace probe_test
