// ServerSide: joins the server side of the ORB (client connections, the TCP and UDP
// listeners) to the parts that reach it through seams: the local implementations'
// subscriptions and stale marks (LocalImpServerSide, orb/LocalImp.h) and the object adapter's
// listener factory (BOA_ListenerFactory, orb/BOASeams.h).
//
// The object adapter starts with this listener factory; every client connection installs the
// local side (installLocalSide) when it is made, unless another one is installed. The objects
// live as long as the process. Single-threaded.
#pragma once

class BOA_ListenerFactory;
class LocalImpServerSide;

class ServerSide {
public:
    ServerSide() = delete;

    // Installs the server side of local implementations where none is installed.
    static void installLocalSide();
    // The server side of local implementations: the current reply context's connection, and
    // subscriptions and stale marks handed to a connection.
    static LocalImpServerSide& localSide();
    // The listener factory: tcp_Implementation and udp_Implementation, not yet open.
    static BOA_ListenerFactory& listeners();
};
