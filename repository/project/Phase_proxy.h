// Phase_proxy: a named, typed stage of a project (module phase). The phases of one project form
// one chain: each row names its previous and its next phase (nil at either end), and a phase
// just created has both nil until its creator moves it into the chain (moveBefore,
// moveBehind). A phase is versionable (its PhaseVersionList holds a version per configuration
// and number), owns the systems of the project that belong to it (its SystemList) and, as a
// custom level, a custom file list. Its directory is the project's directory joined with the
// FSName of the phase's identifier; the directories of its systems lie inside it.
//
// Row "phase" followed by the project's table id (the extra word of the identifier); its
// columns are those of its description, repository/generated/Phase.orb (a nil mandatory
// reference is fatal for the reader, 110028). Name and type are index keys of the phase list and of
// the configuration-phase link list; they hold neither '/' nor '\', and (name, type) is unique
// within the project. The system list is kept as its identifier and made a handle when asked
// for, so that reading a phase needs no system class.
//
// The systems, the system list and the phase versions are made through PhaseMakers
// (repository/project/PhaseMakers.h); a phase version's configuration key and rename check
// are asked through PhaseVersionCalls.
//
// selectedVersion remembers its last answer (the configuration version and the phase version
// identifiers); a look-up that finds nothing leaves the memo empty, and clearCache,
// forgetSelectedVersion and a question for another configuration version empty it. A change
// of a configuration version's selection of this phase (selectionChanged) empties it as well
// and counts the change, so that the systems of the phase can tell that the selected-version
// memos they keep are stale (selectionChanges).
//
// Failures are raised with module phase at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ControlledList.h"
#include "repository/Corporate.h"
#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/PhaseVersionList.h"
#include "repository/Phase_operations.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemList.h"
#include "repository/Types.h"
#include "repository/VersionList.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/version/Versionable_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class FullName;
class MethodCleanup;
class PackedObject;

class Phase_proxy : public virtual Versionable_proxy,
                    public virtual CustomLevel_proxy,
                    public virtual Phase_operations {
public:
    // Names are stored without white space, cut to this many characters.
    static constexpr int kMaxNameLength = 80;

    // An existing phase, not yet fetched.
    explicit Phase_proxy(const OBID& id);
    // The phase of a result row; the row is read when read is not 0.
    Phase_proxy(const DatabaseObject& row, int read);
    // A new phase of project (present, not yet stored), outside the chain, without lists.
    Phase_proxy(const Project& project, const String& name, const PhaseType& type);
    ~Phase_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns: "phase": the table engine's base name.
    // fromRow: The phase of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
#include "repository/rows/Phase_members.inc"

    // ---- attributes (after fetching; "" or null when the row cannot be loaded) ----
    String name() override;
    PhaseType type() override;
    Project project() override;
    PhaseVersionList phaseVersionList() override;
    SystemList systemList() override;
    Phase next() override;
    Phase previous() override;
    // The directory (the unloaded "." when the row cannot be loaded).
    const FSDir& directory();
    const FSDir& levelDirectory() override { return directory(); }

    // ---- versions ----
    // The version list's versions; empty when it cannot be read.
    ORB_Sequence<PhaseVersion> phaseVersions() override;
    // The versions of config in the list's index order; no read right is asked.
    ORB_Sequence<PhaseVersion> phaseVersions(const Config& config) override;
    // A new working version for config, numbered after base (none: the first free number);
    // null on failure (112144 when no number is free), closed by 112133 naming the version
    // ("?" until it is made).
    PhaseVersion createPhaseVersion(const Config& config);
    PhaseVersion createPhaseVersion(const Config& config, const PhaseVersion& base);
    // The version that context selects of this phase; null when none or on failure (112159
    // with 112290's text when the selection cannot be read).
    PhaseVersion selectedVersion(const ConfigVersion& context) override;
    // Empties the selected-version memo.
    void forgetSelectedVersion();
    // A configuration version selected or deselected a version of the phase: the memo emptied
    // and the change counted.
    void selectionChanged();
    // The changes counted so far (never reset, not even by clearCache).
    unsigned selectionChanges() const { return selectionChanges_; }
    VersionList versionList() override;
    // The project's phase list.
    ControlledList ownerList() override;

    // ---- systems ----
    ORB_Sequence<System> systems() override;
    System findSystem(const String& name, const SystemType& type) override;
    System findSystem(const Item& item, const SystemType& type) override;
    // A new system of the phase named by the project's item of that name and type (found or
    // made), with the item defined here (defineItem not 0) or referred to; null on failure,
    // closed by 112133 with the system's text (after 112172 when the phase has a system of
    // that name and type; also when no item could be found or made).
    System createSystem(const String& name, const ItemType& itemType, const SystemType& type, int defineItem) override;
    System createSystem(const Item& item, const SystemType& type, int defineItem) override;
    // 0 when every working version of the phase lets system take newItem, else -1.
    int checkSystemRename(const System& system, const Item& newItem);

    // ---- the chain ----
    // Makes this phase the immediate predecessor (successor) of other; a null other stands
    // for the first (last) phase of the chain the other phases form. 0 or -1 (after 112186
    // when other belongs to another project), closed by 112151 with the phase.
    int moveBefore(const Phase& other) override;
    int moveBehind(const Phase& other) override;
    // Store the neighbour and write the row at once: the update's 0 or -1.
    int setPrevious(const Phase& phase);
    int setNext(const Phase& phase);

    // ---- the phase's part of the bases ----
    // The project; null without one.
    TableOwner* tableOwner() override;
    // phaseFullName of the name and type as held.
    String fullName() override;
    Corporate corporate() override;
    // The project's level.
    SecurityLevel securityLevel() override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The bases' caches, then null handles, "." and an empty memo; the name and type keys'
    // indexes are told, the texts stay.
    void clearCache() override;
    // The name checks, both lists, the directory (at commit), the lists' rows, then the
    // custom level's and the controlled object's parts: 0 or -1. 112133 with the phase for a
    // name or type with '/' or '\' (after 112300) and when the directory or a list could not be
    // created.
    int create() override;
    // Refused while systems or versions are left (112207 with the phase and its system list
    // while it has systems); the neighbours are joined: 0 or -1, closed by 112140 with the
    // phase.
    int destroy() override;
    // The lists first, then the custom level's and the own rights: 0 or -1 (112125 with the
    // phase when a list refused them).
    int copyRights(const RightsIndex& rights) override;

    // The name and type keys, the phase fetched first when not yet fetched.
    static KeyedValue<String>* nameKey(const Phase& phase);
    static KeyedValue<String>* typeKey(const Phase& phase);
    // Message 112039 with the name, then the type: how messages name a phase.
    static FullName phaseFullName(const String& name, const String& type);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phase";
    static constexpr int kLineBadName = 298;  // 112133 after 112300: '/' or '\' in name or type
    static constexpr int kLineNotCreated = 308;  // 112133: the directory or a list
    static constexpr int kLineSystemsLeft = 331;  // 112207: the phase still has systems
    static constexpr int kLineRightsNotPassed = 375;  // 112125: a list refused the rights
    static constexpr int kLineNoNumber = 423;  // 112144: no free version number
    static constexpr int kLineNotRead = 673;  // 112159: selectedVersion not read
    static constexpr int kLineOtherProjectBefore = 735;  // 112186: moveBefore to another project's phase
    static constexpr int kLineOtherProjectBehind = 786;  // 112186: moveBehind to another project's phase
    static constexpr int kLineNameUsed = 851;  // 112172: a system of that name and type
    static constexpr int kLineNoItem = 882;  // 112133: no item for createSystem

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The attributes of a phase not yet read.
    void resetAttributes();
    // The project's directory joined with the phase's FSName.
    void computeDirectory();
    // The project, fetched when not yet fetched.
    Project fetchedProject();
    // The system list, fetched when not yet fetched; null without one.
    SystemList fetchedSystemList();
    // The steps of create after the name checks.
    int createLists();
    // The moves inside their transaction levels, other not null and not this phase.
    int linkBefore(const Phase& other, int line);
    int linkBehind(const Phase& other, int line);
    // Takes the phase out of the chain, joining its neighbours: 0 or -1.
    int unlink();
    // The first (last) phase of the chain of the other phases: 0 with it (null when none), or
    // -1 when the phase list cannot be read.
    int chainEnd(bool head, Phase& end);
    // The query of selectedVersion inside its transaction level.
    PhaseVersion querySelectedVersion(const ConfigVersion& context);
    // The steps of createSystem after the guard.
    System makeSystem(const Item& item, const SystemType& type, int defineItem, MethodCleanup& guard);

    Project project_;
    Phase previous_;
    Phase next_;
    PhaseVersionList versionList_;
    OBID systemListId_;
    FSDir directory_;
    KeyedValue<String> name_;
    KeyedValue<String> type_;
    OBID memoContext_;
    OBID memoVersion_;
    unsigned selectionChanges_ = 0;
};
