// SystemVersionWholeCopy: copying a whole system version into another, and deriving a new
// version of a system from a system version (module systemv). The copy fills its target with
// the other version's custom file versions, properties, declarations, file versions (brought
// in for the target configuration version), group versions, external links, file
// references, reused corporate group versions and, within one phase, property references,
// in that order. Deriving makes the system's next version for a configuration version with
// the version as base (the version frozen first while working) and fills it by the copy.
//
// The copy opens no transaction level of its own. After each file version it makes new it
// commits the process's repository transaction and begins the next, whatever level its
// caller holds, so a long copy is made permanent file version by file version and a later
// failure keeps what was committed; each such file version is announced to the client of the
// current request (notice 112089, standard output without a client). From the declarations
// on, a message pushed by any step, even one that did not fail its step, stops the copy when
// the next of the other version's lists is taken.
//
// Failures are raised with module systemv:
//     112132 (3610 after the declarations, a list taken with a grown error stack, a file
//             version not brought in, a commit or begin that failed, a group version,
//             external link, file reference, corporate link or property reference not
//             copied; the other version, the target)
//     112138 (3650 deriveVersion: no new version, the freeze or the copy failed; the version)
// A null other version gets 112173 with its class name first, then 112132 naming "?"; a null
// context of deriveVersion 112173, then 112138.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemVersion.h"

class SystemVersion_proxy;

class SystemVersionWholeCopy {
public:
    // The copies into version, which outlives the object.
    explicit SystemVersionWholeCopy(SystemVersion_proxy& version) : version_(version) {}

    // The contents of other copied into the version for configTo: 0, or -1 (after 112132
    // from the declarations on).
    int copy(const SystemVersion& other, const ConfigVersion& configTo);
    // A new version of the system for the configuration of context, based on the version
    // and filled with its contents; null after 112138.
    SystemVersion deriveVersion(const ConfigVersion& context);

private:
    // The steps from the declarations on, other's lists each taken with the depth test
    // against mark: 0 or -1, the closing message left to the caller.
    int copyContents(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark);
    int copyFileVersions(SystemVersion_proxy* other, int mark);
    int copyGroupVersions(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark);
    int copyLinksAndReferences(SystemVersion_proxy* other, int mark);
    int copyCorporateLinks(SystemVersion_proxy* other, int mark);
    int copyPropertyReferences(SystemVersion_proxy* other, int mark);
    // The repository transaction committed and the next begun, then made announced: 0 or -1.
    int makePermanent(const FileVersion& made);
    // Pushes 112132 naming other and the version: -1.
    int notCopied(const RepositoryObject& other);

    SystemVersion_proxy& version_;
};
