// Tests of packed object images: one record per class level with its fragment header, the
// forward-only search for a level, transfer as counted bytes, and the virtual-base table.
#include "orb/PackedObject.h"

#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstring>

// The file's names apart from those of the other files compiled in one unit with it.
namespace packed_object_test {

using orbtest::Decoder;
using orbtest::Encoder;

namespace {

class PackedObjectTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // An image of the levels "Base" (int 1) and "Phase" (int 2, string "p"), as counted bytes
    // on a wire.
    static std::vector<char> twoLevelWire() {
        PackedObject image(MemRecStream::kEncode);
        image.putClassName("Base");
        image << 1;
        image.endOfRecord();
        image.putClassName("Phase");
        image << 2 << String("p");
        image.endOfRecord();
        Encoder wire;
        wire.stream() << image;
        return wire.bytes();
    }

    static int topNumber() {
        ExceptionHandler& stack = ExceptionHandler::instance();
        return stack.count() == 0 ? 0 : stack.at(stack.count() - 1).number();
    }
};

TEST_F(PackedObjectTest, OneLevelIsOneRecordWithItsFragmentHeader) {
    PackedObject image(MemRecStream::kEncode);
    image.putClassName("Phase");
    image << 42;
    ASSERT_EQ(0, image.endOfRecord());
    Encoder wire;
    wire.stream() << image;
    ASSERT_TRUE(wire.stream().good());
    // Counted bytes: length 20, then the record: header (last fragment, 16 bytes), the
    // class name as a string and the attribute.
    EXPECT_EQ("00000014" "80000010" "00000005" "5068617365000000" "0000002a", wire.hex());
}

TEST_F(PackedObjectTest, LevelsAreFoundInPackingOrder) {
    Decoder wire(twoLevelWire());
    PackedObject image(MemRecStream::kDecode);
    wire.stream() >> image;
    ASSERT_TRUE(wire.stream().good());
    ASSERT_EQ(1, image.seekClass("Base"));
    int base = 0;
    image >> base;
    EXPECT_EQ(1, base);
    ASSERT_EQ(1, image.seekClass("Phase"));
    int phase = 0;
    String text;
    image >> phase >> text;
    EXPECT_EQ(2, phase);
    EXPECT_EQ(String("p"), text);
    EXPECT_EQ(0, ExceptionHandler::instance().count());
}

TEST_F(PackedObjectTest, SeekSkipsLevelsItDoesNotNeed) {
    Decoder wire(twoLevelWire());
    PackedObject image(MemRecStream::kDecode);
    wire.stream() >> image;
    ASSERT_EQ(1, image.seekClass("Phase"));
    int phase = 0;
    image >> phase;
    EXPECT_EQ(2, phase);
}

TEST_F(PackedObjectTest, SeekingALevelBeforeThePositionFailsWith120026) {
    Decoder wire(twoLevelWire());
    PackedObject image(MemRecStream::kDecode);
    wire.stream() >> image;
    ASSERT_EQ(1, image.seekClass("Phase"));
    EXPECT_EQ(0, image.seekClass("Base"));
    EXPECT_FALSE(image.good());
    EXPECT_EQ(120026, topNumber());
    EXPECT_NE(nullptr, std::strstr(ExceptionHandler::instance().at(ExceptionHandler::instance().count() - 1).text().chars(), "Base"));
}

TEST_F(PackedObjectTest, SeekOnAnEncodingImageFails) {
    PackedObject image(MemRecStream::kEncode);
    EXPECT_EQ(0, image.seekClass("Phase"));
    EXPECT_EQ(120026, topNumber());
}

TEST_F(PackedObjectTest, ImageThatCannotBeReadFromTheStreamPushes120025) {
    Decoder wire("00000040" "0000");
    PackedObject image(MemRecStream::kDecode);
    wire.stream() >> image;
    EXPECT_FALSE(wire.stream().good());
    EXPECT_FALSE(image.good());
    EXPECT_EQ(120025, topNumber());
}

TEST_F(PackedObjectTest, ImageThatCannotBeWrittenPushes120025) {
    PackedObject image(MemRecStream::kEncode);
    image << 1;
    image.endOfRecord();
    Decoder notWritable("");
    notWritable.stream() << image;
    EXPECT_FALSE(notWritable.stream().good());
    EXPECT_EQ(120025, topNumber());
}

TEST_F(PackedObjectTest, VirtualBasesArePackedOnce) {
    PackedObject image(MemRecStream::kEncode);
    static const int baseA = 0, baseB = 0;
    EXPECT_TRUE(image.virtualBases().insert(&baseA));
    EXPECT_FALSE(image.virtualBases().insert(&baseA));
    EXPECT_TRUE(image.virtualBases().contains(&baseA));
    EXPECT_FALSE(image.virtualBases().contains(&baseB));
    for (int i = 0; i < 40; ++i) image.virtualBases().insert(new int(i));  // grows past 16
    EXPECT_EQ(41u, image.virtualBases().count());
    HashTableIter walk(image.virtualBases());
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (entry != &baseA) delete static_cast<int*>(entry);  // the table never frees them
    }
}

}  // namespace

}  // namespace packed_object_test
