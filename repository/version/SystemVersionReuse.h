// SystemVersionReuse: the corporate group versions a system version reuses, the part of
// SystemVersion_proxy that owns its corporate link list (SystemCorporateLinkList_proxy.h). The
// version makes the part with itself and holds it; the part reaches the version through its
// public operations only (the row's loading, the list accessor, the version as a handle).
//
// One SystemCorporateLink per reused corporate group version records the reuse; the list
// admits one version of each corporate group. The part answers what is reused, finds, makes
// and destroys the links. The steps of reuse and unuse that take the corporate contents over
// or give them back (declarations, file versions) stay in the version's reuse and unuse, which
// deselect a reused copy through the version's own deselection; they call the part for the
// list's work in their order of steps.
//
// Failures are raised with module systemv; the raise site is the kLine constant.
#pragma once

#include "base/String.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/SystemCorporateLink.h"
#include "repository/SystemCorporateLinkList.h"
#include "templates/ORB_Sequence.h"

class CorporateGroupVersion_proxy;
class SystemVersion_proxy;

class SystemVersionReuse {
public:
    // The reuse of version, which holds the part and outlives it.
    explicit SystemVersionReuse(SystemVersion_proxy& version) : version_(version) {}
    SystemVersionReuse(const SystemVersionReuse&) = delete;
    SystemVersionReuse& operator=(const SystemVersionReuse&) = delete;

    // The corporate link list's handle, which the version's row, creation and cache set and
    // its accessor answers.
    SystemCorporateLinkList& list() { return list_; }

    // The links and the reused corporate group versions, in the list's order; empty when the
    // version's row cannot be loaded or the list refuses the read.
    ORB_Sequence<SystemCorporateLink> links();
    ORB_Sequence<CorporateGroupVersion> reused();
    // The reused corporate group versions holding a file version of the file name and type
    // (exact texts), in the list's order.
    ORB_Sequence<CorporateGroupVersion> holding(const String& name, const String& type);
    // 0 when no version of version's corporate group is reused, else -1 after 112243 naming
    // the reused one.
    int checkGroupFree(CorporateGroupVersion_proxy* version);
    // The link of the version to version: null when there is none or the list cannot be read.
    SystemCorporateLink find(const CorporateGroupVersion& version);
    // A link of the version to version, stored and in the list: 0 or -1.
    int storeLink(const CorporateGroupVersion& version);
    // link, found by find, taken out of the list and destroyed: 0 or -1.
    int dropLink(const SystemCorporateLink& link);

private:
    // Where this class raises its errors: its module and the raise site's line.
    static constexpr char kModule[] = "systemv";
    // 112243 (the version reused): reuse, a version of the same corporate group is reused
    static constexpr int kLineSameGroup = 3415;

    SystemVersion_proxy& version_;
    SystemCorporateLinkList list_;
};
