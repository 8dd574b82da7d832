// The castTo of the two test implementations whose castTo belongs to the implementation class:
// RepositoryObject, the root of the repository classes, and ItemFinder, the root of the item
// finders. Each answers its own type, then what its ORB_proxy part answers (ORB_proxy, RTTI).
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"

void* RepositoryObject_proxy::castTo(const std::type_info& type) {
    if (type == typeid(RepositoryObject_proxy)) return static_cast<RepositoryObject_proxy*>(this);
    return ORB_proxy::castTo(type);
}

void* ItemFinder_proxy::castTo(const std::type_info& type) {
    if (type == typeid(ItemFinder_proxy)) return static_cast<ItemFinder_proxy*>(this);
    return ORB_proxy::castTo(type);
}
