// The access client of the request in progress (AccessClient::current()) as the rights checks
// of users and their role links ask for it:
//   currentClientUserName()            its user name, empty without a client;
//   currentClientIsSuperUserAt(level)  whether its active roles at the level include
//                                      "SuperUser" (false without a client or for a null level).
#pragma once

#include "base/String.h"
#include "repository/SecurityLevel.h"
#include "repository/core/AccessClient.h"

inline String currentClientUserName() {
    AccessClient* client = AccessClient::current();
    return client != nullptr ? client->clientName() : String();
}

inline bool currentClientIsSuperUserAt(const SecurityLevel& level) {
    AccessClient* client = AccessClient::current();
    return client != nullptr && !level.isNull() && client->hasRole(level) != 0;
}
