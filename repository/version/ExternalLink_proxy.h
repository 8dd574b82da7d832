// ExternalLink_proxy: a named and typed link of one system version to something outside the
// repository, found by a path (module extlink). The row lives in "extlink" followed by the
// table id of the system version's table owner (the project), which the link's identifier
// carries; its columns are those of its description, repository/generated/ExternalLink.orb
// (the path column holds the path's full text). The conversion restores that table unchanged.
//
// The system version makes, copies, finds and removes its links through its external link
// list (ExternalLinkList_proxy), which indexes them by name, then type, no pair twice: the
// name and the type are that index's keys, so a rename re-files the link at once. On the
// link itself only the path and the name change, while the system version may change
// (modify right, working or activating); neither opens a transaction level of its own.
//
// Failures are raised with module extlink at the lines of the kLine constants below, naming
// the link, the checks' own refusals first: 112124 (path: the system version may not change
// or writing the row failed; the new path stays in memory), 112172 (rename onto the name and
// type of another link of the list), then 112276 (with the new name; nothing changed), 112276
// (rename: the system version may not change, or writing the row failed).
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/ExternalLink.h"
#include "repository/ExternalLink_operations.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class ExternalLink_proxy : public virtual ControlledObject_proxy, public virtual ExternalLink_operations {
public:
    // An existing link, not yet fetched: no system version, empty path, name and type.
    explicit ExternalLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    ExternalLink_proxy(const DatabaseObject& row, int read);
    // A new link of systemVersion in the tables of its table owner (the system version
    // fetched first); nothing is written until create.
    ExternalLink_proxy(const SystemVersion& systemVersion, const String& name, const String& type,
                       const PathName& path);
    ~ExternalLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The controlled object's part, then the own columns
    // (repository/generated/ExternalLink.orb).
    // readRow: The same order; name and type through their keys, so that the list's index follows.
    // tableName: "extlink" followed by the table id of the link's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/ExternalLink_members.inc"

    // fullName of systemVersion() and path().
    String fullName() override;
    // The system version's corporate and level; null handles without one.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    // The controlled object's part, no system version; the index entries filed under name
    // and type re-file at their index's next use.
    void clearCache() override;

    // The row loaded first: the path of "", "" and a null handle when it cannot be.
    PathName path() override;
    String linkName() override;
    String linkType() override;
    SystemVersion systemVersion() override;
    // The system version's (fetched first); null handles without one.
    System system() override;
    Project project() override;

    // The repository object's name() (its full name) stays reachable beside the rename.
    using ControlledObject_proxy::name;
    // A new path (newPath) or name (newName), after the system version's modify check; the
    // row is then written: 0, or -1 after the messages above.
    int path(const PathName& newPath) override;
    int name(const String& newName) override;

    // The project, as the table owner; null without one.
    TableOwner* tableOwner() override;

    // Message 112017 with the system version, then the path's full text.
    static FullName fullName(const SystemVersion& systemVersion, const PathName& path);
    // The name (type) key of link, fetched first when not yet fetched: the external link
    // list's index keys. Null for a null handle.
    static KeyedValue<String>* nameKey(const ExternalLink& link);
    static KeyedValue<String>* typeKey(const ExternalLink& link);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "extlink";
    static constexpr int kLinePathRefused = 306;  // 112124: path: the system version may not change
    static constexpr int kLinePathNotWritten = 313;  // 112124: path: writing the row failed
    static constexpr int kLineNameTaken = 330;  // 112172: rename onto another link's name and type
    static constexpr int kLineNameRefused = 332;  // 112276: rename refused, or after kLineNameTaken
    static constexpr int kLineNameNotWritten = 339;  // 112276: rename: writing the row failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The system version, fetched first when it is not yet.
    SystemVersion fetchedSystemVersion();
    // Whether another link of the system version's list holds newName with this link's type.
    bool nameTaken(const String& newName);
    // The closing message of a refused change at line, naming the link (and the new name
    // when newName is given).
    void refuse(int message, int line, const String* newName);

    SystemVersion systemVersion_;
    PathName path_;
    KeyedValue<String> name_;
    KeyedValue<String> type_;
};
