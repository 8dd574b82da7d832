// OwnSelection: the status of the links a system version makes for its own selections (the
// file and group versions it selects, creates, copies or restores itself).
#pragma once

#include "repository/LinkObject.h"

constexpr LinkObject::LinkStatus kOwnSelection = static_cast<LinkObject::LinkStatus>(1);
