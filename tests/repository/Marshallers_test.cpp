// The marshaller pairs of the 62 marshalled repository classes: each single marshaller is
// the handle family (release: null), each sequence marshaller carries its sequence through the
// wire form (a count, then the references) and empties it on release.
#include "RepositoryWorld.h"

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

#include <type_traits>

namespace {

using namespace repositorytest;

#define MARSHALLED_CLASSES(X) \
    X(Cell) \
    X(CompItemRef) \
    X(CompLabel) \
    X(Component) \
    X(Config) \
    X(ConfigPhaseLink) \
    X(ConfigVersion) \
    X(ConnectedNode) \
    X(Connector) \
    X(ControlledClass) \
    X(CorporateGroup) \
    X(CorporateGroupVersion) \
    X(CustomFile) \
    X(CustomFileVersion) \
    X(CustomLevelVersion) \
    X(Diagram) \
    X(ExternalLink) \
    X(File) \
    X(FilePropertyReference) \
    X(FileVersion) \
    X(Group) \
    X(GroupFileLink) \
    X(GroupFileSelector) \
    X(GroupFilter) \
    X(GroupGroupLink) \
    X(GroupItemSelector) \
    X(GroupVersion) \
    X(Item) \
    X(ItemProperties) \
    X(ItemPropertyReference) \
    X(LevelCustomFileLink) \
    X(MergeLink) \
    X(Model) \
    X(Node) \
    X(Phase) \
    X(PhaseSystemLink) \
    X(PhaseVersion) \
    X(Project) \
    X(PropertyItemRef) \
    X(PropertyObject) \
    X(PropertyReference) \
    X(PropertyValue) \
    X(RepositoryObject) \
    X(Role) \
    X(RoleRight) \
    X(Row) \
    X(SavedGroup) \
    X(SavedGroupFileLink) \
    X(SavedGroupVersion) \
    X(SecurityLevel) \
    X(Segment) \
    X(System) \
    X(SystemCorporateLink) \
    X(SystemFileLink) \
    X(SystemFileReference) \
    X(SystemGroupLink) \
    X(SystemVersion) \
    X(User) \
    X(UserRoleLink) \
    X(Version) \
    X(Versionable) \
    X(WorkItem)

class MarshallersTest : public RepositoryTest {};

// A sequence of two null handles written by one marshaller and read by another.
template <class Single, class Many>
bool roundTrips() {
    Many sent(ORB_AbstractArgument::kOutput);
    sent.value.at(1, 1);
    orbtest::Encoder out;
    sent.write(out.stream());
    Many arrived(ORB_AbstractArgument::kOutput);
    orbtest::Decoder in(out.bytes());
    arrived.read(in.stream());
    const bool ok = in.stream().good() && arrived.value.length == 2 && arrived.value[0].isNull() &&
                    arrived.value[1].isNull();
    arrived.release();
    Single single(ORB_AbstractArgument::kInput);
    single.release();
    return ok && arrived.value.length == 0 && single.value.isNull();
}

TEST_F(MarshallersTest, EveryMarshalledClassHasItsPair) {
    int classes = 0;
#define CHECK(C)                                                                                 \
    static_assert(std::is_base_of_v<ORB_HandleValuedArg<C>, ORB_##C##ValuedArg>);                 \
    static_assert(std::is_base_of_v<ORB_ValuedSeqArg<C>, ORB_##C##ValuedSeqArg>);                 \
    EXPECT_TRUE((roundTrips<ORB_##C##ValuedArg, ORB_##C##ValuedSeqArg>())) << #C;                 \
    ++classes;
    MARSHALLED_CLASSES(CHECK)
#undef CHECK
    EXPECT_EQ(classes, 62);
}

}  // namespace
