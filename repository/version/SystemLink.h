// SystemLink<Kind>: what the two links of a system version share beyond every version link
// (VersionLink.h), the file link (SystemFileLink_proxy) and the group link
// (SystemGroupLink_proxy): the owner is the system version, and the link answers it and its
// system. Kind is a version link's kind whose Owner is SystemVersion.
#pragma once

#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/VersionLink.h"

template <class Kind>
class SystemLink : public VersionLink<Kind> {
public:
    ~SystemLink() override = default;

    SystemVersion systemVersion() override { return this->heldOwner(); }
    // The system version's (fetched first); null without one.
    System system() override {
        SystemVersion_proxy* version = this->loaded(systemVersion());
        return version == nullptr ? System() : version->system();
    }

protected:
    using VersionLink<Kind>::VersionLink;
};
