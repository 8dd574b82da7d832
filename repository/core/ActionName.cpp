// The texts of the access actions. See repository/core/ActionName.h.
#include "repository/core/ActionName.h"

namespace {

constexpr int kFirstActionMessage = 112070;
constexpr int kActionCount = 10;

}  // namespace

FullName actionName(unsigned int action) {
    for (int bit = 0; bit < kActionCount; ++bit) {
        if (action == (1u << bit)) return FullName(kFirstActionMessage + bit);
    }
    return FullName("?");
}
