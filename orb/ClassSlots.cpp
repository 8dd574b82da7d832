// Row 0 and the once-per-image rule.
#include "orb/ClassSlots.h"

#include "orb/ORB_Arg.h"
#include "orb/ORB_proxy.h"
#include "orb/PackedObject.h"

ORB_Args* ORB_dispatchPackObject(const OBID& target, ORB_istream&) {
    // Holds no object between calls: the reply's release deletes the image.
    static ORB_Arg<PackedObject> image(ORB_AbstractArgument::kOutput);
    static ORB_AbstractArgument* list[] = {&image, nullptr};
    static ORB_Args args(list, ORB_Args::kOwnsValues);
    image.release();
    std::unique_ptr<PackedObject> packed = ORB_packObjectImage(target);
    if (packed == nullptr) packed.reset(new PackedObject(PackedObject::kEncode));
    image.value = packed.release();
    return &args;
}

bool ORB_firstInImage(PackedObject& image, const void* part) {
    return image.virtualBases().insert(part);
}
