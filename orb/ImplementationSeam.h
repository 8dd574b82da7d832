// ImplementationSeam: what the ORB administration uses of implementations: the description
// (orb/ImpDescriptor.h), the policy values (orb/Policy.h) and the abstract implementation
// (orb/Implementation.h), which this header brings in.
#pragma once

#include "orb/ImpDescriptor.h"
#include "orb/Implementation.h"
#include "orb/Policy.h"
