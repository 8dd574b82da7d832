// SysNameChanger: the name-change target of a system version whose system is named by an
// item (NameChangeTarget). When the item is renamed or replaced, the system follows: in place
// when the system has that one version and the phase has no system of the new item yet,
// otherwise in a new system version for the new item in the same phase version, which takes
// the phase-scope definitions without qualifier and the contents, while the old version
// leaves the phase version. target() answers the version that carries the system afterwards.
//
// Its messages are pushed without module or line: ERROR 112158 (the old version and the new
// name's text or the new version), 112185 (the old version is not working) and 112172 (the
// phase version selects a version for the new item and type already); the progress MESSAGE
// 112090 (the old version, the new one) goes through the messenger. A failure after the new
// version exists undoes nothing itself: the caller's transaction does.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/PhaseVersion.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/core/NameChangeTarget.h"

class SysNameChanger : public NameChangeTarget {
public:
    SysNameChanger(const SystemVersion& systemVersion, ConfigVersion context);
    ~SysNameChanger() override;

    // The system version, as it was given.
    RepositoryObject source() override;
    // The system version's full name.
    String description() override;
    RepositoryObject lockTarget() override;
    // The item of the system version's system.
    Item referencedItem() override;
    // The system version that carries the system after the change.
    RepositoryObject target() override;
    // rename with newItem's name.
    int retarget(const Item& newItem) override;
    // The system follows newItem (see above): 0 or -1. The new name always comes from
    // newItem; newSpacedName and useOld are not used.
    int rename(const Item& newItem, const String& newSpacedName, int useOld) override;

private:
    // The new system version for newItem of type in phaseVersion, with the definitions
    // moved and the contents copied; the old version leaves phaseVersion: 0 or -1.
    int moveToNewVersion(const Item& newItem, const String& type, const PhaseVersion& phaseVersion,
                         const WorkItem& declaration);
    // Derives the file versions the version shares with its base version.
    void deriveSharedFileVersions();
    // Moves the phase-scope definitions without qualifier to the new version: 0 or -1.
    int moveDefinitions();

    SystemVersion systemVersion_;
    SystemVersion newSystemVersion_;
    ConfigVersion context_;
};
