// A messenger for tests that takes every progress message (severity MESSAGE) as "number text"
// instead of printing it. Constructing one makes it the process-wide messenger for its
// lifetime (base/Messenger.h).
#pragma once

#include "base/Message.h"
#include "base/Messenger.h"

#include <string>
#include <vector>

namespace testsupport {

class CapturingMessenger : public Messenger {
public:
    void message(const Message& m) override { texts.push_back(std::to_string(m.number()) + " " + m.text().chars()); }
    std::vector<std::string> texts;
};

}  // namespace testsupport
