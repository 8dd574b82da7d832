// SystemClassMakers: the system classes' answers to what a phase asks of them
// (repository/project/PhaseMakers.h): a new system list is a SystemList_proxy and a new
// system a System_proxy. Phase versions are made by nobody yet, so newPhaseVersion keeps the
// default refusal (112133). The program's start-up installs one (install); tests derive from
// it.
#pragma once

#include "repository/project/PhaseMakers.h"

class SystemClassMakers : public PhaseMakers {
public:
    SystemList newSystemList(const Phase& phase) override;
    System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) override;

    // Installs the process's makers of this class.
    static void install();
};
