// Test doubles for the self-maintaining indexes: Item, a counted object with three key
// attributes (a name, a version number and a partner handle) and a state word, and Ref<O>, a
// counted handle on such objects, made known to the indexes through HandleTraits. Objects
// count how many of them are alive, so tests can see exactly when an index lets one go, and
// census() splits an object's references into outside handles, payloads and nodes.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/RefCounted.h"
#include "base/String.h"
#include "base/VersionNumber.h"
#include "templates/AutoIndex.h"
#include "templates/KeyTraits.h"
#include "templates/KeyedValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace indextest {

// The state word of a deleted object.
constexpr int kDeleted = 4;
constexpr int kPresent = 2;

template <class O>
class Ref {
public:
    Ref() = default;
    explicit Ref(O* object) : object_(object) { take(); }
    Ref(const Ref& other) : object_(other.object_) { take(); }
    Ref& operator=(const Ref& other) {
        O* previous = object_;
        object_ = other.object_;
        take();
        if (previous != nullptr) previous->release();
        return *this;
    }
    ~Ref() {
        if (object_ != nullptr) object_->release();
    }

    O* get() const { return object_; }
    O* operator->() const { return object_; }
    bool isNull() const { return object_ == nullptr; }
    bool operator==(const Ref& other) const { return object_ == other.object_; }

private:
    void take() {
        if (object_ != nullptr) object_->addReference();
    }
    O* object_ = nullptr;
};

struct Item;
using ItemRef = Ref<Item>;

struct Item : RefCounted {
    explicit Item(const char* itemName, const char* versionText = "1")
        : name(this, String(itemName)), version(this, VersionNumber(versionText)), partner(this) {
        ++live;
    }
    ~Item() override { --live; }

    // Answers an object created with no reference yet: the handle takes the first.
    static ItemRef make(const char* itemName, const char* versionText = "1") {
        return ItemRef(new Item(itemName, versionText));
    }

    String label() const { return name.value(); }

    // The index nodes filed under the object's keys (each counts one reference on it).
    int nodes() const { return name.nodes().count() + version.nodes().count() + partner.nodes().count(); }

    KeyedValue<String> name;
    KeyedValue<VersionNumber> version;
    KeyedValue<ItemRef> partner;
    int state = kPresent;
    String className = "Item";

    static inline int live = 0;
};

inline KeyedValue<String>* byName(const ItemRef& item) { return &item->name; }
inline KeyedValue<VersionNumber>* byVersion(const ItemRef& item) { return &item->version; }
inline KeyedValue<ItemRef>* byPartner(const ItemRef& item) { return &item->partner; }

// The references held on item besides `outside` handles the test keeps: payloads (through
// their element handles) and nodes (through the key attributes' owner).
struct Census {
    int payloads;
    int nodes;
    bool operator==(const Census& other) const { return payloads == other.payloads && nodes == other.nodes; }
};

inline Census census(const ItemRef& item, int outside) {
    // The test's handle `item` itself is one of the outside handles.
    const int nodes = item->nodes();
    return Census{item->referenceCount() - nodes - outside, nodes};
}

inline std::ostream& operator<<(std::ostream& out, const Census& c) {
    return out << "{payloads " << c.payloads << ", nodes " << c.nodes << "}";
}

// An index whose node factory can be made to fail after a number of further nodes.
template <class T, class K>
class FailingIndex : public AutoIndex<T, K> {
public:
    explicit FailingIndex(typename AutoIndex<T, K>::KeyFunction keyFunction) : AutoIndex<T, K>(keyFunction) {}
    SkipNode* createNode(const void* key, void* value, unsigned level) override {
        if (nodesBeforeFailure == 0) return nullptr;
        if (nodesBeforeFailure > 0) --nodesBeforeFailure;
        return AutoIndex<T, K>::createNode(key, value, level);
    }
    // -1: never fail.
    int nodesBeforeFailure = -1;
};

// Clears the error stack and sets the C collation for every test.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_COLLATE, "C");
        ExceptionHandler::instance().clear();
        liveAtStart_ = Item::live;
    }
    void TearDown() override {
        ExceptionHandler::instance().clear();
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    // The newest message's number and text (0 and "" on an empty stack).
    static int topNumber() { return stack().count() > 0 ? stack().at(stack().count() - 1).number() : 0; }
    static std::string topText() { return stack().count() > 0 ? stack().at(stack().count() - 1).text().chars() : ""; }
    // Objects made by this test that are still alive.
    int liveItems() const { return Item::live - liveAtStart_; }

private:
    int liveAtStart_ = 0;
};

}  // namespace indextest

template <class O>
struct HandleTraits<indextest::Ref<O>> {
    static constexpr bool isHandle = true;
    static const void* target(const indextest::Ref<O>& handle) { return handle.get(); }
    static bool isDeleted(const indextest::Ref<O>& handle) { return handle->state == indextest::kDeleted; }
    static String className(const indextest::Ref<O>& handle) { return handle.isNull() ? String() : handle->className; }
    static String keyText(const indextest::Ref<O>& handle) {
        return handle.isNull() ? String("?") : handle->label();
    }
};
