// The version numbers of a sequence of versions. See
// repository/version/VersionsVersionNumberList.h.
#include "repository/version/VersionsVersionNumberList.h"

#include "repository/project/ConfigVersion_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/version/Version_proxy.h"

// Turns a sequence of typed versions into a list of their numbers. Each constructor passes its
// sequence to copyNumbers, which handles the version classes alike through Version_proxy and fills
// the list with heap copies that the destructor releases.
VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<ConfigVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<PhaseVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<SystemVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<FileVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<CustomFileVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::VersionsVersionNumberList(const ORB_Sequence<GroupVersion>& versions) {
    copyNumbers(versions);
}

VersionsVersionNumberList::~VersionsVersionNumberList() {
    clearAndDestroy();
}

// The body is visible in this source alone, so a constructor for another version class belongs
// here too, with that class's proxy header for the conversion to Version_proxy.
template <class V>
void VersionsVersionNumberList::copyNumbers(const ORB_Sequence<V>& versions) {
    for (int32_t i = 0; i < versions.length; ++i) {
        Version_proxy* version = versions[i].get();
        // Handles A, null, B give two numbers, so list positions need not match sequence
        // positions.
        if (version == nullptr) continue;
        // Must come before versionNumber(), since a version may so far be known by its identifier
        // only.
        version->fetched();
        append(new VersionNumber(version->versionNumber()));
    }
}
