// What the call tests of the test implementations send and compare: the inputs of a row, and
// the record-marked reply bodies of the values a row answers.
#pragma once

#include "tests/repository/RepositoryWorld.h"
#include "tests/support/TestImplementation.h"

#include <cstdio>
#include <functional>
#include <string>

namespace repositorytest {

using Call = TestImplementation::Call;
using Inputs = std::function<void(ORB_ostream&)>;

// An int 0, an empty string and an empty sequence each travel as one word 0.
constexpr char kIntZero[] = "80000004" "00000000";
constexpr char kEmptyString[] = "80000004" "00000000";
constexpr char kEmptySequence[] = "80000004" "00000000";
// The nil identifier.
constexpr char kNilReply[] = "80000018" "000000000000000000000000000000000000000000000000";

// The identifier a reply's first value holds.
inline OBID replied(const Reply& reply) {
    OBID id;
    reply.decoder()->stream() >> id;
    return id;
}

// The reply body of one int.
inline std::string intReply(int value) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
    return std::string("80000004") + hex;
}

}  // namespace repositorytest
