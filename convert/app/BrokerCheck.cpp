// The one call that tells whether the broker answers. See convert/app/BrokerCheck.h.
#include "convert/app/BrokerCheck.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_admin.h"
#include "services/Broker.h"
#include "services/Broker_proxy.h"

int checkBroker() {
    const Broker broker = Broker::narrow(ORB_admin::instance()->broker());
    if (broker.isNull()) return 0;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    static_cast<void>(broker.get()->state2());
    return errors.count() > before ? -1 : 0;
}
