// Tests of the name-change target interface: a changer is called through it alone and is
// deleted through it.
#include "repository/core/NameChangeTarget.h"

#include "base/String.h"
#include "repository/Item.h"
#include "repository/RepositoryObject.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace name_change_target_test {

namespace {

// Checked when the test is compiled. The virtual destructor is what makes the delete through a
// base pointer at the end of the test defined behaviour.
static_assert(std::is_abstract_v<NameChangeTarget>);
static_assert(std::has_virtual_destructor_v<NameChangeTarget>);

// A changer that records each call.
class RecordingTarget : public NameChangeTarget {
public:
    // Both arguments are kept as references, so they must outlive the object. The flag has to lie
    // outside it, because it is read after the object is gone.
    RecordingTarget(std::vector<std::string>& calls, bool& deleted) : calls_(calls), deleted_(deleted) {}
    ~RecordingTarget() override { deleted_ = true; }

    // The comma operator records the call first and then yields the value to return. The other
    // overrides work the same way.
    RepositoryObject source() override { return note("source"), RepositoryObject(); }
    String description() override { return note("description"), String("property 'Text' of a test"); }
    RepositoryObject lockTarget() override { return note("lockTarget"), RepositoryObject(); }
    Item referencedItem() override { return note("referencedItem"), Item(); }
    RepositoryObject target() override { return note("target"), RepositoryObject(); }
    int retarget(const Item&) override { return note("retarget"), 0; }
    int rename(const Item&, const String& newSpacedName, int useOld) override {
        // The arguments go into the text, so one comparison checks the call and what it was given:
        // "New Name" and 1 become "rename New Name 1".
        return note("rename " + std::string(newSpacedName.chars()) + " " + std::to_string(useOld)), 0;
    }

private:
    void note(const std::string& call) { calls_.push_back(call); }

    std::vector<std::string>& calls_;
    bool& deleted_;
};

TEST(NameChangeTargetTest, AChangerIsCalledAndDeletedThroughTheInterface) {
    std::vector<std::string> calls;
    bool deleted = false;
    // The pointer has the interface's type, so every call below reaches the recorder through
    // virtual dispatch alone.
    NameChangeTarget* target = new RecordingTarget(calls, deleted);
    EXPECT_TRUE(target->lockTarget().isNull());
    EXPECT_TRUE(target->referencedItem().isNull());
    EXPECT_EQ(target->rename(Item(), String("New Name"), 1), 0);
    EXPECT_EQ(target->retarget(Item()), 0);
    EXPECT_TRUE(target->source().isNull());
    EXPECT_TRUE(target->target().isNull());
    EXPECT_EQ(target->description(), String("property 'Text' of a test"));
    // Comparing the whole list checks the order too, and that each call arrived exactly once.
    EXPECT_EQ(calls, (std::vector<std::string>{"lockTarget", "referencedItem", "rename New Name 1", "retarget",
                                               "source", "target", "description"}));
    delete target;
    EXPECT_TRUE(deleted) << "the changer's own destructor ran";
}

}  // namespace

}  // namespace name_change_target_test
