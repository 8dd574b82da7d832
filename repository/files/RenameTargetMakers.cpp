// The makers of rename targets. See repository/files/RenameTargetMakers.h.
#include "repository/files/RenameTargetMakers.h"

#include "repository/ConfigVersion.h"
#include "repository/SystemVersion.h"
#include "repository/core/PropRefChanger.h"
#include "repository/core/SysNameChanger.h"
#include "repository/corporate/CompRefChanger.h"
#include "repository/files/FileNameChanger.h"
#include "repository/files/ItemPropRefChanger.h"

namespace {

// Wraps the constructors of the changer classes in plain functions, since the table holds function
// pointers and C++ gives a constructor no address. The default table is built from these
// functions, and the shared table is filled from it on the first call. Each maker returns a raw
// pointer to a new object, which nothing here deletes.
NameChangeTarget* makeSystemTarget(const SystemVersion& version, const ConfigVersion& context) {
    return new SysNameChanger(version, context);
}

NameChangeTarget* makeFileTarget(const FileVersion& version, const ConfigVersion& context) {
    return new FileNameChanger(version, context);
}

NameChangeTarget* makeComponentTarget(const OBID& row) {
    return new CompRefChanger(row);
}

NameChangeTarget* makePropertyTarget(const OBID& row) {
    return new PropRefChanger(row);
}

NameChangeTarget* makeItemPropertyTarget(const OBID& row) {
    return new ItemPropRefChanger(row);
}

}  // namespace

// The initialisers are positional and must follow the field order; the last three share one
// signature, so swapping them would still compile.
RenameTargetMakers defaultRenameTargetMakers() {
    return RenameTargetMakers{&makeSystemTarget, &makeFileTarget, &makeComponentTarget, &makePropertyTarget,
                              &makeItemPropertyTarget};
}

RenameTargetMakers& renameTargetMakers() {
    static RenameTargetMakers makers = defaultRenameTargetMakers();
    return makers;
}
