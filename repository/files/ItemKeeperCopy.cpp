// Copying another keeper's declarations into an item keeper (module itemkeeper). See
// repository/files/ItemKeeperCopy.h.
#include "repository/files/ItemKeeperCopy.h"

#include "repository/SavedGroupVersion.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <memory>

using namespace itemKeeperTexts;

namespace {

// Brings the declarations of a source keeper into the keeper held by reference. Control enters at
// copyItems, which chooses by the source's status between loading through an ItemSaver and walking
// the source's work items. The walk passes them one by one to copyOneDeclaration, which finds or
// declares the counterpart before it transfers properties, and the first failure ends it. Several
// calls return no status, so their failure is recognised by a message stack that has grown since a
// mark was taken.
constexpr int kMessageMarkedText = 112098;
constexpr int kMessageNotCopied = 112132;
constexpr int kMessageMarked = 112242;

constexpr int kLineNoSourceFile = 560;
constexpr int kLineSourceFileUnread = 564;
constexpr int kLineSourceUnread = 572;
constexpr int kLineNotMapped = 580;
constexpr int kLineCopyNotDeclared = 586;
constexpr int kLineCopyMarked = 592;
constexpr int kLineCopyMarkedItem = 594;
constexpr int kLineCopyNotCopied = 598;

}  // namespace

int ItemKeeperCopy::copyItems(const ItemKeeper& other) {
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << keeperText(other) << ItemKeeper(&keeper_);
        return -1;
    }
    ItemKeeper_proxy* source = other.get();
    source->fetched();
    const int status = source->versionStatus();
    // The marked status alone does not select the file: a marked system version gives a null
    // SavedGroupVersion handle and is therefore read from the database.
    const bool fromFile =
        status == kStatusPutAway || (status == kStatusMarked && !handleAs<SavedGroupVersion>(other).isNull());
    return fromFile ? copyItemsFromFile(other) : copyItemsFromDatabase(other);
}

int ItemKeeperCopy::copyItemsFromFile(const ItemKeeper& other) {
    // The source creates the saver and this function owns it, so it is freed on each return path.
    const std::unique_ptr<ItemSaver> saver(other.get()->newItemSaver());
    if (!saver) {
        raiseServerError(kMessageNotCopied, kModule, kLineNoSourceFile) << keeperText(other) << ItemKeeper(&keeper_);
        return -1;
    }
    // The saver comes from the source but loads into this keeper; its result is passed on
    // unchanged, with a message added when it is not 0.
    const int result = saver->load(ItemKeeper(&keeper_), ItemSaver::kCopying);
    if (result != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceFileUnread) << keeperText(other)
                                                                            << ItemKeeper(&keeper_);
    }
    return result;
}

int ItemKeeperCopy::copyItemsFromDatabase(const ItemKeeper& other) {
    const int mark = stackCount();
    const ORB_Sequence<WorkItem> sources = other.get()->workItems().elements();
    if (stackCount() > mark) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << keeperText(other) << ItemKeeper(&keeper_);
        return -1;
    }
    // Called for its effect on the index, which is tested next. Without a loaded index the lookups
    // in copyOneDeclaration could not tell an undeclared item from an unread one.
    keeper_.workItems();
    if (keeper_.indexLoaded() == 0) return -1;
    for (int32_t i = 0; i < sources.length; ++i) {
        if (copyOneDeclaration(other, sources[i]) != 0) return -1;
    }
    // The declarations changed behind the index: the next use reads them again.
    keeper_.clearCache();
    // Logged once after the whole walk, not per declaration.
    Transaction::logChanged(&keeper_);
    return 0;
}

int ItemKeeperCopy::copyOneDeclaration(const ItemKeeper& other, const WorkItem& source) {
    const int mark = stackCount();
    const Item item = keeper_.localItem(source->item());
    const Item::Scope scope = source->scope();
    WorkItem target = item.isNull() ? WorkItem() : keeper_.workItemIndex().find(item);
    // A null target alone just means not yet declared; a null item or a new message means the
    // mapping or lookup failed.
    if (item.isNull() || stackCount() > mark) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotMapped) << keeperText(other) << ItemKeeper(&keeper_);
        return -1;
    }
    // The source's scope counts for a new declaration; one already present keeps its own.
    if (target.isNull()) target = keeper_.declareItem(item, scope);
    if (target.isNull()) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyNotDeclared) << objectHandle(item.get())
                                                                           << ItemKeeper(&keeper_);
        return -1;
    }
    // A reference, here or there, carries no properties of its own.
    if (scope == Item::PhaseRefScope || target->scope() == Item::PhaseRefScope) return 0;
    if (target->status() == kStatusMarked) {
        raiseServerError(kMessageMarked, kModule, kLineCopyMarked) << FullName(kMessageMarkedText).text()
                                                                   << objectOf(target);
        raiseServerError(kMessageNotCopied, kModule, kLineCopyMarkedItem) << objectHandle(item.get())
                                                                          << ItemKeeper(&keeper_);
        return -1;
    }
    const int reused = source.get()->reused();
    // Properties go first, and a failure there skips addReuse. A source reused 3 times leads to
    // addReuse(3), one with 0 to no call.
    if (target.get()->copyProperties(PropertyObject(source.get())) != 0 ||
        (reused != 0 && target.get()->addReuse(reused) != 0)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyNotCopied) << objectHandle(item.get())
                                                                         << ItemKeeper(&keeper_);
        return -1;
    }
    return 0;
}
