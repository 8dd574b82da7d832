// PendingRequest: transaction ids and the retry allowance of one exchange.
#include "orb/PendingRequest.h"

namespace {

// The next transaction id of the process; the first exchange gets 1.
uint32_t nextTransactionId = 1;

}  // namespace

PendingRequest::PendingRequest(AbstractRequest* request, ServerConnection* connection, int flags)
    : flags(flags), xid(nextTransactionId++), request(request), connection(connection) {}

int PendingRequest::mayRetry() {
    const int before = retries--;
    if (before < 0) return 0;
    flags |= kRetrying;
    return 1;
}
