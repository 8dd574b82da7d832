// ServerStartUp: the start-up steps of a server process of the tool family: the administration
// object of one of its implementations under an identifier of its own choice.
//
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"

class ServerStartUp {
public:
    ServerStartUp() = delete;

    // A new administration object of descriptor's class for implementation adminId that
    // administers the local implementation servedId: its identifier. The nil identifier after
    // ERROR 122006 (class name, servedId's number and version) on top of the ORB's messages
    // when no stub can be had for the identifier, or the stub has no administration object of
    // this process attached (the server side is not installed).
    static OBID createAdminObject(const ORB_ClassInfo& descriptor, implemId_t adminId,
                                  implemId_t servedId);
};
