// External links of system versions (module extlink). See
// repository/version/ExternalLink_proxy.h.
#include "repository/version/ExternalLink_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/ExternalLinkList.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

namespace {

// The table id of the table owner of a new link's system version.
uint32_t externalLinkTableIdOf(const SystemVersion& systemVersion) {
    // Runs while the new link's bases are being initialized, so it works from the argument alone
    // and uses no member of the link. Without a system version or table owner the id is 0.
    SystemVersion_proxy* version = loadedProxy(systemVersion);
    TableOwner* owner = version == nullptr ? nullptr : version->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

}  // namespace

// Both keys are given the link they belong to; the list's index files the link under them.
ExternalLink_proxy::ExternalLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), path_(String("")), name_(this), type_(this) {}

ExternalLink_proxy::ExternalLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), path_(String("")), name_(this), type_(this) {
    if (read != 0) readRow(row);
}

// The base is built before the members, so the table id is derived from the parameter;
// systemVersion_ does not exist yet at that point.
ExternalLink_proxy::ExternalLink_proxy(const SystemVersion& systemVersion, const String& name, const String& type,
                                       const PathName& path)
    : RepositoryObject_proxy(ExternalLink_classInfo, externalLinkTableIdOf(systemVersion)),
      systemVersion_(systemVersion),
      path_(path),
      name_(this, name),
      type_(this, type) {}

ExternalLink_proxy::~ExternalLink_proxy() = default;

FullName ExternalLink_proxy::fullName(const SystemVersion& systemVersion, const PathName& path) {
    FullName text(kMessageExternalLinkText);
    text << objectHandle(systemVersion.get()) << String(path.fullName());
    return text;
}

// Both parts load the row first. When that fails, the text is built from a null system version and
// an empty path.
String ExternalLink_proxy::fullName() {
    return fullName(systemVersion(), path()).text();
}

Corporate ExternalLink_proxy::corporate() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    // The upcast makes the lookup of corporate() start in RepositoryObject_proxy, so that class's
    // declaration is the one chosen.
    return version == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(version)->corporate();
}

SecurityLevel ExternalLink_proxy::securityLevel() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? SecurityLevel() : version->securityLevel();
}

System ExternalLink_proxy::system() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? System() : version->system();
}

Project ExternalLink_proxy::project() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? Project() : version->project();
}

PathName ExternalLink_proxy::path() {
    return ensureLoaded() == 0 ? path_ : PathName(String(""));
}

String ExternalLink_proxy::linkName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

String ExternalLink_proxy::linkType() {
    return ensureLoaded() == 0 ? type_.value() : String();
}

SystemVersion ExternalLink_proxy::systemVersion() {
    return ensureLoaded() == 0 ? systemVersion_ : SystemVersion();
}

TableOwner* ExternalLink_proxy::tableOwner() {
    // Goes from the link to its system version and on to the project, fetching each on the way; a
    // gap at either step ends in null.
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? nullptr : owner->tableOwner();
}

void ExternalLink_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    // Drops the handle, so the system version must come from the row again. path_ is not touched
    // here.
    systemVersion_ = SystemVersion();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

SystemVersion ExternalLink_proxy::fetchedSystemVersion() {
    const SystemVersion version = systemVersion();
    // Called only for its effect of fetching. The handle is returned even if that fails, so
    // callers still test it for null and run the modify check.
    loadedProxy(version);
    return version;
}

// newName is a pointer so that path changes can pass null: their message takes the link only,
// while the rename message takes the new name as a second argument.
void ExternalLink_proxy::refuse(int message, int line, const String* newName) {
    Message& raised = raiseServerError(message, kModule, line) << objectHandle(this);
    if (newName != nullptr) raised << *newName;
}

// A link without a system version has nothing that allows the change: it is refused as a
// missing object.
int ExternalLink_proxy::path(const PathName& newPath) {
    // A link that cannot be loaded ends here without the closing message that refuse adds to the
    // later failures.
    if (ensureLoaded() != 0) return -1;
    const SystemVersion version = fetchedSystemVersion();
    // refusedNull comes first because the modify check dereferences the handle.
    if (refusedNull(version) || version.get()->checkModify() != 0) {
        refuse(kMessageNotStored, kLinePathRefused, nullptr);
        return -1;
    }
    // Set before updateRow, since the row is written from the members.
    path_ = newPath;
    if (updateRow() == 0) return 0;
    refuse(kMessageNotStored, kLinePathNotWritten, nullptr);
    return -1;
}

// The name is stored as given. Another link of the list with the new name and this type
// refuses the rename before anything changes: the index would drop the re-filed link.
int ExternalLink_proxy::name(const String& newName) {
    if (ensureLoaded() != 0) return -1;
    const SystemVersion version = fetchedSystemVersion();
    // nameTaken stands last: it dereferences systemVersion_ without a test of its own and relies
    // on refusedNull having ruled out null. It is also skipped when the modify check has already
    // refused.
    if (refusedNull(version) || version.get()->checkModify() != 0 || nameTaken(newName)) {
        refuse(kMessageNotRenamed, kLineNameRefused, &newName);
        return -1;
    }
    // Assigning through the key, not to a plain string, is what lets the list's index follow the
    // rename.
    name_ = newName;
    if (updateRow() == 0) return 0;
    refuse(kMessageNotRenamed, kLineNameNotWritten, &newName);
    return -1;
}

// Take a link "doc" of type "pdf" renamed to "spec". A link "spec" of type "pdf" in the list gives
// true and raises the message; a "spec" of type "txt" does not count, as the type is part of the
// pair. Renaming to "doc" again finds the link itself and gives false. Without a list there is
// nothing to collide with.
bool ExternalLink_proxy::nameTaken(const String& newName) {
    ExternalLinkList_proxy* list = loadedProxy(systemVersion_.get()->externalLinkList());
    if (list == nullptr) return false;
    const ExternalLink holder = list->member(newName, type_.value());
    if (holder.isNull() || holder.get() == this) return false;
    raiseServerError(kMessageExists, kModule, kLineNameTaken);
    return true;
}

// Answers a pointer into the proxy, not a copy, so it must not be used after the proxy is gone.
// ExternalLinkList_proxy hands this function to its index as the first key.
KeyedValue<String>* ExternalLink_proxy::nameKey(const ExternalLink& link) {
    ExternalLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->name_;
}

// The second key, which tells apart links of the same name.
KeyedValue<String>* ExternalLink_proxy::typeKey(const ExternalLink& link) {
    ExternalLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->type_;
}

// The row code generated from the description (repository/generated/ExternalLink.orb).
#include "repository/rows/ExternalLink_row.inc"
