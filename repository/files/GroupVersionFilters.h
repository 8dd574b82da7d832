// GroupVersionFilters: the filters and the selectors of a group version (module groupv). The
// filters ("grpfilter" rows, of type 0 subgroup, 1 file and 2 item) are read on every call;
// the file selectors ("grpfisel", keyed by item type) and the item selectors ("grpitsel",
// keyed by file type and item type) come from the version's selector indexes, which adding and
// removing keep in step with the rows.
//
// Reading needs the row loaded and right 8, changing the modify check. An equal filter or a
// selector of keys already held is refused with 112172; one that cannot be stored (or indexed)
// with 112133; removing another version's filter with 112210 and a selector this version does
// not hold with 112155. The lines are those listed in repository/files/GroupVersion_proxy.h
// (300 to 350).
#pragma once

#include "base/String.h"
#include "repository/GroupFileSelector.h"
#include "repository/GroupFilter.h"
#include "repository/GroupItemSelector.h"
#include "repository/Item.h"
#include "repository/ItemSelector.h"
#include "repository/Types.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;

class GroupVersionFilters {
public:
    // The filters and selectors of version, which outlives the object.
    explicit GroupVersionFilters(GroupVersion_proxy& version) : version_(version) {}

    // The filters after the read check, all or of one type, in the database's order; empty
    // after 112159 when the query fails.
    ORB_Sequence<GroupFilter> filters();
    ORB_Sequence<GroupFilter> filtersOfType(GroupFilter::GroupFilterType type);
    // The first filter of that type and texts; null when none.
    GroupFilter findFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                           const String& typePattern, const String& propName, const String& propPattern);
    // A new stored filter after the change check; null after the refusal.
    GroupFilter addFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                          const String& typePattern, const String& propName, const String& propPattern);
    // The row of a filter of this version deleted after the change check: 0 or -1.
    int removeFilter(const GroupFilter& filter);

    // The selectors from their indexes, after the read check; empty or null when none.
    ORB_Sequence<GroupFileSelector> fileSelectors();
    ORB_Sequence<GroupItemSelector> itemSelectors();
    GroupFileSelector findFileSelector(const ItemType& itemType);
    GroupItemSelector findItemSelector(const FileType& fileType, const ItemType& itemType);
    ORB_Sequence<GroupItemSelector> findItemSelectors(const FileType& fileType);
    // A new stored and indexed selector after the change check; null after the refusal.
    GroupFileSelector addFileSelector(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                                      const ORB_Sequence<String>& fileTypes);
    GroupItemSelector addItemSelector(const FileType& fileType, const ItemType& itemType,
                                      ItemSelector::QualifiedType qualType);
    // The selector out of its index and its row deleted after the change check: 0 or -1.
    int removeFileSelector(const GroupFileSelector& selector);
    int removeFileSelector(const ItemType& itemType);
    int removeItemSelector(const GroupItemSelector& selector);
    int removeItemSelector(const FileType& fileType, const ItemType& itemType);

private:
    // Takes selector out of index (null: not loaded) and deletes its row: 0, or -1 after
    // 112155.
    template <class Index, class Selector>
    int dropSelector(Index* index, const Selector& selector);

    GroupVersion_proxy& version_;
};
