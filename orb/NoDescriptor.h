// The descriptor value of nothing opened (what open and its kin answer when they fail).
#pragma once

constexpr int kNoDescriptor = -1;
