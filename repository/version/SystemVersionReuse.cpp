// The corporate group versions a system version reuses (module systemv). See
// repository/version/SystemVersionReuse.h.
#include "repository/version/SystemVersionReuse.h"

#include "base/ErrorStack.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

// A list that gives no proxy yields an empty sequence, so by the result alone a caller cannot tell
// it from a list without links.
ORB_Sequence<SystemCorporateLink> SystemVersionReuse::links() {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    return list == nullptr ? ORB_Sequence<SystemCorporateLink>() : list->links();
}

ORB_Sequence<CorporateGroupVersion> SystemVersionReuse::reused() {
    // A failed load ends here, before the list accessor is asked, and looks to the caller like a
    // version that reuses nothing.
    if (version_.ensureLoaded() != 0) return ORB_Sequence<CorporateGroupVersion>();
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    return list == nullptr ? ORB_Sequence<CorporateGroupVersion>() : list->corporateGroupVersions();
}

ORB_Sequence<CorporateGroupVersion> SystemVersionReuse::holding(const String& name, const String& type) {
    ORB_Sequence<CorporateGroupVersion> found;
    // The search runs over the sequence reused answered and appends matches to a second one, so
    // the list's order is kept and the list itself is not touched.
    const ORB_Sequence<CorporateGroupVersion> all = reused();
    for (int32_t i = 0; i < all.length; ++i) {
        CorporateGroupVersion_proxy* corporate = loadedProxy(all[i]);
        // A group version that cannot be loaded is passed over like one without the file, so it
        // does not end the search for the rest.
        if (corporate == nullptr || corporate->findFileVersion(name, type).isNull()) continue;
        *found.at(found.length, 1) = all[i];
    }
    return found;
}

int SystemVersionReuse::checkGroupFree(CorporateGroupVersion_proxy* version) {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    // The lookup is by corporate group, not by version: a link to another version of the same
    // group is found too, and so is one to this very version.
    SystemCorporateLink_proxy* held = list == nullptr ? nullptr : loadedProxy(list->find(version->corporateGroup()));
    if (held == nullptr) return 0;
    raiseServerError(kMessageInTheWay, kModule, kLineSameGroup) << objectHandle(held->corporateGroupVersion().get());
    return -1;
}

SystemCorporateLink SystemVersionReuse::find(const CorporateGroupVersion& version) {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    return list == nullptr ? SystemCorporateLink() : list->find(version);
}

int SystemVersionReuse::storeLink(const CorporateGroupVersion& version) {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    const SystemCorporateLink link(new SystemCorporateLink_proxy(SystemVersion(&version_), version));
    // The chain stops at the first failure, and the link is stored before it is inserted, so the
    // list is not given a link whose create failed.
    return list == nullptr || link.get()->create() != 0 || list->insert(link) != 0 ? -1 : 0;
}

int SystemVersionReuse::dropLink(const SystemCorporateLink& link) {
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    // The reverse of storeLink: the link leaves the list first and is destroyed only after that
    // succeeded, so the list does not keep a link already destroyed.
    return list == nullptr || list->remove(link) != 0 || link.get()->destroy() != 0 ? -1 : 0;
}
