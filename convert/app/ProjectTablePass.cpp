// The project table pass. See convert/app/ProjectTablePass.h.
#include "convert/app/ProjectTablePass.h"

#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldCustomFileVersion_proxy.h"
#include "convert/app/OldCustomFile_proxy.h"
#include "convert/app/OldFileVersion_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldSavedGroupVersion_proxy.h"
#include "convert/app/OldSystemVersion_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/files/FileList_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigPhaseLinkList_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseSystemLinkList_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/LevelCustomFileLinkList_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Builds the ordered list of steps that fills one project's tables and hands it to runTablePass.
// Two builders each make a list, an accessor keeps each list in a function-local static, and a
// third accessor joins the two with the restored steps in front: 54 and 13, so 67 steps in all.
// The lists are built without a dump directory or a table id. Both arrive only with a
// restoreProjectTables call, so the same lists serve one project after another.
TableSteps makeRestoredSteps() {
    // An entry's place here is its place in the run. A table belongs here only while its 6.1 and
    // 7.1 rows have the same layout, because a restored step names a single row class and so has
    // no separate reader for an older form. Several lists of objects are restored here although
    // the objects themselves are converted: ConfigList_proxy is in this list, Config_proxy in the
    // other.
    return {
        restoredStep<Cell_proxy>(),
        restoredStep<CompItemRef_proxy>(),
        restoredStep<ConfigList_proxy>(),
        restoredStep<ConfigVersionList_proxy>(),
        restoredStep<ConfigPhaseLink_proxy>(),
        restoredStep<ConfigPhaseLinkList_proxy>(),
        restoredStep<ConnectedNode_proxy>(),
        restoredStep<Connector_proxy>(),
        restoredStep<ControlledClass_proxy>(),
        restoredStep<CustomFileList_proxy>(),
        restoredStep<CustomFileVersionList_proxy>(),
        restoredStep<ExternalLink_proxy>(),
        restoredStep<ExternalLinkList_proxy>(),
        restoredStep<SystemFileReference_proxy>(),
        restoredStep<SystemFileReferenceList_proxy>(),
        restoredStep<SystemCorporateLink_proxy>(),
        restoredStep<SystemCorporateLinkList_proxy>(),
        restoredStep<File_proxy>(),
        restoredStep<FileList_proxy>(),
        restoredStep<FileVersionList_proxy>(),
        restoredStep<Group_proxy>(),
        restoredStep<GroupList_proxy>(),
        restoredStep<GroupVersionList_proxy>(),
        restoredStep<GroupItemSelector_proxy>(),
        restoredStep<GroupFileSelector_proxy>(),
        restoredStep<GroupFileLink_proxy>(),
        restoredStep<GroupFilter_proxy>(),
        restoredStep<GroupGroupLink_proxy>(),
        restoredStep<CompLabel_proxy>(),
        restoredStep<LevelCustomFileLink_proxy>(),
        restoredStep<LevelCustomFileLinkList_proxy>(),
        restoredStep<Node_proxy>(),
        restoredStep<PhaseList_proxy>(),
        restoredStep<PhaseVersionList_proxy>(),
        restoredStep<PhaseSystemLink_proxy>(),
        restoredStep<PhaseSystemLinkList_proxy>(),
        restoredStep<RoleRight_proxy>(),
        restoredStep<Row_proxy>(),
        restoredStep<Segment_proxy>(),
        restoredStep<SavedGroupFileLink_proxy>(),
        restoredStep<SavedGroup_proxy>(),
        restoredStep<SystemFileLink_proxy>(),
        restoredStep<SystemFileLinkList_proxy>(),
        restoredStep<SystemGroupLink_proxy>(),
        restoredStep<SystemGroupLinkList_proxy>(),
        restoredStep<System_proxy>(),
        restoredStep<SystemList_proxy>(),
        restoredStep<SystemVersionList_proxy>(),
        restoredStep<UserRoleLink_proxy>(),
        restoredStep<Item_proxy>(),
        restoredStep<PropertyReferenceList_proxy>(),
        restoredStep<FilePropertyReference_proxy>(),
        restoredStep<ItemPropertyReference_proxy>(),
        restoredStep<PropertyReferenceStore_proxy>(),
    };
}

// Each entry pairs the class that reads the 6.1 row with the class of the 7.1 row it becomes. No
// 7.1 class named here is also in the restored list. A table whose layout changes has to be taken
// out of that list when it is added here, or the joined pass would have two steps for the same
// table.
TableSteps makeConvertedSteps() {
    // OldWorkItem_proxy fills workItemsByProps, so a reader that looks up a work item there has to
    // come after it. In this pass only the property item references and the property values do.
    // The custom files likewise stand before their versions, since the custom-file readers record
    // in customFileLevels the project that a row belongs to, for the readers of what hangs on that
    // row.
    return {
        convertedStep<OldPhase_proxy, Phase_proxy>(),
        convertedStep<OldPhaseVersion_proxy, PhaseVersion_proxy>(),
        convertedStep<OldGroupVersion_proxy, GroupVersion_proxy>(),
        convertedStep<OldConfig_proxy, Config_proxy>(),
        convertedStep<OldConfigVersion_proxy, ConfigVersion_proxy>(),
        convertedStep<OldSystemVersion_proxy, SystemVersion_proxy>(),
        convertedStep<OldFileVersion_proxy, FileVersion_proxy>(),
        convertedStep<OldCustomFile_proxy, CustomFile_proxy>(),
        convertedStep<OldCustomFileVersion_proxy, CustomFileVersion_proxy>(),
        convertedStep<OldSavedGroupVersion_proxy, SavedGroupVersion_proxy>(),
        convertedStep<OldWorkItem_proxy, WorkItem_proxy>(),
        convertedStep<OldPropertyItemRef_proxy, PropertyItemRef_proxy>(),
        convertedStep<OldPropertyValue_proxy, PropertyValue_proxy>(),
    };
}

}  // namespace

const TableSteps& projectRestoredTableSteps() {
    // The static is initialised once, on the first call, and later calls return the same object.
    // Callers may therefore keep the reference, and being const it gives them no way to change the
    // order for a later project.
    static const TableSteps steps = makeRestoredSteps();
    return steps;
}

const TableSteps& projectConvertedTableSteps() {
    // Kept apart from the restored list so that either half can be had without the other; asking
    // for this one does not build the other.
    static const TableSteps steps = makeConvertedSteps();
    return steps;
}

const TableSteps& projectPassSteps() {
    // The first call also builds the two lists it joins, if nobody has asked for them yet. C++
    // does not fix which argument is evaluated first, but that does not matter here, as neither
    // builder uses the other's result. What counts is the argument position: the restored steps
    // take places 1 to 54 and the converted ones 55 to 67, so the phase table is the first to go
    // through a 6.1 reader.
    static const TableSteps steps = joinedSteps(projectRestoredTableSteps(), projectConvertedTableSteps());
    return steps;
}

int restoreProjectTables(const String& dumpDir, int tableSuffix) {
    // Only the suffix tells one project's tables from another's: with tableSuffix 12 the base
    // names "cell" and "phase" stand for "cell12" and "phase12". The result of runTablePass is
    // passed on unchanged.
    return runTablePass(projectPassSteps(), dumpDir, tableSuffix);
}
