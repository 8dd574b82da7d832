// Test support for local implementations: a local implementation over a list of fake client
// connections (their addresses stand for connections and are never dereferenced).
#pragma once

#include "orb/LocalImp.h"

#include <vector>

namespace orbtest {

class TestLocalImp : public LocalImp {
public:
    explicit TestLocalImp(const ImpDescriptor& descriptor) : LocalImp(descriptor) {}

    const String& protocol() override { return descriptor_.protocol; }
    int open(const INET_Addr&) override { return 0; }
    int localAddress(INET_Addr&) override { return 0; }
    void report() override { ++reports; }
    int clientCount() override { return static_cast<int>(clients.size()); }
    ClientConnection* client(int index) override { return clients.at(index); }

    // Adds a fake connection (at most 16) and answers it.
    ClientConnection* addClient() {
        clients.push_back(reinterpret_cast<ClientConnection*>(&storage[clients.size()]));
        return clients.back();
    }

    std::vector<ClientConnection*> clients;
    int reports = 0;

private:
    char storage[16] = {};
};

}  // namespace orbtest
