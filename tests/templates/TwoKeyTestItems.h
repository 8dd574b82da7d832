// Test doubles for the two-key index and the index chains: Phase, a counted object with four
// key attributes (a name, a type, an owning item and a version number), and PhaseLink, a
// counted object keyed by the attributes of the phase it links (and by a label of its own),
// both handled through indextest::Ref. Objects count how many of them are alive, census()
// splits a phase's references into payloads and nodes, and FailingIndex2 fails its node
// allocation on request.
#pragma once

#include "tests/templates/IndexTestItems.h"

#include "base/String.h"
#include "base/VersionNumber.h"
#include "templates/AutoIndex2.h"
#include "templates/KeyedValue.h"

namespace twokey {

using indextest::Census;
using indextest::Item;
using indextest::ItemRef;

struct Phase;
using PhaseRef = indextest::Ref<Phase>;

struct Phase : RefCounted {
    Phase(const char* phaseName, const char* phaseType, const char* versionText = "1")
        : name(this, String(phaseName)), type(this, String(phaseType)), item(this), version(this, VersionNumber(versionText)) {
        ++live;
    }
    ~Phase() override { --live; }

    static PhaseRef make(const char* phaseName, const char* phaseType, const char* versionText = "1") {
        return PhaseRef(new Phase(phaseName, phaseType, versionText));
    }

    String label() const { return name.value() + String("/") + type.value(); }
    // The index nodes listed with the phase's attributes (each counts one reference on it).
    int nodes() const {
        return name.nodes().count() + type.nodes().count() + item.nodes().count() + version.nodes().count();
    }

    KeyedValue<String> name;
    KeyedValue<String> type;
    KeyedValue<ItemRef> item;
    KeyedValue<VersionNumber> version;
    int state = indextest::kPresent;
    String className = "Phase";

    static inline int live = 0;
};

inline KeyedValue<String>* byName(const PhaseRef& p) { return &p->name; }
inline KeyedValue<String>* byType(const PhaseRef& p) { return &p->type; }
inline KeyedValue<ItemRef>* byItem(const PhaseRef& p) { return &p->item; }
inline KeyedValue<VersionNumber>* byVersion(const PhaseRef& p) { return &p->version; }

// The references held on a phase besides `outside` handles the test keeps.
inline Census census(const PhaseRef& phase, int outside) {
    const int nodes = phase->nodes();
    return Census{phase->referenceCount() - nodes - outside, nodes};
}

// A link keyed by the phase it links: its key attributes belong to that phase, not to it.
struct PhaseLink;
using LinkRef = indextest::Ref<PhaseLink>;

struct PhaseLink : RefCounted {
    PhaseLink(const PhaseRef& linked, const char* linkLabel) : phase(linked), tag(this, String(linkLabel)) { ++live; }
    ~PhaseLink() override { --live; }

    static LinkRef make(const PhaseRef& linked, const char* linkLabel) { return LinkRef(new PhaseLink(linked, linkLabel)); }
    String label() const { return tag.value(); }

    PhaseRef phase;
    KeyedValue<String> tag;
    int state = indextest::kPresent;
    String className = "PhaseLink";

    static inline int live = 0;
};

inline KeyedValue<String>* byPhaseName(const LinkRef& l) { return &l->phase->name; }
inline KeyedValue<String>* byPhaseType(const LinkRef& l) { return &l->phase->type; }
inline KeyedValue<String>* byTag(const LinkRef& l) { return &l->tag; }

// A two-key index whose node factory can be made to fail after a number of further nodes.
template <class T, class K1, class K2>
class FailingIndex2 : public AutoIndex2<T, K1, K2> {
public:
    using Base = AutoIndex2<T, K1, K2>;
    FailingIndex2(typename Base::KeyFunction1 first, typename Base::KeyFunction2 second) : Base(first, second) {}
    SkipNode* createNode(const void* key, void* value, unsigned level) override {
        if (nodesBeforeFailure == 0) return nullptr;
        if (nodesBeforeFailure > 0) --nodesBeforeFailure;
        return Base::createNode(key, value, level);
    }
    // -1: never fail.
    int nodesBeforeFailure = -1;
};

// The fixture of the two-key and chain tests: the index fixture, also counting phases and
// links.
class TwoKeyTest : public indextest::IndexTest {
protected:
    void SetUp() override {
        indextest::IndexTest::SetUp();
        phasesAtStart_ = Phase::live;
        linksAtStart_ = PhaseLink::live;
    }
    int livePhases() const { return Phase::live - phasesAtStart_; }
    int liveLinks() const { return PhaseLink::live - linksAtStart_; }

private:
    int phasesAtStart_ = 0;
    int linksAtStart_ = 0;
};

}  // namespace twokey
