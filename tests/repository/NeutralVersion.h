// NeutralVersion and NeutralVersionable: test doubles over the version and versioned classes
// (the program's classes, or the tests' neutral versions of them such as TestConfigVersion)
// that answer what a version's referrers and context and a versioned object's owner list
// would ask of stored neighbours: a version has no referrer (counts of 0) and is seen in no
// configuration version; a versioned object is held by no owner list. Tests derive from them
// and override what they look at. NeutralLevelVersion is the version double of a level version
// class (configuration, phase and system versions): it has no enclosing level version. Both
// take the constructors of the class they are over.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/CustomLevelVersion.h"
#include "repository/ControlledList.h"
#include "repository/RepositoryObject.h"

#include <typeinfo>

template <class Neutral>
class NeutralVersion : public Neutral {
public:
    using Neutral::Neutral;
    RepositoryObject referrer() override { return RepositoryObject(); }
    RepositoryObject frozenReferrer() override { return RepositoryObject(); }
    int referrerCount(int) override { return 0; }
    ConfigVersion findContext() override { return ConfigVersion(); }

protected:
    NeutralVersion() = default;
};

template <class Neutral>
class NeutralLevelVersion : public NeutralVersion<Neutral> {
public:
    using NeutralVersion<Neutral>::NeutralVersion;
    // The level version's and the version's hand-written parts each lead to the type.
    const std::type_info& typeId() const override { return typeid(NeutralLevelVersion); }
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return CustomLevelVersion(); }

protected:
    NeutralLevelVersion() = default;
};

template <class Neutral>
class NeutralVersionable : public Neutral {
public:
    ControlledList ownerList() override { return ControlledList(); }

protected:
    NeutralVersionable() = default;
};
