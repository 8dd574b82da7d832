// Tests of RefCounted: the release that reaches 0 calls the hook once and deletes the
// object; earlier releases and copies do not.
#include "base/RefCounted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace ref_counted_test {

namespace {

class Observed : public RefCounted {
public:
    explicit Observed(std::vector<std::string>* log) : log_(log) {}
    Observed(const Observed& other) = default;
    ~Observed() override { log_->push_back("deleted"); }
    void lastReferenceGone() override { log_->push_back("last reference gone"); }

private:
    std::vector<std::string>* log_;
};

TEST(RefCounted, LastReleaseCallsTheHookThenDeletes) {
    std::vector<std::string> log;
    Observed* object = new Observed(&log);
    EXPECT_EQ(object->referenceCount(), 0);
    object->addReference();
    object->addReference();
    object->release();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object->referenceCount(), 1);
    object->release();
    EXPECT_EQ(log, (std::vector<std::string>{"last reference gone", "deleted"}));
}

TEST(RefCounted, CopiesStartWithoutReferences) {
    std::vector<std::string> log;
    Observed original(&log);
    original.addReference();
    Observed* copy = new Observed(original);
    EXPECT_EQ(copy->referenceCount(), 0);
    copy->addReference();
    copy->release();
    EXPECT_EQ(log, (std::vector<std::string>{"last reference gone", "deleted"}));
    EXPECT_EQ(original.referenceCount(), 1);
}

}  // namespace

}  // namespace ref_counted_test
