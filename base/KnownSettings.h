// KnownSettings: every configuration name that means something to the tool family's programs:
// the framework's key names (base/KeyNames.h) and the further names that single modules of
// this program read. A setting given on a command line whose name is on none of these lists
// is most likely mistyped, and the ORB's start-up warns about it.
//
// Names compare in their normalised form (base/ZQEnvironment.h: "ZQ_" and the rest in lower
// case); a per-tool variant ("ZQ_font__editor") is known when its name before "__" is.
#pragma once

#include "base/String.h"

#include <vector>

class KnownSettings {
public:
    // Whether name (written in any letter case after "ZQ_") names a known setting.
    static bool isKnown(const String& name);
    // The names this program's own modules read beyond the framework's key names.
    static const std::vector<const char*>& moduleNames();
};
