// The filters and selectors of a group version (module groupv). See
// repository/files/GroupVersionFilters.h.
#include "repository/files/GroupVersionFilters.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionContents.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

namespace {

// One message serves several raise sites, and the line raised with it tells them apart: 112172 at
// 310 is a filter already present, at 330 a file selector and at 340 an item selector.
constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessagePresent = 112172;
constexpr int kMessageOtherVersion = 112210;

constexpr int kLineFiltersNotRead = 300;
constexpr int kLineFilterPresent = 310;
constexpr int kLineFilterNotCreated = 315;
constexpr int kLineOtherFilter = 320;
constexpr int kLineFileSelectorPresent = 330;
constexpr int kLineFileSelectorNotCreated = 335;
constexpr int kLineItemSelectorPresent = 340;
constexpr int kLineItemSelectorNotCreated = 345;
constexpr int kLineSelectorNotRemoved = 350;

}  // namespace

// ---- filters ----

// A failed query is reported: callers judge by the stack, and an unread table must not pass
// for a version without filters.
ORB_Sequence<GroupFilter> GroupVersionFilters::filters() {
    // Filters are read by a query on their table, whereas selectors come from an index held by the
    // version. The read check is part of rowsNamingVersion, so none is made here.
    return GroupVersionContents(version_).rowsNamingVersion(GroupFilter_proxy::tableBaseName(),
                                                            &GroupFilter_proxy::describeColumns,
                                                            &GroupFilter_proxy::fromRow, kLineFiltersNotRead);
}

// Narrows the result of filters() and keeps its order. An empty result can also mean that the read
// failed; only the error stack shows the difference.
ORB_Sequence<GroupFilter> GroupVersionFilters::filtersOfType(GroupFilter::GroupFilterType type) {
    ORB_Sequence<GroupFilter> result;
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        // Asking for one element at position length appends: with two entries held, the third is
        // written at index 2.
        if (loadedProxy(all[i])->filterType() == type) *result.at(result.length, 1) = all[i];
    }
    return result;
}

// Two filters are the same only if all five values agree; a different propPattern alone makes
// another filter. Null means no match or a failed read, so a caller that must know has to compare
// the error count, as addFilter does.
GroupFilter GroupVersionFilters::findFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                                            const String& typePattern, const String& propName,
                                            const String& propPattern) {
    const ORB_Sequence<GroupFilter> all = filters();
    for (int32_t i = 0; i < all.length; ++i) {
        GroupFilter_proxy* filter = loadedProxy(all[i]);
        if (filter->filterType() == filterType && filter->namePattern() == namePattern &&
            filter->typePattern() == typePattern && filter->propName() == propName &&
            filter->propPattern() == propPattern) {
            return all[i];
        }
    }
    return GroupFilter();
}

GroupFilter GroupVersionFilters::addFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                                           const String& typePattern, const String& propName,
                                           const String& propPattern) {
    if (version_.changeAccess() != 0) return GroupFilter();
    // Counted after the change check and right before the look-up, so that the comparison below
    // sees only errors from findFilter.
    const int before = errorCount();
    const GroupFilter present = findFilter(filterType, namePattern, typePattern, propName, propPattern);
    // Without this test an unread table would look like "not present", and a duplicate filter
    // could be inserted.
    if (errorCount() > before) return GroupFilter();
    if (!present.isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineFilterPresent);
        return GroupFilter();
    }
    // The filter is in the caller's hands only once insertRow has succeeded; until then it is a
    // new object without a row, and on failure a null handle is returned instead.
    const GroupFilter made(
        new GroupFilter_proxy(GroupVersion(&version_), filterType, namePattern, typePattern, propName, propPattern));
    if (made.get()->insertRow() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFilterNotCreated) << objectHandle(made.get());
        return GroupFilter();
    }
    return made;
}

int GroupVersionFilters::removeFilter(const GroupFilter& filter) {
    if (refusedNull(filter) || version_.changeAccess() != 0) return -1;
    GroupFilter_proxy* held = loadedProxy(filter);
    // Ownership is tested by comparing proxy addresses, not identifiers or names. A filter of
    // another version is refused with 112210 before its row is touched.
    if (held->groupVersion().get() != &version_) {
        raiseServerError(kMessageOtherVersion, kModule, kLineOtherFilter) << objectHandle(held)
                                                                          << objectHandle(&version_);
        return -1;
    }
    // No index has to be brought up to date, since filters() queries the table; the result of the
    // row deletion is the result of the removal.
    return held->deleteRow();
}

// ---- selectors ----

ORB_Sequence<GroupFileSelector> GroupVersionFilters::fileSelectors() {
    // The index is asked for only after the read check has passed. A refused check and an
    // unavailable index both give an empty sequence, the same as a version without selectors.
    GroupVersion_proxy::FileSelectorIndex* index = version_.readAccess() == 0 ? version_.fileSelectorIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<GroupFileSelector>() : index->elements();
}

ORB_Sequence<GroupItemSelector> GroupVersionFilters::itemSelectors() {
    GroupVersion_proxy::ItemSelectorIndex* index = version_.readAccess() == 0 ? version_.itemSelectorIndex() : nullptr;
    return index == nullptr ? ORB_Sequence<GroupItemSelector>() : index->elements();
}

// The item type alone is the key, so there is at most one answer. Null stands for no match, a
// refused read check and an unavailable index alike.
GroupFileSelector GroupVersionFilters::findFileSelector(const ItemType& itemType) {
    GroupVersion_proxy::FileSelectorIndex* index = version_.readAccess() == 0 ? version_.fileSelectorIndex() : nullptr;
    return index == nullptr ? GroupFileSelector() : index->find(itemType);
}

// The key is the pair of file type and item type; a match on one of them is not enough.
GroupItemSelector GroupVersionFilters::findItemSelector(const FileType& fileType, const ItemType& itemType) {
    GroupVersion_proxy::ItemSelectorIndex* index = version_.readAccess() == 0 ? version_.itemSelectorIndex() : nullptr;
    return index == nullptr ? GroupItemSelector() : index->find(fileType, itemType);
}

// The index is searched by the full pair, so finding by file type alone means going through all
// item selectors. Several can match, one for each item type paired with this file type.
ORB_Sequence<GroupItemSelector> GroupVersionFilters::findItemSelectors(const FileType& fileType) {
    ORB_Sequence<GroupItemSelector> result;
    const ORB_Sequence<GroupItemSelector> all = itemSelectors();
    for (int32_t i = 0; i < all.length; ++i) {
        if (loadedProxy(all[i])->fileType() == fileType) *result.at(result.length, 1) = all[i];
    }
    return result;
}

GroupFileSelector GroupVersionFilters::addFileSelector(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                                                       const ORB_Sequence<String>& fileTypes) {
    if (version_.changeAccess() != 0) return GroupFileSelector();
    // The index is fetched before anything is written, so a version whose index is unavailable
    // gets no row either.
    GroupVersion_proxy::FileSelectorIndex* index = version_.fileSelectorIndex();
    if (index == nullptr) return GroupFileSelector();
    // A version holds one file selector per item type. A second one for the same type is refused
    // even if its flags or file types differ; the old one has to be removed first.
    if (!index->find(itemType).isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineFileSelectorPresent);
        return GroupFileSelector();
    }
    const GroupFileSelector made(new GroupFileSelector_proxy(GroupVersion(&version_), itemType, decompFlags, fileTypes));
    // The row is inserted first, and || skips the index when that fails, so the index never holds
    // a selector whose row was refused.
    if (made.get()->insertRow() != 0 || index->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileSelectorNotCreated) << objectHandle(made.get());
        return GroupFileSelector();
    }
    return made;
}

GroupItemSelector GroupVersionFilters::addItemSelector(const FileType& fileType, const ItemType& itemType,
                                                       ItemSelector::QualifiedType qualType) {
    if (version_.changeAccess() != 0) return GroupItemSelector();
    GroupVersion_proxy::ItemSelectorIndex* index = version_.itemSelectorIndex();
    if (index == nullptr) return GroupItemSelector();
    // The qualified type is not part of the key: with a selector for file type F and item type T
    // present, another for F and T is refused whatever its qualType, while F with a different item
    // type is accepted.
    if (!index->find(fileType, itemType).isNull()) {
        raiseServerError(kMessagePresent, kModule, kLineItemSelectorPresent);
        return GroupItemSelector();
    }
    const GroupItemSelector made(new GroupItemSelector_proxy(GroupVersion(&version_), fileType, itemType, qualType));
    // Same order as in addFileSelector: the row, then the index.
    if (made.get()->insertRow() != 0 || index->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineItemSelectorNotCreated) << objectHandle(made.get());
        return GroupItemSelector();
    }
    return made;
}

// A selector this version's index does not hold (another version's, or one removed already)
// fails before its row is touched.
template <class Index, class Selector>
int GroupVersionFilters::dropSelector(Index* index, const Selector& selector) {
    if (!refusedNull(selector) && index != nullptr && index->removeAll(selector) == 0 &&
        loadedProxy(selector)->deleteRow() == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineSelectorNotRemoved) << objectHandle(selector.get())
                                                                           << objectHandle(&version_);
    return -1;
}

// The change check comes before the index is fetched, so a refused change never reaches
// dropSelector.
int GroupVersionFilters::removeFileSelector(const GroupFileSelector& selector) {
    if (version_.changeAccess() != 0) return -1;
    return dropSelector(version_.fileSelectorIndex(), selector);
}

// Looks the selector up by its key and leaves the removal to the overload above, which repeats the
// change check. Checking here as well refuses the change before any look-up.
int GroupVersionFilters::removeFileSelector(const ItemType& itemType) {
    if (version_.changeAccess() != 0) return -1;
    const GroupFileSelector selector = findFileSelector(itemType);
    // When nothing is found the answer is -1 without 112155, because dropSelector is not reached.
    return selector.isNull() ? -1 : removeFileSelector(selector);
}

int GroupVersionFilters::removeItemSelector(const GroupItemSelector& selector) {
    if (version_.changeAccess() != 0) return -1;
    // An unavailable index is passed on as null; dropSelector tests for it and reports it like any
    // other failed removal.
    return dropSelector(version_.itemSelectorIndex(), selector);
}

int GroupVersionFilters::removeItemSelector(const FileType& fileType, const ItemType& itemType) {
    if (version_.changeAccess() != 0) return -1;
    const GroupItemSelector selector = findItemSelector(fileType, itemType);
    // As with file selectors, a pair without a selector gives -1 and changes nothing.
    return selector.isNull() ? -1 : removeItemSelector(selector);
}
