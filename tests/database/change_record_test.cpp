// Change records on the ORB streams: the wire form of the identifier pairs (bytes checked
// exactly), round trips of all six identifier fields, and the behaviour on failed, wrongly
// directed and truncated streams, for each of the three record types; the answer sequences of
// records: their chunks as records are appended, and their wire form empty and full.
#include "database/ChangeRecord.h"

#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

#include <gtest/gtest.h>
#include <rpc/xdr.h>

#include <memory>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace change_record_test {

namespace {

// Room for every record these tests write.
constexpr unsigned kBufferSize = 512;
// One XDR unit.
constexpr std::size_t kUnit = 4;

// An ORB stream over an XDR memory buffer in one direction.
class MemoryStream {
public:
    // An encoding stream over an empty buffer.
    MemoryStream() : bytes_(kBufferSize, 0) { open(XDR_ENCODE, kBufferSize); }
    // A decoding stream over a copy of bytes.
    explicit MemoryStream(const std::vector<char>& bytes) : bytes_(bytes) {
        // An empty vector's data() may be null, so one byte is added to give the XDR handle a real
        // address. The size passed below is that of the argument, still 0, so the extra byte can't
        // be read as input.
        if (bytes_.empty()) bytes_.push_back(0);
        open(XDR_DECODE, static_cast<unsigned>(bytes.size()));
    }
    // Runs before the members are destroyed, so the buffer the handle points into still exists.
    ~MemoryStream() { xdr_destroy(&xdr_); }

    ORB_iostream& stream() { return *stream_; }
    // The bytes written (or read) so far.
    std::vector<char> written() const {
        // XDR_GETPOS wants a non-const handle, though for a memory stream it only works out the
        // position. On a decoding stream the result is the number of bytes consumed, which the
        // tests use to see whether a read took place.
        const unsigned n = XDR_GETPOS(const_cast<XDR*>(&xdr_));
        return std::vector<char>(bytes_.begin(), bytes_.begin() + n);
    }

private:
    void open(xdr_op op, unsigned size) {
        // The handle is set up before the ORB stream receives its address.
        xdrmem_create(&xdr_, bytes_.data(), size, op);
        stream_ = std::make_unique<ORB_iostream>(&xdr_);
    }

    // The handle keeps a pointer into this buffer, so it must not be resized after open(). The
    // unique_ptr member and the declared destructor leave the class neither copyable nor movable,
    // which keeps that pointer and the stream's pointer to the handle valid.
    std::vector<char> bytes_;
    XDR xdr_;
    std::unique_ptr<ORB_iostream> stream_;
};

// Most significant byte first, by shifting, so the result doesn't depend on the byte order of the
// host: 0x31 gives 0, 0, 0, 0x31.
void appendWord(std::vector<char>& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift));
}

// The expected wire form of one identifier, built from the XDR rules.
std::vector<char> wireForm(const OBID& id) {
    // Six words plus the padded name: 24 bytes for a nil identifier, 28 for class "Item", 32 for
    // "Group".
    std::vector<char> out;
    appendWord(out, id.sequence);
    appendWord(out, id.hostId);
    appendWord(out, id.timeStamp);
    // Counts the characters alone, without the padding.
    appendWord(out, id.className.length());
    // No terminating zero is written. All that precedes the name is whole units, so padding the
    // total size also pads the name: "Group" ends at byte 21 and is filled up to 24.
    for (unsigned i = 0; i < id.className.length(); ++i) out.push_back(id.className[i]);
    while (out.size() % kUnit != 0) out.push_back(0);
    appendWord(out, id.implemId);
    appendWord(out, id.extra);
    return out;
}

// The time stamp follows from the sequence number, so identifiers with different sequences differ
// in two fields: sequence 7 gives 0x5A000007.
OBID identifier(const char* className, uint32_t sequence, uint32_t implemId, uint32_t extra) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7F000001u;
    id.timeStamp = 0x5A000000u + sequence;
    id.className = className;
    id.implemId = implemId;
    id.extra = extra;
    return id;
}

// Compared one by one so that a failure names the field that was lost.
void expectSameFields(const OBID& expected, const OBID& actual) {
    EXPECT_EQ(expected.sequence, actual.sequence);
    EXPECT_EQ(expected.hostId, actual.hostId);
    EXPECT_EQ(expected.timeStamp, actual.timeStamp);
    EXPECT_EQ(expected.className, actual.className);
    EXPECT_EQ(expected.implemId, actual.implemId);
    EXPECT_EQ(expected.extra, actual.extra);
}

// Every test of this suite is compiled once for each record type in the list below. A type added
// there needs a default constructor, the members first and second, and the stream operators for
// itself and its sequence.
template <class Record>
class ChangeRecordTest : public ::testing::Test {};

using RecordTypes = ::testing::Types<ItemChange, FileChange, ItemDelta>;
TYPED_TEST_SUITE(ChangeRecordTest, RecordTypes);

TYPED_TEST(ChangeRecordTest, TwoNilIdentifiersAre48ZeroBytesAndReadBackNil) {
    MemoryStream out;
    out.stream() << TypeParam();
    ASSERT_TRUE(out.stream().good());
    const std::vector<char> bytes = out.written();
    EXPECT_EQ(bytes, std::vector<char>(48, 0));

    TypeParam record;
    // Filled beforehand, so nil identifiers afterwards come from the stream and not from the
    // default constructor.
    record.first = identifier("Item", 7, 1, 2);
    record.second = identifier("File", 8, 3, 4);
    MemoryStream in(bytes);
    in.stream() >> record;
    ASSERT_TRUE(in.stream().good());
    EXPECT_TRUE(record.first.isNil());
    EXPECT_TRUE(record.second.isNil());
    EXPECT_EQ(in.written().size(), 48u);
}

TYPED_TEST(ChangeRecordTest, RecordOfClassItemTakes56BytesFirstIdentifierFirst) {
    TypeParam record;
    record.first = identifier("Item", 0x11, 0x21, 0x31);
    record.second = identifier("Item", 0x12, 0x22, 0x32);
    MemoryStream out;
    out.stream() << record;
    ASSERT_TRUE(out.stream().good());

    const std::vector<char> bytes = out.written();
    // Two identifiers of 28 bytes each.
    ASSERT_EQ(bytes.size(), 56u);
    std::vector<char> expected = wireForm(record.first);
    const std::vector<char> second = wireForm(record.second);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(bytes, expected);
    // Three words, the length word holding 4, the four characters, two words.
    EXPECT_EQ(bytes[15], 4);
    EXPECT_EQ(std::string(bytes.data() + 16, 4), "Item");
    // The low byte of the first identifier's extra word, which takes bytes 24 to 27 and so ends
    // that identifier.
    EXPECT_EQ(bytes[27], 0x31);
}

TYPED_TEST(ChangeRecordTest, FiveCharacterClassNameIsPaddedWithThreeZeroBytes) {
    TypeParam record;
    record.first = identifier("Group", 1, 2, 3);
    MemoryStream out;
    out.stream() << record;
    const std::vector<char> bytes = out.written();
    // 32 bytes for the identifier of class "Group" and 24 for the nil one left in second.
    ASSERT_EQ(bytes.size(), 32u + 24u);
    EXPECT_EQ(std::string(bytes.data() + 16, 5), "Group");
    EXPECT_EQ(std::vector<char>(bytes.begin() + 21, bytes.begin() + 24), std::vector<char>(3, 0));
    EXPECT_EQ(std::vector<char>(bytes.begin() + 32, bytes.end()), std::vector<char>(24, 0));
}

TYPED_TEST(ChangeRecordTest, RoundTripKeepsAllSixFieldsOfBothIdentifiers) {
    TypeParam written;
    // Values with the top bit set show up a field that passes through a narrower or signed type.
    // The two names, of 7 and 9 characters, need 1 and 3 bytes of padding.
    written.first = identifier("ItemRef", 0x80000001u, 0xFFFFFFF0u, 0x7FFFFFFFu);
    written.second = identifier("Component", 42, 9, 0x80000000u);
    MemoryStream out;
    // Written twice in a row: the second record reads back correctly only if reading the first
    // consumed exactly its own bytes.
    out.stream() << written << written;
    ASSERT_TRUE(out.stream().good());

    MemoryStream in(out.written());
    TypeParam first;
    TypeParam second;
    in.stream() >> first >> second;
    ASSERT_TRUE(in.stream().good());
    expectSameFields(written.first, first.first);
    expectSameFields(written.second, first.second);
    expectSameFields(written.second, second.second);
}

TYPED_TEST(ChangeRecordTest, FailedStreamsTransferNothing) {
    TypeParam record;
    record.first = identifier("Item", 5, 6, 7);
    record.second = identifier("Item", 8, 9, 10);

    MemoryStream out;
    // Puts the stream into the failed state before anything is transferred.
    out.stream().setFlag();
    out.stream() << record;
    EXPECT_TRUE(out.written().empty());

    // Nothing was written above, so the input is 48 zero bytes, a complete nil record. Were it
    // read in spite of the flag, the fields checked below would be cleared.
    MemoryStream in(out.written().empty() ? std::vector<char>(48, 0) : out.written());
    in.stream().setFlag();
    in.stream() >> record;
    EXPECT_EQ(in.written().size(), 0u);
    EXPECT_EQ(record.first.sequence, 5u);
    EXPECT_EQ(record.second.className, "Item");
}

TYPED_TEST(ChangeRecordTest, WrongDirectionRecordsAFailureAndTransfersNothing) {
    TypeParam record;
    record.first = identifier("Item", 5, 6, 7);

    MemoryStream encoder;
    encoder.stream() >> record;
    EXPECT_FALSE(encoder.stream().good());
    EXPECT_TRUE(encoder.written().empty());
    EXPECT_EQ(record.first.sequence, 5u);

    // A whole valid record, so the failure comes from the direction and not from a lack of bytes.
    MemoryStream decoder(std::vector<char>(48, 0));
    decoder.stream() << record;
    EXPECT_FALSE(decoder.stream().good());
    EXPECT_EQ(decoder.written().size(), 0u);
}

TYPED_TEST(ChangeRecordTest, StreamEndingInsideFirstIdentifierKeepsSecondIdentifier) {
    TypeParam written;
    written.first = identifier("Item", 21, 22, 23);
    MemoryStream out;
    out.stream() << written;
    std::vector<char> truncated = out.written();
    truncated.resize(12);  // sequence, host id and time stamp only

    TypeParam record;
    record.second = identifier("Diagram", 31, 32, 33);
    MemoryStream in(truncated);
    in.stream() >> record;
    EXPECT_FALSE(in.stream().good());
    // Fields are stored as they arrive, so the first identifier is left partly read: its sequence
    // is the new one although the record failed.
    EXPECT_EQ(record.first.sequence, 21u);
    expectSameFields(identifier("Diagram", 31, 32, 33), record.second);
}

// The {first index, capacity} of every chunk of a sequence, in order.
template <class Record>
std::vector<std::pair<int32_t, int32_t>> chunksOf(const ORB_Sequence<Record>& q) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (auto* c = q.firstChunk(); c != nullptr; c = c->next) ranges.emplace_back(c->range.start, c->range.length);
    return ranges;
}

TYPED_TEST(ChangeRecordTest, NineAppendedRecordsFillChunksOfFourFourAndEight) {
    ORB_Sequence<TypeParam> records;
    for (uint32_t i = 0; i < 9; ++i) {
        // Index length with a second argument of 1 appends a record and returns its slot; with 0,
        // as further down, at() looks up an existing one.
        TypeParam* slot = records.at(records.length, 1);
        slot->first = identifier("Item", i + 1, 1, 0);
        slot->second = identifier("Item", i + 100, 1, 0);
    }
    EXPECT_EQ(records.length, 9);
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    // The ninth record, index 8, opens the third chunk. Capacity is then 16 while length stays 9.
    EXPECT_EQ(chunksOf(records), (Ranges{{0, 4}, {4, 4}, {8, 8}}));
    EXPECT_EQ(records.at(8, 0)->first.sequence, 9u);
    EXPECT_EQ(records.at(8, 0)->second.sequence, 108u);
}

TYPED_TEST(ChangeRecordTest, AnEmptySequenceTravelsAsTheCountZeroAndEmptiesTheReader) {
    MemoryStream out;
    out.stream() << ORB_Sequence<TypeParam>();
    EXPECT_EQ(out.written(), std::vector<char>(kUnit, 0));

    ORB_Sequence<TypeParam> read;
    // The reader starts with one record, so a length of 0 shows that reading replaces the contents
    // and doesn't append to them.
    read.at(0, 1)->first = identifier("Item", 1, 1, 0);
    MemoryStream in(out.written());
    in.stream() >> read;
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(read.length, 0);
}

TYPED_TEST(ChangeRecordTest, ASequenceTravelsAsItsCountThenEachRecordsTwoIdentifiers) {
    ORB_Sequence<TypeParam> records;
    // Each record gets only one of its identifiers, the first here and the second in the next. The
    // order on the wire is therefore Item, nil, nil, FileVersion, which would expose swapped
    // members or records.
    records.at(0, 1)->first = identifier("Item", 1, 2, 3);
    records.at(1, 1)->second = identifier("FileVersion", 4, 5, 6);
    MemoryStream out;
    out.stream() << records;
    std::vector<char> expected;
    // The count is of records, not identifiers: 2 for the four identifiers that follow.
    appendWord(expected, 2);
    for (const OBID& id : {identifier("Item", 1, 2, 3), OBID::nil(), OBID::nil(), identifier("FileVersion", 4, 5, 6)}) {
        const std::vector<char> form = wireForm(id);
        expected.insert(expected.end(), form.begin(), form.end());
    }
    EXPECT_EQ(out.written(), expected);

    ORB_Sequence<TypeParam> read;
    MemoryStream in(out.written());
    in.stream() >> read;
    ASSERT_EQ(read.length, 2);
    expectSameFields(identifier("Item", 1, 2, 3), read.at(0, 0)->first);
    expectSameFields(OBID::nil(), read.at(0, 0)->second);
    expectSameFields(identifier("FileVersion", 4, 5, 6), read.at(1, 0)->second);

    // A stream that ends inside the last record leaves the reader's sequence as it was.
    std::vector<char> truncated = out.written();
    // Cuts off the extra word of the very last identifier, while the count still promises two
    // records.
    truncated.resize(truncated.size() - kUnit);
    ORB_Sequence<TypeParam> kept;
    kept.at(0, 1)->first = identifier("Item", 7, 7, 7);
    MemoryStream cut(truncated);
    cut.stream() >> kept;
    EXPECT_FALSE(cut.stream().good());
    // The first record in the cut stream is complete and still must not appear: the reader's
    // contents are replaced as a whole or not at all.
    ASSERT_EQ(kept.length, 1);
    EXPECT_EQ(kept.at(0, 0)->first.sequence, 7u);
}

}  // namespace

}  // namespace change_record_test
