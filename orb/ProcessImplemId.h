// The implementation id under which this process creates new objects.
//
// theImplemId is the implementation id of the process's own database server definition
// (implementation number in the high 16 bits, version in the low 16 bits). The conversion
// driver sets it once, from the name server, before the first table is restored; every dump
// stream the table engine opens gives it to each identifier it reads, and new repository
// objects are created with it. It is 0 until then. One thread; unguarded.
#pragma once

#include "orb/ImpDescriptor.h"

extern implemId_t theImplemId;

class OBID;

// The process-wide identifier of the state-machine factory: the nil identifier, built on first
// use and never assigned (the conversion runs no state machines). Corporate_proxy's
// getSMFactoryId answers a copy.
const OBID& theSMFactoryId();
