// The interface of the references that follow a renamed item. See
// repository/core/NameChangeTarget.h.
#include "repository/core/NameChangeTarget.h"

NameChangeTarget::~NameChangeTarget() = default;
