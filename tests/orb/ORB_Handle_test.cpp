// Tests of the handle template's identifier answer: the object's identifier without a fetch,
// the nil identifier for a null handle.
#include "OrbTestWorld.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_handle_test {

using namespace orbtest;

namespace {

class HandleTest : public OrbTest {};

TEST_F(HandleTest, AHandleAnswersItsObjectsIdentifierWithoutFetchingIt) {
    const OBID id = newId("Part", kLocalImp);
    const Part part(id);
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(part.objectId(), id);
    EXPECT_EQ(part.objectId().className, String("Part"));
    EXPECT_EQ(part.get()->fetches, 0);
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(HandleTest, ANullHandleAnswersTheNilIdentifier) {
    EXPECT_TRUE(Part().objectId().isNil());
    EXPECT_TRUE(Part(OBID::nil()).objectId().isNil());
}

}  // namespace

}  // namespace orb_handle_test
