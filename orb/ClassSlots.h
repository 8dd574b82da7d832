// The ORB's side of every generated class file: the dispatch function of row 0,
// "_packObject()", and the once-per-image rule of the generated packObject slots.
#pragma once

class OBID;
class ORB_Args;
class ORB_istream;
class PackedObject;

// Row 0 of every method table: the image of the target (ORB_packObjectImage) as the one
// output argument of its static list, which owns it (the reply's release deletes it). An
// empty image when no object can be had for the target or it is not present after the fetch
// (a deleted object); the arguments are not read. Always answers the list.
ORB_Args* ORB_dispatchPackObject(const OBID& target, ORB_istream& arguments);

// The once-per-image rule of a shared (virtual) base part: true, and the part entered in the
// image's set, the first time the part is asked for this image; false afterwards. The
// generated packObject packs the part only on true.
bool ORB_firstInImage(PackedObject& image, const void* part);
