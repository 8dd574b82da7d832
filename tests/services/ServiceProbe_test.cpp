// The generator's service options on the test services of tests/services/probe: Gauge (an
// interface service over ORBProcess), Meter (a plain one over Gauge, served through
// Meter_serving) and Relay (a forwarding one over a non-virtual ORB_proxy, served in the older
// form).
#include "tests/services/ServiceWorld.h"

#include "orb/HandleArgs.h"
#include "orb/PackedObject.h"
#include "orb/ValueArgs.h"
#include "serviceprobe/Gauge_proxy.h"
#include "serviceprobe/Meter_proxy.h"
#include "serviceprobe/Relay_proxy.h"
#include "tests/services/probe/ProbeTargets.h"

#include <algorithm>
#include <type_traits>
#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace service_probe_test {

namespace {

using namespace servicetest;

// Whether ORB_proxy is a non-virtual base of T (a static down-cast compiles only then).
template <class T, class = void>
struct DownCasts : std::false_type {};
// This specialization is chosen when the cast from ORB_proxy* is well formed. A static_cast down
// from a virtual base is ill-formed, so for such a T substitution fails and the primary template's
// false stays.
template <class T>
struct DownCasts<T, std::void_t<decltype(static_cast<T*>(std::declval<ORB_proxy*>()))>> : std::true_type {};

static_assert(DownCasts<Relay_proxy>::value, "Relay_proxy has a non-virtual ORB_proxy base");
static_assert(!DownCasts<Gauge_proxy>::value, "Gauge_proxy has ORB_proxy as a virtual base");
// The two return types are read in an unevaluated context, so no stub is made and nothing is sent.
static_assert(std::is_same_v<decltype(std::declval<Gauge_proxy&>().clear()), void>, "a void row without answer");
static_assert(std::is_same_v<decltype(std::declval<Gauge_proxy&>().reset()), int>, "a void row with an answer");

// An argument list of values written by the test's answer: the list and its owned arguments.
struct Reply {
    // Stores the addresses of the caller's arguments and ends the list with a null pointer, so the
    // arguments must outlive the Reply. Without arguments the list is just the null, which makes a
    // reply that carries no values.
    template <class... Arguments>
    explicit Reply(Arguments*... arguments) : list{arguments..., nullptr}, args(list.data(), 0) {}
    // Declared before args because members are initialized in declaration order: the constructor
    // hands list.data() to args, so the vector has to be filled by then.
    std::vector<ORB_AbstractArgument*> list;
    ORB_Args args;
};

// Adds the attaching of a ProbeGauge and the three-level image of a Meter to the service world;
// requests still go through the world's transport and `answer`.
class ServiceProbeTest : public ServiceTest {
protected:
    // A Gauge stub with a ProbeGauge attached (owned by the stub).
    ProbeGauge* attach(Gauge_proxy* stub) {
        // The returned pointer is for watching and steering the implementation and must not be
        // deleted. It is valid as long as the stub lives. A Meter stub can be passed too, since it
        // converts to its Gauge part.
        auto* implementation = new ProbeGauge;
        stub->setLocalObject(implementation);
        return implementation;
    }
    // The records of a Meter image: its three levels.
    static void meterImage(const OBID&, PackedObject& image) {
        // The records go from the base class to the most derived one, each a class name closed by
        // its own end of record.
        for (const char* level : {"ORBProcess", "Gauge", "Meter"}) {
            image.putClassName(level);
            image.endOfRecord();
        }
    }
};

// Calls through get() reach the stub directly, while the handle's arrow first brings the state up
// to date. Without an implementation state() gives the stale state word; with one it gives what
// the implementation answers, here kPresent.
TEST_F(ServiceProbeTest, AnInterfaceStateAsksTheImplementationElseKeepsTheStateWord) {
    Gauge gauge(idOf("Gauge", 1));
    EXPECT_EQ(gauge.get()->state(), ORB_proxy::kStale);
    ProbeGauge* implementation = attach(gauge.get());
    implementation->stateAnswer = ORB_proxy::kPresent;
    EXPECT_EQ(gauge->stateWord(), ORB_proxy::kPresent) << "the handle's access fetched through state()";
    // A single "state" shows that attaching through get() asked nothing and that the one arrow
    // access did.
    EXPECT_EQ(implementation->calls, std::vector<std::string>{"state"});
}

// reset() has an answer although its row is void: 0 when the error stack did not grow during the
// call, -1 when it did. mark() gives its constant 7 whether or not the request succeeds. Both
// rules are checked over the transport and then in-process.
TEST_F(ServiceProbeTest, VoidRowsAnswerNothingAConstantOrTheStacksGrowth) {
    // The reply carries no values, so the 0 and the 7 below are made by the stub and not read from
    // the server.
    Reply empty;
    answer = [&](ORB_istream&) -> ORB_Args* { return &empty.args; };
    Gauge gauge(idOf("Gauge", 1));
    EXPECT_EQ(gauge->reset(), 0) << "answered: the stack did not grow";
    EXPECT_EQ(gauge->mark(5), 7);
    transport.code = ORB_TransportSeam::kNoConnection;
    EXPECT_EQ(gauge->reset(), -1);
    EXPECT_EQ(gauge->mark(5), 7);
    // The failed requests left errors behind; the in-process half starts from an empty stack.
    errors().clear();

    ProbeGauge* implementation = attach(gauge.get());
    EXPECT_EQ(gauge->reset(), 0);
    implementation->resetFails = true;
    EXPECT_EQ(gauge->reset(), -1);
    // The implementation still fails reset() here, yet mark() keeps its constant, and the 9 has
    // reached the implementation.
    EXPECT_EQ(gauge->mark(9), 7);
    EXPECT_EQ(implementation->marked, 9);
}

// An ordinary row is sent first for contrast. Each request overwrites lastFlags, so it is read
// directly after each call. No answer is set, which makes the server accept the requests without a
// result.
TEST_F(ServiceProbeTest, AOneWayRowIsSentWithFlag0x10) {
    Gauge gauge(idOf("Gauge", 1));
    gauge->level();
    EXPECT_EQ(transport.lastFlags, 0);
    gauge->ping();
    EXPECT_EQ(transport.lastFlags, 0x10);
    EXPECT_EQ(sentMethod.back(), 3u);
}

// A method is sent under the nearest class that declares it, with the index it has there. Gauge
// declares pid() again, so both a Gauge and a Meter send it as Gauge row 6, while host() stays
// ORBProcess row 1. Meter declares level() again as its row 2 and adds count() as row 1.
TEST_F(ServiceProbeTest, AReDeclaredRowGoesOutUnderItsOwnClassAndIndex) {
    Gauge gauge(idOf("Gauge", 1));
    gauge->pid();
    gauge->host();
    Meter meter(idOf("Meter", 2));
    meter->level();
    meter->pid();
    meter->count(1);
    EXPECT_EQ(sentClass, (std::vector<std::string>{"Gauge", "ORBProcess", "Meter", "Gauge", "Meter"}));
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{6, 1, 2, 6, 1}));
}

// Meter's own rows do not look at the attached implementation. With no answer set, the two
// requests bring back no result, so the starting value -1 remains.
TEST_F(ServiceProbeTest, APlainServiceAlwaysSendsEvenWithAnImplementationAttached) {
    Meter meter(idOf("Meter", 2));
    ProbeGauge* implementation = attach(meter.get());
    // The qualified name skips Meter's level(), and get() skips the handle's state question. That
    // is why "level" comes before "state" in the calls expected below.
    EXPECT_EQ(meter.get()->Gauge_proxy::level(), 12) << "Gauge's own row is answered in-process";
    EXPECT_EQ(meter->level(), -1) << "Meter's re-declared row sends";
    EXPECT_EQ(meter->count(2), -1);
    EXPECT_EQ(transport.invocations, 2);
    // The one "state" comes from the first arrow access; the second access adds none, and neither
    // level() nor count() of Meter reached the implementation.
    EXPECT_EQ(implementation->calls, (std::vector<std::string>{"level", "state"}));
}

// Neither member costs a request. label() even answers on a Meter without an implementation, which
// shows that the stub computes it itself.
TEST_F(ServiceProbeTest, HandWrittenMembersAreTheStubsOwn) {
    Gauge gauge(idOf("Gauge", 1));
    attach(gauge.get());
    EXPECT_EQ(gauge->readings(), 24);
    Meter meter(idOf("Meter", 2));
    EXPECT_EQ(meter->label("x"), String("x:meter"));
    EXPECT_EQ(transport.invocations, 0);
}

// The result of settle() starts as LATE and is replaced only by a value that can be read. An empty
// reply therefore gives LATE together with error 120018, and a full reply gives the value sent.
TEST_F(ServiceProbeTest, AnEnumerationResultKeepsItsStartOnATruncatedReply) {
    // Starts at -1, a value neither call sends, so the 0 and the 5 below prove that the input was
    // read from the request.
    int hint = -1;
    Reply empty;
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> hint;
        return &empty.args;
    };
    Gauge gauge(idOf("Gauge", 1));
    // DONE is passed so that the LATE coming back cannot be an echo of the input.
    EXPECT_EQ(gauge->settle(Gauge::DONE), Gauge::LATE);
    EXPECT_EQ(hint, 0);
    const std::vector<int> raised = numbers();
    // Looks for the number among the errors, as the truncated reply may raise others along with
    // it.
    EXPECT_NE(std::find(raised.begin(), raised.end(), 120018), raised.end());

    errors().clear();
    ORB_ValuedArg<Gauge::Outcome> result(ORB_AbstractArgument::kOutput);
    result.value = Gauge::STALE;
    Reply full(&result);
    // The second answer replaces the first and returns the list that holds STALE, which differs
    // from both the input LATE and the starting value.
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> hint;
        return &full.args;
    };
    EXPECT_EQ(gauge->settle(Gauge::LATE), Gauge::STALE);
    EXPECT_EQ(hint, 5);
    EXPECT_TRUE(numbers().empty());
}

// ticket() has a result and an output parameter. On success both are taken from the reply; on a
// failed request the result is 0 and the caller's variable keeps what it held.
TEST_F(ServiceProbeTest, AnIntegerAliasTravelsAsUnsignedIntAndAnOutputComesBack) {
    unsigned int previous = 0;
    ORB_ValuedArg<unsigned int> result(ORB_AbstractArgument::kOutput);
    ORB_IntValuedArg seen(ORB_AbstractArgument::kOutput);
    // 0xfffffff0 and the input 0xfffffff1 lie above the range of a signed 32-bit int, so a signed
    // step on the way that altered them would show.
    result.value = 0xfffffff0u;
    seen.value = Gauge::STALE;
    // The order is that of the reply: the result first, then the output. The enumeration output is
    // filled from a plain int argument.
    Reply reply(&result, &seen);
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> previous;
        return &reply.args;
    };
    Gauge gauge(idOf("Gauge", 1));
    Gauge::Outcome outcome = Gauge::DONE;
    EXPECT_EQ(gauge->ticket(0xfffffff1u, outcome), 0xfffffff0u);
    EXPECT_EQ(previous, 0xfffffff1u);
    EXPECT_EQ(outcome, Gauge::STALE);

    transport.code = ORB_TransportSeam::kNoConnection;
    // Set to a value other than the STALE received before, so that an output written by the failed
    // call would be noticed.
    outcome = Gauge::LATE;
    EXPECT_EQ(gauge->ticket(3, outcome), 0u);
    EXPECT_EQ(outcome, Gauge::LATE);
}

// The server side reads two unsigned longs and one unsigned int, in the order of adopt()'s
// parameters. The first input is (7 << 16) | 1, which is 458753, so its upper half has to arrive
// as well.
TEST_F(ServiceProbeTest, TheOrbsIdentifiersTravelAsUnsignedLongsAndALockIdAsUnsignedInt) {
    unsigned long imp = 0, method = 0;
    unsigned int lock = 0;
    bool complete = false;
    ORB_IntValuedArg result(ORB_AbstractArgument::kOutput);
    result.value = 5;
    Reply reply(&result);
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> imp >> method >> lock;
        // Noted inside the answer, where the stream can still be asked; it shows that the request
        // held enough data for the three reads.
        complete = arguments.good();
        return &reply.args;
    };
    Gauge gauge(idOf("Gauge", 1));
    EXPECT_EQ(gauge->adopt((7u << 16) | 1, 9, 0xfffffffeu), 5);
    EXPECT_TRUE(complete);
    EXPECT_EQ(imp, (7ul << 16) | 1);
    EXPECT_EQ(method, 9ul);
    EXPECT_EQ(lock, 0xfffffffeu);

    attach(gauge.get());
    // The server's reply would give 5, so the 6 comes from the attached implementation.
    EXPECT_EQ(gauge->adopt(1, 2, 3), 6);
}

// The row finds the stub by the target's identifier, and the stub passes the call to its
// implementation. The handle has to stay alive meanwhile, since it keeps that stub.
TEST_F(ServiceProbeTest, TheNewerServedTableCallsTheStubAndAnswersNullForAMissingTarget) {
    const OBID id = idOf("Gauge", 1, kLocalImp);
    Gauge gauge(id);
    ProbeGauge* implementation = attach(gauge.get());
    const Served settled = serve(Gauge_servedMethods, Gauge_servedCount, 5, id,
                                 [](ORB_ostream& in) { in << 5; });
    ASSERT_TRUE(settled.list);
    // The first word is the record mark: the top bit says last fragment and the rest is the
    // length, 4 bytes. The second word is the result 5, the LATE that was sent in. The void row
    // below has length 0 and nothing after it.
    EXPECT_EQ(settled.body, "80000004" "00000005");
    const Served marked = serve(Gauge_servedMethods, Gauge_servedCount, 4, id, [](ORB_ostream& in) { in << 3; });
    EXPECT_EQ(marked.body, "80000000");
    EXPECT_EQ(implementation->marked, 3);

    // No stub was made for identifier 8, so the row returns a null list and leaves errors instead
    // of an empty reply.
    const Served missing = serve(Gauge_servedMethods, Gauge_servedCount, 1, idOf("Gauge", 8));
    EXPECT_FALSE(missing.list);
    EXPECT_FALSE(missing.errors.empty());
    EXPECT_EQ(transport.invocations, 0);
}

// Meter's stub methods always send, so a served row that called them would pass the request on.
// The row fetches the serving object from the stub instead: count(5) answers 0x0f, which is 15,
// and level() answers 0x0c, which is 12.
TEST_F(ServiceProbeTest, APlainServedTableCallsTheServingObjectAttachedToTheStub) {
    const OBID id = idOf("Meter", 2, kLocalImp);
    Meter meter(id);
    ProbeGauge* implementation = attach(meter.get());
    const Served counted = serve(Meter_servedMethods, Meter_servedCount, 1, id, [](ORB_ostream& in) { in << 5; });
    EXPECT_EQ(counted.body, "80000004" "0000000f");
    const Served level = serve(Meter_servedMethods, Meter_servedCount, 2, id);
    EXPECT_EQ(level.body, "80000004" "0000000c");
    // "state" appears once for the two served rows, ahead of the first call.
    EXPECT_EQ(implementation->calls, (std::vector<std::string>{"state", "count", "level"}));
    EXPECT_EQ(transport.invocations, 0) << "the serving object answers, not the stub";
}

// The stub exists but has nothing attached, so the row fetches its image and still finds no object
// to call. It returns a list whose result is 0, not the -1 that an unanswered stub call gives.
TEST_F(ServiceProbeTest, APlainServedTableWithoutAServingObjectCallsNothing) {
    // Has to be set before the row is served, because the image is requested while the row looks
    // for its target.
    remote.serveImage = &meterImage;
    const OBID id = idOf("Meter", 3);
    Meter meter(id);
    const Served counted = serve(Meter_servedMethods, Meter_servedCount, 1, id, [](ORB_ostream& in) { in << 5; });
    ASSERT_TRUE(counted.list);
    EXPECT_EQ(counted.body, "80000004" "00000000") << "the reset result";
    EXPECT_EQ(meter.get()->stateWord(), ORB_proxy::kPresent) << "the image sought its Meter record";
    EXPECT_EQ(transport.invocations, 0);
}

// Calls go straight from the stub to the target object. The target is declared before the handle,
// so it outlives the stub that points to it.
TEST_F(ServiceProbeTest, AForwardingStubCallsItsTargetAndNeverSends) {
    RelayTarget target;
    Relay relay(new Relay_proxy(&target));
    EXPECT_EQ(relay.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(relay.get()->id().implemId, kRelayImp);
    relay->pass(idOf("Gauge", 1));
    ORB_Sequence<OBID> three;
    // Asking for the element at the current length extends the sequence by one. The loop fills it
    // with 2, 3 and 4, which follow the single 1 passed before.
    for (uint32_t i = 2; i <= 4; ++i) *three.at(three.length, 1) = idOf("Gauge", i);
    relay->pass(three);
    ASSERT_EQ(target.passed.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(target.passed[i].sequence, i + 1);
    EXPECT_EQ(relay->weigh(4), 8);

    // Built from an identifier, the stub comes from the class's factory and has no target. weigh()
    // then gives its fallback -9, and pass() drops its input, so the target still holds four
    // entries.
    Relay made(idOf("Relay", 9));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kDeleted) << "the factory state";
    EXPECT_EQ(made->weigh(4), -9);
    made->pass(idOf("Gauge", 1));
    EXPECT_EQ(target.passed.size(), 4u);
    EXPECT_EQ(transport.invocations, 0);
}

// In this form the row hands back its list whatever happened, so a caller learns of a missing
// target from the errors and not from a null list as with Gauge's table.
TEST_F(ServiceProbeTest, TheOlderServedTableAnswersItsListEvenForAMissingTarget) {
    RelayTarget target;
    Relay relay(new Relay_proxy(&target));
    const OBID passed = idOf("Gauge", 5);
    const Served served = serve(Relay_servedMethods, Relay_servedCount, 1, relay.get()->id(),
                                [&](ORB_ostream& in) { in << passed; });
    ASSERT_TRUE(served.list);
    ASSERT_EQ(target.passed.size(), 1u);
    EXPECT_EQ(target.passed[0].compare(passed), 0);

    // This stub is found by its identifier but has no target, so the call leaves an error and the
    // other relay's target keeps its one entry.
    Relay made(idOf("Relay", 9));
    const Served missing = serve(Relay_servedMethods, Relay_servedCount, 1, made.get()->id(),
                                 [&](ORB_ostream& in) { in << passed; });
    EXPECT_TRUE(missing.list);
    EXPECT_FALSE(missing.errors.empty());
    EXPECT_EQ(target.passed.size(), 1u);
}

}  // namespace

}  // namespace service_probe_test
