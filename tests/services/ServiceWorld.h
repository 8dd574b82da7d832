// Test world of the generated service stubs: a fresh ORB per test with the services and the
// test services registered, the in-memory transport of tests/orb/WireLoopback.h (a test
// answers each request through `answer`, which sees the class name and method index sent),
// a local implementation for identifiers whose images ship, and the dispatch of a served
// table's row the way the ORB serves it.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_admin.h"
#include "serviceprobe/Registration.h"
#include "services/Registration.h"
#include "tests/orb/OrbTestWorld.h"
#include "tests/orb/WireLoopback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace servicetest {

using orbtest::kLocalImp;
using orbtest::kRemoteImp;

// A fixed identifier of className served by implementation imp.
inline OBID idOf(const char* className, uint32_t sequence, implemId_t imp = kRemoteImp) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x0a000002;
    id.timeStamp = 0x05060708;
    id.className = className;
    id.implemId = imp;
    return id;
}

// What the served row gave: whether it answered a list, the reply body as hex (record marking
// included) and the error numbers.
struct Served {
    bool list = false;
    std::string body;
    std::vector<int> errors;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshOrb();
        transport.serve = [this](const RequestHeader& header, ORB_istream& arguments) -> ORB_Args* {
            sentClass.push_back(header.className.chars());
            sentMethod.push_back(header.method);
            return answer ? answer(arguments) : nullptr;
        };
    }
    void TearDown() override {
        releaseStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    void freshOrb() {
        releaseStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        serviceprobe_registerClasses();
        admin()->setRemoteSeam(&remote);
        admin()->setTransportSeam(&transport);
        admin()->fillRegistry();
        local = new orbtest::FakeImplementation(orbtest::describe(kLocalImp, "local", kPolicyShared), true);
        admin()->enterLocalImplementation(local);
        errors().clear();
    }
    static void releaseStatics() {
        services_destroyDispatchStatics();
        serviceprobe_destroyDispatchStatics();
    }

    // Serves row `method` of a served table for target, the inputs written by `inputs`: the
    // outputs packed with packing on, then the list released.
    Served serve(const ORB_MethodEntry* table, uint32_t count, methId_t method, const OBID& target,
                 const std::function<void(ORB_ostream&)>& inputs = nullptr) {
        Served served;
        const ORB_MethodEntry* row = nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            if (table[i].index == method) row = &table[i];
        }
        if (row == nullptr || row->function == nullptr) return served;
        orbtest::Encoder request;
        if (inputs) inputs(request.stream());
        orbtest::Decoder in(request.bytes());
        ORB_Args* list = row->function(target, in.stream());
        for (int i = 0; i < errors().count(); ++i) served.errors.push_back(errors().at(i).number());
        if (list == nullptr) return served;
        served.list = true;
        MemRecStream body(MemRecStream::kEncode);
        body.setPacking(true);
        list->pack(body, ORB_AbstractArgument::kOutput);
        body.endOfRecord();
        list->release();
        if (body.good()) served.body = orbtest::toHex(body.unreadData(), body.unreadCount());
        return served;
    }

    ORB_admin* admin() { return ORB_admin::instance(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }

    orbtest::FakeRemote remote;
    wire::LoopbackTransport transport;
    orbtest::FakeImplementation* local = nullptr;
    // The answer of the in-memory server (null: an accepted reply without result).
    std::function<ORB_Args*(ORB_istream& arguments)> answer;
    std::vector<std::string> sentClass;
    std::vector<methId_t> sentMethod;
};

// The hex of values written one after the other.
template <class... Values>
std::string hexOf(const Values&... values) {
    orbtest::Encoder out;
    (out.stream() << ... << values);
    return out.hex();
}

}  // namespace servicetest
