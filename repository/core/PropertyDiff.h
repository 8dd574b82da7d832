// PropertyDiff: one difference between the property values of two property objects, the
// element of the answer of "propertyDiffs": the lock-manager client's value template over the
// repository's PropertyValue handle.
#pragma once

#include "repository/PropertyValue.h"
#include "services/PropertyDiff.h"

using PropertyDiff = BasicPropertyDiff<PropertyValue>;
