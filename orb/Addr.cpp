// The socket address base and the process-wide "any" address (see orb/Addr.h).
#include "orb/Addr.h"

// Constant-initialised: usable from any other file's start-up code.
Addr Addr::anyAddress;

Addr::~Addr() = default;

sockaddr* Addr::getAddr() { return nullptr; }

bool Addr::operator==(const Addr& other) const { return other.type() == 0; }
