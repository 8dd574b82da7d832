// Tests of the reactor: registration and its replacement, suspension, one pass over poll()
// with its computed time-out, dispatch with repeated and removing hooks, the bounded pass,
// bad descriptors, wake-ups from other threads, timers, signals, and more than 64 handles.
#include "orb/Reactor.h"

#include "orb/Event_Handler.h"
#include "orb/Timer_Queue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace reactor_test {

namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds: a pass that should end at once must end well inside kPrompt; a wait
// that should run its limit must last at least most of it.
constexpr auto kPrompt = std::chrono::seconds(2);
// Far above kPrompt, so a pass that was woken or that found work can be told from one that waited
// out its limit.
const TimeValue kLongLimit(10, 0);

// A connected pair of local stream sockets, closed at the end of the scope.
class SocketPair {
public:
    // If socketpair fails, both handles stay at -1 and the destructor closes nothing.
    SocketPair() {
        int handles[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, handles) == 0) {
            near_ = handles[0];
            far_ = handles[1];
        }
    }
    // A copy would close the same two descriptors a second time.
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    ~SocketPair() {
        if (near_ >= 0) close(near_);
        if (far_ >= 0) close(far_);
    }
    int near() const { return near_; }
    int far() const { return far_; }
    // Makes near readable.
    void sendToNear() const { ASSERT_EQ(1, write(far_, "x", 1)); }
    // Closes near without telling anyone.
    void dropNear() {
        close(near_);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // belong to another descriptor.
        near_ = -1;
    }

private:
    int near_ = -1;
    int far_ = -1;
};

// Records its calls; inputReady answers the scripted values, then 0.
class Recorder : public Event_Handler {
public:
    // The default handle -1 suits handlers that serve timers or signals and have no descriptor. A
    // vector given as order is shared between handlers and shows the sequence in which they were
    // called.
    explicit Recorder(int handle = -1, std::vector<int>* order = nullptr)
        : handle_(handle), order_(order) {}
    int getHandle() override { return handle_; }
    int inputReady(int handle) override {
        ++inputs;
        if (order_ != nullptr) order_->push_back(handle);
        char byte;
        // Takes the byte away so that the handle is not readable again in the next pass; the odd
        // cast silences the warning about an unused result. The sockets block, so a hook that is
        // called again without new data needs drain set to false, or the read would hang.
        if (drain) (void)!read(handle, &byte, 1);
        if (answers.empty()) return 0;
        const int answer = answers.front();
        // The script tells the reactor what to do next: a positive answer asks for another call at
        // once, 0 ends the turn, and a negative one gives up the read interest.
        answers.pop_front();
        return answer;
    }
    int outputReady(int) override {
        ++outputs;
        return outputAnswer;
    }
    int timeOut(const TimeValue&, const void*) override {
        ++timeOuts;
        return 0;
    }
    // Keeps the handle together with the mask, so a test can tell the loss of one interest from a
    // full detachment.
    int closed(int handle, short mask) override {
        closings.emplace_back(handle, mask);
        return 0;
    }
    int signalled(int number) override {
        signals.push_back(number);
        return signalAnswer;
    }

    std::deque<int> answers;
    bool drain = true;
    int outputAnswer = 0;
    int signalAnswer = 0;
    int inputs = 0;
    int outputs = 0;
    int timeOuts = 0;
    std::vector<std::pair<int, short>> closings;
    std::vector<int> signals;

private:
    // The descriptor belongs to the SocketPair, and the recorder does not close it.
    int handle_;
    std::vector<int>* order_;
};

// The reactor does not own its handlers: the fixture keeps the sockets and handlers of a test
// alive until the reactor, declared last, has closed.
class ReactorTest : public testing::Test {
protected:
    // One bounded pass; its result.
    int pass(TimeValue limit = TimeValue(0, 200000)) { return reactor.handleEvents(limit); }

    // The pairs are held by pointer, so a reference handed out earlier stays valid when the vector
    // grows.
    SocketPair& newPair() { return *pairs.emplace_back(std::make_unique<SocketPair>()); }
    // Handler must derive from Recorder and take the same two constructor arguments, since it is
    // stored as a Recorder. The reference returned stays valid because moving the pointer does not
    // move the object.
    template <class Handler = Recorder>
    Handler& add(int handle = -1, std::vector<int>* order = nullptr) {
        auto handler = std::make_unique<Handler>(handle, order);
        Handler& result = *handler;
        handlers.push_back(std::move(handler));
        return result;
    }

    std::vector<std::unique_ptr<SocketPair>> pairs;
    std::vector<std::unique_ptr<Recorder>> handlers;
    Reactor reactor;
};

TEST_F(ReactorTest, RefusesNegativeHandlesAndUnknownHandles) {
    Recorder& handler = add();
    EXPECT_EQ(-1, reactor.attachHandler(-1, &handler, Event_Handler::kReadMask));
    EXPECT_EQ(-1, reactor.registerHandler(&handler, Event_Handler::kReadMask));  // getHandle -1
    EXPECT_EQ(-1, reactor.detachHandler(5, Event_Handler::kReadMask));
    EXPECT_EQ(-1, reactor.suspendHandle(5));
    EXPECT_EQ(-1, reactor.resumeHandle(5));
    // The mask 0 asks for no interest in particular, so it tests whether the handle is registered
    // at all. Other tests use it to show that a handle is gone.
    EXPECT_EQ(-1, reactor.findHandler(5, 0, nullptr));
    // A refused registration must not lead to a closed() call, as the handler was not taken on.
    EXPECT_TRUE(handler.closings.empty());
}

TEST_F(ReactorTest, FindHandlerNeedsEveryBitOfTheMask) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    ASSERT_EQ(0, reactor.registerHandler(&handler, Event_Handler::kReadMask));
    Event_Handler* found = nullptr;
    EXPECT_EQ(0, reactor.findHandler(sockets.near(), Event_Handler::kReadMask, &found));
    EXPECT_EQ(&handler, found);
    // Reading alone is registered, so asking for reading and writing together fails. A null result
    // pointer is allowed when just the answer matters.
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(),
                                      Event_Handler::kReadMask | Event_Handler::kWriteMask,
                                      nullptr));
}

TEST_F(ReactorTest, RegisteringTheHandleAgainReplacesTheHandler) {
    SocketPair& sockets = newPair();
    Recorder& first = add(sockets.near());
    Recorder& second = add(sockets.near());
    reactor.registerHandler(&first, Event_Handler::kReadMask);
    reactor.registerHandler(&second, Event_Handler::kReadMask);
    Event_Handler* found = nullptr;
    reactor.findHandler(sockets.near(), Event_Handler::kReadMask, &found);
    EXPECT_EQ(&second, found);
    // One byte makes the shared handle readable, so the counts below show which of the two
    // handlers the reactor really calls.
    sockets.sendToNear();
    EXPECT_EQ(0, pass());
    EXPECT_EQ(0, first.inputs);
    EXPECT_EQ(1, second.inputs);
}

TEST_F(ReactorTest, ReadHookAnsweringNegativeIsDetachedForReadingOnly) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    // The single scripted -1 ends the read interest on the first call. The handler is registered
    // for writing too, which must survive.
    handler.answers = {-1};
    reactor.registerHandler(&handler, Event_Handler::kReadMask | Event_Handler::kWriteMask);
    sockets.sendToNear();
    EXPECT_EQ(0, pass());
    EXPECT_EQ(1, handler.inputs);
    ASSERT_EQ(1u, handler.closings.size());
    // The closing carries the read mask alone, and not the whole mask the handler was registered
    // with.
    EXPECT_EQ(std::make_pair(sockets.near(), Event_Handler::kReadMask), handler.closings[0]);
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), Event_Handler::kReadMask, nullptr));
    EXPECT_EQ(0, reactor.findHandler(sockets.near(), Event_Handler::kWriteMask, nullptr));
    // Without interest left the handle is unregistered.
    EXPECT_EQ(0, reactor.removeHandler(&handler, Event_Handler::kWriteMask));
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), 0, nullptr));
}

TEST_F(ReactorTest, NegativeWriteHookStaysRegistered) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    // A fresh local socket has room in its buffer and is writable at once, so the hook runs
    // without any data being sent. Its -1 does not end the interest, unlike the same answer from
    // the read hook.
    handler.outputAnswer = -1;
    reactor.registerHandler(&handler, Event_Handler::kWriteMask);
    EXPECT_EQ(0, pass());
    EXPECT_EQ(1, handler.outputs);
    EXPECT_TRUE(handler.closings.empty());
    EXPECT_EQ(0, reactor.findHandler(sockets.near(), Event_Handler::kWriteMask, nullptr));
}

TEST_F(ReactorTest, PositiveAnswerCallsTheHookAgainAtOnce) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    // The single byte must stay unread, because a second read in the same pass would block on the
    // empty socket.
    handler.drain = false;
    // The size of a positive answer does not count: 2 and 1 each bring one more call and 0 stops,
    // which makes three calls.
    handler.answers = {2, 1, 0};
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    sockets.sendToNear();
    EXPECT_EQ(0, pass());
    EXPECT_EQ(3, handler.inputs);
}

TEST_F(ReactorTest, PassEndingByTimeOutCallsNoHookAndUsesUpTheLimit) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    TimeValue limit(0, 30000);
    const auto start = Clock::now();
    EXPECT_EQ(0, reactor.handleEvents(limit));
    // The bound lies 10 ms below the limit of 30 ms, to leave room for rounding and for
    // differences between clocks.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(0, handler.inputs);
    EXPECT_EQ(TimeValue::zero, limit);
}

// Takes longer over its read than the pass may last.
class SlowReader : public Recorder {
public:
    static constexpr int kMilliseconds = 30;
    using Recorder::Recorder;
    int inputReady(int handle) override {
        // Sleeps in the hook, so the time is spent after the wait has ended and must still be
        // charged to the limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(kMilliseconds));
        return Recorder::inputReady(handle);
    }
};

TEST_F(ReactorTest, BoundedPassLeavesTheUnusedRestOfTheLimit) {
    SocketPair& sockets = newPair();
    SlowReader& handler = add<SlowReader>(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    sockets.sendToNear();
    TimeValue limit = kLongLimit;
    EXPECT_EQ(0, reactor.handleEvents(limit));
    EXPECT_EQ(1, handler.inputs);
    // The hook takes at least 30 ms of the 10 seconds. Half of that, 15000 microseconds, must be
    // missing from the limit, so at most 9.985 seconds may be left. The lower bound of 5 seconds
    // shows that the rest was not simply dropped.
    EXPECT_LE(limit, kLongLimit - TimeValue(0, 1000 * SlowReader::kMilliseconds / 2));
    EXPECT_GT(limit, TimeValue(5, 0));
}

TEST_F(ReactorTest, PassLongerThanTheLimitLeavesExactlyZero) {
    SocketPair& sockets = newPair();
    SlowReader& handler = add<SlowReader>(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    sockets.sendToNear();
    // The hook's 30 ms exceed this limit of 5 ms. Plain subtraction would leave about -25 ms, and
    // the caller must see zero instead.
    TimeValue limit(0, 5000);
    EXPECT_EQ(0, reactor.handleEvents(limit));
    EXPECT_EQ(TimeValue::zero, limit);
}

TEST_F(ReactorTest, DueTimerMakesTheWaitAPoll) {
    Recorder& timer = add();
    ASSERT_EQ(0, reactor.scheduleTimer(&timer, nullptr, TimeValue::zero, TimeValue::zero));
    TimeValue limit = kLongLimit;
    TimeValue* timeout = reactor.calculateTimeout(&limit);
    ASSERT_NE(nullptr, timeout);
    // The answer is either the caller's own pointer or another time value. A different address
    // shows that the timer, not the limit, sets the wait.
    EXPECT_NE(&limit, timeout);
    EXPECT_EQ(TimeValue::zero, *timeout);
    // Also without any limit: the pass polls, runs the timer and returns.
    const auto start = Clock::now();
    // With neither a limit nor a ready handle this call would wait without end if the due timer
    // did not turn it into a poll.
    EXPECT_EQ(0, reactor.handleEvents());
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(1, timer.timeOuts);
}

TEST_F(ReactorTest, LaterTimerLeavesTheCallersLimitInForce) {
    Recorder& timer = add();
    reactor.scheduleTimer(&timer, nullptr, TimeValue(60, 0), TimeValue::zero);
    TimeValue limit(0, 30000);
    // The timer is 60 seconds away and the limit 30 ms, so the caller's own pointer comes back and
    // the timer does not run.
    EXPECT_EQ(&limit, reactor.calculateTimeout(&limit));
    EXPECT_EQ(0, reactor.handleEvents(limit));
    EXPECT_EQ(0, timer.timeOuts);
}

TEST_F(ReactorTest, EarlierTimerShortensTheWaitAndRuns) {
    Recorder& timer = add();
    reactor.scheduleTimer(&timer, nullptr, TimeValue(0, 30000), TimeValue::zero);
    TimeValue limit = kLongLimit;
    TimeValue* timeout = reactor.calculateTimeout(&limit);
    EXPECT_NE(&limit, timeout);
    // Some of the 30 ms may have passed since the timer was scheduled, so the wait may be shorter
    // but not longer.
    EXPECT_LE(*timeout, TimeValue(0, 30000));
    EXPECT_EQ(nullptr, Reactor().calculateTimeout(nullptr));  // no timer, no limit: none
    const auto start = Clock::now();
    // A pass may end shortly before the timer is due, so up to three are allowed. They share one
    // limit, which shrinks from pass to pass.
    for (int i = 0; i < 3 && timer.timeOuts == 0; ++i) reactor.handleEvents(limit);
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(1, timer.timeOuts);
}

TEST_F(ReactorTest, CancelTimerRemovesTheHandlersTimer) {
    Recorder& timer = add();
    reactor.scheduleTimer(&timer, nullptr, TimeValue::zero, TimeValue::zero);
    EXPECT_EQ(0, reactor.cancelTimer(&timer));
    // The timer was due at once and would have run in this pass had it still been queued.
    EXPECT_EQ(0, pass(TimeValue(0, 10000)));
    EXPECT_EQ(0, timer.timeOuts);
}

TEST_F(ReactorTest, SuspendedHandleIsNotServedUntilResumed) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    sockets.sendToNear();
    EXPECT_EQ(0, reactor.suspendHandler(&handler));
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), Event_Handler::kReadMask, nullptr));
    // The byte is already waiting, yet the pass must run into its time-out, because a suspended
    // handle is left out of the wait.
    EXPECT_EQ(0, pass(TimeValue(0, 20000)));
    EXPECT_EQ(0, handler.inputs);
    EXPECT_EQ(0, reactor.resumeHandler(&handler));
    EXPECT_EQ(0, reactor.findHandler(sockets.near(), Event_Handler::kReadMask, nullptr));
    // Resuming restores the registered interest only: the handler never asked for writes.
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), Event_Handler::kWriteMask, nullptr));
    // The byte sent before the suspension is still unread, so the resumed handle is ready without
    // a new one.
    EXPECT_EQ(0, pass());
    EXPECT_EQ(1, handler.inputs);
    EXPECT_EQ(0, handler.outputs);
}

TEST_F(ReactorTest, DetachingASuspendedHandleUnregistersIt) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    reactor.suspendHandle(sockets.near());
    // Reading was the sole interest. Taking it away from a suspended handle must remove the
    // registration itself, so that a later resume has nothing to bring back.
    EXPECT_EQ(0, reactor.detachHandler(sockets.near(), Event_Handler::kReadMask));
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), 0, nullptr));
    EXPECT_EQ(-1, reactor.resumeHandle(sockets.near()));
}

TEST_F(ReactorTest, ReadyHandlesAreServedInAscendingOrderBeyondSixtyFour) {
    constexpr int kHandles = 100;
    // The handlers live in the fixture and outlast this vector. They write to it in inputReady
    // alone, so no pass may run after the test body has ended.
    std::vector<int> served;
    std::vector<int> expected;
    for (int i = 0; i < kHandles; ++i) {
        SocketPair& sockets = newPair();
        ASSERT_GE(sockets.near(), 0);
        ASSERT_EQ(0, reactor.registerHandler(&add(sockets.near(), &served),
                                             Event_Handler::kReadMask));
        sockets.sendToNear();
        expected.push_back(sockets.near());
    }
    // The system chooses the descriptor numbers, so the order of creation need not be ascending.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(0, pass());
    EXPECT_EQ(expected, served);
}

TEST_F(ReactorTest, WaitCountsEveryReadyHandleOfEverySet) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask | Event_Handler::kWriteMask);
    sockets.sendToNear();
    Handle_Set readReady;
    Handle_Set writeReady;
    Handle_Set exceptReady;
    TimeValue limit = kLongLimit;
    // The same handle is ready for reading and for writing and counts once in each set, which
    // makes 2.
    EXPECT_EQ(2, reactor.waitForEvents(readReady, writeReady, exceptReady, &limit));
    EXPECT_TRUE(readReady.isSet(sockets.near()));
    EXPECT_TRUE(writeReady.isSet(sockets.near()));
    EXPECT_TRUE(exceptReady.isEmpty());
}

TEST_F(ReactorTest, BadDescriptorIsDetachedAndEndsThePass) {
    SocketPair& good = newPair();
    SocketPair& bad = newPair();
    Recorder& goodHandler = add(good.near());
    Recorder& badHandler = add(bad.near());
    // Saved beforehand, because dropNear sets the stored number to -1.
    const int badHandle = bad.near();
    reactor.registerHandler(&goodHandler, Event_Handler::kReadMask);
    reactor.registerHandler(&badHandler, Event_Handler::kReadMask);
    // The registration stays behind with a closed number, which poll() reports as invalid. No
    // descriptor may be opened before the pass, as it could take over that number and make it
    // valid again.
    bad.dropNear();
    errno = 0;
    EXPECT_EQ(-1, pass());
    EXPECT_EQ(EINTR, errno);  // the detachment changed the registrations during the wait
    ASSERT_EQ(1u, badHandler.closings.size());
    EXPECT_EQ(std::make_pair(badHandle, Event_Handler::kAllMask), badHandler.closings[0]);
    EXPECT_EQ(-1, reactor.findHandler(badHandle, 0, nullptr));
    // The next pass must work as usual: the bad handle is gone and the other registration is
    // untouched.
    good.sendToNear();
    EXPECT_EQ(0, pass());
    EXPECT_EQ(1, goodHandler.inputs);
}

TEST_F(ReactorTest, NotifyChangeOutsideAWaitHasNoEffect) {
    EXPECT_EQ(0, reactor.notifyChange());
    TimeValue limit(0, 20000);
    // The wake-up is not kept for later. Had it been, this pass would have ended early with part
    // of the 20 ms left.
    EXPECT_EQ(0, reactor.handleEvents(limit));
    EXPECT_EQ(TimeValue::zero, limit);
}

TEST_F(ReactorTest, NotifyChangeFromAnotherThreadEndsTheWait) {
    std::atomic<bool> done{false};
    std::thread waker([&] {
        // Repeats the call until the pass has returned, because a notification sent before the
        // wait begins has no effect and a single one could be lost.
        while (!done.load()) {
            reactor.notifyChange();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TimeValue limit = kLongLimit;
    const auto start = Clock::now();
    errno = 0;
    const int result = reactor.handleEvents(limit);
    // Copied at once, since stopping and joining the thread may change errno.
    const int error = errno;
    done.store(true);
    // Joined ahead of the checks: the thread uses local variables by reference and must have ended
    // before they go.
    waker.join();
    EXPECT_EQ(-1, result);
    EXPECT_EQ(EINTR, error);
    EXPECT_LT(Clock::now() - start, kPrompt);
}

TEST_F(ReactorTest, CloseDetachesEveryHandleWithAllMasksAndDropsTimers) {
    SocketPair& sockets = newPair();
    Recorder& handler = add(sockets.near());
    reactor.registerHandler(&handler, Event_Handler::kReadMask);
    reactor.scheduleTimer(&handler, nullptr, TimeValue::zero, TimeValue::zero);
    EXPECT_EQ(0, reactor.close());
    ASSERT_EQ(1u, handler.closings.size());
    EXPECT_EQ(std::make_pair(sockets.near(), Event_Handler::kAllMask), handler.closings[0]);
    EXPECT_EQ(-1, reactor.findHandler(sockets.near(), 0, nullptr));
    // A closed reactor refuses new timers. Opening it again makes the same call succeed.
    EXPECT_EQ(-1, reactor.scheduleTimer(&handler, nullptr, TimeValue::zero, TimeValue::zero));
    EXPECT_EQ(0, reactor.open(Reactor::kDefaultSize, Reactor::kDefaultRestart));
    EXPECT_EQ(0, reactor.scheduleTimer(&handler, nullptr, TimeValue::zero, TimeValue::zero));
}

// Signal tests: the table is process-wide, so each test leaves it as it found it.
class ReactorSignalTest : public ReactorTest {
protected:
    // Runs while the reactor and the handlers still exist. The results are ignored, because a test
    // may have registered neither signal or have lost its registration already.
    void TearDown() override {
        reactor.removeSignalHandler(SIGUSR1);
        reactor.removeSignalHandler(SIGUSR2);
    }
};

TEST_F(ReactorSignalTest, RefusesNumbersOutsideTheHostsSignals) {
    Recorder& handler = add();
    EXPECT_EQ(-1, reactor.registerSignalHandler(0, &handler, nullptr));
    // NSIG is one above the highest signal number and so the first one refused. SIGKILL below is a
    // proper number, but the system lets no process install a handler for it.
    EXPECT_EQ(-1, reactor.registerSignalHandler(NSIG, &handler, nullptr));
    EXPECT_EQ(-1, reactor.removeSignalHandler(NSIG));
    EXPECT_EQ(-1, reactor.findSignalHandler(0, nullptr));
    EXPECT_EQ(-1, reactor.registerSignalHandler(SIGKILL, &handler, nullptr));
}

TEST_F(ReactorSignalTest, RaisedSignalReachesItsHandlerOnTheNextPass) {
    Recorder& first = add();
    Recorder& second = add();
    // Preset to a handler, so that the null found afterwards proves the call wrote to it.
    Event_Handler* previous = &first;
    ASSERT_EQ(0, reactor.registerSignalHandler(SIGUSR1, &first, &previous));
    EXPECT_EQ(nullptr, previous);
    ASSERT_EQ(0, reactor.registerSignalHandler(SIGUSR1, &second, &previous));
    EXPECT_EQ(&first, previous);
    Event_Handler* found = nullptr;
    EXPECT_EQ(0, reactor.signalHandler(SIGUSR1, &found));
    EXPECT_EQ(&second, found);
    // raise() returns after the signal has been handled in this thread, so the signal arrives
    // before the wait starts. The pass must notice it without being interrupted.
    ASSERT_EQ(0, raise(SIGUSR1));
    const auto start = Clock::now();
    pass(kLongLimit);
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(std::vector<int>{SIGUSR1}, second.signals);
    EXPECT_TRUE(first.signals.empty());
}

TEST_F(ReactorSignalTest, SignalFromAnotherThreadWakesTheWait) {
    Recorder& handler = add();
    ASSERT_EQ(0, reactor.registerSignalHandler(SIGUSR2, &handler, nullptr));
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A signal sent to the process may be delivered to any thread that does not block it, even
        // this one. The wake-up therefore cannot rely on the waiting thread's poll() being
        // interrupted.
        kill(getpid(), SIGUSR2);
    });
    const auto start = Clock::now();
    // One pass may end by the interruption before the hook has run, so up to three are allowed.
    for (int i = 0; i < 3 && handler.signals.empty(); ++i) pass(kLongLimit);
    sender.join();
    EXPECT_LT(Clock::now() - start, kPrompt * 2);
    EXPECT_EQ(std::vector<int>{SIGUSR2}, handler.signals);
}

TEST_F(ReactorSignalTest, RestartingReactorRepeatsAnInterruptedWait) {
    // Opened again with the second argument 1, which turns on restarting after an interruption.
    ASSERT_EQ(0, reactor.open(Reactor::kDefaultSize, 1));
    Recorder& handler = add();
    ASSERT_EQ(0, reactor.registerSignalHandler(SIGUSR1, &handler, nullptr));
    const pthread_t waiting = pthread_self();
    std::thread sender([waiting] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Aimed at the waiting thread itself, so that its own poll() is the call interrupted. The
        // 50 ms give it time to enter the wait.
        pthread_kill(waiting, SIGUSR1);
    });
    const auto start = Clock::now();
    const int result = pass(kLongLimit);
    sender.join();
    EXPECT_EQ(0, result);  // the wait went on and was then woken, not failed
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(std::vector<int>{SIGUSR1}, handler.signals);
}

TEST_F(ReactorSignalTest, NegativeAnswerUnregistersAndRestoresTheAction) {
    struct sigaction before {};
    // A null new action makes sigaction report the current one without changing it.
    sigaction(SIGUSR1, nullptr, &before);
    Recorder& handler = add();
    handler.signalAnswer = -1;
    ASSERT_EQ(0, reactor.registerSignalHandler(SIGUSR1, &handler, nullptr));
    raise(SIGUSR1);
    pass(kLongLimit);
    EXPECT_EQ(1u, handler.signals.size());
    // Preset to the handler to show that the lookup clears it. The lookup itself still answers 0,
    // because the number is valid even with no handler registered.
    Event_Handler* found = &handler;
    EXPECT_EQ(0, reactor.findSignalHandler(SIGUSR1, &found));
    EXPECT_EQ(nullptr, found);
    struct sigaction after {};
    sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST_F(ReactorSignalTest, FaultSignalsKeepTheirSystemAction) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    Recorder& handler = add();
    EXPECT_EQ(0, reactor.registerSignalHandler(SIGSEGV, &handler, nullptr));
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    // The table takes the handler, but the system's action for the signal stays as it was before
    // the registration.
    EXPECT_EQ(before.sa_handler, during.sa_handler);
    Event_Handler* found = nullptr;
    reactor.findSignalHandler(SIGSEGV, &found);
    EXPECT_EQ(&handler, found);
    // TearDown removes SIGUSR1 and SIGUSR2 alone, so this entry has to be taken out of the
    // process-wide table here.
    EXPECT_EQ(0, reactor.removeSignalHandler(SIGSEGV));
}

}  // namespace

}  // namespace reactor_test
