// PhaseMakers: what a phase asks of the classes of its systems and phase versions, which join
// the program after the phase: making its system list, a system and a phase version. Those
// classes install their makers (install); until then the default makers make nothing: each
// raises 112133 (module phase) naming what it was asked for and answers a null handle, so a
// phase cannot be created and makes no system or version.
//
// Beside them, two interfaces the later classes implement for what no ORB row carries: the
// system list's insert (SystemListCalls) and a phase version's configuration key and rename
// check (PhaseVersionCalls).
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/System.h"
#include "repository/SystemList.h"
#include "repository/Types.h"
#include "templates/KeyedValue.h"

class PhaseMakers {
public:
    virtual ~PhaseMakers() = default;

    // A new system list of the phase (present, not yet stored).
    virtual SystemList newSystemList(const Phase& phase);
    // A new system of the phase named by item, of the type and initial item scope (present,
    // not yet stored).
    virtual System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope);
    // A new version of the phase for config, numbered number after base (null: none); present,
    // not yet stored.
    virtual PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                         const VersionNumber& number);

    // The makers installed, else the default ones.
    static PhaseMakers& current();
    // Installs makers (not owned; null: the default ones again).
    static void install(PhaseMakers* makers);

private:
    // The makers installed, null while the default ones stand.
    static PhaseMakers*& installed();

    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phase";
    static constexpr int kLineNoSystemListMaker = 2400;  // 112133: no system list maker
    static constexpr int kLineNoSystemMaker = 2401;  // 112133: no system maker
    static constexpr int kLineNoVersionMaker = 2402;  // 112133: no version maker
};

// What a phase asks of its system list beside the list's ORB interface.
class SystemListCalls {
public:
    virtual ~SystemListCalls() = default;
    // system joins the list (insert permission, new-child rights) and its indexes: 0 or -1.
    virtual int insert(const System& system) = 0;
};

// What the phase and its version list ask of a phase version beside its ORB interface.
class PhaseVersionCalls {
public:
    virtual ~PhaseVersionCalls() = default;
    // The key of the version's configuration, which the phase version list indexes.
    virtual KeyedValue<Config>* configKey() = 0;
    // 0 when system of the phase may take newItem as far as this version is concerned, else
    // -1 with the reason on the error stack.
    virtual int checkSystemRename(const System& system, const Item& newItem) = 0;
};
