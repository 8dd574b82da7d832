// The group filters (module grpfilter). See repository/files/GroupFilter_proxy.h.
#include "repository/files/GroupFilter_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/File.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/ProjectTableOwner.h"
#include "repository/files/QualifiedNames.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ItemProperties_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <tcl.h>

// Decides whether a file version, a group version or a work item passes a stored set of patterns.
// Each match overload finds the candidate's name, then tests name, type where there is one, and
// property in that order, stopping at the first failure. All the tests end in stringMatch, which
// uses Tcl's glob rules. The pattern accessors load the row on demand, while insertRow refuses
// combinations that may not be stored.
GroupFilter_proxy::GroupFilter_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

GroupFilter_proxy::GroupFilter_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

GroupFilter_proxy::GroupFilter_proxy(const GroupVersion& version, FilterType type, const String& namePattern,
                                     const String& typePattern, const String& propName, const String& propPattern)
    : RepositoryObject_proxy(GroupFilter_classInfo, tableOwnerIdOf(version)),
      filterType_(type),
      groupVersion_(version),
      namePattern_(namePattern),
      typePattern_(typePattern),
      propName_(propName),
      propPattern_(propPattern) {}

GroupFilter_proxy::~GroupFilter_proxy() = default;

String GroupFilter_proxy::fullName() {
    if (ensureLoaded() != 0) return String();
    return fullName(typeText(filterType_), namePattern_, typePattern_, propName_, propPattern_).text();
}

// Works from bare values, so a filter can be named in a message without a proxy for it. The order
// of the insertions is the order of the message's arguments.
FullName GroupFilter_proxy::fullName(const String& typeText, const String& namePattern, const String& typePattern,
                                     const String& propName, const String& propPattern) {
    FullName text(kMessageFilterText);
    text << typeText << namePattern << typePattern << propName << propPattern;
    return text;
}

String GroupFilter_proxy::typeText(FilterType type) {
    switch (type) {
        case GroupFilter::SubgroupFilter:
            return String("subgroup");
        case GroupFilter::FileFilter:
            return String("file");
        case GroupFilter::ItemFilter:
            return String("item");
        // FilterType can hold a value without a case, as clearCache casts kUnknownType into it, so
        // the text must have a fallback.
        default:
            return String("unknown");
    }
}

GroupFilter_proxy::FilterType GroupFilter_proxy::filterType() {
    // The load's result is not checked, unlike in the accessors below: when loading fails, the
    // caller gets the type as held, which clearCache sets to kUnknownType.
    ensureLoaded();
    return filterType_;
}

String GroupFilter_proxy::namePattern() {
    return ensureLoaded() == 0 ? namePattern_ : String();
}

String GroupFilter_proxy::typePattern() {
    return ensureLoaded() == 0 ? typePattern_ : String();
}

String GroupFilter_proxy::propName() {
    return ensureLoaded() == 0 ? propName_ : String();
}

String GroupFilter_proxy::propPattern() {
    return ensureLoaded() == 0 ? propPattern_ : String();
}

GroupVersion GroupFilter_proxy::groupVersion() {
    return ensureLoaded() == 0 ? groupVersion_ : GroupVersion();
}

Project GroupFilter_proxy::project() {
    const GroupVersion version = groupVersion();
    return version.isNull() ? Project() : version.get()->project();
}

// The property test is asked of the property name as the row holds it, after the name test
// has loaded the filter.
int GroupFilter_proxy::match(const FileVersion& version) {
    if (refusedNull(version)) return 0;
    const File file = version.get()->file();
    if (file.isNull()) return 0;
    // The qualified name is matched, not the item's own name, so a pattern has to allow for the
    // leading path: "*io" accepts "lib/io", but "io" does not.
    if (matchName(file.get()->qualifiedName(kQualifiedNameSeparator)) == 0 || matchType(file.get()->type()) == 0) {
        return 0;
    }
    // Without a property name the filter has no property test, and passing name and type is
    // enough.
    return propName_.isEmpty() ? 1 : matchProperty(version.get()->findProperty(propName_));
}

// A group has no type of its own: the type pattern is not asked.
int GroupFilter_proxy::match(const GroupVersion& version) {
    if (refusedNull(version)) return 0;
    const Group group = version.get()->group();
    // A group is matched by its plain name, with no separator involved, unlike files and items.
    if (group.isNull() || matchName(group.get()->name()) == 0) return 0;
    return propName_.isEmpty() ? 1 : matchProperty(version.get()->findProperty(propName_));
}

// A work item's properties are those of its item properties object; without one the property
// test fails.
int GroupFilter_proxy::match(const WorkItem& workItem) {
    if (refusedNull(workItem)) return 0;
    const Item item = workItem.get()->item();
    if (item.isNull()) return 0;
    if (matchName(item.get()->qualifiedName(kQualifiedNameSeparator)) == 0 || matchType(item.get()->type()) == 0) {
        return 0;
    }
    if (propName_.isEmpty()) return 1;
    // Fetched only once a property test is known to exist, so filters without one never touch the
    // item properties.
    const ItemProperties properties = workItem.get()->properties();
    return properties.isNull() ? 0 : matchProperty(properties.get()->findProperty(propName_));
}

int GroupFilter_proxy::matchName(const String& name) {
    const String pattern = namePattern();
    // An empty pattern accepts every name. Otherwise the whole name must fit: "a*" accepts "abc"
    // and rejects "xabc".
    return pattern.isEmpty() || stringMatch(name, pattern) != 0 ? 1 : 0;
}

int GroupFilter_proxy::matchType(const String& type) {
    const String pattern = typePattern();
    return pattern.isEmpty() || stringMatch(type, pattern) != 0 ? 1 : 0;
}

// An empty pattern is no wildcard here: it accepts only an empty value.
int GroupFilter_proxy::matchProperty(const PropertyValue& property) {
    if (property.isNull()) return 0;
    // With the pattern "" a value "" matches and "x" does not, which is why insertRow insists that
    // property name and pattern are given together.
    return stringMatch(property.get()->value(), propPattern()) != 0 ? 1 : 0;
}

// Tcl reads a byte that starts no valid UTF-8 sequence as one character of its own, so the
// 8-bit names of older repositories match character by character too.
int GroupFilter_proxy::stringMatch(const String& value, const String& pattern) {
    // The value goes first and the pattern second; swapped, wildcards in the value would be
    // interpreted instead. Matching is case-sensitive, and "*" also runs across separators, so
    // "lib*" accepts "lib/io/reader".
    return Tcl_StringMatch(value.chars(), pattern.chars()) != 0 ? 1 : 0;
}

TableOwner* GroupFilter_proxy::tableOwner() {
    return projectTableOwner(project());
}

int GroupFilter_proxy::deleteRow() {
    return Persistent_proxy::deleteRow();
}

void GroupFilter_proxy::clearCache() {
    // After this the members are emptied one by one, the group version handle included; the
    // accessors call ensureLoaded before they read them again.
    Persistent_proxy::unload();
    groupVersion_ = GroupVersion();
    filterType_ = static_cast<FilterType>(kUnknownType);
    namePattern_ = String();
    typePattern_ = String();
    propName_ = String();
    propPattern_ = String();
}

int GroupFilter_proxy::insertRow() {
    // Subgroup filters can be constructed and named but not stored; the refusal is raised as an
    // error before the row is touched.
    if (filterType_ == GroupFilter::SubgroupFilter) {
        raiseServerError(kMessageOperationRefused, kModule, kLineSubgroupFilter);
        return -1;
    }
    // True when exactly one of the two is empty: name "owner" with pattern "" is refused, while
    // both empty or both filled go through. A pattern without a name would never be asked, because
    // match accepts as soon as the name is empty.
    if (propName_.isEmpty() != propPattern_.isEmpty()) {
        raiseServerError(kMessageHalfPropertyTest, kModule, kLineHalfPropertyTest);
        return -1;
    }
    return Persistent_proxy::insertRow();
}

GroupFilter GroupFilter_proxy::fromRow(const DatabaseObject& row) {
    const GroupFilter filter = ::fromRow<GroupFilter>(GroupFilter_classInfo, row);
    // The handle can be null when no proxy results from the row, so it is tested before the cache
    // is touched.
    if (!filter.isNull()) filter.get()->touchCache();
    return filter;
}

// The row code generated from the description (repository/generated/GroupFilter.orb).
#include "repository/rows/GroupFilter_row.inc"
