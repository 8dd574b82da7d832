// LevelCustomFileLink_proxy: the record that one custom level version (the corporate, a
// project, a configuration, phase or system version) selects one version of one custom file
// (module lvlcflink). The row lives in "lvlcflink" followed by the table id of the level
// version's table owner, which the link's identifier carries (0 for the corporate); its
// columns are those of its description, repository/generated/LevelCustomFileLink.orb. The
// conversion restores that table unchanged.
//
// The level version keeps its links in its LevelCustomFileLinkList_proxy, whose indexes are
// keyed by the link's custom file version, its custom file, and that file's name and type:
// the two references are keyed values, so a re-read that changes one re-files the link. A
// link is never changed after it is made; the level version destroys it when it deselects or
// removes a version, and destroying the last link of a version that may go removes the
// version from its custom file first.
//
// What it shares with SystemCorporateLink is ControlledLink's (repository/version/ControlledLink.h).
//
// Failures are raised with module lvlcflink at the line of the kLine constant below, naming
// the link:
//     112140 (destroy: removing the custom file version failed; the link stays)
#pragma once

#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomLevelVersion.h"
#include "repository/LevelCustomFileLink.h"
#include "repository/LevelCustomFileLink_operations.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/version/ControlledLink.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

struct LevelCustomFileLinkKind {
    using Owner = CustomLevelVersion;
    using ObjectVersion = CustomFileVersion;
    using Operations = LevelCustomFileLink_operations;
    static constexpr bool kTablesOfProject = false;
};

class LevelCustomFileLink_proxy : public ControlledLink<LevelCustomFileLinkKind> {
public:
    // An existing link, not yet fetched: no level version, null keys.
    explicit LevelCustomFileLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    LevelCustomFileLink_proxy(const DatabaseObject& row, int read);
    // A new link of levelVersion selecting version, in the tables of the level version's
    // table owner (the level version and the version fetched first); the file key takes the
    // version's custom file. Nothing is written until create.
    LevelCustomFileLink_proxy(const CustomLevelVersion& levelVersion, const CustomFileVersion& version);
    ~LevelCustomFileLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The controlled object's part, then the own columns
    // (repository/generated/LevelCustomFileLink.orb).
    // readRow: The same order; file and version through their keys, so that the list's indexes
    // follow.
    // tableName, describeRow: "lvlcflink" followed by the table id of the link's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/LevelCustomFileLink_members.inc"

    // The controlled object's part, no level version; the index entries filed under the two
    // keys re-file at their index's next use.
    void clearCache() override {
        ControlledLink::clearCache();
        file_.invalidateIndexes();
    }
    // The version removed from its custom file when it may go (counted with this link's row
    // still there), then the controlled object's destroy: 0 or -1.
    int destroy() override;

    // The row loaded first; null handles when it cannot be.
    CustomLevelVersion customLevelVersion() override { return heldOwner(); }
    CustomFile customFile() override { return ensureLoaded() == 0 ? file_.value() : CustomFile(); }
    CustomFileVersion customFileVersion() override { return heldVersion(); }

    // The keys of the level's link list, the link fetched first when not yet fetched: its
    // version, its file, and its file's name and type (the file fetched first). Null for a
    // null handle or a link without a file.
    static KeyedValue<CustomFileVersion>* customFileVersionKey(const LevelCustomFileLink& link);
    static KeyedValue<CustomFile>* customFileKey(const LevelCustomFileLink& link);
    static KeyedValue<String>* customFileNameKey(const LevelCustomFileLink& link);
    static KeyedValue<String>* customFileTypeKey(const LevelCustomFileLink& link);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "lvlcflink";
    static constexpr int kLineVersionNotRemoved = 182;  // 112140: the custom file version not removed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The custom file version removed through its file: 0 or -1 after 112140.
    int removeVersion();

    KeyedValue<CustomFile> file_;
};
