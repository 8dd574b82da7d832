// NeutralVersion and NeutralVersionable: test doubles over the program's placeholders of the
// version and versioned classes (their X_neutral) that also answer what the hand-written
// bases leave to every concrete class: a version has no referrer (counts of 0) and is seen in
// no configuration version; a versioned object is held by no owner list. Tests derive from
// them and override what they look at.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/ControlledList.h"
#include "repository/RepositoryObject.h"

template <class Neutral>
class NeutralVersion : public Neutral {
public:
    RepositoryObject referrer() override { return RepositoryObject(); }
    RepositoryObject frozenReferrer() override { return RepositoryObject(); }
    int referrerCount(int) override { return 0; }
    ConfigVersion findContext() override { return ConfigVersion(); }

protected:
    NeutralVersion() = default;
};

template <class Neutral>
class NeutralVersionable : public Neutral {
public:
    ControlledList ownerList() override { return ControlledList(); }

protected:
    NeutralVersionable() = default;
};
