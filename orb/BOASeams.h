// BOASeams: what the object adapter (orb/BOA.h) asks of the parts of the server that are
// built elsewhere, as two interfaces installed on the adapter.
//
// BOA_ListenerFactory makes the listeners of the local implementations (the TCP and UDP
// listeners of the server side). BOA_ServiceSeam carries the adapter's calls to the tool
// family's broker and name server (announcing and withdrawing implementations and objects).
// The listener factory is the server side's own (orb/ServerSide.h) unless another one is
// installed (BOA::setListenerFactory); the service seam must be installed (BOA::setServiceSeam).
// Without one (installing null), each step that needs it fails with INTERNAL 120017. Tests
// install doubles.
#pragma once

class AddrDescriptor;
class LocalImp;
class OBID;
class ORB_object;
class String;
struct ImpDescriptor;

class BOA_ListenerFactory {
public:
    virtual ~BOA_ListenerFactory() = default;
    // A new listener over TCP (UDP) for the implementation that the description names, not
    // yet open; the caller owns it. Null after pushing the reason.
    virtual LocalImp* makeTcp(const ImpDescriptor& descriptor) = 0;
    virtual LocalImp* makeUdp(const ImpDescriptor& descriptor) = 0;
};

class BOA_ServiceSeam {
public:
    virtual ~BOA_ServiceSeam() = default;
    // The broker's implIsReady for the implementation reachable at address: 0 or more, or a
    // negative answer with the broker's messages pushed.
    virtual int implIsReady(ORB_object& broker, const ImpDescriptor& implementation,
                            const AddrDescriptor& address) = 0;
    // The broker's objIsReady for the object served by the implementation at address.
    virtual int objIsReady(ORB_object& broker, const ImpDescriptor& implementation,
                           const OBID& object, const AddrDescriptor& address) = 0;
    // The name server's registerObjectHost (object, host name): 0 or more, or negative.
    virtual int registerObjectHost(ORB_object& nameServer, const OBID& object,
                                   const String& host) = 0;
    // The name server's unregisterObjectHost (object): -1 on failure.
    virtual int unregisterObjectHost(ORB_object& nameServer, const OBID& object) = 0;
};
