// VersionLink<Kind>: what the links by which one version holds one version of one object
// share: the system version's file and group links (through SystemLink, SystemLink.h), the
// configuration version's phase links (ConfigPhaseLink_proxy) and the phase version's system
// links (PhaseSystemLink_proxy). A link states that the owner version holds the version with a
// link status; it is one row of the kind's table in the project of the owner version, whose
// table id the link's identifier carries. The owner's link list indexes the links by the
// version and by the object, which are the link's keys.
//
// Kind tells the handle classes, the link's interface and how a version leads to its object,
// each by name:
//     struct Kind {
//         using Owner = SystemVersion;             // the version that holds the link
//         using Object = File;
//         using ObjectVersion = FileVersion;
//         using Operations = SystemFileLink_operations;
//         // Clearing the cache keeps the owner (else the owner is dropped with the row).
//         static constexpr bool kKeepsOwner = false;
//         // A new link takes the table id of the owner's project's tables (else that of the
//         // owner's own table owner).
//         static constexpr bool kTablesOfProject = false;
//         static Object objectOf(const ObjectVersion& version);
//     };
// The proxy classes of the owner and the version are complete where the link's header is
// included. The row is the link class's, generated from its description: the link object's
// columns, then the owner, the object and the version in the order of its table (owner_,
// object_ and version_, the object and the version through their keys, so that the indexes
// follow), the three references mandatory on reading.
//
// The links raise nothing of their own: a link that cannot be loaded answers null handles (the
// load has said why). Every kind is named by message 112009 with the owner and the version.
#pragma once

#include "database/DatabaseObject.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/LinkObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

// The message naming a link of any kind.
inline constexpr int kMessageVersionLinkText = 112009;

template <class Kind>
class VersionLink : public LinkObject_proxy, public virtual Kind::Operations {
public:
    using Owner = typename Kind::Owner;
    using Object = typename Kind::Object;
    using ObjectVersion = typename Kind::ObjectVersion;

    ~VersionLink() override = default;

    // The text of fullName of the owner and the version.
    String fullName() override { return fullName(heldOwner(), heldVersion()).text(); }
    // The owner's corporate and level (the owner fetched first); null handles without one.
    Corporate corporate() override {
        auto* owner = loaded(heldOwner());
        return owner == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(owner)->corporate();
    }
    SecurityLevel securityLevel() override {
        auto* owner = loaded(heldOwner());
        return owner == nullptr ? SecurityLevel() : owner->securityLevel();
    }
    // The link object's part (status 0, not yet fetched), the owner dropped unless the kind
    // keeps it; the entries filed under both keys re-file at their index's next use (the
    // values stay).
    void clearCache() override {
        LinkObject_proxy::clearCache();
        if (!Kind::kKeepsOwner) owner_ = Owner();
        object_.invalidateIndexes();
        version_.invalidateIndexes();
    }

    // The owner and the held version; null when the link cannot be loaded.
    Version ownerVersion() override { return widened<Version>(heldOwner()); }
    Version linkedVersion() override { return widened<Version>(heldVersion()); }

    // The owner's project (the owner fetched first); null without one.
    Project project() override {
        auto* owner = loaded(heldOwner());
        return owner == nullptr ? Project() : owner->project();
    }
    // The project's tables; null without a project.
    TableOwner* tableOwner() override { return tableOwnerOf(project()); }

    // Message 112009 with the owner, then the version ("?" for null).
    static FullName fullName(const Owner& owner, const ObjectVersion& version) {
        FullName text(kMessageVersionLinkText);
        text << objectHandle(owner.get()) << objectHandle(version.get());
        return text;
    }

protected:
    // An existing link, not yet fetched: status 0, null references.
    explicit VersionLink(const OBID& id) : LinkObject_proxy(id), object_(this), version_(this) {}
    // The link of a result row, not read here.
    explicit VersionLink(const DatabaseObject& row) : LinkObject_proxy(row, 0), object_(this), version_(this) {}
    // A new link of owner holding version with status, in the tables of the owner's project;
    // the object is the version's.
    VersionLink(const ORB_ClassInfo& info, const Owner& owner, const ObjectVersion& version,
                LinkObject::LinkStatus status)
        : LinkObject_proxy(status, info, TableOwner(static_cast<int>(tableIdOf(owner)))),
          owner_(owner),
          object_(this, Kind::objectOf(version)),
          version_(this, version) {}

    // The stored owner, object and version; null when the link cannot be loaded.
    Owner heldOwner() { return this->ensureLoaded() == 0 ? owner_ : Owner(); }
    Object heldObject() { return this->ensureLoaded() == 0 ? object_.value() : Object(); }
    ObjectVersion heldVersion() { return this->ensureLoaded() == 0 ? version_.value() : ObjectVersion(); }
    // The keys, for the key functions of the lists.
    KeyedValue<ObjectVersion>& versionKey() { return version_; }
    KeyedValue<Object>& objectKey() { return object_; }

    // The proxy of a handle, fetched first when it is not yet; null for a null handle.
    template <class Handle>
    static auto loaded(const Handle& handle) -> decltype(handle.get()) {
        auto* proxy = handle.get();
        if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
        return proxy;
    }

    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    template <class Handle, class Proxy>
    static Handle takeRow(Proxy* proxy, const DatabaseObject& row) {
        if (proxy == nullptr) return Handle();
        if (proxy->stateWord() == ORB_proxy::kNotFetched || proxy->stateWord() == ORB_proxy::kStale) {
            proxy->readRow(row);
            proxy->touchCache();
        }
        return Handle(proxy);
    }

    // The row's references, which the link class's generated row code writes and reads.
    Owner owner_;
    KeyedValue<Object> object_;
    KeyedValue<ObjectVersion> version_;

private:
    // The table id of the owner's project (the owner fetched first); 0 without.
    static uint32_t tableIdOf(const Owner& owner) {
        auto* version = loaded(owner);
        TableOwner* tables = version == nullptr         ? nullptr
                             : Kind::kTablesOfProject ? tableOwnerOf(version->project())
                                                      : version->tableOwner();
        return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
    }
    static TableOwner* tableOwnerOf(const Project& project) {
        Project_proxy* tables = loaded(project);
        return tables == nullptr ? nullptr : tables->tableOwner();
    }
};
