// Tests of the lock description: the empty description, the setters and the empty values
// they ignore, type bits added and replaced, the wire form through a memory record stream,
// and a read that fails part-way.
#include "services/LockDescription.h"

#include "orb/BaseTypeStreams.h"
#include "orb/MemRecStream.h"
#include "tests/orb/XdrTestBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_description_test {

namespace {

using orbtest::Decoder;
using orbtest::Encoder;

// An identifier with distinct words, so that a field read in the wrong place shows.
OBID sampleObject() {
    // Fields are assigned directly, and no two numeric words are equal. Two swapped fields
    // therefore change both the wire text and the comparison.
    OBID id;
    id.sequence = 0x11;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x22;
    id.className = "Model";
    id.implemId = 0x00030001;
    id.extra = 5;
    return id;
}

// A description with every field given.
LockDescription fullDescription() {
    // The setters ignore empty values, so each value here must be a non-empty one for its field.
    // Together the nine fields give the mask 0x1ff.
    LockDescription d;
    d.setId(42);
    d.setObject(sampleObject());
    d.setType(3);
    d.setPid(1234);
    d.setHost("hosta");
    d.setUser("alice");
    d.setReason("editing");
    d.setTime(Date(1600000000));
    d.setFlags(9);
    return d;
}

// The checks are EXPECT and not ASSERT, so one run reports each field that differs.
void expectSameFields(const LockDescription& a, const LockDescription& b) {
    EXPECT_EQ(a.mask, b.mask);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.object, b.object);
    // The last word of the identifier is compared on its own, so the check does not depend on
    // whether == covers it.
    EXPECT_EQ(a.object.extra, b.object.extra);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.pid, b.pid);
    EXPECT_STREQ(a.host.chars(), b.host.chars());
    EXPECT_STREQ(a.user.chars(), b.user.chars());
    EXPECT_STREQ(a.reason.chars(), b.reason.chars());
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.flags, b.flags);
}

TEST(LockDescriptionTest, ANewDescriptionIsEmpty) {
    const LockDescription d;
    EXPECT_EQ(d.mask, 0);
    EXPECT_EQ(d.id, 0u);
    EXPECT_TRUE(d.object.isNil());
    EXPECT_EQ(d.type, 0);
    // The empty process id is -1, because 0 counts as a value that can be set.
    EXPECT_EQ(d.pid, -1);
    EXPECT_EQ(d.host.length(), 0u);
    EXPECT_EQ(d.user.length(), 0u);
    EXPECT_EQ(d.reason.length(), 0u);
    EXPECT_EQ(d.time.seconds(), 0);
    EXPECT_EQ(d.flags, 0);
}

TEST(LockDescriptionTest, EachSetterSetsItsFieldAndBitAndIgnoresTheEmptyValue) {
    // A row pairs a call with the empty value, a call with a real value, and a test that the real
    // value is held. Both calls go to the same setter.
    struct Case {
        const char* name;
        int bit;
        std::function<void(LockDescription&)> setEmpty;
        std::function<void(LockDescription&)> setValue;
        std::function<bool(const LockDescription&)> holdsValue;
    };
    // Several values lie right beside the empty one: pid 0, time -5 and flags -1 must all be
    // accepted. This fixes the rule that a setter ignores one exact value, and not all zero or
    // negative ones. The rows for type and addType share a bit, since they write the same field.
    const Case cases[] = {
        {"id", LockDescription::kIdBit, [](LockDescription& d) { d.setId(0); },
         [](LockDescription& d) { d.setId(7); }, [](const LockDescription& d) { return d.id == 7; }},
        {"object", LockDescription::kObjectBit,
         [](LockDescription& d) { d.setObject(OBID::nil()); },
         [](LockDescription& d) { d.setObject(sampleObject()); },
         [](const LockDescription& d) { return d.object == sampleObject(); }},
        {"type", LockDescription::kTypeBit, [](LockDescription& d) { d.setType(0); },
         [](LockDescription& d) { d.setType(2); }, [](const LockDescription& d) { return d.type == 2; }},
        {"addType", LockDescription::kTypeBit, [](LockDescription& d) { d.addType(0); },
         [](LockDescription& d) { d.addType(4); }, [](const LockDescription& d) { return d.type == 4; }},
        {"pid", LockDescription::kPidBit, [](LockDescription& d) { d.setPid(-1); },
         [](LockDescription& d) { d.setPid(0); }, [](const LockDescription& d) { return d.pid == 0; }},
        {"host", LockDescription::kHostBit, [](LockDescription& d) { d.setHost(""); },
         [](LockDescription& d) { d.setHost("h"); },
         [](const LockDescription& d) { return std::string(d.host.chars()) == "h"; }},
        {"user", LockDescription::kUserBit, [](LockDescription& d) { d.setUser(""); },
         [](LockDescription& d) { d.setUser("u"); },
         [](const LockDescription& d) { return std::string(d.user.chars()) == "u"; }},
        {"reason", LockDescription::kReasonBit, [](LockDescription& d) { d.setReason(""); },
         [](LockDescription& d) { d.setReason("r"); },
         [](const LockDescription& d) { return std::string(d.reason.chars()) == "r"; }},
        {"time", LockDescription::kTimeBit, [](LockDescription& d) { d.setTime(Date(0)); },
         [](LockDescription& d) { d.setTime(Date(-5)); },
         [](const LockDescription& d) { return d.time.seconds() == -5; }},
        {"flags", LockDescription::kFlagsBit, [](LockDescription& d) { d.setFlags(0); },
         [](LockDescription& d) { d.setFlags(-1); }, [](const LockDescription& d) { return d.flags == -1; }},
    };
    // Each row runs on a fresh description in three steps: the empty value leaves it equal to this
    // one, the real value sets the field, and the empty value again does not undo it. A field once
    // set is thus not emptied by its setter; clear does that.
    const LockDescription empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockDescription d;
        c.setEmpty(d);
        expectSameFields(d, empty);
        c.setValue(d);
        // The whole mask is compared, not just the one bit, so a setter that also marked another
        // field would fail here.
        EXPECT_EQ(d.mask, c.bit);
        EXPECT_TRUE(c.holdsValue(d));
        c.setEmpty(d);
        EXPECT_EQ(d.mask, c.bit) << "the empty value changes nothing";
        EXPECT_TRUE(c.holdsValue(d)) << "the empty value changes nothing";
    }
}

TEST(LockDescriptionTest, AddTypeOrsTheBitsAndSetTypeReplacesThem) {
    LockDescription d;
    d.addType(1);
    d.addType(2);
    // 1 | 2 gives 3, while setType(2) afterwards leaves 2: the bit added first is gone. The mask
    // keeps its one type bit throughout.
    EXPECT_EQ(d.type, 3);
    EXPECT_EQ(d.mask, LockDescription::kTypeBit);
    d.setType(2);
    EXPECT_EQ(d.type, 2);
    EXPECT_EQ(d.mask, LockDescription::kTypeBit);
}

TEST(LockDescriptionTest, ClearEmptiesEveryField) {
    LockDescription d = fullDescription();
    d.clear();
    // Comparing with a new description also covers the mask and the process id, which must return
    // to -1 and not to 0.
    expectSameFields(d, LockDescription());
}

TEST(LockDescriptionTest, TheWireFormHoldsTheFieldsInOrder) {
    Encoder out;
    out.stream() << fullDescription();
    // Numbers take one big-endian word: 42 is 2a, 1234 is 4d2 and 1600000000 is 5f5e1000. A text
    // is its length and then its bytes, filled with zeros to a multiple of four, so the five
    // letters of "Model" take eight bytes after the length. A change in field order or width
    // breaks this text and also the exchange with programs that use the old form.
    EXPECT_EQ(out.hex(),
              "000001ff"                                     // mask: every field
              "0000002a"                                     // id
              "00000011" "7f000001" "00000022"               // object: sequence, host, time
              "00000005" "4d6f64656c000000"                  //   class name
              "00030001" "00000005"                          //   implementation, extra
              "00000003"                                     // type
              "000004d2"                                     // pid
              "00000005" "686f737461000000"                  // host
              "00000005" "616c696365000000"                  // user
              "00000007" "65646974696e6700"                  // reason
              "5f5e1000"                                     // time
              "00000009");                                   // flags
}

TEST(LockDescriptionTest, ADescriptionThroughAMemoryRecordStreamComesBackFieldByField) {
    const LockDescription sent = fullDescription();
    MemRecStream body(MemRecStream::kEncode);
    body << sent;
    // The record is closed before it is written out, so that the receiving side finds a complete
    // one.
    ASSERT_EQ(body.endOfRecord(), 0);
    Encoder wire;
    ASSERT_EQ(body.writeTo(wire.stream()), 0);

    Decoder in(wire.bytes());
    MemRecStream received(MemRecStream::kDecode);
    ASSERT_EQ(received.readFrom(in.stream()), 0);
    // The reader steps to the start of the record before it extracts anything. Each step is
    // asserted, because a failure here would make the field comparison below meaningless.
    ASSERT_EQ(received.skipRecord(), 0);
    LockDescription back;
    received >> back;
    ASSERT_TRUE(received.good());
    expectSameFields(back, sent);
}

TEST(LockDescriptionTest, AReadFailingPartWayLeavesTheLaterFieldsUnchanged) {
    Encoder out;
    out.stream() << fullDescription();
    std::vector<char> bytes = out.bytes();
    // Cut the message inside the host text: mask to pid arrive, the rest does not.
    const size_t hostStart = 4 * 2 + (4 * 3 + 4 + 8 + 4 * 2) + 4 * 2;
    // The host starts at 8 + 32 + 8 = 48: mask and id, the object, then type and pid. Keeping 54
    // bytes leaves the host's length word and two of its five letters, so the length can be read
    // but the text cannot.
    bytes.resize(hostStart + 6);

    LockDescription target;
    // Every value from here on differs from the one sent, so it shows for each field whether the
    // read replaced it. The members are assigned directly, which leaves the mask independent of
    // the fields.
    target.mask = 0x5;
    target.type = 8;
    target.host = "old host";
    target.user = "old user";
    target.reason = "old reason";
    target.time = Date(77);
    target.flags = 66;
    Decoder in(bytes);
    in.stream() >> target;
    EXPECT_FALSE(in.stream().good());

    const LockDescription full = fullDescription();
    // Fields are stored as they arrive, with no return to the old state on failure. The mask comes
    // first and already names all nine fields, though the host and those after it keep their old
    // values; the stream has to be checked before the description is used.
    EXPECT_EQ(target.mask, full.mask);
    EXPECT_EQ(target.id, full.id);
    EXPECT_EQ(target.object, full.object);
    EXPECT_EQ(target.type, full.type);
    EXPECT_EQ(target.pid, full.pid);
    // The host is replaced only when its whole text has arrived; the two letters that came are not
    // kept.
    EXPECT_STREQ(target.host.chars(), "old host");
    EXPECT_STREQ(target.user.chars(), "old user");
    EXPECT_STREQ(target.reason.chars(), "old reason");
    EXPECT_EQ(target.time.seconds(), 77);
    EXPECT_EQ(target.flags, 66);
}

TEST(LockDescriptionTest, AFailureInsideTheObjectLeavesItAndTheLaterFieldsUnchanged) {
    Encoder out;
    out.stream() << fullDescription();
    std::vector<char> bytes = out.bytes();
    // That makes 22 bytes, which end inside the length word of the object's class name. The
    // object's first three words arrive in full.
    bytes.resize(4 * 2 + 4 * 3 + 2);  // mask and id, then the object's words and a cut
    LockDescription target;
    target.type = 8;
    Decoder in(bytes);
    in.stream() >> target;
    EXPECT_FALSE(in.stream().good());
    EXPECT_EQ(target.mask, fullDescription().mask);
    EXPECT_EQ(target.id, 42u);
    // The identifier is stored whole or not at all, unlike the description around it, whose mask
    // and id have already been replaced.
    EXPECT_TRUE(target.object.isNil()) << "no half-read identifier";
    EXPECT_EQ(target.type, 8);
}

TEST(LockDescriptionTest, StreamsOfTheWrongDirectionAreLeftAlone) {
    LockDescription d = fullDescription();
    Encoder out;
    // Reading from a stream that encodes must not touch the description, and writing to one that
    // decodes must not use up input, hence the position of 0 below.
    out.stream() >> d;
    expectSameFields(d, fullDescription());
    Decoder in(std::string("000001ff"));
    in.stream() << d;
    EXPECT_EQ(in.position(), 0u);
}

TEST(LockDescriptionTest, ItAnswersItsOwnType) {
    LockDescription d;
    // The questions are put through a pointer to the base, so the answers must come from the
    // object's real type and not from that of the pointer.
    RTTI* base = &d;
    EXPECT_EQ(base->typeId(), typeid(LockDescription));
    EXPECT_EQ(rtti_cast<LockDescription>(base), &d);
}

}  // namespace

}  // namespace lock_description_test
