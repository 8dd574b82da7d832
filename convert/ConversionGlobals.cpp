// The process-wide values of a conversion run. See convert/ConversionGlobals.h.
#include "convert/ConversionGlobals.h"

// Constant-initialised, so that it is 0 before any static initialiser can read it.
implemId_t theImplemId = 0;
