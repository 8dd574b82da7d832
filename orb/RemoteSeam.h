// RemoteSeam: what the ORB administration and the proxies ask of the remote side of the ORB
// (the remote implementation kinds, requests and the broker), as one interface.
//
// The ORB core installs one object of this interface (ORB_admin::setRemoteSeam) that makes the
// remote implementations, invokes the image requests and asks the broker; until one is
// installed each of these steps fails with INTERNAL 120017. Tests install doubles.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ImplementationSeam.h"

class AddrBook;
class AddrDescriptor;
class OBID;
class ORB_object;
class PackedObject;
class String;

class ORB_RemoteSeam {
public:
    // The kinds of remote implementation, chosen by a description's policy.
    enum RemoteKind { kShared, kObject, kBroker };

    virtual ~ORB_RemoteSeam() = default;

    // A new remote implementation of that kind for the description (owned by the caller), or
    // null after pushing the reason.
    virtual Implementation* makeRemote(RemoteKind kind, const ImpDescriptor& descriptor) = 0;

    // Sends the image request (method 0, "_packObject()") for target of the descriptor's
    // class and waits for the image, appended to image. Answers the invocation's result (0 on
    // success); failures are on the error stack. The default invokes an ImageRequest
    // (orb/ImageRequest.h, where it is defined).
    virtual int fetchImage(const OBID& target, const ORB_ClassInfo& descriptor,
                           PackedObject& image);

    // Asks the broker for the description of an implementation id, or of a service; a
    // negative answer when the broker knows none.
    virtual int getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out) = 0;
    virtual int getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out) = 0;

    // Asks the broker of book's host, by a host-specific request of method 4 of the broker
    // class, for the address of obj's server for method meth over proto. Answers the
    // request's result (default -1).
    virtual int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth,
                           const String& proto, AddrDescriptor& out) = 0;
};
