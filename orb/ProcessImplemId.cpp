// The process's own implementation id. See orb/ProcessImplemId.h.
#include "orb/ProcessImplemId.h"

#include "orb/OBID.h"

// Constant-initialised, so that it is 0 before any static initialiser can read it.
implemId_t theImplemId = 0;

const OBID& theSMFactoryId() {
    static const OBID nil;
    return nil;
}
