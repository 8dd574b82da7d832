// Test world of a generated library's classes: a fresh ORB per test with the library's
// registration table (the dispatch statics released first), a local implementation so that
// images ship, objects with fixed identifiers, an image as hex and as its list of record class
// names, golden hex texts, and a row called the way the ORB serves it (the dispatch function
// found by class and index, the reply body packed with packing on, the list released) with its
// reply decoded.
//
// ClassTest<Library> takes the library's three functions from Library::registerClasses,
// Library::filled (run once the registry is filled) and Library::destroyStatics.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ClassSlots.h"
#include "orb/DispatchLookup.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_admin.h"
#include "orb/PackedObject.h"
#include "tests/orb/OrbTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace classtest {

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

// The records of a record-marked byte string, each with its fragments joined; an unfinished
// last record is left out.
inline std::vector<std::vector<char>> recordsOf(const std::vector<char>& marked) {
    std::vector<std::vector<char>> records;
    std::vector<char> current;
    size_t at = 0;
    while (at + 4 <= marked.size()) {
        uint32_t header = 0;
        for (int i = 0; i < 4; ++i) header = (header << 8) | static_cast<unsigned char>(marked[at + i]);
        const size_t length = header & 0x7fffffffu;
        at += 4;
        if (at + length > marked.size()) break;
        current.insert(current.end(), marked.begin() + at, marked.begin() + at + length);
        at += length;
        if ((header & 0x80000000u) != 0) {
            records.push_back(current);
            current.clear();
        }
    }
    return records;
}

// The class name at the head of a record (an XDR string), empty when there is none.
inline std::string classNameOf(const std::vector<char>& record) {
    if (record.size() < 4) return std::string();
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(record[i]);
    if (record.size() < 4 + length) return std::string();
    return std::string(record.begin() + 4, record.begin() + 4 + length);
}

// The hex text named `name` in the golden file `file` (a path under the source tree): "name
// hex" per line, continued on the lines that follow starting with "+ "; other lines are
// comments. Empty when the name is not there.
inline std::string goldenHex(const std::string& file, const std::string& name) {
    const char* root = std::getenv("STRATMIG_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/" + file);
    std::string line, found;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("+ ", 0) == 0) {
            if (inside) found += line.substr(2);
            continue;
        }
        inside = false;
        std::istringstream words(line);
        std::string key, hex;
        if (words >> key >> hex && key == name) {
            found = hex;
            inside = true;
        }
    }
    return found;
}

// What serving one row gave: the reply body as hex (record marking included; empty when the
// body failed), its one record's bytes, and the error numbers, oldest first.
struct Reply {
    std::string body;
    std::vector<char> payload;
    std::vector<int> errors;
    ORB_Args* list = nullptr;

    // A reader of the reply's values, with packing on as a client reads a reply.
    std::unique_ptr<orbtest::Decoder> decoder() const {
        std::unique_ptr<orbtest::Decoder> in(new orbtest::Decoder(payload));
        in->stream().setPacking(true);
        return in;
    }
};

template <class Library>
class ClassTest : public ::testing::Test {
protected:
    void SetUp() override { freshOrb(); }
    void TearDown() override {
        Library::destroyStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    // Releases the dispatch statics, then a new ORB with the library's classes (and the extra
    // registrations, if any) and the local implementation.
    void freshOrb(const ORB_ClassRegistration* extra = nullptr, size_t extraCount = 0) {
        Library::destroyStatics();
        ORB_admin::destroy();
        ORB_clearClassList();
        Library::registerClasses();
        if (extra != nullptr) ORB_registerTable(extra, extraCount);
        admin()->setRemoteSeam(&remote);
        admin()->fillRegistry();
        Library::filled();
        admin()->enterLocalImplementation(
            new orbtest::FakeImplementation(orbtest::describe(kLocalImp, "classes", kPolicyShared), true));
        errors().clear();
    }

    // Serves row `method` of className for target as the ORB does, the inputs written by
    // `inputs`.
    Reply call(const char* className, methId_t method, const OBID& target,
               const std::function<void(ORB_ostream&)>& inputs = nullptr) {
        orbtest::Encoder request;
        if (inputs) inputs(request.stream());
        orbtest::Decoder in(request.bytes());
        Reply reply;
        ORB_DispatchFunction function = ORB_dispatchFunction(className, method);
        if (function == nullptr) return reply;
        reply.list = function(target, in.stream());
        MemRecStream body(MemRecStream::kEncode);
        body.setPacking(true);
        reply.list->pack(body, ORB_AbstractArgument::kOutput);
        body.endOfRecord();
        reply.list->release();
        if (body.good()) {
            const std::vector<char> bytes(body.unreadData(), body.unreadData() + body.unreadCount());
            reply.body = toHex(bytes.data(), static_cast<unsigned>(bytes.size()));
            const auto records = recordsOf(bytes);
            if (!records.empty()) reply.payload = records.front();
        }
        reply.errors = numbers();
        return reply;
    }

    // The image the object packs, as hex (record marking included), or "failed".
    static std::string imageHex(ORB_proxy* object) {
        PackedObject image(PackedObject::kEncode);
        object->packObject(image);
        return image.good() ? toHex(image.unreadData(), image.unreadCount()) : std::string("failed");
    }

    // The class names of the image's records, in order.
    static std::vector<std::string> imageClasses(ORB_proxy* object) {
        PackedObject image(PackedObject::kEncode);
        object->packObject(image);
        std::vector<std::string> names;
        if (!image.good()) return names;
        const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
        for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
        return names;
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

}  // namespace classtest
