// The base of the version lists. See repository/version/VersionList_proxy.h.
#include "repository/version/VersionList_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/version/Versionable_proxy.h"

namespace {

// The table id of the versioned object's tables, where its new list lives.
uint32_t versionedTableIdOf(const Versionable& object) {
    return object.isNull() ? 0 : static_cast<uint32_t>(object.get()->ownerTableId());
}

}  // namespace

// The bases that the most derived class builds (the repository object's among them) may be
// left without identity; each constructor then assigns it.
VersionList_proxy::VersionList_proxy(const OBID& id) : ControlledList_proxy(id, kNotFetched) {
    if (stateWord() == kNoId) setId(id, kNotFetched);
}

VersionList_proxy::VersionList_proxy(const DatabaseObject& row, int readNow) : ControlledList_proxy(row, 0) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    if (readNow != 0) ControlledList_proxy::readRow(row);
}

VersionList_proxy::VersionList_proxy(const ORB_ClassInfo& info, const Versionable& object)
    : ControlledList_proxy(info, widened<ControlledObject>(object)) {
    if (stateWord() == kNoId) setId(newObjectId(info, versionedTableIdOf(object)), kPresent);
}

VersionList_proxy::~VersionList_proxy() = default;

String VersionList_proxy::fullName() {
    return versionListFullName(versionable()).text();
}

Versionable VersionList_proxy::versionable() {
    const ControlledObject holder = owner();
    return handleAs<Versionable>(holder);
}

ORB_Sequence<Version> VersionList_proxy::versions() {
    return ORB_Sequence<Version>();
}

FullName VersionList_proxy::versionListFullName(const Versionable& object) {
    FullName text(kMessageVersionsText);
    text << objectHandle(object.get());
    return text;
}
