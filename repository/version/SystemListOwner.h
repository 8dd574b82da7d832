// SystemListOwner: what the lists a system version owns answer alike about their owner and
// members (the file and group link lists, the file reference list, the corporate link list):
//
//   ownerSystemVersion(owner)  the list's owner as a system version; null for none or another
//                              class;
//   systemOf(v), projectOf(v)  the system version's system and project, the version fetched
//                              first; null handles without one;
//   projectTables(p)           the project's tables, the project fetched first; null without;
//   asMembers(links)           the links as controlled objects, in their order;
//   SystemVersionLinkKind      what the kinds of the file and group link lists
//                              (repository/version/VersionLinkList.h) share.
#pragma once

#include "orb/ORB_object.h"
#include "repository/ControlledObject.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "templates/ORB_Sequence.h"

inline SystemVersion ownerSystemVersion(const ControlledObject& owner) {
    return handleAs<SystemVersion>(owner);
}

// The proxy of a handle, fetched first when it is not yet; null for a null handle.
template <class Handle>
auto fetchedListOwner(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

inline System systemOf(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = fetchedListOwner(systemVersion);
    return version == nullptr ? System() : version->system();
}

inline Project projectOf(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = fetchedListOwner(systemVersion);
    return version == nullptr ? Project() : version->project();
}

inline TableOwner* projectTables(const Project& project) {
    Project_proxy* tables = fetchedListOwner(project);
    return tables == nullptr ? nullptr : tables->tableOwner();
}

template <class Link>
ORB_Sequence<ControlledObject> asMembers(const ORB_Sequence<Link>& links) {
    ORB_Sequence<ControlledObject> all(static_cast<unsigned>(links.length));
    for (int32_t i = 0; i < links.length; ++i) {
        *all.at(all.length, 1) =
            ControlledObject(dynamic_cast<ControlledObject_proxy*>(static_cast<ORB_proxy*>(links[i].get())));
    }
    return all;
}

// The part of the file and group link lists' kinds that they share: the owner, its column,
// the lines of the raising sites, the refusal of null links and versions with 112173, and what
// follows a link joining or leaving: its version takes the system version's current context
// (which only a working version keeps), or loses its context.
struct SystemVersionLinkKind {
    using Owner = SystemVersion;
    static constexpr const char* kOwnerCondition = "link.c_systemv = ";
    static constexpr int kLineNotRead = 150;  // 112159: the file or group links not read
    static constexpr int kLineNotInserted = 190;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 210;  // 112156: removal refused
    static constexpr bool kNamesNullLink = true;
    static constexpr bool kNamesNullVersions = true;
    static constexpr bool kTablesRequired = false;

    template <class Link, class List>
    static void joined(const Link& link, List&) {
        Version_proxy* version = fetchedListOwner(link->linkedVersion());
        SystemVersion_proxy* owner = fetchedListOwner(link->systemVersion());
        if (version != nullptr && owner != nullptr) {
            version->setCurrentContext(static_cast<Version_proxy*>(owner)->currentContext());
        }
    }
    template <class Link>
    static void left(const Link& link) {
        Version_proxy* version = fetchedListOwner(link->linkedVersion());
        if (version != nullptr) version->clearCurrentContext();
    }
};
