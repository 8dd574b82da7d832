// TransparentFilter: the block filter of transfer modes 0 and 1 (services/RFFilter.h), which
// moves a file's bytes unchanged in blocks of at most 512 bytes.
#pragma once

#include "services/RFFilter.h"

class TransparentFilter : public RFFilter {
public:
    // The most bytes of one block.
    static constexpr unsigned kBlockSize = 512;

    using RFFilter::RFFilter;

    // Reads up to kBlockSize bytes from the file and sends them behind a header: kind 1 when
    // the file is at its end, else 0. A read error pushes the system error and sends a
    // failure header (kind 3, count 0) instead; a block that does not go out whole is SYSERR
    // and ERROR 120013. Answers the state.
    int send() override;
    // readHeader, then the announced bytes into the file. Bytes that do not arrive whole are
    // SYSERR and ERROR 120013; a write that stores fewer bytes than it was given pushes the
    // system error when the file reports one, else ERROR 120023; either makes the state 2.
    // Answers the state.
    int receive() override;

private:
    // Receives count announced bytes into the file; 0, or -1 with state 2.
    int receiveData(unsigned count);
};
