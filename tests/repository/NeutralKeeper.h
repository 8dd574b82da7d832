// NeutralKeeper: an item keeper whose operations that the keeper class leaves to the concrete
// keepers answer neutral values (null handles, empty sequences, -1; status 1 working, every
// scope taken, itself the keeper of every scope, nothing clashing, no saver), for tests that
// need a keeper object and override only what they look at; declaring, finding, copying and
// moving declarations, putting them away, their property differences, the decompositions and
// renaming are the keeper's and finder's own. The persistent row operations stay to the test.
//
// NeutralKeeperOf<X> and NeutralFinderOf<X> do the same over the keeper and finder classes
// (NeutralKeeperOf also over the diagram classes, for doubles of diagrams that are never
// stored): what the keeper and finder parts leave to the class they are over. Their type is
// the double's own; the finder's corporate (a slot apart from the repository object's until
// the concrete class answers both) and the keeper's current context are those of the version
// part; a keeper without one has the repository object's corporate and a null context. Each
// takes the constructors of the class it is over.
#pragma once

#include "repository/core/RepositoryObject_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/version/Version_proxy.h"

#include <type_traits>
#include <typeinfo>

// The slots of the keeper's own that the concrete keepers answer.
template <class Base>
class NeutralKeeperRows : public Base {
public:
    using Base::Base;
    int versionStatus() override { return 1; }
    int isWorking() override { return 1; }
    ItemKeeper declarationKeeper(Item::Scope) override { return ItemKeeper(this); }
    int checkScope(Item::Scope) override { return 0; }
    int declarationBlocked(const Item&, Item::Scope) override { return 0; }
    ItemSaver* newItemSaver() override { return nullptr; }

protected:
    NeutralKeeperRows() = default;
};

class NeutralKeeper : public NeutralKeeperRows<ItemKeeper_proxy> {
public:
    explicit NeutralKeeper(const OBID& id) : ORB_proxy(id, kPresent) {}

    Corporate corporate() override { return Corporate(); }
    Project project() override { return Project(); }
    ConfigVersion currentContext() override { return ConfigVersion(); }
};

// The corporate of a placeholder double's version part, else its repository object's.
template <class Double>
Corporate placeholderCorporate(Double* self) {
    if constexpr (std::is_base_of_v<Version_proxy, Double>) {
        return self->Version_proxy::corporate();
    } else {
        return self->RepositoryObject_proxy::corporate();
    }
}

template <class Neutral>
class NeutralKeeperOf : public NeutralKeeperRows<Neutral> {
public:
    using NeutralKeeperRows<Neutral>::NeutralKeeperRows;
    const std::type_info& typeId() const override { return typeid(*this); }
    Corporate corporate() override { return placeholderCorporate(this); }
    ConfigVersion currentContext() override {
        if constexpr (std::is_base_of_v<Version_proxy, Neutral>) {
            return this->Version_proxy::currentContext();
        } else {
            return ConfigVersion();
        }
    }

protected:
    NeutralKeeperOf() = default;
};

template <class Neutral>
class NeutralFinderOf : public Neutral {
public:
    using Neutral::Neutral;
    const std::type_info& typeId() const override { return typeid(*this); }
    Corporate corporate() override { return placeholderCorporate(this); }
    ORB_Sequence<ItemKeeper> keeperList() override { return ORB_Sequence<ItemKeeper>(); }

protected:
    NeutralFinderOf() = default;
};
