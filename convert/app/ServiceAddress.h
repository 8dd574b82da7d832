// Where the run finds a service of the tool family (the name server, the lock manager), for
// the messages that name a service the run lost or that refused it: the host of the service's
// implementation as this process's ORB knows it, and the port of the broker on that host
// through which the service was found. Pushes nothing.
#pragma once

#include "base/String.h"

class OBID;

// "<host> (broker port <port>)" for the service of identifier.
String serviceAddress(const OBID& service);

// Whether the error stack holds, from index from on, a message of the ORB that tells of a
// peer that did not answer or could not be reached (no connection, a send or a wait that
// failed, a time-out, a lost connection).
bool peerLost(int from);
