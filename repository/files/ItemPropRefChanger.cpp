// The name-change target of item property references. See repository/files/ItemPropRefChanger.h.
#include "repository/files/ItemPropRefChanger.h"

#include "repository/core/HandleAccess.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"

namespace {

// Carries the steps of a name change over to one item property reference: source, lockTarget and
// target hand back its object handle, and rename goes through retarget to the reference's
// setReferredItem.
constexpr char kItemReferring[] = " referring ";

}  // namespace

ItemPropRefChanger::ItemPropRefChanger(const OBID& reference) : reference_(reference) {}

ItemPropRefChanger::~ItemPropRefChanger() = default;

RepositoryObject ItemPropRefChanger::source() {
    return objectHandle(reference_.get());
}

String ItemPropRefChanger::description() {
    // A null handle gives an empty text here, a null item in referencedItem and -1 in retarget, so
    // none of the three dereferences it.
    if (reference_.isNull()) return String();
    const Item item = reference_.get()->referredItem();
    // Without a referred item the text ends right after " referring ".
    const String itemText = item.isNull() ? String() : item.get()->fullName();
    return reference_.get()->fullName() + kItemReferring + itemText;
}

RepositoryObject ItemPropRefChanger::lockTarget() {
    return source();
}

Item ItemPropRefChanger::referencedItem() {
    return reference_.isNull() ? Item() : reference_.get()->referredItem();
}

RepositoryObject ItemPropRefChanger::target() {
    return source();
}

int ItemPropRefChanger::retarget(const Item& newItem) {
    if (reference_.isNull()) return -1;
    return reference_.get()->setReferredItem(newItem);
}

int ItemPropRefChanger::rename(const Item& newItem, const String& /*newSpacedName*/, int /*useOld*/) {
    return retarget(newItem);
}
