// ServerStartUp: the start-up steps of a server process of the tool family. A server defines
// itself with the name server under the first free name of a numbered series and creates its
// local implementation (createServer), opens and announces its listener and acknowledges the
// definition once it may be reached (serverIsReady), and gives the definition up when it stops
// (removeServer). It may also make the administration object of one of its implementations
// under an identifier of its own choice (createAdminObject).
//
// Every failure after the name server accepted a definition cancels it again, except a refused
// acknowledgement. Without a name-server handle (its setting does not parse) the steps that
// need it push ERROR 120093 ("name server") and fail. Single-threaded, on the thread of the
// ORB's scheduler.
#pragma once

#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "orb/INET_Addr.h"
#include "orb/ImpDescriptor.h"
#include "orb/ImplementationDef.h"
#include "orb/OBID.h"

#include <memory>

class ServerStartUp {
public:
    ServerStartUp() = delete;

    // How many names of the series are tried before createServer gives up.
    static constexpr int kMaxNames = 100;

    // Defines the server as "<baseName>@<host>", or, while the name server answers that a name
    // is taken (120069, dropped from the stack), "<baseName>@<host>/2", "/3" and so on, with
    // version 1, the shared policy, protocol, no executable or command line, host and life
    // time 1; then creates the local implementation of the new id over protocol. The new
    // implementation, or null: ERROR 122003 (the name tried) when the name server refuses for
    // another reason or the last of kMaxNames names is taken; ERROR 122004 (the name) after
    // the definition was cancelled when the implementation cannot be created.
    static std::unique_ptr<ImplementationDef> createServer(const String& baseName, const String& protocol,
                                                           const String& host);
    // Opens and announces the implementation's listener (BOA::implIsReady) at address and
    // acknowledges the definition: 0. -1 after ERROR 122005 (the implementation's name) when
    // the listener cannot be opened or reported (the definition is cancelled), or after ERROR
    // 122003 when the name server refuses the acknowledgement.
    static int serverIsReady(const ImplementationDef& implementation, const INET_Addr& address = INET_Addr());
    // Deactivates the implementation and removes its definition: the name server's answer.
    static int removeServer(const ImplementationDef& implementation);

    // A new administration object of descriptor's class for implementation adminId that
    // administers the local implementation servedId: its identifier. The nil identifier after
    // ERROR 122006 (class name, servedId's number and version) on top of the ORB's messages
    // when no stub can be had for the identifier, or the stub has no administration object of
    // this process attached (the server side is not installed).
    static OBID createAdminObject(const ORB_ClassInfo& descriptor, implemId_t adminId,
                                  implemId_t servedId);
};
