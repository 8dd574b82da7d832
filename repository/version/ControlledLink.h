// ControlledLink<Kind>: what the links that are controlled objects of their own, not link
// objects, share: a custom level version's link to one custom file version
// (LevelCustomFileLink_proxy) and a system version's link to a reused corporate group version
// (SystemCorporateLink_proxy). A link records that the owner holds the version; it is one row
// of the kind's table in the owner's table owner, whose table id the link's identifier
// carries. The owner's link list indexes the links by the version, which is the link's key.
// The version links of the link objects are VersionLink's (repository/version/VersionLink.h).
//
// Kind tells the handle classes and the link's interface, each by name:
//     struct Kind {
//         using Owner = SystemVersion;                // the version that holds the link
//         using ObjectVersion = CorporateGroupVersion;
//         using Operations = SystemCorporateLink_operations;
//         // A new link and tableOwner take the tables of the owner's project (else the
//         // owner's own table owner).
//         static constexpr bool kTablesOfProject = true;
//     };
// The owner's proxy class is complete where the link's header is included. The row is the
// link class's, generated from its description: the controlled object's columns, then the
// owner (owner_) and the version (version_, through its key, so that the index follows) among
// the class's own.
//
// The links named here raise nothing: a link that cannot be loaded answers null handles (the
// load has said why). Every kind is named by message 112009 with the owner and the version.
#pragma once

#include "repository/Corporate.h"
#include "repository/SecurityLevel.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/project/Project_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <cstdint>

// The message naming a link of either kind.
inline constexpr int kMessageControlledLinkText = 112009;

template <class Kind>
class ControlledLink : public virtual ControlledObject_proxy, public virtual Kind::Operations {
public:
    using Owner = typename Kind::Owner;
    using ObjectVersion = typename Kind::ObjectVersion;

    ~ControlledLink() override = default;

    // The text of fullName of the owner and the version.
    String fullName() override { return fullName(heldOwner(), heldVersion()).text(); }
    // The owner's corporate and level (the owner fetched first); null handles without one.
    Corporate corporate() override {
        auto* owner = loadedProxy(heldOwner());
        return owner == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(owner)->corporate();
    }
    SecurityLevel securityLevel() override {
        auto* owner = loadedProxy(heldOwner());
        return owner == nullptr ? SecurityLevel() : owner->securityLevel();
    }
    // The controlled object's part, no owner; the index entries filed under the version
    // re-file at their index's next use (the value stays).
    void clearCache() override {
        ControlledObject_proxy::clearCache();
        owner_ = Owner();
        version_.invalidateIndexes();
    }
    // The owner's tables (the owner fetched first); null without.
    TableOwner* tableOwner() override { return tablesOf(heldOwner()); }

    // Message 112009 with the owner, then the version.
    static FullName fullName(const Owner& owner, const ObjectVersion& version) {
        FullName text(kMessageControlledLinkText);
        text << objectHandle(owner.get()) << objectHandle(version.get());
        return text;
    }

protected:
    // An existing link, not yet fetched, or one of a result row: no owner, a null key.
    ControlledLink() : version_(this) {}
    // A new link of owner holding version.
    ControlledLink(const Owner& owner, const ObjectVersion& version) : owner_(owner), version_(this, version) {}

    // The stored owner and version; null when the link cannot be loaded.
    Owner heldOwner() { return this->ensureLoaded() == 0 ? owner_ : Owner(); }
    ObjectVersion heldVersion() { return this->ensureLoaded() == 0 ? version_.value() : ObjectVersion(); }

    // The table id of the owner's tables; 0 without.
    static uint32_t tableIdOf(const Owner& owner) {
        TableOwner* tables = tablesOf(owner);
        return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
    }
    // The owner's table owner, or its project's (each fetched first); null without one.
    static TableOwner* tablesOf(const Owner& owner) {
        auto* proxy = loadedProxy(owner);
        if (proxy == nullptr) return nullptr;
        if constexpr (Kind::kTablesOfProject) {
            auto* project = loadedProxy(proxy->project());
            return project == nullptr ? nullptr : project->tableOwner();
        } else {
            return proxy->tableOwner();
        }
    }

    // The row's references, which the link class's generated row code writes and reads.
    Owner owner_;
    KeyedValue<ObjectVersion> version_;
};
