// GroupVersionLineage: what a group version adds to the common version behaviour (module
// groupv): the versions derived from it (from the group's version list when the ORB holds it,
// else by a query on "c_basev"), the derivation of a new version for another configuration,
// the freeze that lets the project's configuration versions follow, the activation and
// deactivation by use, and the referrers, the system versions of the "sysgrlink" rows naming
// the version, with the context of the first of them. The messages and their lines are those
// listed in repository/files/GroupVersion_proxy.h (400 to 440).
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "repository/ConfigVersion.h"
#include "repository/GroupVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/Version.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;

class GroupVersionLineage {
public:
    // The lineage of version, which outlives the object.
    explicit GroupVersionLineage(GroupVersion_proxy& version) : version_(version) {}

    // The versions whose base is the version; empty without a group or after 112159.
    ORB_Sequence<GroupVersion> derivedGroupVersions();
    ORB_Sequence<Version> derivedVersions();
    // A new version of the group for the configuration of configVersion holding a copy of
    // the version, which is frozen when working; null after 112138.
    GroupVersion deriveVersion(const ConfigVersion& configVersion);
    // The common freeze, then the project's configuration versions follow: 0 or -1.
    int freeze(const String& comments);
    int activateIfDeactivated();
    int deactivateIfUnused();
    // The referrers; null or -1 after 112127 when the query fails.
    RepositoryObject referrer();
    RepositoryObject frozenReferrer();
    int referrerCount(int notDeactivatedOnly);
    // The current context of the first linking system version; null when none.
    ConfigVersion findContext();

private:
    // The first "c_systemv" of the "sysgrlink" rows naming the version: the database status
    // (0 with systemVersion set).
    int firstLinkingVersion(OBID& systemVersion);

    GroupVersion_proxy& version_;
};
