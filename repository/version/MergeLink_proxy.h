// MergeLink_proxy: the record that the changes of one version (from) were merged into another
// (to), with who recorded it, when and why (module mergelink). The row lives in "mergelink"
// followed by the table id of the to version's table owner, which the link's identifier
// carries; its columns are those of its description, repository/generated/MergeLink.orb (the
// creation time in seconds since 1970).
//
// The to version makes its links (Version_proxy::createMergeLink): a new link, its comments,
// create, then the version's merge link list (MergeLinkList_proxy), which indexes its links by
// from, then to; a link is never changed afterwards. Merge links are property objects, not
// controlled ones: making or destroying one checks no right. The conversion neither restores
// nor converts their table.
//
// Failures are raised with module mergelink at the line of the kLine constant below:
//     112133 (create: the to version's corporate has no current user, or there is none)
#pragma once

#include "base/Date.h"
#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/MergeLink.h"
#include "repository/MergeLink_operations.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/core/PropertyObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class Query;
class TableOwner;

class MergeLink_proxy : public virtual PropertyObject_proxy, public virtual MergeLink_operations {
public:
    // tableBaseName: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow: The property object's part, then the five columns.
    // tableName: "mergelink" followed by the table id of the link's identifier.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched "mergelink" row: the proxy the ORB holds for its "c_id", else
    // a new one.
#include "repository/rows/MergeLink_members.inc"
    // An existing link, not yet fetched.
    explicit MergeLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    MergeLink_proxy(const DatabaseObject& row, int read);
    // A new link from `from` into `to` (present, not yet stored) in the to version's table
    // owner: no creator, time 0, no comments.
    MergeLink_proxy(const Version& from, const Version& to);
    ~MergeLink_proxy() override;

    // fullName of the link's two versions.
    String fullName() override;
    // The to version's corporate; null without a to version.
    Corporate corporate() override;
    // The property object's part (state 1), no creator, time 0, no comments; the index entries
    // filed under from and to re-file at the index's next use.
    void clearCache() override;
    // The creator becomes the name of the current user of the to version's corporate and the
    // creation time now; then the row is inserted: 0, or -1 (after 112133 when there is no
    // current user, nothing written then). The property object's destroy deletes the link's
    // properties and its row.
    int create() override;

    // The comments, loaded first; "" when the row cannot be loaded.
    String comments() override;
    // The values held in memory, not loaded.
    Date createTime() override;
    String creator() override;
    Version from() override;
    Version to() override;
    // Sets the comments in memory; the row is not written.
    void comments(const String& text);

    // The to version's table owner; null without a to version.
    TableOwner* tableOwner() override;

    // The from (to) key of link, fetched first when not yet fetched: the merge link list's
    // index keys. Null for a null handle.
    static KeyedValue<Version>* fromKey(const MergeLink& link);
    static KeyedValue<Version>* toKey(const MergeLink& link);
    // Message 112035 with from, then to: how messages name a link, also one not yet made.
    static FullName fullName(const Version& from, const Version& to);
    // Starts the SELECT of the rows of version's merge link table ("mergelink" with the table
    // id of its table owner) whose column of the condition text ("c_fromv = " or "c_tov = ")
    // names version, into row (described here): the query, whose rows Database::fetch reads.
    static Query* selectLinks(DatabaseObject& row, const char* condition, const Version& version);
    // Deletes those rows: 0, or -1 on a database error (none to delete is no error).
    static int deleteLinks(const char* condition, const Version& version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "mergelink";
    static constexpr int kLineCreateNoUser = 124;  // 112133: no corporate or no current user

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    KeyedValue<Version> from_;
    KeyedValue<Version> to_;
    String creator_;
    Date createTime_;
    String comments_;
};
