// ImageRequest: the method-0 request, and the remote seam's default way of fetching an image.
#include "orb/ImageRequest.h"

#include "base/ExceptionHandler.h"
#include "orb/RemoteSeam.h"
#include "orb/TransportSeam.h"

namespace {

// The method index of "_packObject()", row 0 of every method table.
constexpr methId_t kPackObjectMethod = 0;

}  // namespace

ImageRequestArgs::ImageRequestArgs(PackedObject* image)
    : imageArg_(ORB_AbstractArgument::kOutput), list_{&imageArg_, nullptr}, imageArgs_(list_, 0) {
    imageArg_.value = image;
}

ImageRequest::ImageRequest(const OBID& target, const ORB_ClassInfo& descriptor,
                           PackedObject* image)
    : ImageRequestArgs(image), ORB_Request(target, descriptor, kPackObjectMethod, &imageArgs_) {}

void ImageRequest::failed(int code) {
    raiseFailure(code, implementationForFailure(code), String());
    if (code <= ORB_TransportSeam::kSendFailed) {
        ExceptionHandler::instance().add(ERROR, 120050) << descriptor().name;
    }
}

int ImageRequest::fetch(const OBID& target, const ORB_ClassInfo& descriptor, PackedObject& image) {
    ImageRequest request(target, descriptor, &image);
    return request.invoke(0);
}

int ORB_RemoteSeam::fetchImage(const OBID& target, const ORB_ClassInfo& descriptor,
                               PackedObject& image) {
    return ImageRequest::fetch(target, descriptor, image);
}
