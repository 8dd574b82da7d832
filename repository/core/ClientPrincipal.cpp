// The current caller's principal. See repository/core/ClientPrincipal.h.
#include "repository/core/ClientPrincipal.h"

#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"

// Looks the caller up afresh on each call, falling back to this process's own principal outside a
// client's request.
Principal* clientPrincipal() {
    Principal* client = BOA::currentContext()->principal();
    return client != nullptr ? client : Principal::self();
}
