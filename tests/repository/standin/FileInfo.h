// Stand-ins of the file-info records of the diagram contents, which the file-info storage
// supplies: a few fields each, in wire order, with the ORB
// stream operators. Only the tests build them; the program's rows that name them wait for the
// real records.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"

// One changed graph or matrix part: its identifiers, its change kind and one value.
#define STRATMIG_FILE_INFO_STANDIN(NAME)                                                 \
    struct NAME {                                                                        \
        OBID id;                                                                         \
        int state = 0;                                                                   \
        float value = 0.0f;                                                              \
    };                                                                                   \
    inline ORB_ostream& operator<<(ORB_ostream& s, const NAME& record) {                 \
        return s << record.id << record.state << record.value;                           \
    }                                                                                    \
    inline ORB_istream& operator>>(ORB_istream& s, NAME& record) {                       \
        return s >> record.id >> record.state >> record.value;                           \
    }

STRATMIG_FILE_INFO_STANDIN(FINode)
STRATMIG_FILE_INFO_STANDIN(FIConnector)
STRATMIG_FILE_INFO_STANDIN(FIConnectedNode)
STRATMIG_FILE_INFO_STANDIN(FISegment)

#undef STRATMIG_FILE_INFO_STANDIN
