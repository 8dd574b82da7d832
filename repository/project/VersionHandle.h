// asVersionHandle: a version proxy (a configuration's, a phase's, the one selected) as its
// Version handle, for the links and copies of the selecting versions.
#pragma once

#include "repository/Version.h"
#include "repository/version/Version_proxy.h"

inline Version asVersionHandle(Version_proxy* proxy) {
    return Version(proxy);
}
