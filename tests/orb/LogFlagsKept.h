// The log's flag bits as each test found them: the tests that open the log or set its options
// include this header, and the program puts the flags back after every test.
#pragma once

#include "orb/ORB_log.h"
#include "tests/support/SourceSelection.h"

namespace orbtest {

inline const bool kLogFlagsKept = testsupport::keepAcrossTests([] {
    return [flags = ORB_logFlags()] { ORB_logSetFlags(flags); };
});

}  // namespace orbtest
