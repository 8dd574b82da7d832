// brokerPort: the port of the broker on a host, for the connections to the broker
// (orb/RemoteImp.h).
//
// The setting ZQ_brokerport, looked up with the host as tool name (ZQ_brokerport__<host>
// first, then the plain setting; the installation gives a default), names the port. Without
// it the system's services database is asked for the service "qz_broker" over the protocol;
// its port is converted to host byte order, the order the broker binds with.
#pragma once

class String;

// The broker's service name in the services database.
inline constexpr char kBrokerServiceName[] = "qz_broker";

// The port, or -1 after FATAL 120041 ("qz_broker", the local host's name) when neither the
// setting nor the services database knows one.
int brokerPort(const String& host, const String& protocol);
