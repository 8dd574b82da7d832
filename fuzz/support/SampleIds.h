// Fixed identifiers for the fuzz targets and their seeds: the same text form in every run, so
// that a target's files and the seeds written for it name the same objects.
#pragma once

#include "orb/OBID.h"

#include <cstdint>

namespace fuzzsupport {

inline OBID fixedId(const char* className, std::uint32_t sequence) {
    OBID id(0x0A000001u, 760000000u);
    id.sequence = sequence;
    id.className = className;
    id.implemId = 7;
    id.extra = 3;
    return id;
}

}  // namespace fuzzsupport
