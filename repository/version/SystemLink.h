// SystemLink<Kind>: what the two links of a system version share, the file link
// (SystemFileLink_proxy) and the group link (SystemGroupLink_proxy). A link states that a
// system version holds one version of one object (a file or a group) with a link status; it
// is one row of the kind's table in the project of the system version, whose table id the
// link's identifier carries. The system version's link lists index the links by the version
// and by the object, which are the link's keys.
//
// Kind tells the handle classes, the link's interface and how a version leads to its object:
//     struct Kind {
//         using Object = File;
//         using ObjectVersion = FileVersion;
//         using Operations = SystemFileLink_operations;
//         static Object objectOf(const ObjectVersion& version);
//     };
// The row is the link class's, generated from its description: the link object's columns,
// then the system version, the object and the version (systemVersion_, object_ and version_,
// the object and the version through their keys, so that the indexes follow), the three
// references mandatory on reading.
//
// The links raise nothing of their own: a link that cannot be loaded answers null handles (the
// load has said why). Both kinds are named by message 112009 with the system version and the
// version.
#pragma once

#include "database/DatabaseObject.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/project/Project_proxy.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableText.h"
#include "repository/version/LinkObject_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

// The message naming a link of either kind.
inline constexpr int kMessageSystemLinkText = 112009;

template <class Kind>
class SystemLink : public LinkObject_proxy, public virtual Kind::Operations {
public:
    using Object = typename Kind::Object;
    using ObjectVersion = typename Kind::ObjectVersion;

    ~SystemLink() override = default;

    // The text of fullName of the system version and the version.
    String fullName() override { return fullName(systemVersion(), heldVersion()).text(); }
    // The system version's corporate and level; null handles without one.
    Corporate corporate() override {
        SystemVersion_proxy* version = loaded(systemVersion());
        return version == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(version)->corporate();
    }
    SecurityLevel securityLevel() override {
        SystemVersion_proxy* version = loaded(systemVersion());
        return version == nullptr ? SecurityLevel() : version->securityLevel();
    }
    // The link object's part (status 0, not yet fetched), no system version; the entries
    // filed under both keys re-file at their index's next use (the values stay).
    void clearCache() override {
        LinkObject_proxy::clearCache();
        systemVersion_ = SystemVersion();
        object_.invalidateIndexes();
        version_.invalidateIndexes();
    }

    // The system version and the held version; null when the link cannot be loaded.
    Version ownerVersion() override { return widened<Version>(systemVersion()); }
    Version linkedVersion() override { return widened<Version>(heldVersion()); }

    SystemVersion systemVersion() override { return this->ensureLoaded() == 0 ? systemVersion_ : SystemVersion(); }
    // The system version's (fetched first); null handles without one.
    System system() override {
        SystemVersion_proxy* version = loaded(systemVersion());
        return version == nullptr ? System() : version->system();
    }
    Project project() override {
        SystemVersion_proxy* version = loaded(systemVersion());
        return version == nullptr ? Project() : version->project();
    }

    // The project's tables; null without a project.
    TableOwner* tableOwner() override { return tableOwnerOf(project()); }

    // Message 112009 with the system version, then the version.
    static FullName fullName(const SystemVersion& systemVersion, const ObjectVersion& version) {
        FullName text(kMessageSystemLinkText);
        text << objectHandle(systemVersion.get()) << objectHandle(version.get());
        return text;
    }

protected:
    // An existing link, not yet fetched: status 0, null references.
    explicit SystemLink(const OBID& id) : LinkObject_proxy(id), version_(this), object_(this) {}
    // The link of a result row, not read here.
    explicit SystemLink(const DatabaseObject& row) : LinkObject_proxy(row, 0), version_(this), object_(this) {}
    // A new link of systemVersion holding version with status, in the tables of the system
    // version's project; the object is the version's.
    SystemLink(const ORB_ClassInfo& info, const SystemVersion& systemVersion, const ObjectVersion& version,
               LinkObject::LinkStatus status)
        : LinkObject_proxy(status, info, TableOwner(static_cast<int>(tableIdOf(systemVersion)))),
          systemVersion_(systemVersion),
          version_(this, version),
          object_(this, Kind::objectOf(version)) {}

    // The stored object and version; null when the link cannot be loaded.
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
    SystemVersion systemVersion_;
    KeyedValue<ObjectVersion> version_;
    KeyedValue<Object> object_;

private:
    // The table id of the system version's project (the version fetched first); 0 without.
    static uint32_t tableIdOf(const SystemVersion& systemVersion) {
        SystemVersion_proxy* version = loaded(systemVersion);
        TableOwner* tables = version == nullptr ? nullptr : version->tableOwner();
        return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
    }
    static TableOwner* tableOwnerOf(const Project& project) {
        Project_proxy* tables = loaded(project);
        return tables == nullptr ? nullptr : tables->tableOwner();
    }

};
