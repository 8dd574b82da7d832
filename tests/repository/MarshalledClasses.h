// The 62 marshalled repository classes, for the tests of their marshaller pairs: X(C, K) for
// each class C with K a concrete class whose objects a handle of C finds (C itself unless C is
// abstract), and the headers of their marshallers.
#pragma once

#include "repository/vcell.h"
#include "repository/vcompitemref.h"
#include "repository/vcomplabel.h"
#include "repository/vcomponent.h"
#include "repository/vconfig.h"
#include "repository/vconfigphaselink.h"
#include "repository/vconfigversion.h"
#include "repository/vconnectednode.h"
#include "repository/vconnector.h"
#include "repository/vcontrolledclass.h"
#include "repository/vcorporategroup.h"
#include "repository/vcorporategroupversion.h"
#include "repository/vcustomfile.h"
#include "repository/vcustomfileversion.h"
#include "repository/vcustomlevelversion.h"
#include "repository/vdiagram.h"
#include "repository/vexternallink.h"
#include "repository/vfile.h"
#include "repository/vfilepropertyreference.h"
#include "repository/vfileversion.h"
#include "repository/vgroup.h"
#include "repository/vgroupfilelink.h"
#include "repository/vgroupfileselector.h"
#include "repository/vgroupfilter.h"
#include "repository/vgroupgrouplink.h"
#include "repository/vgroupitemselector.h"
#include "repository/vgroupversion.h"
#include "repository/vitem.h"
#include "repository/vitemproperties.h"
#include "repository/vitempropertyreference.h"
#include "repository/vlevelcustomfilelink.h"
#include "repository/vmergelink.h"
#include "repository/vmodel.h"
#include "repository/vnode.h"
#include "repository/vphase.h"
#include "repository/vphasesystemlink.h"
#include "repository/vphaseversion.h"
#include "repository/vproject.h"
#include "repository/vpropertyitemref.h"
#include "repository/vpropertyobject.h"
#include "repository/vpropertyreference.h"
#include "repository/vpropertyvalue.h"
#include "repository/vrepositoryobject.h"
#include "repository/vrole.h"
#include "repository/vroleright.h"
#include "repository/vrow.h"
#include "repository/vsavedgroup.h"
#include "repository/vsavedgroupfilelink.h"
#include "repository/vsavedgroupversion.h"
#include "repository/vsecuritylevel.h"
#include "repository/vsegment.h"
#include "repository/vsystem.h"
#include "repository/vsystemcorporatelink.h"
#include "repository/vsystemfilelink.h"
#include "repository/vsystemfilereference.h"
#include "repository/vsystemgrouplink.h"
#include "repository/vsystemversion.h"
#include "repository/vuser.h"
#include "repository/vuserrolelink.h"
#include "repository/vversion.h"
#include "repository/vversionable.h"
#include "repository/vworkitem.h"

// Calls the macro passed as X once per row, with nothing between the calls, so X must end its own
// statements, as CHECK in Marshallers_test.cpp does with its closing ++classes;. CHECK pastes C
// into names, so X(Cell, Cell) yields ORB_CellValuedArg and ORB_CellValuedSeqArg; C must therefore
// stay a bare class name, without a namespace. It ignores K, which differs from C in rows such as
// X(Component, Connector). A new row needs its marshaller header included above and the expected
// 62 in that test raised. Each row but the last needs its trailing backslash, and a // comment
// inside the list would swallow the rows after it.
#define MARSHALLED_CLASSES(X) \
    X(Cell, Cell) \
    X(CompItemRef, CompItemRef) \
    X(CompLabel, CompLabel) \
    X(Component, Connector) \
    X(Config, Config) \
    X(ConfigPhaseLink, ConfigPhaseLink) \
    X(ConfigVersion, ConfigVersion) \
    X(ConnectedNode, ConnectedNode) \
    X(Connector, Connector) \
    X(ControlledClass, ControlledClass) \
    X(CorporateGroup, CorporateGroup) \
    X(CorporateGroupVersion, CorporateGroupVersion) \
    X(CustomFile, CustomFile) \
    X(CustomFileVersion, CustomFileVersion) \
    X(CustomLevelVersion, ConfigVersion) \
    X(Diagram, Graph) \
    X(ExternalLink, ExternalLink) \
    X(File, File) \
    X(FilePropertyReference, FilePropertyReference) \
    X(FileVersion, FileVersion) \
    X(Group, Group) \
    X(GroupFileLink, GroupFileLink) \
    X(GroupFileSelector, GroupFileSelector) \
    X(GroupFilter, GroupFilter) \
    X(GroupGroupLink, GroupGroupLink) \
    X(GroupItemSelector, GroupItemSelector) \
    X(GroupVersion, GroupVersion) \
    X(Item, Item) \
    X(ItemProperties, ItemProperties) \
    X(ItemPropertyReference, ItemPropertyReference) \
    X(LevelCustomFileLink, LevelCustomFileLink) \
    X(MergeLink, MergeLink) \
    X(Model, Model) \
    X(Node, Node) \
    X(Phase, Phase) \
    X(PhaseSystemLink, PhaseSystemLink) \
    X(PhaseVersion, PhaseVersion) \
    X(Project, Project) \
    X(PropertyItemRef, PropertyItemRef) \
    X(PropertyObject, Role) \
    X(PropertyReference, FilePropertyReference) \
    X(PropertyValue, PropertyValue) \
    X(RepositoryObject, Role) \
    X(Role, Role) \
    X(RoleRight, RoleRight) \
    X(Row, Row) \
    X(SavedGroup, SavedGroup) \
    X(SavedGroupFileLink, SavedGroupFileLink) \
    X(SavedGroupVersion, SavedGroupVersion) \
    X(SecurityLevel, Project) \
    X(Segment, Segment) \
    X(System, System) \
    X(SystemCorporateLink, SystemCorporateLink) \
    X(SystemFileLink, SystemFileLink) \
    X(SystemFileReference, SystemFileReference) \
    X(SystemGroupLink, SystemGroupLink) \
    X(SystemVersion, SystemVersion) \
    X(User, User) \
    X(UserRoleLink, UserRoleLink) \
    X(Version, FileVersion) \
    X(Versionable, File) \
    X(WorkItem, WorkItem)
