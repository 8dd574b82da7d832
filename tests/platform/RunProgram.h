// The shared program runner, and where the engine tools of this build are.
#pragma once

#include "tests/support/RunProgram.h"

#include <string>

namespace platformtest {

using testsupport::ProgramResult;
using testsupport::runProgram;
using testsupport::sqlite3Output;

// The path of an engine tool of this build.
inline std::string toolPath(const std::string& name) { return std::string(STRATMIG_TOOL_DIR) + "/" + name; }

}  // namespace platformtest
