// Tests of subscribers (the connections' view of the proxies that came over them) and of the
// switch notification.
#include "OrbTestWorld.h"

#include "orb/ObjectDelta.h"
#include "orb/Subscriber.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace subscriber_test {

using namespace orbtest;

namespace {

// Checks both sides of the link between a connection's subscriber and its proxies: the
// subscriber's count and the proxy's observer list have to change together. Calls answer 0 for a
// change made and -1 for a refusal. On the client side, releases pile up as notices until the next
// request drains them. The switch tests instead use a static registry that subscribers join on
// construction, and one shared log whose order shows who was called when.
class SubscriberTest : public OrbTest {};

// A client connection as the request path sees it: a released proxy becomes a kind-0 notice
// on the outgoing list, which goes out with the next request and is emptied then.
class ClientSideConnection : public Subscriber {
public:
    // The index equals the current length, so the write lands one past the last notice and the
    // sequence grows by one: the first release fills index 0 and the length becomes 1. The object
    // must still be readable here, since the notice is built from its id.
    void objectReleased(const ORB_object& object) override {
        *outgoing.at(outgoing.length, 1) = ObjectDelta(object.get()->id(), ObjectDelta::kReleased);
    }
    // The notices the next request carries.
    ORB_Sequence<ObjectDelta> sendRequest() {
        // The copy comes before the reset, or the pending notices would be lost.
        ORB_Sequence<ObjectDelta> sent = outgoing;
        outgoing = ORB_Sequence<ObjectDelta>();
        return sent;
    }
    ORB_Sequence<ObjectDelta> outgoing;
};

TEST_F(SubscriberTest, SubscribingTwiceLeavesOneEntry) {
    Part part(newId("Part", kLocalImp));
    Subscriber connection;
    EXPECT_EQ(connection.subscribe(ORB_object(part.get())), 0);
    // A fresh ORB_object around the same proxy is refused, so entries are matched by proxy, not by
    // handle.
    EXPECT_EQ(connection.subscribe(ORB_object(part.get())), -1);
    EXPECT_EQ(connection.count(), 1u);
    EXPECT_EQ(part.get()->observers().count(), 1);
    // A null reference is refused by return code alone; the message stack stays empty.
    EXPECT_EQ(connection.subscribe(ORB_object()), -1);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(SubscriberTest, SubscribingFetchesAnObjectNotYetFetched) {
    Part part(newId("Part", kLocalImp));
    Subscriber connection;
    connection.subscribe(ORB_object(part.get()));
    EXPECT_EQ(part.get()->fetches, 1);
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kPresent);
}

TEST_F(SubscriberTest, AReleasedProxyIsAnnouncedOnceOnTheNextRequest) {
    ClientSideConnection connection;
    OBID id = newId("Part", kRemoteImp);
    {
        // This Part holds the last reference, so the end of the block releases the proxy. The id
        // lives outside to be compared afterwards.
        Part part(id);
        connection.subscribe(ORB_object(part.get()));
    }
    ORB_Sequence<ObjectDelta> next = connection.sendRequest();
    ASSERT_EQ(next.length, 1);
    EXPECT_EQ(*next.at(0, 0), ObjectDelta(id, ObjectDelta::kReleased));
    EXPECT_EQ(connection.sendRequest().length, 0);
    EXPECT_EQ(connection.count(), 0u);
}

TEST_F(SubscriberTest, AProxyThatNeverCameOverTheConnectionSendsNothing) {
    ClientSideConnection connection;
    { Part part(newId("Part", kRemoteImp)); }
    EXPECT_EQ(connection.sendRequest().length, 0);
}

TEST_F(SubscriberTest, UnsubscribeForgetsTheProxyAndDropsTheFetchsMessages) {
    Part part(newId("Part", kLocalImp));
    Subscriber connection;
    connection.subscribe(ORB_object(part.get()));
    part.get()->setStateWord(ORB_proxy::kNotFetched);
    errors().add(MESSAGE, 120010);  // present before: stays
    // Leaves an error whenever its state is asked for, imitating a fetch that reports messages. It
    // initialises ORB_proxy itself because the most derived class must construct a virtual base.
    struct Noisy : Part_proxy {
        explicit Noisy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
        int state() override {
            ExceptionHandler::instance().add(ERROR, 120064);
            return kPresent;
        }
    };
    Part noisy(new Noisy(newId("Part", kLocalImp)));
    connection.subscribe(ORB_object(noisy.get()));
    // Drops what subscribing left from index 1 on and keeps 120010 at index 0, so the later check
    // judges unsubscribe alone.
    errors().removeFrom(1);
    noisy.get()->setStateWord(ORB_proxy::kNotFetched);

    EXPECT_EQ(connection.unsubscribe(ORB_object(noisy.get())), 0);
    EXPECT_EQ(numbers(), std::vector<int>{120010});
    EXPECT_EQ(noisy.get()->observers().count(), 0);
    EXPECT_EQ(connection.unsubscribe(ORB_object(noisy.get())), -1);
    EXPECT_EQ(connection.unsubscribe(ORB_object()), -1);
    EXPECT_EQ(connection.count(), 1u);
}

TEST_F(SubscriberTest, ASubscriberThatGoesIsForgottenByItsProxies) {
    Part part(newId("Part", kLocalImp));
    {
        Subscriber connection;
        connection.subscribe(ORB_object(part.get()));
        ASSERT_EQ(part.get()->observers().count(), 1);
    }
    // The proxy outlives the connection, so an entry left behind would point to a destroyed
    // subscriber.
    EXPECT_EQ(part.get()->observers().count(), 0);
}

class CountingUse : public UseCounted {
public:
    void pin() override { log.push_back("pin"); }
    void unpin() override { log.push_back("unpin"); }
    std::vector<std::string> log;
};

class Switcher : public SwitchSubscriber {
public:
    // Name and log are kept by pointer and reference, so both must outlive the switcher.
    Switcher(const char* name, std::vector<std::string>& log) : name_(name), log_(log) {
        subscribeSwitch();
    }
    void switched(ServerConnection* connection) override {
        log_.push_back(std::string(name_) + (connection != nullptr ? " switched" : " null"));
    }

private:
    const char* name_;
    std::vector<std::string>& log_;
};

TEST(SwitchTest, WithoutSubscribersTheUseCountIsStillRaisedAndLowered) {
    CountingUse use;
    SwitchSubscriber::notifySwitch(nullptr, use);
    EXPECT_EQ(use.log, (std::vector<std::string>{"pin", "unpin"}));
    EXPECT_EQ(SwitchSubscriber::registry().count(), 0);
}

TEST(SwitchTest, SubscribersAreToldFirstToLastWhileTheImplementationIsPinned) {
    CountingUse use;
    auto* connection = reinterpret_cast<ServerConnection*>(&use);  // identity only
    {
        Switcher first("first", use.log);
        Switcher second("second", use.log);
        SwitchSubscriber::notifySwitch(connection, use);
    }
    // The pin precedes the first notification and the unpin follows the last, so the
    // implementation stays held throughout.
    EXPECT_EQ(use.log,
              (std::vector<std::string>{"pin", "first switched", "second switched", "unpin"}));
    EXPECT_EQ(SwitchSubscriber::registry().count(), 0) << "destruction leaves the registry";
}

}  // namespace

}  // namespace subscriber_test
