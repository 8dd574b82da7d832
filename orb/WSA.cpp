// Socket-layer start-up (see orb/WSA.h).
#include "orb/WSA.h"

int WSA::start() {
    started_ = 1;
    return 0;
}
