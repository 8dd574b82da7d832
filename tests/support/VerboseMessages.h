// Makes the process raise in the verbose form before its first message, so that every message
// shows the module and line of its raising site. A test file registers it once:
//     const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);
#pragma once

#include "base/ZQEnvironment.h"
#include "repository/core/ServerMessages.h"

#include <gtest/gtest.h>

namespace testsupport {

class VerboseMessages : public ::testing::Environment {
public:
    void SetUp() override {
        ZQUBEnvironment::instance()->set("ZQ_verbose_exceptions", "1", ZQVar::PW);
        ASSERT_EQ(verboseExceptions(), 1);
    }
};

}  // namespace testsupport
