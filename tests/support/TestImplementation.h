// TestImplementation: the part every generated test implementation shares (scripts/orbgen.py
// --implementations). It keeps the rows an object was asked for, in order, and the state its
// fetch answers; the generated classes keep each row's argument values and answers.
#pragma once

#include "orb/ORB_proxy.h"

#include <string>
#include <vector>

class TestImplementation : public virtual ORB_proxy {
public:
    // One row asked of the object: the class whose table row it is and its index.
    struct Call {
        std::string className;
        int row;
        bool operator==(const Call& other) const { return className == other.className && row == other.row; }
    };

    void record(const char* className, int row) { calls.push_back({className, row}); }

    std::vector<Call> calls;
    // What the fetch answers: present by default, kDeleted for a deleted object.
    int fetchState = kPresent;
    int fetches = 0;

protected:
    TestImplementation() = default;
};
