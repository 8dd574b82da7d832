// DerivedVersions: the versions derived from a version of a concrete class (its own derived
// query, as handles of that class) answered as Version handles for the version base's
// derivedVersions, in the same order; empty when the query raised a message. And the query
// itself where a class reads its table: the rows whose base is the version.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "repository/Version.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SelectedRows.h"
#include "repository/version/Version_proxy.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

template <class Handle, class Query>
ORB_Sequence<Version> derivedAsVersions(Query query) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ORB_Sequence<Handle> derived = query();
    ORB_Sequence<Version> all;
    if (errors.count() > before) return all;
    for (int32_t i = 0; i < derived.length; ++i) {
        *all.at(all.length, 1) = widened<Version>(derived[i]);
    }
    return all;
}

// The versions of table (a class's table in its project) whose base is base, each made from
// its row by Proxy::fromRow, added to derived: 0, or -1 when table is empty or the statement
// failed, for the caller to raise its message.
template <class Proxy, class Handle>
int selectDerivedRows(const String& table, const OBID& base, ORB_Sequence<Handle>& derived) {
    if (table.isEmpty()) return -1;
    return forEachSelectedRow<Proxy>(table, "c_basev = ", base, [&derived](const Handle& version) {
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    });
}
