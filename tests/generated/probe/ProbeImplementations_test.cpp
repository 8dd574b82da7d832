// The generated test implementations of two classes without implementation headers, served
// through their tables: a base table's row reaching the derived override, the recorded
// arguments, the set answers and outputs, the set fetch state, a path argument and a
// scope result on the wire, the image getters and the factory of an abstract class.
#include "tests/generated/ClassWorld.h"

#include "base/PathName.h"
#include "orb/BaseTypeStreams.h"
#include "probe/Registration.h"
#include "probe/testimpl/Shape_proxy.h"
#include "probe/testimpl/Square_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace probe_implementations_test {

namespace {

using namespace classtest;

struct ProbeLibrary {
    static void registerClasses() { probe_registerClasses(); }
    static void filled() {}
    static void destroyStatics() { probe_destroyDispatchStatics(); }
};

class ProbeImplementationsTest : public ClassTest<ProbeLibrary> {
protected:
    void SetUp() override {
        ClassTest::SetUp();
        square = Square(idOf("Square", 1));
        ASSERT_FALSE(square.isNull());
        shapePart = square.get();
    }
    void TearDown() override {
        square = Square();
        ClassTest::TearDown();
    }

    Square square;
    Shape_proxy* shapePart = nullptr;
};

using Calls = std::vector<TestImplementation::Call>;

TEST_F(ProbeImplementationsTest, ABaseTablesRowReachesTheDerivedOverride) {
    square.get()->answer1 = 12;
    shapePart->answer1 = 99;
    for (const char* table : {"Shape", "Square"}) {
        const Reply reply = call(table, 1, idOf("Square", 1));
        int area = 0;
        reply.decoder()->stream() >> area;
        EXPECT_EQ(area, 12) << table;
    }
    EXPECT_EQ(square.get()->calls, (Calls{{"Square", 1}, {"Square", 1}}));
    EXPECT_EQ(square.get()->calls1.size(), 2u);
    EXPECT_TRUE(shapePart->calls1.empty());
}

TEST_F(ProbeImplementationsTest, ARowRecordsItsInputsAndAnswersTheSetResultAndOutputs) {
    square.get()->answer2 = "described";
    square.get()->answer2_width = 7;
    const Reply reply = call("Square", 2, idOf("Square", 1), [](ORB_ostream& in) { in << String("pre"); });
    String text;
    int width = 0;
    auto in = reply.decoder();
    in->stream() >> text >> width;
    EXPECT_TRUE(in->stream().good());
    EXPECT_EQ(text, String("described"));
    EXPECT_EQ(width, 7);
    ASSERT_EQ(square.get()->calls2.size(), 1u);
    EXPECT_EQ(square.get()->calls2[0].prefix, String("pre"));
    // A non-virtual row reaches the class's own member.
    square.get()->answer3 = 5;
    int count = 0;
    call("Square", 3, idOf("Square", 1)).decoder()->stream() >> count;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(square.get()->calls, (Calls{{"Square", 2}, {"Square", 3}}));
}

TEST_F(ProbeImplementationsTest, TheFetchAnswersTheSetState) {
    ASSERT_EQ(square.get()->stateWord(), ORB_proxy::kNotFetched);
    square.get()->fetchState = ORB_proxy::kDeleted;
    const Reply reply = call("Shape", 1, idOf("Square", 1));
    EXPECT_EQ(reply.errors, std::vector<int>{120064});
    EXPECT_TRUE(square.get()->calls.empty());
    EXPECT_EQ(square.get()->fetches, 1);
    // Row 0 answers the empty image of a deleted object.
    errors().clear();
    EXPECT_EQ(call("Shape", 0, idOf("Square", 1)).body, "8000000400000000");
}

TEST_F(ProbeImplementationsTest, APathSentWithAnEmptyDirectoryArrivesWithTheCurrentDirectory) {
    call("Shape", 2, idOf("Square", 1), [](ORB_ostream& in) { in << String("") << String("plan") << String("txt"); });
    ASSERT_EQ(shapePart->calls2.size(), 1u);
    EXPECT_EQ(shapePart->calls2[0].newPath.dir(), String("."));
    EXPECT_EQ(shapePart->calls2[0].newPath.name(), String("plan"));
    EXPECT_EQ(shapePart->calls2[0].newPath.ext(), String("txt"));
}

TEST_F(ProbeImplementationsTest, ARequestWhosePathCannotBeReadCallsNothing) {
    call("Shape", 2, idOf("Square", 1), [](ORB_ostream& in) { in << PathName("/a/b.c"); });
    ASSERT_EQ(shapePart->calls2.size(), 1u);
    errors().clear();
    // The second request holds the directory and the name only.
    const Reply reply = call("Shape", 2, idOf("Square", 1), [](ORB_ostream& in) { in << String("/a") << String("b"); });
    EXPECT_EQ(reply.errors, std::vector<int>{120018});
    EXPECT_EQ(shapePart->calls2.size(), 1u);
    EXPECT_EQ(square.get()->calls, (Calls{{"Shape", 2}}));
}

TEST_F(ProbeImplementationsTest, AScopeResultOfThreeTravelsAsOneLong) {
    shapePart->answer3 = Shape::SYSTEM;
    EXPECT_EQ(call("Shape", 3, idOf("Square", 1)).body, "80000004" "00000003");
}

TEST_F(ProbeImplementationsTest, TheImageReadsTheGettersSetValues) {
    square.get()->setStateWord(ORB_proxy::kPresent);
    square.get()->answer1 = 6;
    shapePart->labelValue = "sq";
    square.get()->sideValue = 3;
    EXPECT_EQ(imageClasses(square.get()), (std::vector<std::string>{"Shape", "Square"}));
    // Shape: its name, area (the row's answer), label; Square: its name, side.
    EXPECT_EQ(imageHex(square.get()), "80000018" "00000005" "53686170" "65000000" "00000006" "00000002" "73710000"
                                      "80000010" "00000006" "53717561" "72650000" "00000003");
}

TEST_F(ProbeImplementationsTest, AnAbstractClassOfTheTestBuildStillMakesNothing) {
    errors().clear();
    EXPECT_TRUE(Shape(idOf("Shape", 2)).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
    EXPECT_EQ(Shape(idOf("Square", 1)).get(), shapePart);
}

}  // namespace

}  // namespace probe_implementations_test
