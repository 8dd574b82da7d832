// The rows of the system versions and the version, system and system-version lists served as the
// ORB serves them, over their test implementations: on a system version the version and custom
// level version rows that its table repeats reach its own operations, the others the bases';
// link statuses, file classes, copy modes and conflict rules arrive as the int sent; the bulk
// copy's output starts empty on every call and follows the result; a gone target's scope is 0;
// a string sequence of count 0 arrives empty and one cut short calls nothing; a path arrives as
// its three parts, a version number without white space and cut to 20 characters, an empty
// system name unchanged.
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/CallReplies.h"

#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "orb/ORB_Args.h"
#include "repository/testimpl/SystemList_proxy.h"
#include "repository/testimpl/SystemVersionList_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "orb/ValueArgs.h"

#include <climits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_calls_test {

namespace {

using namespace repositorytest;

// The smallest and largest int and -1 stand beside small values, so a row that checked, clamped or
// narrowed an enumeration on its way in would change at least one of them.
const int kInts[] = {INT_MIN, -1, 0, 2, 7, INT_MAX};

// A system version whose bulk copy answers how many file versions its output held at entry and
// then adds one per input file version.
class CopyingVersion : public SystemVersion_proxy {
public:
    // ORB_proxy can be named here because it is a virtual base: the most derived class constructs
    // it, so the identifier and the present state must be given here and not through
    // SystemVersion_proxy.
    explicit CopyingVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
    using SystemVersion_proxy::copy;
    // Overrides the bulk form alone. The using declaration above keeps the other overloads of copy
    // visible, which this declaration would otherwise hide.
    int copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
             SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied,
             const ConfigVersion& configVersion) override {
        // Must be read before anything is appended, since this number is how the test sees whether
        // the output arrived empty.
        const int atEntry = copied.length;
        // The base still records the arguments in calls70, which the test reads later; its result
        // is dropped in favour of the one computed below.
        SystemVersion_proxy::copy(fileVers, confSpecs, atConflict, copied, configVersion);
        // Writing at index length with a growth of 1 appends, so whatever the output already held
        // would stay in front of the new entries.
        for (int32_t i = 0; i < fileVers.length; ++i) *copied.at(copied.length, 1) = fileVers[i];
        // Hundreds count the calls and the rest is the length at entry: two clean calls give 100
        // and 200, while a second call that still held the two versions of the first would give
        // 202.
        return 100 * ++calls + atEntry;
    }
    // Hides the list of the same name that SystemVersion_proxy fills with the rows reached;
    // through a CopyingVersion pointer, calls is this counter.
    int calls = 0;
};

// The helpers return functions and not bytes: each one writes its arguments when it is run on a
// request's stream, in the order in which the row reads them.
class SystemVersionCallsTest : public RepositoryTest {
protected:
    static Inputs customFileVersion() {
        return [](ORB_ostream& s) { s << CustomFileVersion(idOf("CustomFileVersion", 61)); };
    }
    // The inputs of row 70: file versions, conflict specifications, the rule, the context.
    static Inputs bulkCopy(std::vector<uint32_t> files, std::vector<const char*> specs, int atConflict) {
        // Captures by value because the function runs after bulkCopy has returned. The
        // specifications are copied as pointers only, so callers must pass text that outlives the
        // request, such as literals.
        return [=](ORB_ostream& s) {
            ORB_Sequence<FileVersion> versions;
            for (uint32_t file : files) *versions.at(versions.length, 1) = FileVersion(idOf("FileVersion", file));
            ORB_Sequence<String> texts;
            for (const char* spec : specs) *texts.at(texts.length, 1) = String(spec);
            // The rule goes out as a plain int, which lets a test send values that no enumerator
            // has. The output sequence is not an input and is therefore not written.
            s << versions << texts << atConflict << ConfigVersion(idOf("ConfigVersion", 34));
        };
    }
};

// Each case sends a request under one class's table and compares the class and row the object
// recorded. Version row 4, for example, must be recorded as SystemVersion row 13, while Version
// row 5 stays Version row 5.
TEST_F(SystemVersionCallsTest, TheRepeatedBaseRowsReachTheSystemVersionsOwnOperations) {
    const SystemVersion version(idOf("SystemVersion", 1));
    SystemVersion_proxy* v = version.get();
    const Inputs none;
    const Inputs comments = [](ORB_ostream& s) { s << String("done"); };
    const Inputs nameAndType = [](ORB_ostream& s) { s << String("cfg") << String("tcl"); };
    struct Case {
        const char* className;
        methId_t row;
        Inputs inputs;
        Call reached;
    } cases[] = {
        {"Version", 4, comments, {"SystemVersion", 13}},
        {"SystemVersion", 13, comments, {"SystemVersion", 13}},
        {"CustomLevelVersion", 13, customFileVersion(), {"SystemVersion", 40}},
        {"CustomLevelVersion", 14, customFileVersion(), {"SystemVersion", 41}},
        {"CustomLevelVersion", 15, customFileVersion(), {"SystemVersion", 42}},
        {"CustomLevelVersion", 16, customFileVersion(), {"SystemVersion", 43}},
        {"CustomLevelVersion", 17, customFileVersion(), {"SystemVersion", 44}},
        {"CustomLevelVersion", 10, nameAndType, {"SystemVersion", 45}},
        {"SystemVersion", 42, customFileVersion(), {"SystemVersion", 42}},
        // Rows the system version does not repeat stay with the bases.
        {"CustomLevelVersion", 1, none, {"CustomLevelVersion", 1}},
        {"CustomLevelVersion", 4, nameAndType, {"CustomLevelVersion", 4}},
        {"Version", 5, none, {"Version", 5}},
        {"Version", 8, none, {"Version", 8}},
        {"ItemKeeper", 14, none, {"ItemKeeper", 14}},
    };
    for (const Case& k : cases) {
        // Emptied for each case so that the comparison below also catches a request that reaches
        // two operations. The argument lists such as calls13 are separate and keep growing over
        // the loop.
        v->calls.clear();
        const Reply reply = call(k.className, k.row, idOf("SystemVersion", 1), k.inputs);
        EXPECT_FALSE(reply.body.empty()) << k.className << " " << k.row;
        EXPECT_EQ(v->calls, std::vector<Call>{k.reached}) << k.className << " " << k.row;
        EXPECT_EQ(reply.errors, std::vector<int>{}) << k.className << " " << k.row;
    }
    // Two cases lead to row 13, one through the Version table and one through the system version's
    // own, so two argument records remain after the loop.
    ASSERT_EQ(v->calls13.size(), 2u);
    EXPECT_EQ(v->calls13[0].comments, String("done"));
    // The qualified names pick the base parts' own records. They must stay empty, or the base
    // operation has run for a row that the system version repeats.
    EXPECT_TRUE(v->Version_proxy::calls4.empty());
    EXPECT_TRUE(v->CustomLevelVersion_proxy::calls15.empty());
}

TEST_F(SystemVersionCallsTest, TheFreezeUnderTheVersionTableAnswersTheSystemVersionsResult) {
    const SystemVersion version(idOf("SystemVersion", 2));
    // The two answers differ so that the reply tells which operation ran: -1 travels as ffffffff,
    // whereas the Version part's answer would give 00000004.
    version.get()->answer13 = -1;
    version.get()->Version_proxy::answer4 = 4;
    EXPECT_EQ(call("Version", 4, idOf("SystemVersion", 2), [](ORB_ostream& s) { s << String("x"); }).body,
              "80000004" "ffffffff");
}

TEST_F(SystemVersionCallsTest, EnumerationsArriveAsTheIntSent) {
    const SystemVersion version(idOf("SystemVersion", 3));
    SystemVersion_proxy* v = version.get();
    const FileVersion file(idOf("FileVersion", 40));
    const GroupVersion group(idOf("GroupVersion", 41));
    const ConfigVersion context(idOf("ConfigVersion", 34));
    // Each value goes through six rows, once per row, so entry i of every argument list below
    // belongs to kInts[i].
    for (int value : kInts) {
        call("SystemVersion", 25, idOf("SystemVersion", 3), [&](ORB_ostream& s) { s << file << value; });
        call("SystemVersion", 56, idOf("SystemVersion", 3), [&](ORB_ostream& s) { s << group << value; });
        // The scope phase is sent as 3 here and as 2 in row 22. It is an int like the file class,
        // and the fixed values reveal the two being swapped.
        call("SystemVersion", 21, idOf("SystemVersion", 3), [&](ORB_ostream& s) {
            s << String("Pump") << String("class") << 3 << String("diagram") << value << context;
        });
        call("SystemVersion", 22, idOf("SystemVersion", 3),
             [&](ORB_ostream& s) { s << Item(idOf("Item", 42)) << 2 << String("diagram") << value << context; });
        call("SystemVersion", 57, idOf("SystemVersion", 3), [&](ORB_ostream& s) {
            s << group << SystemVersion(idOf("SystemVersion", 4)) << context << context << value;
        });
        // Both sequences are empty, so the rule is read directly after two counts of 0.
        call("SystemVersion", 70, idOf("SystemVersion", 3), bulkCopy({}, {}, value));
    }
    const size_t n = std::size(kInts);
    // These are assertions and not expectations because the loop below indexes all six lists up to
    // n.
    ASSERT_EQ(v->calls25.size(), n);
    ASSERT_EQ(v->calls56.size(), n);
    ASSERT_EQ(v->calls21.size(), n);
    ASSERT_EQ(v->calls22.size(), n);
    ASSERT_EQ(v->calls57.size(), n);
    ASSERT_EQ(v->calls70.size(), n);
    for (size_t i = 0; i < n; ++i) {
        // Compared as int, since several of the values sent need not match any enumerator.
        EXPECT_EQ(static_cast<int>(v->calls25[i].status), kInts[i]);
        EXPECT_EQ(v->calls25[i].version, file);
        EXPECT_EQ(static_cast<int>(v->calls56[i].status), kInts[i]);
        EXPECT_EQ(v->calls56[i].version, group);
        EXPECT_EQ(static_cast<int>(v->calls21[i].fileClass), kInts[i]);
        EXPECT_EQ(v->calls21[i].scopePhase, 3);
        EXPECT_EQ(v->calls21[i].itemType, String("class"));
        EXPECT_EQ(static_cast<int>(v->calls22[i].fileClass), kInts[i]);
        EXPECT_EQ(v->calls22[i].scopePhase, 2);
        EXPECT_EQ(static_cast<int>(v->calls57[i].mode), kInts[i]);
        EXPECT_EQ(v->calls57[i].fromSv, SystemVersion(idOf("SystemVersion", 4)));
        EXPECT_EQ(static_cast<int>(v->calls70[i].atConflict), kInts[i]);
    }
}

// Both requests go to the same object, so its counter tells them apart, and the different inputs
// (43 and 44, then 45) show whether entries of the first output turn up in the second.
TEST_F(SystemVersionCallsTest, TheBulkCopysOutputStartsEmptyAndFollowsItsCallsResult) {
    CopyingVersion* v = new CopyingVersion(idOf("SystemVersion", 5));
    const SystemVersion version(v);
    const Reply first = call("SystemVersion", 70, idOf("SystemVersion", 5), bulkCopy({43, 44}, {"a"}, 1));
    const Reply second = call("SystemVersion", 70, idOf("SystemVersion", 5), bulkCopy({45}, {}, 1));
    struct Expected {
        const Reply* reply;
        int result;
        std::vector<uint32_t> copied;
    } expected[] = {{&first, 100, {43, 44}}, {&second, 200, {45}}};
    for (const Expected& e : expected) {
        EXPECT_EQ(e.reply->errors, std::vector<int>{});
        const auto in = e.reply->decoder();
        // Both start at -1, a value neither may have, so a failed read cannot pass for an expected
        // one.
        int result = -1, count = -1;
        // The result comes first and the output sequence after it, beginning with its count.
        in->stream() >> result >> count;
        EXPECT_EQ(result, e.result) << "the output held nothing at entry";
        ASSERT_EQ(count, static_cast<int>(e.copied.size()));
        // Each file version as a reference (with its image the first time, being served here).
        for (uint32_t file : e.copied) {
            FileVersion copied;
            in->stream() >> copied;
            EXPECT_EQ(copied, FileVersion(idOf("FileVersion", file)));
        }
        ASSERT_TRUE(in->stream().good());
        // Equality with the payload's size proves that everything was consumed: an extra entry or
        // a trailing argument would leave the position short of the end.
        EXPECT_EQ(in->position(), e.reply->payload.size()) << "nothing follows the copied file versions";
    }
    ASSERT_EQ(v->calls70.size(), 2u);
    EXPECT_EQ(v->calls70[0].configVersion, ConfigVersion(idOf("ConfigVersion", 34)));
}

TEST_F(SystemVersionCallsTest, TheScopeTravelsAsFourBytesAndAGoneTargetsIsZero) {
    const SystemVersion present(idOf("SystemVersion", 6));
    // The reply is a header whose low part gives the length, 4 bytes, followed by the scope's
    // numeric value, 3.
    present.get()->answer64 = Item::SystemScope;
    EXPECT_EQ(call("SystemVersion", 64, idOf("SystemVersion", 6)).body, "80000004" "00000003");

    const SystemVersion gone(idOf("SystemVersion", 7));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    // An answer is prepared although the operation must not run; the empty calls64 below shows
    // that the zero in the reply did not come from it.
    gone.get()->answer64 = Item::FileScope;
    const Reply reply = call("SystemVersion", 64, idOf("SystemVersion", 7));
    // The caller still gets a complete four-byte result along with the error number, so decoding a
    // reply for a deleted target works as for a present one.
    EXPECT_EQ(reply.body, "80000004" "00000000");
    EXPECT_EQ(reply.errors, std::vector<int>{120064});
    EXPECT_TRUE(gone.get()->calls64.empty());
}

TEST_F(SystemVersionCallsTest, ConflictSpecificationsOfCountZeroArriveEmptyAndCutShortCallNothing) {
    const SystemVersion version(idOf("SystemVersion", 8));
    SystemVersion_proxy* v = version.get();
    // The request with two specifications goes first, so the length 0 seen in the second call also
    // shows that nothing is carried over from one request to the next.
    call("SystemVersion", 70, idOf("SystemVersion", 8), bulkCopy({43}, {"keep", "mine"}, 0));
    call("SystemVersion", 70, idOf("SystemVersion", 8), bulkCopy({43}, {}, 0));
    ASSERT_EQ(v->calls70.size(), 2u);
    EXPECT_EQ(v->calls70[0].confSpecs.length, 2);
    EXPECT_EQ(v->calls70[0].confSpecs[1], String("mine"));
    EXPECT_EQ(v->calls70[1].confSpecs.length, 0);

    // The count 2 and one string: the request fails before any operation runs.
    const Reply cut = call("SystemVersion", 70, idOf("SystemVersion", 8), [](ORB_ostream& s) {
        s << ORB_Sequence<FileVersion>() << 2 << String("keep");
    });
    EXPECT_EQ(cut.errors, std::vector<int>{120018});
    // Still the two calls from above: the arguments are decoded completely before the operation is
    // called, so a broken request leaves no trace on the object.
    EXPECT_EQ(v->calls70.size(), 2u);
    ASSERT_NE(cut.list, nullptr);
    // The specifications are the second input but sit at index 2 of the argument list. The cast
    // yields null for an argument of another type, hence the check before it is used.
    const auto* specs = dynamic_cast<ORB_StringValuedSeqArg*>(cut.list->list[2]);
    ASSERT_NE(specs, nullptr);
    // The one string that did arrive is not kept: after the failure the argument holds an empty
    // sequence, not a partly filled one.
    EXPECT_EQ(specs->value.length, 0);
}

TEST_F(SystemVersionCallsTest, APathArrivesAsItsThreeParts) {
    const SystemVersion version(idOf("SystemVersion", 9));
    SystemVersion_proxy* v = version.get();
    v->answer35 = ExternalLink(idOf("ExternalLink", 46));
    // Five strings are sent for three parameters: the name, the type, and then the path as
    // directory, name and extension. The path has no header or count of its own, so the order
    // alone separates its parts.
    const Reply reply = call("SystemVersion", 35, idOf("SystemVersion", 9), [](ORB_ostream& s) {
        s << String("spec") << String("doc") << String("/docs") << String("spec") << String("txt");
    });
    ASSERT_EQ(v->calls35.size(), 1u);
    EXPECT_EQ(v->calls35[0].name, String("spec"));
    EXPECT_EQ(v->calls35[0].path.dir(), String("/docs"));
    EXPECT_EQ(v->calls35[0].path.name(), String("spec"));
    EXPECT_EQ(v->calls35[0].path.ext(), String("txt"));
    OBID id;
    reply.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("ExternalLink", 46));
    // Puts a null handle back, so the object no longer refers to the external link when the test
    // ends.
    v->answer35 = ExternalLink();
}

TEST_F(SystemVersionCallsTest, AVersionNumberArrivesWithoutWhiteSpaceAndCutToTwentyCharacters) {
    const SystemVersionList list(idOf("SystemVersionList", 10));
    SystemVersionList_proxy* l = list.get();
    l->answer1 = SystemVersion(idOf("SystemVersion", 11));
    // The long number has 23 characters: 1 to 9 with their dots take 17, ".10" brings it to 20,
    // and ".11" is lost. In the second case blanks and the tab vanish inside the number as well as
    // at its ends.
    struct Case {
        const char* sent;
        const char* arrived;
    } cases[] = {
        {"1.2", "1.2"},
        {" 1 .2\t.3 ", "1.2.3"},
        {"1.2.3.4.5.6.7.8.9.10.11", "1.2.3.4.5.6.7.8.9.10"},
        {"", ""},
    };
    for (const Case& k : cases) {
        const Reply reply = call("SystemVersionList", 1, idOf("SystemVersionList", 10),
                                 [&](ORB_ostream& s) { s << Config(idOf("Config", 24)) << String(k.sent); });
        OBID id;
        reply.decoder()->stream() >> id;
        // The answer is the same for every number, which shows that even the empty one reaches the
        // operation and is not refused on the way.
        EXPECT_EQ(id, idOf("SystemVersion", 11)) << k.sent;
    }
    // One record per case, in the order sent; the loop below relies on this when it pairs record i
    // with cases[i].
    ASSERT_EQ(l->calls1.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(l->calls1[i].nr.text(), String(cases[i].arrived)) << cases[i].sent;
        EXPECT_EQ(l->calls1[i].config, Config(idOf("Config", 24)));
    }
    l->answer1 = SystemVersion();
}

TEST_F(SystemVersionCallsTest, ASystemListFindReceivesAnEmptyNameUnchanged) {
    const SystemList list(idOf("SystemList", 12));
    SystemList_proxy* l = list.get();
    l->answer1 = System(idOf("System", 22));
    // The empty name is an argument like the others: it must neither stop the call nor shift the
    // type into its place.
    const Reply named = call("SystemList", 1, idOf("SystemList", 12),
                             [](ORB_ostream& s) { s << String("") << String("plant"); });
    ASSERT_EQ(l->calls1.size(), 1u);
    EXPECT_EQ(l->calls1[0].name, String(""));
    EXPECT_EQ(l->calls1[0].type, String("plant"));
    OBID id;
    named.decoder()->stream() >> id;
    EXPECT_EQ(id, idOf("System", 22));

    // By item: a lookup that finds nothing answers the nil identifier.
    const Reply byItem = call("SystemList", 2, idOf("SystemList", 12),
                              [](ORB_ostream& s) { s << Item(idOf("Item", 42)) << String("plant"); });
    ASSERT_EQ(l->calls2.size(), 1u);
    EXPECT_EQ(l->calls2[0].item, Item(idOf("Item", 42)));
    // No answer was set for row 2, so it returns a null handle. That travels as a full identifier
    // of 24 zero bytes: length 18 in hexadecimal, 48 zero digits.
    EXPECT_EQ(byItem.body, "80000018" + std::string(48, '0'));
    l->answer1 = System();
}

}  // namespace

}  // namespace system_version_calls_test
