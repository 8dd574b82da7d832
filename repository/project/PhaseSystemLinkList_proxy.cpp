// The system link lists of phase versions (module phsyslinkl). See
// repository/project/PhaseSystemLinkList_proxy.h.
#include "repository/project/PhaseSystemLinkList_proxy.h"

#include "database/FileTypeNames.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SystemKeyCalls.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// The joined rows: the system and system version through their row kinds, the item through
// its class.
RowKinds::Kind systemKind() { return RowKinds::find("System"); }
// joins() stores the address of this function, not its result, so the registry is asked only when
// the kind is needed and the row kind may be registered after the table is built.
RowKinds::Kind systemVersionKind() { return RowKinds::find("SystemVersion"); }
// Built in place from the class's own functions, so the item needs no registry entry.
RowKinds::Kind phaseSystemLinkListItemKind() { return {&Item_proxy::describeColumns, &objectFromRow<Item_proxy>}; }

// The system of a link forgets its selected version; nothing for a system without the keys.
void forgetSelection(const System& system) {
    SystemKeyCalls* keys = callsOf<SystemKeyCalls>(system);
    if (keys != nullptr) keys->forgetSelectionCache();
}

}  // namespace

const ORB_ClassInfo& PhaseSystemLinkListKind::classInfo() {
    return PhaseSystemLinkList_classInfo;
}

// Gives the object that belongs to a version; a version without a loaded proxy gives a null system
// instead of being dereferenced.
System PhaseSystemLinkListKind::objectOf(const SystemVersion& version) {
    SystemVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? System() : proxy->system();
}

void PhaseSystemLinkListKind::joined(const PhaseSystemLink& link, PhaseSystemLinkList_proxy& list) {
    PhaseSystemLink_proxy* held = link.get();
    // The selection cached by the system may date from before this link, so it is dropped and has
    // to be worked out again.
    forgetSelection(held->system());
    Version_proxy* version = loadedProxy(held->linkedVersion());
    PhaseVersion_proxy* owner = loadedProxy(list.phaseVersion());
    if (version != nullptr) {
        // Without a loaded phase version an empty ConfigVersion is set, so the version does not
        // keep a context from elsewhere.
        version->setCurrentContext(owner == nullptr ? ConfigVersion() : owner->currentContext());
    }
}

// Undoes what joined did: the same cached selection is dropped, since it may name the version just
// removed, and the context is cleared.
void PhaseSystemLinkListKind::left(const PhaseSystemLink& link) {
    forgetSelection(link.get()->system());
    Version_proxy* version = loadedProxy(link.get()->linkedVersion());
    if (version != nullptr) version->clearCurrentContext();
}

// The joined rows and the WHERE pieces after the owner's, blanks included, as the SELECT has
// always sent them.
const std::vector<VersionLinkJoin>& PhaseSystemLinkListKind::joins() {
    // The first string of each entry is the alias that conditions() uses, so the two tables must
    // change together.
    static const std::vector<VersionLinkJoin> all = {
        {"system", "system", &systemKind},
        {"systemv", "systemv", &systemVersionKind},
        {"item", Item_proxy::tableBaseName(), &phaseSystemLinkListItemKind},
    };
    return all;
}

const std::vector<const char*>& PhaseSystemLinkListKind::conditions() {
    // These pieces follow kOwnerCondition and its value, which is why each begins with "and". The
    // item is reached through the system row (system.c_item), as the link is compared only by
    // system and system version.
    static const std::vector<const char*> all = {
        "and system.c_id    = link.c_system",
        "and systemv.c_id   = link.c_systemv",
        "and item.c_id      = system.c_item",
    };
    return all;
}

// RepositoryObject_proxy is a virtual base, so this class has to initialise it itself; the
// constructor for a new list leaves it to its default constructor. The key functions given to the
// indexes are static and take the link, so no link is needed yet.
PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      VersionLinkList(id),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    linkIndexes();
}

PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      VersionLinkList(row),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    // The indexes must be linked before the row is read, because reading the row also loads the
    // links, which have to be filed in all of them.
    linkIndexes();
    if (read != 0) readRow(row);
}

PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const PhaseVersion& owner)
    : VersionLinkList(owner),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    linkIndexes();
}

PhaseSystemLinkList_proxy::~PhaseSystemLinkList_proxy() = default;

// Each index goes directly behind the head, so the last linked is asked first: a second
// version of one system is refused by the system index.
void PhaseSystemLinkList_proxy::linkIndexes() {
    // Each link call inserts right behind the head, so the calls run in reverse of the asking
    // order. After items the chain is head, items; after names it is head, names, items; after the
    // object index it is head, system, names, items. A second version of a system would also clash
    // by name and by item, so this order decides which refusal is reported.
    items_.link(&head());
    names_.link(&head());
    linkObjectIndex();
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const String& name, const SystemType& type) {
    String itemName;
    // checkName leaves the name in its stored form in itemName, and the search uses that form. A
    // name it refuses ends the search before the read check is made.
    if (Item_proxy::checkName(name, itemName) != 0) return PhaseSystemLink();
    return readable() ? names_.find(itemName, type) : PhaseSystemLink();
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const Item& item, const SystemType& type) {
    // The item is matched by its handle, so no name has to be brought into stored form here.
    return readable() ? items_.find(item, type) : PhaseSystemLink();
}

ORB_Sequence<LinkObject> PhaseSystemLinkList_proxy::links() {
    // Only loading is checked here, not read permission, unlike the find methods above.
    if (ensureLoaded() != 0) return ORB_Sequence<LinkObject>();
    const ORB_Sequence<PhaseSystemLink> held = head().elements();
    // One flag per link, at the same position as in held. Working them out once keeps the system
    // lookups out of the two passes below and makes both passes judge a link alike. A system that
    // cannot be loaded counts as no document.
    std::vector<bool> documents;
    for (int32_t i = 0; i < held.length; ++i) {
        const System system = PhaseSystemLink_proxy::systemKey(held[i])->value();
        System_proxy* proxy = loadedProxy(system);
        documents.push_back(proxy != nullptr && FileTypeNames::isDocumentKind(proxy->type()));
    }
    ORB_Sequence<LinkObject> all(static_cast<unsigned>(held.length));
    // Two passes over the same order keep the links of each group in head order. With held links
    // A, B, C, D, of which B and D belong to document systems, the first pass appends B, D and the
    // second A, C.
    for (bool documentPass : {true, false}) {
        for (int32_t i = 0; i < held.length; ++i) {
            if (documents[static_cast<std::size_t>(i)] != documentPass) continue;
            *all.at(all.length, 1) = widened<LinkObject>(held[i]);
        }
    }
    return all;
}

// The row code generated from the description (repository/generated/PhaseSystemLinkList.orb).
#include "repository/rows/PhaseSystemLinkList_row.inc"
