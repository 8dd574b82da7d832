// Tests of change notices: their wire form, a server's notices applied on the client, and the
// all-stale marking of the object cache.
#include "OrbTestWorld.h"

#include "orb/ORB_SequenceStream.h"
#include "orb/ObjectDelta.h"
#include "orb/Subscriber.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace object_delta_test {

using namespace orbtest;

namespace {

// Adds nothing to OrbTest; its SetUp empties the error stack before each test, so numbers() lists
// only errors the test itself caused.
class DeltaTest : public OrbTest {};

// Counts deletion notices.
class DeletionWatcher : public Subscriber {
public:
    void objectDeleted(const ORB_object&) override { ++deleted; }
    int deleted = 0;
};

TEST_F(DeltaTest, ANoticeIsTheIdentifierThenTheKind) {
    OBID id = newId("Part", kLocalImp);
    Encoder notice, parts;
    notice.stream() << ObjectDelta(id, ObjectDelta::kDeleted);
    // Writes the same two fields by hand, which pins kDeleted to the plain integer 4 on the wire;
    // renumbering the kinds would fail here.
    parts.stream() << id << 4;
    EXPECT_EQ(notice.hex(), parts.hex());
}

TEST_F(DeltaTest, AListOfNoticesTravelsAndComesBack) {
    // Passing 1 as the second argument of at() makes room for the element, so two such calls give
    // a length of 2; the reads below pass 0.
    ORB_Sequence<ObjectDelta> sent;
    *sent.at(0, 1) = ObjectDelta(newId("Part", kLocalImp), ObjectDelta::kChanged);
    *sent.at(1, 1) = ObjectDelta(newId("Widget", kLocalImp), ObjectDelta::kReleased);
    Encoder out;
    out.stream() << sent;
    Decoder in(out.bytes());
    ORB_Sequence<ObjectDelta> received;
    in.stream() >> received;
    ASSERT_TRUE(in.stream().good());
    ASSERT_EQ(received.length, 2);
    EXPECT_EQ(*received.at(0, 0), *sent.at(0, 0));
    EXPECT_EQ(*received.at(1, 0), *sent.at(1, 0));
}

TEST_F(DeltaTest, KindsOutsideZeroToFourFailTheStream) {
    for (int kind : {5, 9, -1}) {
        Encoder out;
        out.stream() << newId("Part", kLocalImp) << kind;
        Decoder in(out.bytes());
        // Starts with a known kind, so the check below can tell that a failed read left it alone.
        ObjectDelta delta(OBID(), ObjectDelta::kChanged);
        in.stream() >> delta;
        EXPECT_FALSE(in.stream().good()) << kind;
        EXPECT_EQ(delta.kind, ObjectDelta::kChanged) << kind;
        // Compares the whole stack, so a refused kind must push exactly one error. Without the
        // clear() that follows, the second round would find 120036 twice.
        EXPECT_EQ(numbers(), std::vector<int>{120036}) << kind;
        errors().clear();
    }
    // The accepted side of the limit: 4 still reads, while 5 above fails.
    Encoder out;
    out.stream() << newId("Part", kLocalImp) << 4;
    Decoder in(out.bytes());
    ObjectDelta delta;
    in.stream() >> delta;
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(delta.kind, 4);
}

TEST_F(DeltaTest, NoticesMarkObjectsStaleAndDeleted) {
    Part changed(newId("Part", kLocalImp));
    // Set by hand to skip the fetch that a proxy not yet fetched would get before turning stale.
    changed.get()->setStateWord(ORB_proxy::kPresent);
    Part deleted(newId("Part", kLocalImp));
    Part untouched(newId("Part", kLocalImp));
    untouched.get()->setStateWord(ORB_proxy::kPresent);
    DeletionWatcher watcher;
    // Must come before the notices are applied, or the watcher would miss the deletion.
    // Subscribing also causes the one fetch counted below.
    ASSERT_EQ(watcher.subscribe(ORB_object(deleted.get())), 0);

    ORB_Sequence<ObjectDelta> notices;
    *notices.at(0, 1) = ObjectDelta(changed.get()->id(), ObjectDelta::kChanged);
    *notices.at(1, 1) = ObjectDelta(deleted.get()->id(), ObjectDelta::kDeleted);
    *notices.at(2, 1) = ObjectDelta(untouched.get()->id(), ObjectDelta::kReported);
    *notices.at(3, 1) = ObjectDelta(untouched.get()->id(), ObjectDelta::kReleased);
    ORB_applyDeltas(notices);

    EXPECT_EQ(changed.get()->stateWord(), ORB_proxy::kStale);
    EXPECT_EQ(deleted.get()->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(watcher.deleted, 1);
    EXPECT_EQ(deleted.get()->fetches, 1) << "subscribing fetched it; deletion did not again";
    EXPECT_EQ(untouched.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(untouched.get()->fetches, 0);
}

TEST_F(DeltaTest, ANoticeForAnIdentifierWithoutProxyMakesAndFetchesOne) {
    int made = 0;
    int fetchesSeen = 0;
    // A local struct cannot use the automatic variables of its enclosing function, so it reaches
    // the counters through static pointers, set anew on each run.
    static int* madeCounter;
    static int* fetchCounter;
    madeCounter = &made;
    fetchCounter = &fetchesSeen;
    struct Counted : Part_proxy {
        // ORB_proxy is a virtual base, so the most derived class has to construct it; Part_proxy's
        // protected default constructor leaves that to Counted.
        explicit Counted(const OBID& id) : ORB_proxy(id, kNotFetched) { ++*madeCounter; }
        // The proxy is gone before the test can look at it, so its fetch count is copied out here.
        // A 1 in fetchesSeen therefore also shows that the proxy was destroyed.
        ~Counted() override { *fetchCounter = fetches; }
    };
    admin()->setFactory(kPartInfo, [](const OBID& id) -> ORB_proxy* { return new Counted(id); });
    OBID id = newId("Part", kLocalImp);
    ORB_Sequence<ObjectDelta> notices;
    *notices.at(0, 1) = ObjectDelta(id, ObjectDelta::kChanged);
    ORB_applyDeltas(notices);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fetchesSeen, 1) << "a proxy not yet fetched is fetched before it turns stale";
    EXPECT_EQ(ORB_admin::findProxy(id), nullptr) << "nobody holds it afterwards";
}

TEST_F(DeltaTest, AllStaleMarksEveryProxy) {
    Part a(newId("Part", kLocalImp));
    Widget b(newId("Widget", kRemoteImp));
    // No class of this name is registered, so the marking is also tested on a proxy held only
    // through the general ORB_object handle.
    ORB_object c(newId("Unregistered", kLocalImp));
    // The casts give the list one element type, since the handles yield different proxy classes.
    for (ORB_proxy* p : {static_cast<ORB_proxy*>(a.get()), static_cast<ORB_proxy*>(b.get()), c.get()}) {
        p->setStateWord(ORB_proxy::kPresent);
    }
    admin()->objects().invalidateAll();
    EXPECT_EQ(a.get()->stateWord(), ORB_proxy::kStale);
    EXPECT_EQ(b.get()->stateWord(), ORB_proxy::kStale);
    EXPECT_EQ(c.get()->stateWord(), ORB_proxy::kStale);
}

TEST_F(DeltaTest, RemovingAnAbsentIdentifierFromTheCacheFails) {
    // The identifier is new and no handle was made for it, so the cache has no entry. The failure
    // shows only in the result; no error is pushed.
    EXPECT_EQ(admin()->objects().remove(newId("Part", kLocalImp)), -1);
    EXPECT_TRUE(numbers().empty());
}

}  // namespace

}  // namespace object_delta_test
