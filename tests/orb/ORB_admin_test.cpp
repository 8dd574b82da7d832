// Tests of the ORB administration: the class registry, proxy look-up and creation, the
// implementation directory and its policies, the well-known broker and name server, and the
// text forms of handles.
#include "OrbTestWorld.h"

#include "base/ZQEnvironment.h"
#include "orb/AddrDescriptor.h"
#include "orb/ORB_Scheduler.h"

#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_admin_test {

using namespace orbtest;

namespace {

// The fixture provides an admin with the test classes registered. The AdminSingletonTest cases go
// without it, since they have to begin with no admin at all.
class AdminTest : public OrbTest {};

TEST(AdminSingletonTest, FindProxyBeforeTheSingletonExistsCreatesNothing) {
    // An earlier test in the same process may have left a singleton behind, so it is removed
    // first.
    ORB_admin::destroy();
    EXPECT_EQ(ORB_admin::findProxy(OBID::create("Part", 1, 0)), nullptr);
    // Asked through existing() because instance() would create the admin and so hide whether
    // findProxy had done it.
    EXPECT_EQ(ORB_admin::existing(), nullptr);
}

TEST(AdminSingletonTest, AnOrbMakesTheSchedulerAndDeletesIt) {
    ORB_admin::destroy();
    // The first scheduler made is the current one. A leftover would keep that place, and the
    // admin's own could not be told by current().
    ASSERT_EQ(ORB_Scheduler::current(), nullptr);
    ORB_Scheduler* made = ORB_admin::instance()->scheduler();
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(ORB_Scheduler::current(), made);
    ORB_admin::destroy();
    EXPECT_EQ(ORB_Scheduler::current(), nullptr);
}

TEST_F(AdminTest, AnUnregisteredClassIsReachableAsAPlainProxyNotYetFetched) {
    OBID id = newId("Unregistered", kLocalImp);
    ORB_object object(id);
    ASSERT_NE(object.get(), nullptr);
    // Compares the exact type, so a proxy of a derived class would not pass. A class name without
    // a registration is no error either, as the empty list below shows.
    EXPECT_EQ(object.get()->typeId(), typeid(ORB_proxy));
    EXPECT_EQ(object.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(ORB_admin::findProxy(id), object.get());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(AdminTest, ARegisteredClassIsMadeByItsOwnFactoryWhateverTheLookUp) {
    // The handle is the general one, so only the class name in the identifier can lead to Widget's
    // factory. The proxy also casts to Part_proxy, but not to the unrelated Other_proxy.
    ORB_object object(newId("Widget", kLocalImp));
    EXPECT_NE(object.castTo(typeid(Widget_proxy)), nullptr);
    EXPECT_NE(object.castTo(typeid(Part_proxy)), nullptr);
    EXPECT_EQ(object.castTo(typeid(Other_proxy)), nullptr);
}

TEST_F(AdminTest, ALookUpThroughAnUnrelatedClassFindsTheProxyButCastsToNull) {
    OBID id = newId("Part", kLocalImp);
    Part part(id);
    // The look-up below finds the proxy and then fails to cast it. The count taken here shows that
    // this path keeps no reference, which would stop the proxy from ever being deleted.
    const int references = part.get()->referenceCount();
    EXPECT_EQ(admin()->findOrCreateProxy(kOtherInfo, id), nullptr);
    EXPECT_EQ(ORB_admin::findProxy(id), part.get()) << "the existing proxy stays the only one";
    EXPECT_EQ(part.get()->referenceCount(), references);
    EXPECT_EQ(admin()->findOrCreateProxy(kPartInfo, id), part.get());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(AdminTest, FindOrCreateReportsWhatWentWrong) {
    // Lives on the stack and is never registered, so the admin has no binding for it.
    ORB_ClassInfo unknown = {"Missing", "Missing", 1, kTestMethods, {0, 0, 0}};
    // Each row gives the factory installed for Widget, the descriptor asked for and the messages
    // in their order. The list ends with 120043 in each row, and a more exact cause comes before
    // it where there is one.
    struct Case {
        const char* what;
        ORB_Factory factory;  // of Widget for the case
        const ORB_ClassInfo* descriptor;
        std::vector<int> messages;
    } cases[] = {
        {"descriptor not registered", &makeWidget, &unknown, {120044, 120043}},
        {"class without factory", nullptr, &kWidgetInfo, {120046, 120043}},
        {"factory that gives nothing", [](const OBID&) -> ORB_proxy* { return nullptr; },
         &kWidgetInfo, {120043}},
    };
    for (const Case& c : cases) {
        admin()->setFactory(kWidgetInfo, c.factory);
        EXPECT_EQ(admin()->findOrCreateProxy(*c.descriptor, newId("Widget", kLocalImp)), nullptr)
            << c.what;
        EXPECT_EQ(numbers(), c.messages) << c.what;
        errors().clear();
    }
    // The last row's factory is still installed and would lead to 120043. The empty list therefore
    // shows that a nil identifier is answered before a factory is asked.
    EXPECT_EQ(admin()->findOrCreateProxy(kWidgetInfo, OBID()), nullptr);
    EXPECT_TRUE(numbers().empty()) << "the nil identifier is no failure";
}

TEST_F(AdminTest, SetFactoryReplacesAndAnswersThePreviousOne) {
    // The former factory is the answer, so a caller could put it back. The new one serves the
    // proxies made from now on: an identifier of class Part now gives an Other_proxy.
    EXPECT_EQ(admin()->setFactory(kPartInfo, &makeOther), &makePart);
    ORB_object made(newId("Part", kLocalImp));
    EXPECT_NE(made.castTo(typeid(Other_proxy)), nullptr);
    ORB_ClassInfo unknown = {"Missing", "Missing", 1, kTestMethods, {0, 0, 0}};
    // Null could also mean that the class had no factory before, so message 120032 is what marks
    // the failure.
    EXPECT_EQ(admin()->setFactory(unknown, &makePart), nullptr);
    EXPECT_EQ(numbers(), std::vector<int>{120032});
}

TEST_F(AdminTest, TheFirstRegistrationOfAClassNameWins) {
    // The fixture's admin has its registry already, so it goes first. The class list is then
    // emptied and given two claims to the name Part before fillRegistry takes it over.
    ORB_admin::destroy();
    ORB_clearClassList();
    ORB_registerClass(kPartInfo, typeid(Part_proxy), &makePart);
    ORB_registerClass(kPartInfo, typeid(Other_proxy), &makeOther);
    // The new admin does not have the seam that was set on the destroyed one, so it is set again.
    ORB_admin::instance()->setRemoteSeam(&remote);
    ORB_admin::instance()->fillRegistry();
    BindingDef* binding = admin()->bindingFor("Part");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->factory, &makePart);
    EXPECT_EQ(*binding->type, typeid(Part_proxy));
    EXPECT_NE(admin()->bindingFor("ORB_class"), nullptr) << "the ORB's own class is always there";
    EXPECT_EQ(admin()->bindingFor("Widget"), nullptr);
}

TEST_F(AdminTest, BeforeTheRegistryIsFilledEveryLookUpFails) {
    ORB_admin::destroy();
    // instance() makes the admin but leaves its registry empty. Until fillRegistry runs, even Part
    // is treated like a descriptor that was never registered: 120044, then 120043.
    EXPECT_EQ(ORB_admin::instance()->findOrCreateProxy(kPartInfo, newId("Part", 1)), nullptr);
    EXPECT_EQ(numbers(), (std::vector<int>{120044, 120043}));
}

TEST_F(AdminTest, MethodRowsAreFoundByIndex) {
    const ORB_MethodEntry* row = kPartInfo.method(1);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->signature, "touch()");
    // An index without a row gives null and one message. Its severity is FATAL, yet the call
    // returns, so callers have to check the pointer.
    EXPECT_EQ(kPartInfo.method(9), nullptr);
    ASSERT_EQ(numbers(), std::vector<int>{120045});
    EXPECT_EQ(errors().at(0).severity(), FATAL);
}

TEST_F(AdminTest, PoliciesChooseTheKindOfRemoteImplementation) {
    // The kind counts only where made is true; in the last row it is a filler that is not
    // compared.
    struct Case {
        uint16_t policy;
        bool made;
        ORB_RemoteSeam::RemoteKind kind;
    } cases[] = {
        {kPolicyShared, true, ORB_RemoteSeam::kShared},
        {kPolicyUnshared, true, ORB_RemoteSeam::kObject},
        {kPolicyExternal, true, ORB_RemoteSeam::kShared},
        {kPolicyBroker, true, ORB_RemoteSeam::kBroker},
        {kPolicyPerMethod, false, ORB_RemoteSeam::kShared},
    };
    implemId_t id = kRemoteImp;
    for (const Case& c : cases) {
        remote.kinds.clear();
        // The increment gives each row its own id, so no row meets the entry that an earlier one
        // left in the directory.
        Implementation* made = admin()->addImplementation(describe(++id, "svc", c.policy));
        EXPECT_EQ(made != nullptr, c.made) << c.policy;
        if (c.made) {
            EXPECT_EQ(remote.kinds, std::vector<ORB_RemoteSeam::RemoteKind>{c.kind});
            EXPECT_EQ(admin()->remoteEntryFor(id), made);
        } else {
            // This row comes last and nothing clears the list in between, so a single 120012 also
            // shows that the rows before it added no message.
            EXPECT_EQ(numbers(), std::vector<int>{120012});
        }
    }
    // A complete descriptor was given each time, so there was nothing to ask the broker.
    EXPECT_EQ(remote.brokerQuestions, 0);
}

TEST_F(AdminTest, RemovingAnImplementationDeletesItAndAnUnknownOneFails) {
    admin()->addImplementation(describe(kRemoteImp, "svc", kPolicyShared));
    EXPECT_EQ(admin()->removeImplementation(kRemoteImp), 0);
    EXPECT_EQ(remote.deletions, 1);
    // The entry is already gone, so the second removal answers -1 and reports 120070 and 120033.
    EXPECT_EQ(admin()->removeImplementation(kRemoteImp), -1);
    ASSERT_EQ(numbers(), (std::vector<int>{120070, 120033}));
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("8.1"), std::string::npos);
}

TEST_F(AdminTest, ALocalImplementationServesBeforeARemoteOne) {
    FakeImplementation* local = addLocal(kLocalImp);
    OBID id = newId("Part", kLocalImp);
    EXPECT_EQ(admin()->implementationFor(id), local);
    // One directory entry serves both questions: implementationFor answers the entry itself,
    // localImplementationFor the local part it holds.
    EXPECT_EQ(admin()->localImplementationFor(id), local->local());
    EXPECT_EQ(admin()->remoteImplementationFor(newId("Part", kRemoteImp)), nullptr);
    EXPECT_EQ(numbers(), (std::vector<int>{120071, 120033})) << "asked the broker, which said no";
}

TEST_F(AdminTest, AnUnknownImplementationIsLearntFromTheBrokerOnce) {
    // Prepares only the broker's answer; the admin's own directory stays without this
    // implementation until the first look-up.
    brokerKnows(describe(kRemoteImp, "svc", kPolicyShared));
    OBID id = newId("Part", kRemoteImp);
    Implementation* first = admin()->implementationFor(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(admin()->implementationFor(id), first);
    EXPECT_EQ(admin()->remoteImplementationFor(id), first->remote());
    EXPECT_EQ(admin()->localImplementationFor(id), nullptr);
    // Four look-ups were made but only the first asked the broker. The others, including the one
    // for a local part that is not there, were answered from the directory.
    EXPECT_EQ(remote.brokerQuestions, 1);
}

TEST_F(AdminTest, ImplementationByNameKeepsOrReplacesAsTheBrokerDescribes) {
    const ImpDescriptor known = describe(kRemoteImp, "svc", kPolicyShared, "hosta");
    // The admin starts with the descriptor known, and now is what the broker says afterwards. A
    // new id or policy replaces the entry. A new host does so only with kHostFixed: hostb without
    // that flag keeps the old entry.
    struct Case {
        const char* what;
        ImpDescriptor now;
        bool kept;
    } cases[] = {
        {"unchanged", known, true},
        {"another host, host not fixed", describe(kRemoteImp, "svc", kPolicyShared, "hostb"), true},
        {"another id", describe(kRemoteImp + 1, "svc", kPolicyShared), false},
        {"another policy", describe(kRemoteImp, "svc", kPolicyUnshared), false},
        {"another host, host fixed",
         describe(kRemoteImp, "svc", kPolicyShared, "hostb", ImpDescriptor::kHostFixed), false},
    };
    for (const Case& c : cases) {
        // Each row begins with a new admin, as the entry left by the row before would otherwise be
        // found under the same name.
        ORB_admin::destroy();
        // Reset after destroy(), so that deletions made while the old admin goes are not counted
        // for this row.
        remote.deletions = 0;
        admin()->setRemoteSeam(&remote);
        Implementation* before = admin()->addImplementation(known);
        brokerKnows(c.now);
        Implementation* after = admin()->implementationByName("svc");
        ASSERT_NE(after, nullptr) << c.what;
        // The deletion count tells kept from replaced; the old object's address is compared
        // only while it is alive (a new object may take over a freed one's address).
        EXPECT_EQ(remote.deletions, c.kept ? 0 : 1) << c.what;
        if (remote.deletions == 0) {
            EXPECT_EQ(after, before) << c.what;
        }
        EXPECT_EQ(after->implemId(), c.now.implemId) << c.what;
        // A kept entry holds on to its old policy and flags, a replaced one takes the broker's.
        // The id can be compared with the broker's either way, because the kept rows do not change
        // it.
        EXPECT_EQ(after->policy(), c.kept ? known.policy : c.now.policy) << c.what;
        EXPECT_EQ(after->flags(), c.kept ? known.flags : c.now.flags) << c.what;
        EXPECT_EQ(admin()->remoteEntryFor(c.now.implemId), after) << c.what;
    }
}

TEST_F(AdminTest, AServiceTheBrokerDoesNotKnowIsDropped) {
    int deletions = 0;
    // Has a counter of its own, so its deletion can be seen from outside. The test must not delete
    // it: once entered, it is deleted by the admin when the look-up by name drops it.
    auto* local = new FakeImplementation(describe(kLocalImp, "gone", kPolicyShared), true, &deletions);
    admin()->enterLocalImplementation(local);
    EXPECT_EQ(admin()->implementationByName("gone"), nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(numbers(), (std::vector<int>{120072, 120033}));
    // The entry must be gone under its id as well as its name, or this look-up would reach a
    // deleted object.
    EXPECT_EQ(admin()->localImplementationFor(newId("Part", kLocalImp)), nullptr);
}

TEST_F(AdminTest, GetAddrForAsksTheBrokerOfTheHost) {
    // Binding comes first because it gives brokerId() the value with which the seam is expected to
    // be asked.
    ASSERT_EQ(admin()->bindBroker(), 0);
    OBID target = newId("Part", kRemoteImp);
    AddrDescriptor out;
    // A marked answer that has to come back unchanged, which shows that getAddrFor hands on the
    // seam's result.
    remote.addrResult = 3;
    EXPECT_EQ(admin()->getAddrFor("hostc", target, 5, "udp", out), 3);
    EXPECT_EQ(remote.askedHost, "hostc");
    EXPECT_EQ(remote.askedBroker, ORB_admin::brokerId());
    EXPECT_EQ(remote.askedObject, target);
    EXPECT_EQ(remote.askedMethod, 5u);
    EXPECT_EQ(remote.askedProtocol, "udp");
}

TEST_F(AdminTest, OpenBindsTheBrokerFromTheInstallationSetting) {
    ASSERT_EQ(admin()->open(), 0);
    OBID expected;
    // Has to match the text of the setting under kBrokerIdKey; whoever changes that setting has to
    // change this line too.
    ASSERT_EQ(expected.fromString("Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA"), 0);
    EXPECT_EQ(ORB_admin::brokerId(), expected);
    ASSERT_FALSE(admin()->broker().isNull());
    EXPECT_EQ(admin()->broker().get()->id(), expected);
    // Binding also enters the broker in the directory under its own id, so a look-up for it need
    // not ask the very broker it is looking for.
    Implementation* broker = admin()->remoteEntryFor(expected.implemId);
    ASSERT_NE(broker, nullptr);
    EXPECT_EQ(broker->name(), String(ORB_admin::kBrokerService));
    EXPECT_EQ(broker->policy(), kPolicyBroker);
    EXPECT_EQ(broker->descriptor().protocol, String("udp"));
    EXPECT_EQ(broker->descriptor().report, -1);
    EXPECT_EQ(broker->descriptor().probeWindow, 10);
    EXPECT_EQ(remote.kinds, std::vector<ORB_RemoteSeam::RemoteKind>{ORB_RemoteSeam::kBroker});
}

TEST_F(AdminTest, ABrokerIdentifierThatDoesNotParseIsFatal) {
    ZQUBEnvironment* environment = ZQUBEnvironment::instance();
    // The setting belongs to the whole process and other tests bind the broker from it, so its
    // text is read before the change.
    const String saved = environment->getVar(ORB_admin::kBrokerIdKey)->value();
    environment->set(ORB_admin::kBrokerIdKey, "not an identifier", 0);
    EXPECT_EQ(admin()->open(), -1);
    ASSERT_EQ(numbers(), std::vector<int>{120019});
    EXPECT_EQ(errors().at(0).severity(), FATAL);
    environment->set(ORB_admin::kBrokerIdKey, saved, 0);
}

TEST_F(AdminTest, TheNameServerIsBoundOnFirstUse) {
    // Nothing was opened or bound before this, so the first call does the binding. The second one
    // has to answer an equal handle.
    ORB_object first = admin()->nameServer();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.get()->id().className, String("NameServer"));
    EXPECT_EQ(first.get()->id(), ORB_admin::nameServerId());
    EXPECT_EQ(admin()->nameServer(), first);
}

TEST_F(AdminTest, IdentifierTextsGiveHandlesAndBack) {
    ORB_object object(newId("Part", kLocalImp));
    ORB_object again = ORB_object::fromString(object.idString());
    EXPECT_EQ(again, object);
    // A null handle gives the text of the nil identifier, so idString() can be called without a
    // check.
    EXPECT_EQ(ORB_object().idString(), OBID::nil().asString());
    // Text that does not parse gives a null handle, and message 120015 quotes the text.
    EXPECT_TRUE(ORB_object::fromString("no identifier").isNull());
    ASSERT_EQ(numbers(), std::vector<int>{120015});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("no identifier"), std::string::npos);
}

TEST_F(AdminTest, CreateMakesABrandNewObjectOfTheClass) {
    // The last argument ends up in the extra field of the new identifier.
    ORB_object made = ORB_object::create(kPartInfo, kLocalImp, 3);
    ASSERT_NE(made.castTo(typeid(Part_proxy)), nullptr);
    EXPECT_EQ(made.get()->id().implemId, kLocalImp);
    EXPECT_EQ(made.get()->id().extra, 3u);
    // Without a descriptor the object gets the ORB's own class, ORB_class.
    ORB_object plain = ORB_object::create(kLocalImp, 0);
    EXPECT_EQ(plain.get()->id().className, String("ORB_class"));
    EXPECT_NE(plain, made);
}

TEST_F(AdminTest, HandlesCountReferencesAndTheLastReleaseDeletes) {
    OBID id = newId("Part", kLocalImp);
    ORB_object a(id);
    // get() lends the pointer without taking a reference, so the count is 1 and the pointer is
    // good only as long as some handle holds the proxy.
    ORB_proxy* proxy = a.get();
    EXPECT_EQ(proxy->referenceCount(), 1);
    {
        ORB_object b = a;
        ORB_object c;
        c = b;
        EXPECT_EQ(proxy->referenceCount(), 3);
        // Assigning a handle to itself must leave the count at 3, one each for a, b and c. An
        // extra reference would keep the proxy forever, an extra release would delete it too
        // early.
        c = std::as_const(c);
        EXPECT_EQ(proxy->referenceCount(), 3);
    }
    EXPECT_EQ(proxy->referenceCount(), 1);
    // The pointer is passed as its RTTI base, so fromObject has to find the ORB_proxy part again
    // from the run-time type.
    ORB_object fromRtti = ORB_object::fromObject(static_cast<RTTI*>(rtti_cast<Part_proxy>(proxy)));
    EXPECT_EQ(fromRtti, a);
    // This handle holds a reference too and has to let go first, or the proxy would outlive the
    // next assignment.
    fromRtti = nullptr;
    // Assigning a nil identifier empties the handle. That was the last reference, so the proxy is
    // deleted and can no longer be found.
    a = OBID();
    EXPECT_EQ(ORB_admin::findProxy(id), nullptr);
}

TEST_F(AdminTest, ResetAllCallsEveryProxysReservedOperation) {
    // The two handles keep their proxies alive during the walk; a proxy without a reference would
    // already be deleted and could not be counted.
    Part kept(newId("Part", kLocalImp));
    Widget other(newId("Widget", kLocalImp));
    EXPECT_EQ(admin()->objects().resetAll(), 0);
    EXPECT_EQ(kept.get()->resets, 1);
    EXPECT_EQ(other.get()->resets, 1);
    // The one reference is the handle's own, so the walk has given back whatever it took.
    EXPECT_EQ(kept.get()->referenceCount(), 1);
}

TEST_F(AdminTest, WithoutTheRemoteSideRemoteStepsFailAsInternalErrors) {
    admin()->setRemoteSeam(nullptr);
    // Other tests add the same descriptor with success, so null and 120017 come from the missing
    // seam alone.
    EXPECT_EQ(admin()->addImplementation(describe(kRemoteImp, "svc", kPolicyShared)), nullptr);
    ASSERT_EQ(numbers(), std::vector<int>{120017});
    EXPECT_EQ(errors().at(0).severity(), INTERNAL);
}

}  // namespace

}  // namespace orb_admin_test
