// The makers of what a phase owns. See repository/project/PhaseMakers.h.
#include "repository/project/PhaseMakers.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// The version text of a version the default makers make nothing for.
constexpr char kUnmadeVersionText[] = "?";

}  // namespace

// The base versions of the three makers end alike: they put the object asked for into a message
// text, raise kMessageNotCreated with it and answer a null handle, so a caller has to test the
// handle before using it.
SystemList PhaseMakers::newSystemList(const Phase& phase) {
    FullName text(kMessageSystemListText);
    text << objectHandle(phase.get());
    raiseServerError(kMessageNotCreated, kModule, kLineNoSystemListMaker) << text.text();
    return SystemList();
}

System PhaseMakers::newSystem(const Phase&, const Item& item, const SystemType& type, Item::Scope) {
    FullName text(kMessageSystemText);
    // A null item has no proxy to ask for a name, so an empty string fills its place in the text.
    text << type << (item.isNull() ? String() : item.get()->name());
    raiseServerError(kMessageNotCreated, kModule, kLineNoSystemMaker) << text.text();
    return System();
}

PhaseVersion PhaseMakers::newPhaseVersion(const Phase& phase, const PhaseVersion&, const Config&,
                                          const VersionNumber&) {
    const Versionable object(static_cast<Versionable_proxy*>(phase.get()));
    raiseServerError(kMessageNotCreated, kModule, kLineNoVersionMaker)
        << Version_proxy::versionFullName(kUnmadeVersionText, object).text();
    return PhaseVersion();
}

// Answers a reference so that install can write through it. The pointer is a function-local
// static, set up on the first call, so installing from another file's static initialiser does not
// depend on initialisation order.
PhaseMakers*& PhaseMakers::installed() {
    static PhaseMakers* makers = nullptr;
    return makers;
}

PhaseMakers& PhaseMakers::current() {
    static PhaseMakers defaults;
    // Looked up on each call, so an install takes effect from the next current(); a reference
    // obtained earlier still names the former makers.
    PhaseMakers* makers = installed();
    return makers != nullptr ? *makers : defaults;
}

void PhaseMakers::install(PhaseMakers* makers) {
    installed() = makers;
}
