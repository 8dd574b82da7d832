// Test world for the ORB proxy, administration and cache tests: a fresh ORB administration per
// test, test classes registered through a registration table, an implementation double and a
// double of the remote side (remote implementations, image requests, the broker).
//
// Test classes: Part (packs one level "Part" holding an int), Widget (derived from Part, adds a
// level "Widget") and Other (unrelated to both). Each proxy counts the fetches made through
// state(); each class has a small handle of the handle pattern.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ImplementationSeam.h"
#include "orb/ORB_HandleMembers.h"
#include "orb/ORB_HandleSequence.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"
#include "orb/PackedObject.h"
#include "orb/RemoteSeam.h"
#include "XdrTestBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orbtest {

// Implementation ids of the test world.
constexpr implemId_t kLocalImp = (7u << 16) | 1;
constexpr implemId_t kRemoteImp = (8u << 16) | 1;

inline ImpDescriptor describe(implemId_t id, const char* name, uint16_t policy,
                              const char* host = "hosta", uint16_t flags = 0) {
    ImpDescriptor d;
    d.implemId = id;
    d.name = name;
    d.host = host;
    d.protocol = "tcp";
    d.policy = policy;
    d.flags = flags;
    return d;
}

// An implementation of this process (local) or of another one (remote); records subscriptions.
class FakeImplementation : public Implementation {
public:
    FakeImplementation(const ImpDescriptor& d, bool local, int* deletions = nullptr)
        : Implementation(d), local_(local), deletions_(deletions) {}
    ~FakeImplementation() override {
        if (deletions_ != nullptr) ++*deletions_;
    }
    const String& host() override { return descriptor_.host; }
    int setHost(const String& host) override {
        descriptor_.host = host;
        return 0;
    }
    const String& protocol() override { return descriptor_.protocol; }
    int setProtocol(const String& protocol) override {
        descriptor_.protocol = protocol;
        return 0;
    }
    // The two sides are never dereferenced by the ORB core: their identity is what counts.
    RemoteImp* remote() override { return local_ ? nullptr : reinterpret_cast<RemoteImp*>(this); }
    LocalImp* local() override { return local_ ? reinterpret_cast<LocalImp*>(this) : nullptr; }
    void subscribe(ORB_proxy* proxy) override { subscribed.push_back(proxy); }

    std::vector<ORB_proxy*> subscribed;

private:
    bool local_;
    int* deletions_;
};

// The remote side: remote implementations made as FakeImplementation, a broker that knows the
// descriptions put in its tables, and an image server that runs a given packing function.
class FakeRemote : public ORB_RemoteSeam {
public:
    Implementation* makeRemote(RemoteKind kind, const ImpDescriptor& d) override {
        kinds.push_back(kind);
        return new FakeImplementation(d, false, &deletions);
    }
    int fetchImage(const OBID& target, const ORB_ClassInfo&, PackedObject& image) override {
        ++imageRequests;
        if (!serveImage) return -1;
        PackedObject sent(PackedObject::kEncode);
        serveImage(target, sent);
        image.reset(PackedObject::kDecode);
        std::vector<char> bytes(sent.unreadData(), sent.unreadData() + sent.unreadCount());
        appendBytes(image, bytes);
        return 0;
    }
    int getImpById(ORB_object&, implemId_t id, ImpDescriptor& out) override {
        ++brokerQuestions;
        auto found = byId.find(id);
        if (found == byId.end()) return -1;
        out = found->second;
        return 0;
    }
    int getImpByName(ORB_object&, const String& service, ImpDescriptor& out) override {
        ++brokerQuestions;
        auto found = byName.find(service.chars());
        if (found == byName.end()) return -1;
        out = found->second;
        return 0;
    }
    int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor&) override {
        askedHost = book.host().chars();
        askedBroker = book.broker();
        askedObject = obj;
        askedMethod = meth;
        askedProtocol = proto.chars();
        return addrResult;
    }

    // Appends bytes to a decoding image as a counted block read from a stream would.
    static void appendBytes(PackedObject& image, const std::vector<char>& bytes) {
        Encoder wire;
        wire.stream().writeCounted(bytes.data(), static_cast<unsigned>(bytes.size()));
        Decoder in(wire.bytes());
        image.readFrom(in.stream());
    }

    std::vector<RemoteKind> kinds;
    int deletions = 0;
    int imageRequests = 0;
    int brokerQuestions = 0;
    std::function<void(const OBID&, PackedObject&)> serveImage;
    std::map<implemId_t, ImpDescriptor> byId;
    std::map<std::string, ImpDescriptor> byName;
    std::string askedHost, askedProtocol;
    OBID askedBroker, askedObject;
    methId_t askedMethod = 0;
    int addrResult = 0;
};

// Test classes.
inline const ORB_MethodEntry kTestMethods[] = {
    {"_packObject()", 0, nullptr},
    {"touch()", 1, nullptr},
};
inline const ORB_ClassInfo kPartInfo = {"Part", "Part", 2, kTestMethods, {0, 0, 0}};
inline const ORB_ClassInfo kWidgetInfo = {"Widget", "Widget", 2, kTestMethods, {0, 0, 0}};
inline const ORB_ClassInfo kOtherInfo = {"Other", "Other", 2, kTestMethods, {0, 0, 0}};

class Part_proxy : public virtual ORB_proxy {
public:
    explicit Part_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    const std::type_info& typeId() const override { return typeid(Part_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Part_proxy)) return this;
        return ORB_proxy::castTo(type);
    }
    int state() override {
        ++fetches;
        return fetchResult;
    }
    int state2() override {
        ++reloads;
        return reloadResult;
    }
    void dropCachedState() override { ++resets; }
    void packObject(PackedObject& image) override {
        ORB_proxy::packObject(image);
        image.putClassName("Part");
        image << value;
        image.endOfRecord();
    }
    void unpackObject(PackedObject& image) override {
        ORB_proxy::unpackObject(image);
        if (image.seekClass("Part")) image >> value;
    }

    int value = 0;
    int fetches = 0;
    int fetchResult = kPresent;
    int reloads = 0;
    int reloadResult = kPresent;
    int resets = 0;

protected:
    Part_proxy() = default;  // for derived classes, which build the ORB_proxy base
};

class Widget_proxy : public Part_proxy {
public:
    explicit Widget_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    const std::type_info& typeId() const override { return typeid(Widget_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Widget_proxy)) return this;
        return Part_proxy::castTo(type);
    }
};

class Other_proxy : public virtual ORB_proxy {
public:
    explicit Other_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    const std::type_info& typeId() const override { return typeid(Other_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Other_proxy)) return this;
        return ORB_proxy::castTo(type);
    }
};

// A handle of the handle pattern over proxy class P of descriptor D: the ORB's handle
// template, instantiated in each test that uses it.
template <class P, const ORB_ClassInfo& D>
class Handle : public ORB_Handle<Handle<P, D>, P, D> {
public:
    using ORB_Handle<Handle<P, D>, P, D>::ORB_Handle;
    using ORB_Handle<Handle<P, D>, P, D>::operator=;
};

using Part = Handle<Part_proxy, kPartInfo>;
using Widget = Handle<Widget_proxy, kWidgetInfo>;
using Other = Handle<Other_proxy, kOtherInfo>;

inline ORB_ostream& operator<<(ORB_ostream& s, const Part& part) {
    return ORB_writeHandle(s, part);
}
inline ORB_istream& operator>>(ORB_istream& s, Part& part) {
    return ORB_readReference(s, part, kPartInfo);
}

inline ORB_proxy* makePart(const OBID& id) { return new Part_proxy(id); }
inline ORB_proxy* makeWidget(const OBID& id) { return new Widget_proxy(id); }
inline ORB_proxy* makeOther(const OBID& id) { return new Other_proxy(id); }

inline const ORB_ClassRegistration kTestRegistrations[] = {
    {&kPartInfo, &typeid(Part_proxy), &makePart},
    {&kWidgetInfo, &typeid(Widget_proxy), &makeWidget},
    {&kOtherInfo, &typeid(Other_proxy), &makeOther},
};

// A new identifier of a class served by implementation id.
inline OBID newId(const char* className, implemId_t id) {
    return OBID::create(className, id, 0);
}

// A fresh ORB per test: the test classes registered, the remote double installed, the error
// stack empty. Every handle must be gone when the test ends.
class OrbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        ORB_registerTable(kTestRegistrations, sizeof kTestRegistrations / sizeof kTestRegistrations[0]);
        admin()->setRemoteSeam(&remote);
        admin()->fillRegistry();
        errors().clear();
    }
    void TearDown() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    // Enters a local implementation of id (the dictionary owns it).
    FakeImplementation* addLocal(implemId_t id, const char* name = "local_service") {
        auto* local = new FakeImplementation(describe(id, name, kPolicyShared), true);
        admin()->enterLocalImplementation(local);
        return local;
    }
    // Makes the broker know a remote implementation of id.
    void brokerKnows(const ImpDescriptor& d) {
        remote.byId[d.implemId] = d;
        remote.byName[d.name.chars()] = d;
    }

    ORB_admin* admin() { return ORB_admin::instance(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    // The numbers on the error stack, oldest first.
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }

    FakeRemote remote;
};

}  // namespace orbtest
