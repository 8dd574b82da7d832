// DerivedVersions: the versions derived from a version of a concrete class (its own derived
// query, as handles of that class) answered as Version handles for the version base's
// derivedVersions, in the same order; empty when the query raised a message.
#pragma once

#include "base/ExceptionHandler.h"
#include "repository/Version.h"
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
        *all.at(all.length, 1) = Version(static_cast<Version_proxy*>(derived[i].get()));
    }
    return all;
}
