// The serving side of ORBProcess: the host name looked up once for the process (and the
// fallback when the system gives none), the pid and the owner, the installation with or
// without a factory, and the served rows for a target served here and one that is not.
#include "tests/services/ServiceWorld.h"

#include "base/ZQHost.h"
#include "orb/Implementation.h"
#include "services/ORBProcess_impl.h"
#include "services/ORBProcess_proxy.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orbprocess_impl_test {

namespace {

using namespace servicetest;

// Raised by both name sources below and zeroed in SetUp, so a count of 1 after several host()
// calls shows that the later ones reused the first result.
int lookups = 0;

bool countingSource(String& name) {
    ++lookups;
    name = "serverhost";
    return true;
}

// Fails the way a system call does, with errno set before the return: the error pushed for the
// failed lookup is expected to carry this EHOSTUNREACH.
bool nameless(String& /*name*/) {
    ++lookups;
    errno = EHOSTUNREACH;
    return false;
}

// The expected owner, built independently of the implementation from the password entry of the
// effective user; empty when there is no entry. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string loginName() {
    const passwd* entry = ::getpwuid(::geteuid());
    std::string name = entry != nullptr ? entry->pw_name : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The reply body of a list as the server packs it (hex, record marking included).
std::string packed(ORB_Args* list) {
    MemRecStream body(MemRecStream::kEncode);
    body.setPacking(true);
    list->pack(body, ORB_AbstractArgument::kOutput);
    body.endOfRecord();
    return body.good() ? orbtest::toHex(body.unreadData(), body.unreadCount()) : "unpackable";
}

// One record holding the bytes of hex.
std::string record(const std::string& hex) {
    // Eight hex digits and the terminating null. The top bit marks the last fragment of a record
    // and the other bits hold its length in bytes, half the number of hex digits: a packed int has
    // 8 digits, so 4 bytes, and gets the mark 80000004.
    char mark[9];
    std::snprintf(mark, sizeof mark, "%08x", 0x80000000u | static_cast<unsigned>(hex.size() / 2));
    return mark + hex;
}

// The factory handed to install: it builds the same pair of stub and implementation as served(),
// but for whatever identifier the request names.
ORB_proxy* makeProcess(const OBID& id) {
    auto* stub = new ORBProcess_proxy(id);
    stub->setLocalObject(new ORBProcess_impl(stub));
    return stub;
}

class ORBProcessImplTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        lookups = 0;
        // The setter returns the source it replaces, which TearDown puts back. The host name is
        // kept for the whole process, so each test relies on a name found by an earlier one no
        // longer counting once a source is set.
        previous_ = ORBProcess_impl::setHostNameSource(&countingSource);
    }
    void TearDown() override {
        ORBProcess_impl::setHostNameSource(previous_);
        ServiceTest::TearDown();
    }

    // A process object served here: a stub of the identifier with an implementation attached.
    ORBProcess served(uint32_t sequence) {
        const OBID id = idOf("ORBProcess", sequence, kLocalImp);
        auto* stub = new ORBProcess_proxy(id);
        stub->setLocalObject(new ORBProcess_impl(stub));
        return ORBProcess(stub);
    }

    // Runs row method of the ORBProcess served table for target.
    ORB_Args* dispatch(methId_t method, const OBID& target) {
        // The request holds no bytes, so the served function gets only the target to work with.
        // Its result pointer is passed on as it is, null included.
        orbtest::Encoder request;
        orbtest::Decoder in(request.bytes());
        return ORBProcess_servedMethods[method].function(target, in.stream());
    }

private:
    ORBProcess_impl::HostNameSource previous_ = nullptr;
};

TEST_F(ORBProcessImplTest, TheHostIsLookedUpOnceForEveryObjectOfTheProcess) {
    ORBProcess_impl first(nullptr);
    // A second object tells a name kept per process from one kept per object: with the latter the
    // count would be 2.
    ORBProcess_impl second(nullptr);
    EXPECT_EQ(first.host(), "serverhost");
    EXPECT_EQ(first.host(), "serverhost");
    EXPECT_EQ(second.host(), "serverhost");
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ORBProcessImplTest, WithoutANameFromTheSystemTheSystemErrorIsPushedAndLocalhostUsed) {
    ORBProcess_impl::setHostNameSource(&nameless);
    ORBProcess_impl process(nullptr);
    EXPECT_EQ(process.host(), kLocalHostName);
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(0).number(), EHOSTUNREACH);
    // The second call must neither ask again nor push again, so both the lookups and the errors
    // stay at 1.
    EXPECT_EQ(process.host(), kLocalHostName);
    EXPECT_EQ(lookups, 1) << "the fallback is kept like a name";
    EXPECT_EQ(errors().count(), 1);
}

TEST_F(ORBProcessImplTest, TheSystemsHostIsTheNameZQHostGives) {
    // A null source selects the system's own lookup, so the expected value has to come from
    // ZQ_Host, with the same fallback when it has no name.
    ORBProcess_impl::setHostNameSource(nullptr);
    const ZQ_Host local;
    ORBProcess_impl process(nullptr);
    EXPECT_EQ(process.host(), local.name() != nullptr ? local.name() : kLocalHostName);
}

TEST_F(ORBProcessImplTest, ThePidIsThisProcessAndTheOwnerTheLowerCasedLoginName) {
    ORBProcess_impl process(nullptr);
    EXPECT_EQ(process.pid(), static_cast<int>(::getpid()));
    const std::string login = loginName();
    // Stops here for a user without a password entry, since an empty expected name would prove
    // nothing about the owner.
    ASSERT_FALSE(login.empty()) << "the test runs for a user the password database knows";
    EXPECT_EQ(process.owner(), login.c_str());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ORBProcessImplTest, TheImplementationIsAProcessInterface) {
    ORBProcess_impl process(nullptr);
    RTTI* object = &process;
    EXPECT_EQ(rtti_cast<ORBProcess_impl>(object), &process);
    // The expected pointers go through static_cast because a base class part may lie at another
    // address than the whole object.
    EXPECT_EQ(rtti_cast<ORBProcess_interface>(object), static_cast<ORBProcess_interface*>(&process));
    EXPECT_EQ(rtti_cast<ORB_interface>(object), static_cast<ORB_interface*>(&process));
}

TEST_F(ORBProcessImplTest, TheServedRowsAnswerTheProcessThroughTheStub) {
    ASSERT_EQ(ORBProcess_impl::install(), 0);
    const ORBProcess process = served(1);
    const OBID target = process.get()->id();
    // Rows 1, 2 and 3 answer host, pid and owner. Each body is compared as a complete record, so
    // the length in the mark is checked along with the value.
    EXPECT_EQ(serve(ORBProcess_servedMethods, ORBProcess_servedCount, 1, target).body,
              record(hexOf(String("serverhost"))));
    EXPECT_EQ(serve(ORBProcess_servedMethods, ORBProcess_servedCount, 2, target).body,
              record(hexOf(static_cast<int>(::getpid()))));
    EXPECT_EQ(serve(ORBProcess_servedMethods, ORBProcess_servedCount, 3, target).body,
              record(hexOf(String(loginName().c_str()))));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ORBProcessImplTest, APidRequestForATargetNotServedHereAnswersNullAndResetsTheResult) {
    ASSERT_EQ(ORBProcess_impl::install(), 0);
    const ORBProcess process = served(1);
    // Points at the result object the row reuses, not at a copy, so looking through it after the
    // next dispatch shows what that call left behind.
    ORB_Args* kept = dispatch(2, process.get()->id());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(packed(kept), record(hexOf(static_cast<int>(::getpid()))));

    // Sequence 2 differs from the served object's 1, and install() was given no factory, so
    // nothing can answer for this identifier.
    const OBID stranger = idOf("ORBProcess", 2, kLocalImp);
    EXPECT_EQ(dispatch(2, stranger), nullptr);
    EXPECT_EQ(ORB_admin::findProxy(stranger), nullptr) << "the installed factory makes nothing";
    EXPECT_FALSE(numbers().empty()) << "the request layer reports the unknown target";
    EXPECT_EQ(packed(kept), record(hexOf(0))) << "the static result was reset before the call";
}

TEST_F(ORBProcessImplTest, AnInstalledFactoryMakesTheObjectsOfUnknownIdentifiers) {
    ASSERT_EQ(ORBProcess_impl::install(&makeProcess), 0);
    // No stub is made for sequence 3 beforehand, so an answer can only come from an object the
    // factory builds during the request.
    const OBID target = idOf("ORBProcess", 3, kLocalImp);
    const Served answer = serve(ORBProcess_servedMethods, ORBProcess_servedCount, 2, target);
    EXPECT_TRUE(answer.errors.empty());
    EXPECT_EQ(answer.body, record(hexOf(static_cast<int>(::getpid())))) << "the factory's object answered";
}

TEST_F(ORBProcessImplTest, TheInstallationNeedsTheRegisteredClass) {
    ORB_admin::destroy();
    ORB_clearClassList();
    EXPECT_EQ(ORBProcess_impl::install(), -1);
    // The class list and the ORB were torn down above, so they are set up again before TearDown
    // and the tests that follow.
    freshOrb();
}

}  // namespace

}  // namespace orbprocess_impl_test
