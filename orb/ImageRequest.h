// ImageRequest: the request that fetches an object's packed image from the process that
// serves it: method 0, "_packObject()", of the target's class, with one output argument that
// receives the image into the caller's PackedObject.
//
// A proxy that must be filled from its server (ORB_proxy::fetchImage, through the remote
// seam's fetchImage, orb/RemoteSeam.h) invokes one and then unpacks the image.
#pragma once

#include "orb/ORB_Arg.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_Request.h"
#include "orb/PackedObject.h"

// The argument of an image request, built before the request that points at it.
class ImageRequestArgs {
protected:
    explicit ImageRequestArgs(PackedObject* image);

    ORB_Arg<PackedObject> imageArg_;
    ORB_AbstractArgument* list_[2];
    ORB_Args imageArgs_;
};

class ImageRequest : private ImageRequestArgs, public ORB_Request {
public:
    // The method-0 request for target of the descriptor's class; the image (not owned) is
    // appended to as the reply is read.
    ImageRequest(const OBID& target, const ORB_ClassInfo& descriptor, PackedObject* image);

    // raiseFailure with the target's implementation (none for code 0) and the empty host;
    // codes 0 and 1 add ERROR 120050 (class name).
    void failed(int code) override;

    // Invokes one image request for target: 0 when answered (the image then holds what the
    // server sent), else -1 with the failure on the error stack.
    static int fetch(const OBID& target, const ORB_ClassInfo& descriptor, PackedObject& image);
};
