// Helpers for the tests of threads, processes and signals: what the error stack holds, and
// waiting (with a generous deadline) for something another thread or process does.
#pragma once

#include "base/ExceptionHandler.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace processtest {

// Severity and number of every message on the process-wide stack, oldest first.
inline std::vector<std::pair<int, int>> stackEntries() {
    std::vector<std::pair<int, int>> entries;
    ExceptionHandler& stack = ExceptionHandler::instance();
    for (int k = 0; k < stack.count(); ++k) {
        entries.emplace_back(stack.at(k).severity(), stack.at(k).number());
    }
    return entries;
}

// The deadline after which a wait for another thread or process counts as failed.
constexpr std::chrono::seconds kPatience{20};

// Polls done until it answers true; false when the deadline passes first.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace processtest
