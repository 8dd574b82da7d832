// The maker of the property sets. See repository/core/PropertySet.h.
#include "repository/core/PropertySet.h"

namespace {

PropertySet::Maker& installedMaker() {
    static PropertySet::Maker maker = nullptr;
    return maker;
}

}  // namespace

void PropertySet::install(Maker maker) {
    installedMaker() = maker;
}

std::unique_ptr<PropertySet> PropertySet::make() {
    const Maker maker = installedMaker();
    return maker != nullptr ? maker() : nullptr;
}
