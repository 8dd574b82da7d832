// The tables of the corporate and project table passes as the tests of the passes expect
// them: each table's base name and the column list of the class whose table it is, in the
// order of its pass, with the list tables marked (they share ControlledList_proxy's layout).
#pragma once

#include "database/DatabaseObject.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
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
#include "repository/project/ConfigPhaseLinkList_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseSystemLinkList_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"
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

#include <vector>

namespace passtest {

using Describe = void (*)(DatabaseObject&);

// One row of the tables below, filled by position as in {"filev",
// &FileVersion_proxy::describeColumns, false}, so a field added anywhere but at the end shifts the
// meaning of the existing initialisers. baseName is a literal without the number that a dumped
// table carries: the version readers' tests write "filev5" where the entry here says "filev".
// describe is a plain function pointer, called with the row object whose columns it describes, and
// it returns nothing. The list mark has to be set by hand, since the name does not tell it:
// "filel" is a list table, but "grpfisel" and "propval" also end in "l" and are not.
struct PassTable {
    const char* baseName;
    Describe describe;
    bool list;
};

// Describes a row with the column list that the list tables have in common, by passing it straight
// to ControlledList_proxy. It has the signature of Describe, so it can be used wherever a
// PassTable's describe can, for instance to hold the shared layout against the one that the
// "configl" entry's own class gives. It fits only entries whose list mark is true; "config" or
// "configv" have column lists of their own. It is inline because the header may be included in
// several units of one program.
inline void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// The project pass: its restored tables, then its converted tables.
inline const std::vector<PassTable> kProjectRestoredTables = {
    {"cell", &Cell_proxy::describeColumns, false},
    {"compitr", &CompItemRef_proxy::describeColumns, false},
    {"configl", &ConfigList_proxy::describeColumns, true},
    {"configvl", &ConfigVersionList_proxy::describeColumns, true},
    {"cnfphlink", &ConfigPhaseLink_proxy::describeColumns, false},
    {"cnfphlinkl", &ConfigPhaseLinkList_proxy::describeColumns, true},
    {"cono", &ConnectedNode_proxy::describeColumns, false},
    {"conn", &Connector_proxy::describeColumns, false},
    {"controlc", &ControlledClass_proxy::describeColumns, false},
    {"customfl", &CustomFileList_proxy::describeColumns, true},
    {"customfvl", &CustomFileVersionList_proxy::describeColumns, true},
    {"extlink", &ExternalLink_proxy::describeColumns, false},
    {"extlinkl", &ExternalLinkList_proxy::describeColumns, true},
    {"sysfiref", &SystemFileReference_proxy::describeColumns, false},
    {"sysfirefl", &SystemFileReferenceList_proxy::describeColumns, true},
    {"syscplink", &SystemCorporateLink_proxy::describeColumns, false},
    {"syscplinkl", &SystemCorporateLinkList_proxy::describeColumns, true},
    {"file", &File_proxy::describeColumns, false},
    {"filel", &FileList_proxy::describeColumns, true},
    {"filevl", &FileVersionList_proxy::describeColumns, true},
    {"group", &Group_proxy::describeColumns, false},
    {"groupl", &GroupList_proxy::describeColumns, true},
    {"groupvl", &GroupVersionList_proxy::describeColumns, true},
    {"grpitsel", &GroupItemSelector_proxy::describeColumns, false},
    {"grpfisel", &GroupFileSelector_proxy::describeColumns, false},
    {"grpfilink", &GroupFileLink_proxy::describeColumns, false},
    {"grpfilter", &GroupFilter_proxy::describeColumns, false},
    {"grpgrlink", &GroupGroupLink_proxy::describeColumns, false},
    {"label", &CompLabel_proxy::describeColumns, false},
    {"lvlcflink", &LevelCustomFileLink_proxy::describeColumns, false},
    {"lvlcflinkl", &LevelCustomFileLinkList_proxy::describeColumns, true},
    {"node", &Node_proxy::describeColumns, false},
    {"phasel", &PhaseList_proxy::describeColumns, true},
    {"phasevl", &PhaseVersionList_proxy::describeColumns, true},
    {"phsyslink", &PhaseSystemLink_proxy::describeColumns, false},
    {"phsyslinkl", &PhaseSystemLinkList_proxy::describeColumns, true},
    {"roleright", &RoleRight_proxy::describeColumns, false},
    {"row", &Row_proxy::describeColumns, false},
    {"segment", &Segment_proxy::describeColumns, false},
    {"sgrfilink", &SavedGroupFileLink_proxy::describeColumns, false},
    {"svdgrp", &SavedGroup_proxy::describeColumns, false},
    {"sysfilink", &SystemFileLink_proxy::describeColumns, false},
    {"sysfilinkl", &SystemFileLinkList_proxy::describeColumns, true},
    {"sysgrlink", &SystemGroupLink_proxy::describeColumns, false},
    {"sysgrlinkl", &SystemGroupLinkList_proxy::describeColumns, true},
    {"system", &System_proxy::describeColumns, false},
    {"systeml", &SystemList_proxy::describeColumns, true},
    {"systemvl", &SystemVersionList_proxy::describeColumns, true},
    {"usrolink", &UserRoleLink_proxy::describeColumns, false},
    {"item", &Item_proxy::describeColumns, false},
    {"proprefl", &PropertyReferenceList_proxy::describeColumns, true},
    {"fipropref", &FilePropertyReference_proxy::describeColumns, false},
    {"itpropref", &ItemPropertyReference_proxy::describeColumns, false},
    {"proprefst", &PropertyReferenceStore_proxy::describeColumns, false},
};

// These come after the restored tables because their conversion reads rows restored earlier. A
// deactivated "filev" row, for example, takes its class and its system from the "file" row, and
// the system leads to the directory that holds the stored contents; with no such system the
// version is refused with 195026 and its table fails. A "svdgrpv" row depends on "svdgrp" in the
// same way. The columns are those of the class written, not of the class that reads the old row:
// "filev" is read through OldFileVersion_proxy but is listed with FileVersion_proxy. The order of
// the entries is part of what is expected, and none is a list table.
inline const std::vector<PassTable> kProjectConvertedTables = {
    {"phase", &Phase_proxy::describeColumns, false},
    {"phasev", &PhaseVersion_proxy::describeColumns, false},
    {"groupv", &GroupVersion_proxy::describeColumns, false},
    {"config", &Config_proxy::describeColumns, false},
    {"configv", &ConfigVersion_proxy::describeColumns, false},
    {"systemv", &SystemVersion_proxy::describeColumns, false},
    {"filev", &FileVersion_proxy::describeColumns, false},
    {"customf", &CustomFile_proxy::describeColumns, false},
    {"customfv", &CustomFileVersion_proxy::describeColumns, false},
    {"svdgrpv", &SavedGroupVersion_proxy::describeColumns, false},
    {"wrkitem", &WorkItem_proxy::describeColumns, false},
    {"propitr", &PropertyItemRef_proxy::describeColumns, false},
    {"propval", &PropertyValue_proxy::describeColumns, false},
};

// The first corporate pass: its converted tables, then its restored tables.
inline const std::vector<PassTable> kCorporateConvertedTables = {
    {"user", &User_proxy::describeColumns, false},
    {"controlc", &ControlledClass_proxy::describeColumns, false},
    {"corporate", &Corporate_proxy::describeColumns, false},
    {"project", &Project_proxy::describeColumns, false},
    {"crpgrp", &CorporateGroup_proxy::describeColumns, false},
};
// Here the restored tables follow the converted ones, the reverse of the project pass, so code
// that joins the two vectors into one expected sequence must put kCorporateConvertedTables first:
// "user" opens the pass and "usrolink" closes it. A base name is not unique across the vectors,
// nor tied to one way of being carried over: "usrolink" is restored in this pass and in the
// project pass, while "controlc" is converted in this pass and restored in the project pass. A
// lookup by name therefore has to stay within the vector of the pass concerned. "projectl" is the
// one list table of this pass.
inline const std::vector<PassTable> kCorporateRestoredTables = {
    {"crpgrpv", &CorporateGroupVersion_proxy::describeColumns, false},
    {"projectl", &ProjectList_proxy::describeColumns, true},
    {"role", &Role_proxy::describeColumns, false},
    {"usrolink", &UserRoleLink_proxy::describeColumns, false},
};

// The final corporate pass's converted tables.
inline const std::vector<PassTable> kCorporateFinalTables = {
    {"propval", &PropertyValue_proxy::describeColumns, false},
    {"customf", &CustomFile_proxy::describeColumns, false},
    {"customfl", &CustomFileList_proxy::describeColumns, true},
    {"customfv", &CustomFileVersion_proxy::describeColumns, false},
    {"customfvl", &CustomFileVersionList_proxy::describeColumns, true},
    {"lvlcflink", &LevelCustomFileLink_proxy::describeColumns, false},
    {"lvlcflinkl", &LevelCustomFileLinkList_proxy::describeColumns, true},
    {"roleright", &RoleRight_proxy::describeColumns, false},
};

}  // namespace passtest
