// PackedObject: the image of one object's cached attributes, as it travels with an object
// reference on a stream that packs objects.
//
// An image is a memory record stream holding one record per class level: each level's record
// starts with the level's class name (putClassName), followed by the attributes in the order
// its packing routine writes them, and ends with endOfRecord. Readers find their level with
// seekClass, which only moves forward, so levels are unpacked in the order they were packed.
// The virtual-base table keeps a class reached twice through virtual inheritance from being
// packed twice.
//
// On another stream an image is counted bytes (its unread bytes, fragment headers included).
#pragma once

#include "orb/MemRecStream.h"
#include "orb/VBaseTbl.h"

class String;

class PackedObject : public MemRecStream {
public:
    // An empty image that encodes (mode 0) or decodes (mode 1).
    explicit PackedObject(int mode) : ORB_streamBase(nullptr), MemRecStream(mode) {}

    // Writes the class name that starts a level's record.
    void putClassName(const String& name);
    // Moves to the next record whose class name is `name`, skipping the records before it.
    // Answers 1 when found; otherwise pushes ERROR 120026 with the name, records a failure
    // and answers 0 (also for a level packed before the current position).
    int seekClass(const String& name);

    VBaseTbl& virtualBases() { return virtualBases_; }

private:
    VBaseTbl virtualBases_;
};

// Writes the image's unread bytes as counted bytes; failure pushes ERROR 120025 and
// records a failure on s.
ORB_ostream& operator<<(ORB_ostream& s, PackedObject& image);
// Appends a counted block from s to the image; failure pushes ERROR 120025 and records a
// failure on s.
ORB_istream& operator>>(ORB_istream& s, PackedObject& image);
