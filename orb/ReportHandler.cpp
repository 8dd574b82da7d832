// The periodic server report of a local implementation.
#include "orb/ReportHandler.h"

#include "orb/ImplementationDef.h"
#include "orb/LocalImp.h"
#include "orb/ORB_admin.h"
#include "orb/TimeValue.h"

namespace {

// The key has only its implementation id filled in. The result is null when no local
// implementation matches, and both callers test for that.
LocalImp* servedLocally(implemId_t id) {
    OBID key;
    key.implemId = id;
    return ORB_admin::instance()->localImplementationFor(key);
}

}  // namespace

ReportHandler::ReportHandler(const ImplementationDef& implementation)
    : TimeOutHandler(TimeValue(implementation.report(), 0)), implemId_(implementation.implemId()) {}

void ReportHandler::start() {
    if (servedLocally(implemId_) != nullptr) TimeOutHandler::start();
}

// The lookup is repeated at each expiry because no pointer is kept between reports.
void ReportHandler::onTimeOut() {
    if (LocalImp* local = servedLocally(implemId_)) local->report();
}
