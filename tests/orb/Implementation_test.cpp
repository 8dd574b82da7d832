// The implementation base: setters writing "<variable>__<name>" with mode PW, the call
// time-out read per host and written per name, setParameters, and the parameter view with its
// texts and failures.
#include "orb/Implementation.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_Parameters.h"
#include "orb/TimeValue.h"
#include "ConfigurationScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace implementation_test {

namespace {

using orbtest::ConfigurationScope;

constexpr implemId_t kId = (12u << 16) | 3;

// After the policy come linger 1, report 60, maximum instances -1, maximum clients -1, probe
// minimum samples 4, probe window 10, probe maximum delay 5, probe time-out 10 and the flags. Many
// expectations below rest on these numbers, for instance "4 10" for probe_control.
ImpDescriptor serviceDescriptor() {
    return ImpDescriptor(kId, "svc", "hosta", "tcp", kPolicyShared, 1, 60, -1, -1, 4, 10, 5, 10, 0);
}

// A concrete implementation; its host look-up and its linger setter can be made to push.
class TestImplementation : public Implementation {
public:
    explicit TestImplementation(const ImpDescriptor& d = serviceDescriptor()) : Implementation(d) {}
    // The host is answered even when a message is pushed, so a caller can notice the failure only
    // by looking at the error stack.
    const String& host() override {
        if (hostPushes) ExceptionHandler::instance().add(ERROR, 120033);
        return descriptor_.host;
    }
    int setHost(const String& host) override {
        descriptor_.host = host;
        return 0;
    }
    const String& protocol() override { return descriptor_.protocol; }
    int setProtocol(const String& protocol) override {
        descriptor_.protocol = protocol;
        return 0;
    }
    // Answering null for both remote() and local() keeps the tests on what the base class does by
    // itself.
    RemoteImp* remote() override { return nullptr; }
    LocalImp* local() override { return nullptr; }
    void subscribe(ORB_proxy*) override {}
    // The push comes first and the base setter still runs, so the field and the variable change
    // although the call counts as failed. A void setter has no other way to report than the error
    // stack.
    void setLinger(long seconds) override {
        if (lingerPushes) ExceptionHandler::instance().add(ERROR, 120033);
        Implementation::setLinger(seconds);
    }

    bool hostPushes = false;
    bool lingerPushes = false;
};

class ImplementationTest : public ::testing::Test {
protected:
    // The error stack is one instance shared by the whole program. It is cleared before a test so
    // that counts start at zero, and again afterwards so that nothing leaks into the next one.
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    // The numbers come in the order they were pushed, oldest first, so a cause stands before the
    // message that reports its consequence.
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }

    // Members are built in declaration order and destroyed in reverse, so the configuration scope
    // is there for the whole life of the implementation.
    ConfigurationScope configuration;
    TestImplementation implementation;
};

TEST_F(ImplementationTest, ConstructionCopiesTheDescriptionAndStartsWithTheNilObject) {
    const ImpDescriptor& d = implementation.descriptor();
    EXPECT_EQ(implementation.implemId(), kId);
    EXPECT_EQ(implementation.name(), String("svc"));
    EXPECT_EQ(d.host, String("hosta"));
    EXPECT_EQ(d.protocol, String("tcp"));
    EXPECT_EQ(d.linger, 1);
    EXPECT_EQ(d.report, 60);
    EXPECT_EQ(d.probeMinSamples, 4);
    EXPECT_EQ(d.probeTimeout, 10);
    EXPECT_TRUE(implementation.object().isNil());
}

TEST_F(ImplementationTest, EachSetterStoresItsFieldAndWritesItsVariableUnderTheName) {
    struct Case {
        const char* what;
        std::function<void(Implementation&)> set;
        std::function<long(const ImpDescriptor&)> field;
        long expected;
        const char* variable;
        const char* text;
    };
    // Each row pairs a setter with the field and the variable it must change. The minimum samples
    // share ZQ_probe_control with the window, hence "6 10": the new 6 and the untouched window of
    // 10. The probe time-out uses the largest signed 32-bit value to show that it is neither cut
    // nor changed on its way to text.
    const std::vector<Case> cases = {
        {"linger", [](Implementation& i) { i.setLinger(7); },
         [](const ImpDescriptor& d) { return d.linger; }, 7, "ZQ_orb_linger__svc", "7"},
        {"report", [](Implementation& i) { i.setReport(-1); },
         [](const ImpDescriptor& d) { return d.report; }, -1, "ZQ_orb_report__svc", "-1"},
        {"max instances", [](Implementation& i) { i.setMaxInstances(1); },
         [](const ImpDescriptor& d) { return long(d.maxInstances); }, 1,
         "ZQ_orb_maxinstances__svc", "1"},
        {"max clients", [](Implementation& i) { i.setMaxClients(250); },
         [](const ImpDescriptor& d) { return long(d.maxClients); }, 250,
         "ZQ_orb_maxclients__svc", "250"},
        {"probe max delay", [](Implementation& i) { i.setProbeMaxDelay(30); },
         [](const ImpDescriptor& d) { return d.probeMaxDelay; }, 30, "ZQ_probe_maxdelay__svc",
         "30"},
        {"probe time-out", [](Implementation& i) { i.setProbeTimeout(2147483647L); },
         [](const ImpDescriptor& d) { return d.probeTimeout; }, 2147483647L,
         "ZQ_probe_timeout__svc", "2147483647"},
        {"probe minimum samples", [](Implementation& i) { i.setProbeMinSamples(6); },
         [](const ImpDescriptor& d) { return long(d.probeMinSamples); }, 6,
         "ZQ_probe_control__svc", "6 10"},
    };
    for (const Case& c : cases) {
        // A new implementation for each row keeps the fields of one row out of the next. The
        // shared configuration does no harm, since no two rows write the same variable.
        TestImplementation fresh;
        c.set(fresh);
        EXPECT_EQ(c.field(fresh.descriptor()), c.expected) << c.what;
        EXPECT_EQ(configuration.value(c.variable), String(c.text)) << c.what;
        EXPECT_EQ(configuration.mode(c.variable), ZQVar::PW) << c.what;
    }
    EXPECT_EQ(errors().count(), 0);
}

// The counterpart of the minimum samples row: the window changes to 20, and the 4 is taken from
// the description so that the shared variable stays complete.
TEST_F(ImplementationTest, ProbeWindowWritesBothProbeControlValues) {
    implementation.setProbeWindow(20);
    EXPECT_EQ(configuration.value("ZQ_probe_control__svc"), String("4 20"));
    EXPECT_EQ(implementation.descriptor().probeWindow, 20);
    EXPECT_EQ(implementation.descriptor().probeMinSamples, 4);
}

// The suffix is the implementation's name, "svc". A setter that used the host, or wrote the
// variable without a suffix, would change the value for other implementations too.
TEST_F(ImplementationTest, SettersNeverTouchThePlainVariableOrTheHostVariable) {
    configuration.put("ZQ_orb_linger", "1");
    implementation.setLinger(9);
    EXPECT_EQ(configuration.value("ZQ_orb_linger"), String("1"));
    EXPECT_EQ(configuration.value("ZQ_orb_linger__hosta"), String("<unset>"));
}

// The read-only variable keeps 60 while the description takes 5, so the two may disagree after a
// setter, and neither a result nor a message tells the caller.
TEST_F(ImplementationTest, AWriteTheConfigurationRefusesIsNotReported) {
    configuration.environment().setVar("ZQ_orb_report__svc", "60", ZQVar::RO, false);
    implementation.setReport(5);
    EXPECT_EQ(implementation.descriptor().report, 5);
    EXPECT_EQ(configuration.value("ZQ_orb_report__svc"), String("60"));
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(ImplementationTest, TimeOutIsReadPerHostInMillisecondsWithSixtySecondsForNothing) {
    struct Case {
        const char* plain;    // ZQ_orb_timeout, or null
        const char* perHost;  // ZQ_orb_timeout__hosta, or null
        long seconds;
        long microseconds;
    };
    // The number is in milliseconds: 1500 becomes 1 second and 500000 microseconds. Leading digits
    // count, so "12x" is 12 milliseconds, while "abc" reads as zero. Zero, like a missing
    // variable, means sixty seconds. A value for the host wins over the plain one even when it is
    // zero: "1500" with "0" for the host gives 60 seconds and does not fall back to 1500.
    const Case cases[] = {
        {"1500", nullptr, 1, 500000},
        {"0", nullptr, 60, 0},
        {"abc", nullptr, 60, 0},
        {nullptr, nullptr, 60, 0},
        {"250", nullptr, 0, 250000},
        {"60000", "2500", 2, 500000},
        {"1500", "0", 60, 0},
        {nullptr, "999", 0, 999000},
        {"12x", nullptr, 0, 12000},
    };
    for (const Case& c : cases) {
        // A scope for each row removes the variables of the row before; otherwise the rows that
        // set nothing would still find an old value.
        ConfigurationScope own;
        if (c.plain != nullptr) own.put("ZQ_orb_timeout", c.plain);
        if (c.perHost != nullptr) own.put("ZQ_orb_timeout__hosta", c.perHost);
        const TimeValue timeout = Implementation::timeout(implementation);
        EXPECT_EQ(timeout.seconds(), c.seconds) << (c.plain ? c.plain : "-") << "/"
                                                << (c.perHost ? c.perHost : "-");
        EXPECT_EQ(timeout.microseconds(), c.microseconds) << (c.plain ? c.plain : "-");
    }
}

// The answer is the time-out in force before the call, here the host's 1500 milliseconds. The new
// one is written as 2 * 1000 + 250000 / 1000 = 2250.
TEST_F(ImplementationTest, SetTimeoutWritesMillisecondsUnderTheNameAndAnswersThePrevious) {
    configuration.put("ZQ_orb_timeout__hosta", "1500");
    const TimeValue previous = implementation.setTimeout(TimeValue(2, 250000));
    EXPECT_EQ(previous, TimeValue(1, 500000));
    EXPECT_EQ(configuration.value("ZQ_orb_timeout__svc"), String("2250"));
    EXPECT_EQ(configuration.mode("ZQ_orb_timeout__svc"), ZQVar::PW);
    // Read per host, written per name: the host's value stays in force.
    EXPECT_EQ(Implementation::timeout(implementation), TimeValue(1, 500000));
}

// With the name equal to the host, the variable written is also the one read, so the new value
// takes effect. The first answer is 60 seconds because nothing was set before.
TEST_F(ImplementationTest, SetTimeoutOnAnImplementationNamedLikeItsHostIsSeenNextTime) {
    TestImplementation sameName(
        ImpDescriptor(kId, "hosta", "hosta", "udp", kPolicyShared, 1, 60, -1, -1, 4, 10, 5, 10, 0));
    EXPECT_EQ(sameName.setTimeout(TimeValue(0, 750000)), TimeValue(60, 0));
    EXPECT_EQ(Implementation::timeout(sameName), TimeValue(0, 750000));
}

TEST_F(ImplementationTest, SetParametersAppliesTheEightValuesInOrder) {
    // Apart from the id, everything in this description differs from the fixture's, so a field
    // copied by mistake would show in the checks further down.
    const ImpDescriptor wanted(kId, "other", "hostb", "udp", kPolicyBroker, 3, 120, 1, 8, 2, 6,
                               7, 9, ImpDescriptor::kHostFixed);
    EXPECT_EQ(implementation.setParameters(wanted), 0);
    const ImpDescriptor& d = implementation.descriptor();
    EXPECT_EQ(d.linger, 3);
    EXPECT_EQ(d.report, 120);
    EXPECT_EQ(d.maxInstances, 1);
    EXPECT_EQ(d.maxClients, 8);
    EXPECT_EQ(d.probeMinSamples, 2);
    EXPECT_EQ(d.probeWindow, 6);
    EXPECT_EQ(d.probeMaxDelay, 7);
    EXPECT_EQ(d.probeTimeout, 9);
    // Only the tuning values change; they are written under this implementation's name.
    EXPECT_EQ(d.name, String("svc"));
    EXPECT_EQ(d.host, String("hosta"));
    EXPECT_EQ(d.flags, 0);
    // Minimum samples and window have separate setters but one variable. Each setter writes both
    // numbers, so the text is complete once the second of them has run.
    EXPECT_EQ(configuration.value("ZQ_probe_control__svc"), String("2 6"));
    EXPECT_EQ(configuration.value("ZQ_orb_report__svc"), String("120"));
}

// The setters return nothing, so setParameters learns of the failure from the message pushed
// meanwhile. It neither stops at the failing setter nor undoes anything: the probe time-out, last
// of the eight, is still written.
TEST_F(ImplementationTest, SetParametersFailsWhenASetterPushedAMessage) {
    implementation.lingerPushes = true;
    EXPECT_EQ(implementation.setParameters(serviceDescriptor()), -1);
    // The other setters still ran.
    EXPECT_EQ(configuration.value("ZQ_probe_timeout__svc"), String("10"));
}

// The parameter view.

TEST_F(ImplementationTest, ParametersGiveEveryValueAsText) {
    configuration.put("ZQ_orb_timeout", "2500");
    struct Case {
        const char* name;
        const char* text;
    };
    // Parameter names are the variable names without "ZQ_". The values come from the description,
    // except orb_timeout, which is read from the configuration and given in milliseconds.
    const Case cases[] = {
        {"orb_linger", "1"},     {"orb_timeout", "2500"},  {"orb_report", "60"},
        {"orb_maxinstances", "-1"}, {"orb_maxclients", "-1"}, {"probe_control", "4 10"},
        {"probe_maxdelay", "5"}, {"probe_timeout", "10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(implementation.getParameter(c.name), String(c.text)) << c.name;
    }
    EXPECT_EQ(errors().count(), 0);
}

// The text shows the time-out that is really used, not the variable's own text: zero stands for 60
// seconds, which is 60000 milliseconds.
TEST_F(ImplementationTest, TimeoutParameterOfZeroIsSixtyThousand) {
    configuration.put("ZQ_orb_timeout", "0");
    EXPECT_EQ(implementation.getParameter("orb_timeout"), String("60000"));
}

// A name has to match in full and in case: neither a longer name beginning with "orb_linger" nor
// its upper-case form is accepted. The refused set leaves linger at 1.
TEST_F(ImplementationTest, UnknownParameterPushes120066) {
    EXPECT_EQ(implementation.getParameter("orb_lingering"), String(""));
    EXPECT_EQ(implementation.setParameter("ORB_LINGER", "3"), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120066, 120066}));
    EXPECT_EQ(implementation.descriptor().linger, 1);
}

// Reading the time-out asks for the host, whose look-up pushes 120033 here. The text is dropped
// although a usable host came back, and 120067 follows the cause on the stack.
TEST_F(ImplementationTest, AValueWhoseReadingPushedGivesEmptyTextAnd120067) {
    implementation.hostPushes = true;
    EXPECT_EQ(implementation.getParameter("orb_timeout"), String(""));
    EXPECT_EQ(numbers(), (std::vector<int>{120033, 120067}));
}

TEST_F(ImplementationTest, SettingParametersGoesThroughTheSetters) {
    struct Case {
        const char* name;
        const char* value;
        const char* variable;
        const char* written;
    };
    // Values are read like the time-out, by their leading digits: "12 and more" gives 12 and "x"
    // gives 0. A single number for probe_control is halved, rounding down, to get the samples, and
    // the window is twice that half: 10 gives 5 and 10, 7 gives 3 and 6. Two numbers are taken as
    // they stand.
    const Case cases[] = {
        {"orb_linger", "4", "ZQ_orb_linger__svc", "4"},
        {"orb_timeout", "1500", "ZQ_orb_timeout__svc", "1500"},
        {"orb_report", "-1", "ZQ_orb_report__svc", "-1"},
        {"orb_maxinstances", "1", "ZQ_orb_maxinstances__svc", "1"},
        {"orb_maxclients", "12 and more", "ZQ_orb_maxclients__svc", "12"},
        {"probe_maxdelay", "x", "ZQ_probe_maxdelay__svc", "0"},
        {"probe_timeout", "20", "ZQ_probe_timeout__svc", "20"},
        {"probe_control", "10", "ZQ_probe_control__svc", "5 10"},
        {"probe_control", "7", "ZQ_probe_control__svc", "3 6"},
        {"probe_control", "3 8", "ZQ_probe_control__svc", "3 8"},
    };
    // All rows work on the same implementation, so the probe fields checked after the loop are
    // those of the last row, 3 and 8.
    for (const Case& c : cases) {
        EXPECT_EQ(implementation.setParameter(c.name, c.value), 0) << c.name << " " << c.value;
        EXPECT_EQ(configuration.value(c.variable), String(c.written)) << c.name << " " << c.value;
    }
    EXPECT_EQ(implementation.descriptor().probeMinSamples, 3);
    EXPECT_EQ(implementation.descriptor().probeWindow, 8);
    EXPECT_EQ(implementation.descriptor().maxClients, 12);
    EXPECT_EQ(errors().count(), 0);
}

// Other parameters take text without digits as zero; probe_control refuses it before any setter
// runs, so the variable stays unset. The message number is the one also used for an unknown name.
TEST_F(ImplementationTest, ProbeControlWithoutANumberIsRefusedWith120066) {
    EXPECT_EQ(implementation.setParameter("probe_control", "x"), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120066});
    EXPECT_EQ(configuration.value("ZQ_probe_control__svc"), String("<unset>"));
}

// Both messages remain, the setter's own and then 120068. A result of -1 does not mean that the
// old value was kept: this setter pushes first and then stores the 3.
TEST_F(ImplementationTest, ASetterThatPushedMakesTheSetFailWith120068) {
    implementation.lingerPushes = true;
    EXPECT_EQ(implementation.setParameter("orb_linger", "3"), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120033, 120068}));
}

}  // namespace

}  // namespace implementation_test
