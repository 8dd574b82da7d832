// GroupFilter_proxy: one stored selection rule of a group version (module grpfilter): the kind
// of member it selects (0 subgroups, 1 files, 2 items), a glob pattern for the member's name, one
// for its type, and optionally a property name with a glob pattern for that property's value.
// The group version makes, lists and removes its filters; a filter answers whether one group
// version, file version or work item passes it.
//
// Its row lives in "grpfilter" followed by the table id of its identifier (the group version's
// project, its table owner); its columns are those of its description,
// repository/generated/GroupFilter.orb.
//
// Matching: the whole text must match the pattern, "*" matches any run of characters, "?" any
// one character, "[...]" one character of a set whose ranges may be written either way round,
// a backslash takes the next pattern character literally, and everything else matches only
// itself, case-sensitively. An empty name or type pattern accepts anything; an empty property
// pattern only an empty value, and a member without the property fails. A byte that is no part
// of a valid UTF-8 sequence (the 8-bit names of older repositories) counts as one character.
//
// Failures are raised with module grpfilter at the lines of the kLine constants below: 112334
// (insertRow: a subgroup filter is never stored), 112256 (insertRow: a property name without a
// pattern, or a pattern without a name).
// The accessors and the matches raise nothing of their own: an unloadable filter answers
// empty texts and a null group version; a null member is refused with 112173 and fails.
#pragma once

#include "base/String.h"
#include "repository/FileVersion.h"
#include "repository/GroupFilter.h"
#include "repository/GroupFilter_operations.h"
#include "repository/GroupVersion.h"
#include "repository/Project.h"
#include "repository/PropertyValue.h"
#include "repository/WorkItem.h"
#include "repository/core/FullName.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class GroupFilter_proxy : public virtual RepositoryObject_proxy, public virtual GroupFilter_operations {
public:
    using FilterType = GroupFilter::GroupFilterType;

    // The type of a filter whose row is not known: it selects nothing.
    static constexpr int kUnknownType = 3;

    // An existing filter, not yet fetched: type 3, texts empty, no group version.
    explicit GroupFilter_proxy(const OBID& id);
    // The filter of a result row; the row is read when read is not 0.
    GroupFilter_proxy(const DatabaseObject& row, int read);
    // A new filter of version (present, not yet stored), in the tables of the group version's
    // table owner.
    GroupFilter_proxy(const GroupVersion& version, FilterType type, const String& namePattern,
                      const String& typePattern, const String& propName, const String& propPattern);
    ~GroupFilter_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow, describeColumns, describeRow: The row's columns in table order
    // (repository/generated/GroupFilter.orb).
    // tableName: "grpfilter" followed by the table id of the identifier.
    // tableBaseName: "grpfilter": the table engine's base name.
#include "repository/rows/GroupFilter_members.inc"

    // Message 112023 with the type text and the four texts; "" when the filter cannot be
    // loaded.
    String fullName() override;

    // The type after loading (the field as it is when loading fails).
    FilterType filterType() override;
    // The texts; empty when the filter cannot be loaded.
    String namePattern() override;
    String typePattern() override;
    String propName() override;
    String propPattern() override;
    // Null when the filter cannot be loaded.
    GroupVersion groupVersion() override;
    // The group version's project; null without a group version.
    Project project() override;

    // 1 when the member passes every test of the filter, else 0.
    int match(const FileVersion& version) override;
    int match(const GroupVersion& version) override;
    int match(const WorkItem& workItem) override;

    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    int deleteRow() override;
    // Forgets the row: not fetched, no group version, type 3, texts empty.
    virtual void clearCache();
    void unload() override { clearCache(); }
    // Refuses a subgroup filter and a property test of only a name or only a pattern (nothing
    // stored, -1); else inserts the row: 0 or -1.
    int insertRow() override;

    // 1 when the whole value matches the glob pattern, else 0.
    virtual int stringMatch(const String& value, const String& pattern);
    // The name and the type test (an empty pattern accepts anything) and the property test (a
    // null property fails): 1 or 0.
    virtual int matchName(const String& name);
    virtual int matchType(const String& type);
    virtual int matchProperty(const PropertyValue& property);

    // "subgroup", "file", "item", or "unknown" for any other value.
    static String typeText(FilterType type);
    // The FullName message 112023 with the five texts in this order.
    static FullName fullName(const String& typeText, const String& namePattern, const String& typePattern,
                             const String& propName, const String& propPattern);
    // The filter of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static GroupFilter fromRow(const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "grpfilter";
    static constexpr int kLineSubgroupFilter = 219;  // 112334: a subgroup filter is never stored
    static constexpr int kLineHalfPropertyTest = 226;  // 112256: a name without a pattern, or the reverse

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    FilterType filterType_ = static_cast<FilterType>(kUnknownType);
    GroupVersion groupVersion_;
    String namePattern_;
    String typePattern_;
    String propName_;
    String propPattern_;
};
