// NameServerHandle: the ORB's name-server binding as a NameServer handle.
#include "services/NameServerHandle.h"

#include "orb/ORB_admin.h"
#include "services/NameServer_proxy.h"

NameServer nameServerHandle() {
    return NameServer::narrow(ORB_admin::instance()->nameServer());
}
