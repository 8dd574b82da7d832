// The client in force for the access evaluation. See repository/core/AccessClient.h.
#include "repository/core/AccessClient.h"

namespace {

AccessClient* currentClient = nullptr;

}  // namespace

AccessClient* AccessClient::current() {
    return currentClient;
}

AccessClient* AccessClient::install(AccessClient* client) {
    AccessClient* previous = currentClient;
    currentClient = client;
    return previous;
}
