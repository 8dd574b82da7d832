// Test support for requests served by a repository client: the request header of a full
// credential, and whether a client's reply was turned into a failure.
#pragma once

#include "base/String.h"
#include "orb/ClientAuth.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "orb/RequestHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace coretest {

// A request header with the full credential of {pid, host, user}.
inline RequestHeader fullRequest(uint32_t pid, const char* host, const std::string& user, uint32_t xid = 7) {
    RequestHeader header;
    header.xid = xid;
    AuthORB_parms fields;
    fields.time = 1;
    fields.pid = pid;
    fields.host = String(host);
    fields.user = String(user.c_str());
    EXPECT_EQ(ClientAuth::encode(fields, header.credential), 0);
    return header;
}

// Whether the accepted reply of client became a failure (no result travels with it).
inline bool replyFailed(ReplyContext& client) {
    return client.reply().kind == ReplyHeader::kAccepted && client.reply().accepted.status == AcceptedReply::kFailed;
}

}  // namespace coretest
