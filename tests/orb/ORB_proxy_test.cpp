// Tests of proxies: object references with packed images, unpacking, refresh, image fetches,
// observers and the destruction protocol.
#include "OrbTestWorld.h"

#include "orb/ORB_stream.h"
#include "orb/Subscriber.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_proxy_test {

using namespace orbtest;

namespace {

// Empty on purpose: it gives these tests a suite of their own, while the helpers they call
// (addLocal, newId, brokerKnows, remote, errors) come with OrbTest.
class ProxyTest : public OrbTest {};

// An observer that records what it is told.
class Recorder : public Subscriber {
public:
    // Each event becomes one string of verb and class name, so a single vector comparison checks
    // the kind of event, the object's class and the order together.
    void objectChanged(const ORB_object& o) override { events.push_back("changed " + name(o)); }
    void objectDeleted(const ORB_object& o) override { events.push_back("deleted " + name(o)); }
    void objectReleased(const ORB_object& o) override { events.push_back("released " + name(o)); }
    static std::string name(const ORB_object& o) { return o.get()->id().className.chars(); }
    std::vector<std::string> events;
};

// Reads an OBID and the counted block after it; answers the block's length.
unsigned readReferenceBlock(ORB_istream& in, OBID& id) {
    in >> id;
    // Starts at 0, so the buffer below has a defined size even if readLength stores nothing.
    unsigned int length = 0;
    in.readLength(ORB_streamBase::kMaxWireLength, &length);
    // The 4 extra bytes keep the vector non-empty when the length is 0; only length bytes are
    // asked for below.
    std::vector<char> skip(length + 4);
    if (length > 0) in.readBytes(skip.data(), length);
    return length;
}

// Writes one proxy twice to a packing stream and takes the wire apart by hand. The stream
// remembers which identifiers it has packed, so the second block is only a zero length word.
TEST_F(ProxyTest, TheSameLocalObjectTwiceCarriesItsImageOnlyTheFirstTime) {
    FakeImplementation* local = addLocal(kLocalImp);
    Part part(newId("Part", kLocalImp));
    part.get()->value = 42;
    Encoder out;
    // Must be on before the write: without packing no block follows the identifier, and
    // readReferenceBlock would take the next identifier's bytes for a length.
    out.stream().setPacking(true);
    out.stream() << part << part;
    ASSERT_TRUE(out.stream().good());

    // Packing stays off on the reading side, because the blocks are read as raw bytes and not
    // unpacked into a proxy.
    Decoder in(out.bytes());
    OBID first, second;
    EXPECT_GT(readReferenceBlock(in.stream(), first), 0u);
    EXPECT_EQ(readReferenceBlock(in.stream(), second), 0u);
    EXPECT_EQ(first, part.get()->id());
    EXPECT_EQ(second, part.get()->id());
    EXPECT_TRUE(in.stream().good());
    // Two writes, one entry: the subscription belongs to packing the image, which happened once.
    EXPECT_EQ(local->subscribed, std::vector<ORB_proxy*>{part.get()});
}

// The identifier names an implementation other than the local one, so the block is written with
// length 0. It is still there, which lets a packing reader expect a block after every identifier.
TEST_F(ProxyTest, AnObjectOfAnotherProcessIsWrittenWithoutImage) {
    brokerKnows(describe(kRemoteImp, "remote_service", kPolicyShared));
    Part part(newId("Part", kRemoteImp));
    Encoder out;
    out.stream().setPacking(true);
    out.stream() << part;
    Decoder in(out.bytes());
    OBID id;
    EXPECT_EQ(readReferenceBlock(in.stream(), id), 0u);
    EXPECT_EQ(remote.brokerQuestions, 0) << "writing must not look the server up";
}

// The implementation is local, so with packing on an image would follow. Equal hex shows that the
// plain form has neither an image nor an empty length word.
TEST_F(ProxyTest, WithoutPackingAReferenceIsTheIdentifierAlone) {
    addLocal(kLocalImp);
    Part part(newId("Part", kLocalImp));
    Encoder plain, bare;
    plain.stream() << part;
    bare.stream() << part.get()->id();
    EXPECT_EQ(plain.hex(), bare.hex());
}

TEST_F(ProxyTest, AReadReferenceUnpacksItsImageIntoTheProxy) {
    addLocal(kLocalImp);
    OBID id = newId("Part", kLocalImp);
    // Declared outside the inner block so that the wire bytes outlive the sender's proxy.
    std::vector<char> bytes;
    {
        Part sender(id);
        sender.get()->value = 7;
        Encoder out;
        out.stream().setPacking(true);
        out.stream() << sender;
        bytes = out.bytes();
    }
    // The sender's proxy must be gone from the dictionary; otherwise the read could find it again
    // and the value 7 would prove nothing about unpacking.
    ASSERT_EQ(ORB_admin::findProxy(id), nullptr);
    Decoder in(bytes);
    in.stream().setPacking(true);
    Part received;
    in.stream() >> received;
    ASSERT_NE(received.get(), nullptr);
    EXPECT_EQ(received.get()->value, 7);
    EXPECT_EQ(received.get()->stateWord(), ORB_proxy::kPresent);
    // The whole block has to be consumed, or a value following the reference would be read from
    // the wrong place.
    EXPECT_EQ(in.position(), bytes.size());
}

// Reading the identifier finds the proxy that part already holds, so both handles share one
// object. The zero length block brings no state, and the word stays kNotFetched instead of turning
// present or stale.
TEST_F(ProxyTest, AnEmptyBlockLeavesTheStateAlone) {
    brokerKnows(describe(kRemoteImp, "remote_service", kPolicyShared));
    Part part(newId("Part", kRemoteImp));
    Encoder out;
    out.stream().setPacking(true);
    out.stream() << part;
    Decoder in(out.bytes());
    in.stream().setPacking(true);
    Part again;
    in.stream() >> again;
    EXPECT_EQ(again.get(), part.get());
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(ProxyTest, AnImageThatFailsToUnpackMakesTheProxyStale) {
    // The block is an image without the "Part" level: a Part proxy cannot unpack it.
    OBID partId = newId("Part", kLocalImp);
    Encoder wire;
    wire.stream().setPacking(true);
    // Identifier first, then the image as a counted block: the same layout that a packing stream
    // gives a reference, built by hand so that the image can be wrong.
    wire.stream() << partId;
    PackedObject image(PackedObject::kEncode);
    image.putClassName("Other");
    image.endOfRecord();
    wire.stream() << image;
    Decoder in(wire.bytes());
    in.stream().setPacking(true);
    Part part;
    in.stream() >> part;
    // The failure touches only the state: the handle still receives its proxy, and the message is
    // left on the error stack.
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);
    EXPECT_TRUE(errors().contains(120026));
}

// A factory with no object to give, used below to make a registered class fail at the creation of
// its proxy.
ORB_proxy* makeNothing(const OBID&) {
    return nullptr;
}

// This descriptor is not registered by the test, so looking up its class fails with 120044 before
// the reference fails with 120043.
const ORB_ClassInfo kUnknownInfo = {"Unknown", "Unknown", 1, kTestMethods, {0, 0, 0}};

// References for which no handle of the class can be had: the image block that follows is
// still read, so what comes after it is read correctly.
TEST_F(ProxyTest, TheImageAfterAReferenceWithoutObjectIsSkipped) {
    addLocal(kLocalImp);
    // Held for the whole test, so that the first case finds a live proxy of class Other under an
    // identifier read into a Part handle.
    Other other(newId("Other", kLocalImp));
    admin()->setFactory(kPartInfo, &makeNothing);
    struct Case {
        const char* what;
        OBID id;
        const ORB_ClassInfo* descriptor;
        // The exact numbers expected on the error stack, in order; an empty list means that the
        // case must stay silent.
        std::vector<int> messages;
    } cases[] = {
        {"an object of another class", other.get()->id(), &kPartInfo, {}},
        {"a class not registered", newId("Unknown", kLocalImp), &kUnknownInfo, {120044, 120043}},
        {"a factory that makes nothing", newId("Part", kLocalImp), &kPartInfo, {120043}},
        {"a class registered with another type than the handle's", newId("Widget", kLocalImp),
         &kWidgetInfo, {120017}},
    };
    for (const Case& c : cases) {
        Encoder wire;
        wire.stream().setPacking(true);
        wire.stream() << c.id;
        PackedObject image(PackedObject::kEncode);
        image.putClassName("Part");
        image << 99;
        image.endOfRecord();
        // 12345 marks the place after the block. If the block were left unread, the next int would
        // be its length word and not 12345.
        wire.stream() << image << 12345;
        Decoder in(wire.bytes());
        in.stream().setPacking(true);
        Part read;
        // Called by name so that the descriptor can change from case to case while the handle
        // stays a Part.
        ORB_readReference(in.stream(), read, *c.descriptor);
        int after = 0;
        in.stream() >> after;
        EXPECT_EQ(read.get(), nullptr) << c.what;
        EXPECT_EQ(after, 12345) << c.what;
        EXPECT_TRUE(in.stream().good()) << c.what;
        EXPECT_EQ(numbers(), c.messages) << c.what;
        // Keeps the messages of one case from being counted in the next.
        errors().clear();
    }
    EXPECT_EQ(ORB_admin::findProxy(other.get()->id()), other.get()) << "the object stays";
}

// Asks for images by identifier alone and covers three answers: a filled image for an object that
// can be fetched, an empty one for a known but absent object, and a null pointer for a null
// identifier.
TEST_F(ProxyTest, MethodZeroAnswersTheImageOfAPresentObject) {
    FakeImplementation* local = addLocal(kLocalImp);
    Part part(newId("Part", kLocalImp));
    part.get()->value = 5;
    std::unique_ptr<PackedObject> image = ORB_packObjectImage(part.get()->id());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(part.get()->fetches, 1) << "fetched first";
    // The encoded bytes are carried over into a decoding object, as a receiver would get them, and
    // then read back.
    PackedObject copy(PackedObject::kDecode);
    FakeRemote::appendBytes(copy, std::vector<char>(image->unreadData(),
                                                    image->unreadData() + image->unreadCount()));
    int value = 0;
    // Moves to the Part level of the image; the value can be read only after that.
    ASSERT_EQ(copy.seekClass("Part"), 1);
    copy >> value;
    EXPECT_EQ(value, 5);
    EXPECT_EQ(local->subscribed, std::vector<ORB_proxy*>{part.get()});

    // Takes the object back to not fetched and lets its next fetch answer kDeleted, so the second
    // packing meets an object that cannot be made present.
    part.get()->setStateWord(ORB_proxy::kNotFetched);
    part.get()->fetchResult = ORB_proxy::kDeleted;
    std::unique_ptr<PackedObject> empty = ORB_packObjectImage(part.get()->id());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->unreadCount(), 0u) << "an absent object packs nothing";

    EXPECT_EQ(ORB_packObjectImage(OBID()), nullptr);
}

// A refusal has three visible effects: the answer -1, a failed stream and message 120039 naming
// the parameter.
TEST_F(ProxyTest, ANullReferenceIsRefusedByTheCheck) {
    Encoder out;
    Part none;
    EXPECT_EQ(ORB_checkReference(out.stream(), none, "target"), -1);
    EXPECT_FALSE(out.stream().good());
    ASSERT_EQ(numbers(), std::vector<int>{120039});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("target"), std::string::npos);
    // Needed so that at(0) below is the message of the second check and not the first one.
    errors().clear();
    Encoder second;
    // With no parameter name given, the message shows a question mark in its place.
    ORB_checkReference(second.stream(), none, nullptr);
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("?"), std::string::npos);
    Part some(newId("Part", kLocalImp));
    // A fresh stream, since the two earlier ones have already been made to fail.
    Encoder third;
    EXPECT_EQ(ORB_checkReference(third.stream(), some, "x"), 0);
    EXPECT_TRUE(third.stream().good());
}

TEST_F(ProxyTest, RefreshReloadsAndReportsAnAbsentObject) {
    Part part(newId("Part", kLocalImp));
    EXPECT_EQ(part.get()->refresh(), ORB_proxy::kPresent);
    EXPECT_EQ(part.get()->reloads, 1);
    EXPECT_TRUE(numbers().empty());

    // Sets what the next reload answers. Anything but present must come back from refresh
    // unchanged and leave 120010 on the stack.
    part.get()->reloadResult = ORB_proxy::kStale;
    EXPECT_EQ(part.get()->refresh(), ORB_proxy::kStale);
    EXPECT_EQ(numbers(), std::vector<int>{120010});

    part.get()->markDeleted();
    // Cleared after markDeleted, so that only what refresh itself reports is compared.
    errors().clear();
    EXPECT_EQ(part.get()->refresh(), ORB_proxy::kDeleted);
    EXPECT_EQ(numbers(), std::vector<int>{120064});
    // One reload came from the first refresh and one from the stale one; the third refresh returns
    // before reloading.
    EXPECT_EQ(part.get()->reloads, 2) << "a deleted object is not reloaded";
}

TEST_F(ProxyTest, FetchImageUnpacksWhatTheServerSends) {
    // Plays the server's part: it writes a Part level holding 31, which fetchImage must unpack
    // into the proxy.
    remote.serveImage = [](const OBID&, PackedObject& image) {
        image.putClassName("Part");
        image << 31;
        image.endOfRecord();
    };
    brokerKnows(describe(kRemoteImp, "remote_service", kPolicyShared));
    Part part(newId("Part", kRemoteImp));
    EXPECT_EQ(part.get()->fetchImage(kPartInfo), ORB_proxy::kPresent);
    EXPECT_EQ(part.get()->value, 31);
    EXPECT_EQ(remote.imageRequests, 1);

    remote.serveImage = nullptr;
    // Set to stale beforehand, so an unchanged word can be told from the kPresent left by the
    // successful fetch.
    part.get()->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(part.get()->fetchImage(kPartInfo), ORB_proxy::kStale) << "a failed request changes nothing";
}

TEST_F(ProxyTest, ObserversAreToldFirstToLastAndADeletedObjectIsSilent) {
    Part part(newId("Part", kLocalImp));
    Recorder first, second;
    part.get()->addObserver(&second);
    part.get()->addObserver(&first);  // at the front
    part.get()->notifyChanged();
    EXPECT_EQ(first.events, std::vector<std::string>{"changed Part"});
    EXPECT_EQ(second.events, std::vector<std::string>{"changed Part"});
    // Marking sends the deleted event itself; the notifyChanged after it adds nothing, so the list
    // ends at two entries.
    part.get()->markDeleted();
    part.get()->notifyChanged();
    EXPECT_EQ(first.events, (std::vector<std::string>{"changed Part", "deleted Part"}));
    // The recorders are declared after part and so are destroyed before it. Taking them out here
    // keeps part from calling observers that no longer exist when it is released.
    part.get()->removeObserver(&first);
    part.get()->removeObserver(&second);
}

TEST_F(ProxyTest, DestructionTellsObserversAndUnsubscribesEachOfThem) {
    // Outlives the inner block, so it can still receive the release event and be inspected
    // afterwards.
    Recorder subscriber;
    OBID id = newId("Part", kLocalImp);
    {
        Part part(id);
        ASSERT_EQ(subscriber.subscribe(ORB_object(part.get())), 0);
        EXPECT_EQ(subscriber.count(), 1u);
    }
    // The event comes as soon as part leaves its scope, so a subscription does not keep the proxy
    // alive. It says released, not deleted, because only the local proxy has gone.
    EXPECT_EQ(subscriber.events, std::vector<std::string>{"released Part"});
    // Destruction must also clear the subscriber's own record, or it would keep an entry for a
    // proxy that is gone.
    EXPECT_EQ(subscriber.count(), 0u);
    EXPECT_EQ(ORB_admin::findProxy(id), nullptr);
}

TEST_F(ProxyTest, AProxyWhoseStateWordIsZeroLeavesTheDictionaryWhenDestroyed) {
    // Entered with state word 0, and entered present and then given state word 0: either way
    // the dictionary must not keep the proxy once it is gone.
    const OBID enteredAtZero = newId("Thing", kLocalImp);
    const OBID setToZero = newId("Thing", kLocalImp);
    {
        ORB_object first(new ORB_proxy(enteredAtZero, ORB_proxy::kNoId));
        ORB_object second(new ORB_proxy(setToZero, ORB_proxy::kPresent));
        second.get()->setStateWord(ORB_proxy::kNoId);
        // Both entries must exist first, or the null answers after the block would show nothing.
        ASSERT_EQ(ORB_admin::findProxy(enteredAtZero), first.get());
        ASSERT_EQ(ORB_admin::findProxy(setToZero), second.get());
    }
    EXPECT_EQ(ORB_admin::findProxy(enteredAtZero), nullptr);
    EXPECT_EQ(ORB_admin::findProxy(setToZero), nullptr);
    // A new proxy for the identifier is made and found again.
    ORB_object again(new ORB_proxy(enteredAtZero, ORB_proxy::kPresent));
    EXPECT_EQ(ORB_admin::findProxy(enteredAtZero), again.get());
}

TEST_F(ProxyTest, AnObserverThatDoesNotHoldTheObjectIsDroppedAtDestruction) {
    Recorder stranger;
    {
        Part part(newId("Part", kLocalImp));
        // Added directly and not through subscribe, so the proxy must tell and drop this observer
        // without relying on a subscription.
        part.get()->addObserver(&stranger);
    }
    EXPECT_EQ(stranger.events, std::vector<std::string>{"released Part"});
}

TEST_F(ProxyTest, SetIdEntersAProxyBuiltWithoutIdentifier) {
    ORB_proxy* proxy = new ORB_proxy;
    // The handle takes over the raw pointer; proxy stays usable for as long as handle lives.
    ORB_object handle(proxy);
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNoId);
    OBID id = newId("Thing", kLocalImp);
    EXPECT_EQ(ORB_admin::findProxy(id), nullptr);
    // Sets identifier and state in one call, and this is what enters the proxy in the dictionary.
    proxy->setId(id, ORB_proxy::kPresent);
    EXPECT_EQ(ORB_admin::findProxy(id), proxy);
}

TEST_F(ProxyTest, ConstructorsForNewObjectsEnterAPresentProxy) {
    // Builds a new identifier from the descriptor's class name, the implementation and the extra
    // word 5.
    ORB_object made(new ORB_proxy(kPartInfo, kLocalImp, 5));
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(made.get()->id().className, String("Part"));
    EXPECT_EQ(made.get()->id().extra, 5u);
    EXPECT_EQ(ORB_admin::findProxy(made.get()->id()), made.get());

    // The identifier says Thing but the descriptor says Other: with an implementation set, the
    // descriptor's name wins. With implementation 0, as in the next case, the identifier keeps
    // Thing.
    OBID foreign = newId("Thing", kLocalImp);
    ORB_object renamed(new ORB_proxy(kOtherInfo, foreign));
    EXPECT_EQ(renamed.get()->id().className, String("Other"));
    OBID noImplementation = newId("Thing", 0);
    ORB_object kept(new ORB_proxy(kOtherInfo, noImplementation));
    EXPECT_EQ(kept.get()->id().className, String("Thing"));
}

}  // namespace

}  // namespace orb_proxy_test
