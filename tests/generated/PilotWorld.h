// Test world of the generator's pilot: a fresh ORB per test with the pilot's registration table
// (the program's, and the test part's when a test asks), a local implementation so that images
// ship, objects with fixed identifiers, a row served the way the ORB serves it (the dispatch
// function found by class and index, the reply body packed with packing on, the list released)
// and the golden texts of tests/generated/golden.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/DispatchLookup.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_admin.h"
#include "orb/PackedObject.h"
#include "pilot/Base.h"
#include "pilot/Diamond.h"
#include "pilot/Leaf.h"
#include "pilot/Left.h"
#include "pilot/Registration.h"
#include "pilot/Right.h"
#include "pilot/Sprout.h"
#include "pilot/Triple.h"
#include "pilot/Twig.h"
#include "tests/generated/pilot/PilotProxies.h"
#include "tests/orb/OrbTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pilottest {

using orbtest::kLocalImp;
using orbtest::toHex;

// A fixed identifier of className served by the local implementation.
inline OBID idOf(const char* className, uint32_t sequence) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x0a000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = kLocalImp;
    return id;
}

// The XDR form of idOf(className, sequence), as hex.
inline std::string idHex(const char* className, uint32_t sequence) {
    orbtest::Encoder out;
    out.stream() << idOf(className, sequence);
    return out.hex();
}

// The hex text named `name` in tests/generated/golden/pilot.images ("name hex" per line; a
// name may continue on the next lines, each starting with "+ ").
inline std::string golden(const std::string& name) {
    const char* root = std::getenv("STRATMIG_SOURCE_DIR");
    std::ifstream file(std::string(root != nullptr ? root : ".") + "/tests/generated/golden/pilot.images");
    std::string line, found;
    bool in = false;
    while (std::getline(file, line)) {
        if (line.rfind("+ ", 0) == 0) {
            if (in) found += line.substr(2);
            continue;
        }
        in = false;
        std::istringstream words(line);
        std::string key, hex;
        if (words >> key >> hex && key == name) {
            found = hex;
            in = true;
        }
    }
    return found;
}

// What serving one row gave: the reply body as hex (record marking included; empty when the
// body failed) and the error numbers, oldest first.
struct Served {
    std::string body;
    std::vector<int> errors;
    ORB_Args* list = nullptr;
};

class PilotTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshOrb(false);
        pilotCalls().clear();
    }
    void TearDown() override {
        releaseStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    // Releases the statics, then a new ORB with the pilot registered (and its test part).
    void freshOrb(bool withTestClasses) {
        releaseStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        pilot_registerClasses();
        if (withTestClasses) pilot_registerTestClasses();
        admin()->setRemoteSeam(&remote);
        admin()->fillRegistry();
        admin()->enterLocalImplementation(
            new orbtest::FakeImplementation(orbtest::describe(kLocalImp, "pilot", kPolicyShared), true));
        errors().clear();
    }
    static void releaseStatics() {
        pilot_destroyDispatchStatics();
        pilot_destroyTestDispatchStatics();
    }

    // Serves method of className for target as the ORB does, the inputs written by `inputs`.
    Served serve(const char* className, methId_t method, const OBID& target,
                 const std::function<void(ORB_ostream&)>& inputs = nullptr) {
        orbtest::Encoder request;
        if (inputs) inputs(request.stream());
        orbtest::Decoder in(request.bytes());
        Served served;
        ORB_DispatchFunction function = ORB_dispatchFunction(className, method);
        if (function == nullptr) return served;
        served.list = function(target, in.stream());
        MemRecStream body(MemRecStream::kEncode);
        body.setPacking(true);
        served.list->pack(body, ORB_AbstractArgument::kOutput);
        body.endOfRecord();
        served.list->release();
        if (body.good()) served.body = toHex(body.unreadData(), body.unreadCount());
        for (int i = 0; i < errors().count(); ++i) served.errors.push_back(errors().at(i).number());
        return served;
    }

    // The image the object packs, as hex (record marking included).
    static std::string imageOf(ORB_proxy* object) {
        PackedObject image(PackedObject::kEncode);
        object->packObject(image);
        return image.good() ? toHex(image.unreadData(), image.unreadCount()) : std::string("failed");
    }

    ORB_admin* admin() { return ORB_admin::instance(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }

    orbtest::FakeRemote remote;
};

// A record of hex words, with the last-fragment mark: the header of a record of n bytes.
inline std::string recordHeader(uint32_t bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", 0x80000000u | bytes);
    return text;
}

}  // namespace pilottest
