// CustomLevelVersion_proxy: the part that the level versions share (module customlvlv): the
// corporate, projects, configuration versions, phase versions and system versions. Each selects
// at most one version of each custom file of its own level through LevelCustomFileLink rows
// kept in its LevelCustomFileLinkList. It has no table of its own; it adds the column
// "c_customfvlinkl" (the list, nil when the level version has none) to the table of each level
// version class, at the place that class's describeColumns gives.
//
// The finders ask the list only when the ORB already holds the list's proxy; otherwise (no list,
// or the list not in memory) they run one SELECT of their own over "customf", "customfv" and
// "lvlcflink" of the table owner, without loading the list. The searches walk outward through
// enclosingLevelVersion, which each concrete class answers, and stop at the first level that
// has a match.
//
// The operations that change the selection go through the virtual slots, so a derived class's
// override is used between them. select, createAndSelectCustomFileVersion, copyCustomFileVersions
// and the three status loops run in their caller's transaction level; copy, derive, deselect and
// remove open one of their own.
//
// Failures are raised with module customlvlv:
//     112159 (a finder's SELECT failed)        112133 (create, createAndSelectCustomFileVersion)
//     112140 (destroy)   112125 (copyRights)   112132 (copy, copyCustomFileVersions)
//     112137 (derive)    112163 (select)       112192 (select: the file is of another level)
//     112139 (deselect, remove)  112138 (deselect: the lock)  112155 (remove: no modify right)
//     112209, 112157 (remove: versions derive from it)        112172 (a version is selected)
//     112145, 112121, 112136 (the freeze, activation and deactivation loops)
// A null handle argument gives 112173 with its class name, then the closing message of the
// operation (none for a finder) and the failure value.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomLevel.h"
#include "repository/CustomLevelVersion.h"
#include "repository/CustomLevelVersion_operations.h"
#include "repository/LevelCustomFileLink.h"
#include "repository/LevelCustomFileLinkList.h"
#include "repository/core/ControlledObject_proxy.h"
#include "templates/ORB_Sequence.h"

#include <functional>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class CustomFileVersion_proxy;

class CustomLevelVersion_proxy : public virtual ControlledObject_proxy,
                                 public virtual CustomLevelVersion_operations {
public:
    const std::type_info& typeId() const override { return typeid(CustomLevelVersion_proxy); }
    // castTo, packObject: Generated with the class file.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/CustomLevelVersion_members.inc"

    // The custom level this level version belongs to; null here.
    CustomLevel customLevel() override;
    // The selected versions and their links in the list's order; empty without a list, when
    // the row cannot be loaded or the list cannot be read.
    ORB_Sequence<CustomFileVersion> customFileVersions() override;
    ORB_Sequence<LevelCustomFileLink> customFileVersionLinks() override;
    // The list after the row is loaded; null when that fails.
    LevelCustomFileLinkList customFileVersionLinkList() override;
    // The selected version, or its link, of a file, of a name and type, or the link of a
    // version; null when none is selected or on failure (see above for the two paths).
    CustomFileVersion findCustomFileVersion(const CustomFile& file) override;
    CustomFileVersion findCustomFileVersion(const String& name, const FileType& type) override;
    LevelCustomFileLink findCustomFileVersionLink(const CustomFileVersion& version) override;
    LevelCustomFileLink findCustomFileVersionLink(const CustomFile& file) override;
    LevelCustomFileLink findCustomFileVersionLink(const String& name, const FileType& type) override;
    // The names of the selected files of that type: through the list ascending, by the query
    // in row order.
    ORB_Sequence<String> findCustomFileNames(const FileType& type) override;
    // The version selected at the nearest level, starting here; null when none or on failure.
    CustomFileVersion searchCustomFileVersion(const String& name, const FileType& type,
                                              const ConfigVersion& configVersion) override;
    // createAndSelectCustomFileVersion here; the level classes override it.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;
    // This level's names, then those of every enclosing level, unmerged.
    ORB_Sequence<String> searchCustomFileNames(const FileType& type, const ConfigVersion& configVersion) override;
    // copy of each version other selects, stopping at the first failure: 0 or -1.
    int copyCustomFileVersions(const CustomLevelVersion& other) override;
    // A version of the same name and type selected here with version's content; null on failure.
    CustomFileVersion copy(const CustomFileVersion& version) override;
    // A new version derived from version, selected here; null on failure.
    CustomFileVersion derive(const CustomFileVersion& version) override;
    // version selected here in place of another version of its file: 0 or -1.
    int select(const CustomFileVersion& version) override;
    // version no longer selected here (deactivated when this was its only active selection):
    // 0 or -1.
    int deselect(const CustomFileVersion& version) override;
    // version deselected here and removed from its file when nobody else selects it: 0 or -1.
    int remove(const CustomFileVersion& version) override;

    ~CustomLevelVersion_proxy() override;

    // The version status of the level version; 0 here.
    virtual int status();
    // activate() of every selected deactivated version, stopping at the first failure.
    virtual int activateCustomFileVersions();
    // deactivate() of every selected version no active level version selects any more.
    virtual int deactivateCustomFileVersions();

    // The level version's parts of the row operations, which each level version class
    // composes with its other bases' parts. They override nothing: the level version classes
    // have other bases taking part in the same operations (a version, a custom level), and
    // their placeholders must not meet two overriders.
    // "c_customfvlinkl" with the list's identifier (nil without a list).
    virtual void writeLevelVersionRow(DatabaseObject& row);
    // The list from the next field, not yet fetched.
    virtual void readLevelVersionRow(const DatabaseObject& row);
    // The list handle becomes null.
    virtual void clearLevelVersionCache();
    // A new list made and stored: 0 or -1.
    virtual int createLevelVersion();
    // The list and its links destroyed (0 without a list): 0 or -1.
    virtual int destroyLevelVersion();
    // Passes rights to the list (0 without a list): 0 or -1.
    virtual int copyLevelVersionRights(const RightsIndex& rights);

    // The level version one level further out for a configuration version context.
    virtual CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) = 0;
    // A new version of the level's custom file of that name and type (the file made when
    // missing), selected here; null when one is selected already or on failure.
    virtual CustomFileVersion createAndSelectCustomFileVersion(const String& name, const FileType& type);
    // freeze(comments) of every selected version that is not frozen.
    virtual int freezeCustomFileVersions(const String& comments);

    // The version findCustomFileVersion(name, type) finds, else createAndSelectCustomFileVersion.
    CustomFileVersion findOrCreateCustomFileVersion(const String& name, const FileType& type);
    // copyCustomFileVersions(other), for the copy operations of the version classes.
    int copyCustomFileVersionsFrom(const CustomLevelVersion& other);

protected:
    CustomLevelVersion_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customlvlv";
    static constexpr int kLineListNotCreated = 210;  // 112133: the list not created
    static constexpr int kLineListNotDestroyed = 220;  // 112140: the list not destroyed
    static constexpr int kLineRightsNotPassed = 230;  // 112125: the rights not passed
    static constexpr int kLineQueryFailed = 400;  // 112159: a finder's SELECT failed
    static constexpr int kLineNamesFailed = 460;  // 112159: the names' SELECT failed
    static constexpr int kLineCreateLookup = 600;  // 112133: the look-up failed
    static constexpr int kLineCreateSelected = 605;  // 112172: a version is selected
    static constexpr int kLineCreateSelectedClosed = 606;  // 112133 after kLineCreateSelected
    static constexpr int kLineCreateFile = 610;  // 112133: the custom file not made
    static constexpr int kLineCreateVersion = 620;  // 112133: the version not made or selected
    static constexpr int kLineCopiesUnlisted = 650;  // 112132: the other's versions not listed
    static constexpr int kLineCopyFailed = 660;  // 112132: a selection not copied
    static constexpr int kLineCopy = 700;  // 112132: copy
    static constexpr int kLineDerive = 750;  // 112137: derive
    static constexpr int kLineSelect = 800;  // 112163: select
    static constexpr int kLineSelectOtherLevel = 805;  // 112192: the file is of another level
    static constexpr int kLineDeselect = 850;  // 112139: deselect
    static constexpr int kLineDeselectLock = 860;  // 112138: deselect's lock
    static constexpr int kLineRemove = 900;  // 112155: remove without modify right
    static constexpr int kLineRemoveNotLeaf = 905;  // 112209: versions derive from it
    static constexpr int kLineRemoveNotLeafClosed = 906;  // 112157 after kLineRemoveNotLeaf
    static constexpr int kLineRemoveFailed = 910;  // 112139: the selection not removed
    static constexpr int kLineFreeze = 950;  // 112145: the freeze loop
    static constexpr int kLineActivate = 960;  // 112121: the activation loop
    static constexpr int kLineDeactivate = 970;  // 112136: the deactivation loop

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The list, fetched when not yet fetched; null without one or when the row cannot be loaded.
    LevelCustomFileLinkList fetchedList();
    // The list when the ORB holds its proxy (fetched first), else null: the finders' path.
    LevelCustomFileLinkList listInMemory();
    // The one-row query of a finder inside its own transaction level: the result class's
    // columns selected under alias (none for null), FROM and WHERE added by build, 112159
    // with failedText on failure.
    template <class Proxy, class Handle>
    Handle queryOne(const char* alias, const std::function<void()>& build, const std::function<String()>& failedText);
    // The FROM and WHERE pieces naming a file by name and type, and by the file.
    void whereNameAndType(const String& name, const FileType& type);
    void whereOfFile(const CustomFile& file);
    // The link's full name of this level version and version.
    String linkText(const CustomFileVersion& version);
    // The query path of findCustomFileNames, in the caller's transaction.
    ORB_Sequence<String> queryCustomFileNames(const FileType& type);
    // The table of this level version's owner with that base name.
    String table(const char* base);
    // The loops of freezeCustomFileVersions and its two siblings: step on each version for
    // which wanted is true, message after the first failure.
    int eachSelected(const std::function<bool(CustomFileVersion_proxy*)>& wanted,
                     const std::function<int(CustomFileVersion_proxy*)>& step, int message, int line);
    // The steps of the operations inside their transaction levels.
    CustomFileVersion copyInLevel(const CustomFileVersion& version);
    int deselectLocked(CustomFileVersion_proxy* version, const LevelCustomFileLink& link);
    int removeInLevel(CustomFileVersion_proxy* version, const LevelCustomFileLink& link);
    // The link taken out of the list and destroyed: 0 or -1.
    int dropLink(const LevelCustomFileLink& link);
    // The version removed from its custom file: 0 or -1.
    int removeFromFile(CustomFileVersion_proxy* version);

    LevelCustomFileLinkList list_;
};
