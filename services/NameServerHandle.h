// NameServerHandle: the name server's handle as the services see it: the ORB's binding to the
// name server's well-known identifier (ORB_admin::nameServer, a setting of the installation)
// narrowed to the NameServer stub. Null when the setting does not parse or names an object of
// another class.
#pragma once

#include "services/NameServer.h"

NameServer nameServerHandle();
