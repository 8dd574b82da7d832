// PhaseClassMakers: the answers of the classes of what a phase owns to what a phase asks of
// them (repository/project/PhaseMakers.h): a new system list is a SystemList_proxy, a new
// system a System_proxy and a new phase version a PhaseVersion_proxy. The program's start-up
// installs one (install); tests derive from it.
#pragma once

#include "repository/project/PhaseMakers.h"

class PhaseClassMakers : public PhaseMakers {
public:
    SystemList newSystemList(const Phase& phase) override;
    System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) override;
    PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                 const VersionNumber& number) override;

    // Installs the process's makers of this class.
    static void install();
};
