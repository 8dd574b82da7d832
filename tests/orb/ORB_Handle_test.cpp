// Tests of the handle template's answers that need no proxy class: the object's identifier and
// its ORB_proxy part without a fetch, the nil identifier and null for a null handle.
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

TEST_F(HandleTest, AHandleAnswersItsObjectsOrbProxyPartWithoutFetchingIt) {
    const Part part(newId("Part", kLocalImp));
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(part.orbProxy(), static_cast<ORB_proxy*>(part.get()));
    EXPECT_EQ(part.orbProxy()->id(), part.objectId());
    EXPECT_EQ(part.get()->fetches, 0);
    EXPECT_EQ(Part().orbProxy(), nullptr);
}

}  // namespace

}  // namespace orb_handle_test
