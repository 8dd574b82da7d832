// Item finders (module itemfinder). See repository/files/ItemFinder_proxy.h.
#include "repository/files/ItemFinder_proxy.h"

#include "repository/Project_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

ItemFinder_proxy::ItemFinder_proxy(const OBID& id, int state) : Persistent_proxy(id, state) {}

ItemFinder_proxy::ItemFinder_proxy(const DatabaseObject& row) : Persistent_proxy(row) {}

ItemFinder_proxy::ItemFinder_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner)
    : Persistent_proxy(classInfo, owner) {}

ItemFinder_proxy::~ItemFinder_proxy() = default;

void* ItemFinder_proxy::castTo(const std::type_info& type) {
    if (type == typeid(ItemFinder_proxy)) return this;
    return Persistent_proxy::castTo(type);
}

ORB_Sequence<ItemKeeper> ItemFinder_proxy::keepers() {
    return keeperList();
}

WorkItem ItemFinder_proxy::findDefinition(const String& name, const ItemType& type, const ConfigVersion& context) {
    return definitionOfName(Item(), name, type, context);
}

WorkItem ItemFinder_proxy::findDefinition(const Item& qualifier, const String& name, const ItemType& type,
                                          const ConfigVersion& context) {
    return definitionOfName(qualifier, name, type, context);
}

WorkItem ItemFinder_proxy::definitionOfName(const Item& qualifier, const String& name, const ItemType& type,
                                            const ConfigVersion& context) {
    String itemName;
    if (Item_proxy::checkName(name, itemName) != 0) return WorkItem();
    const Project owner = project();
    if (owner.isNull()) return WorkItem();
    // The project cleans the name itself: it gets the name as the caller gave it.
    const Item item = owner->findItem(name, type, qualifier);
    if (item.isNull()) return WorkItem();
    return findDefinition(item, context);
}

WorkItem ItemFinder_proxy::findDefinition(const Item& item, const ConfigVersion& /*context*/) {
    const ORB_Sequence<ItemKeeper> keepers = keeperList();
    for (int32_t i = 0; i < keepers.length; ++i) {
        if (keepers[i].isNull()) continue;
        const WorkItem declaration = keepers[i]->findWorkItem(item);
        if (!declaration.isNull() && declaration->scope() == Item::PhaseScope) return declaration;
    }
    return WorkItem();
}

ItemFinder ItemFinder_proxy::enclosingScope(const ConfigVersion& /*context*/) {
    return ItemFinder();
}
