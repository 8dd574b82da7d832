// Subscribers of proxies and the registry of switch subscribers.
#include "orb/Subscriber.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_object.h"

#include <vector>

namespace {

// Built on first use, so a subscriber with static storage in another source can register whatever
// the order of initialisation.
QZList<SwitchSubscriber>& switchRegistry() {
    static QZList<SwitchSubscriber> registry;
    return registry;
}

// Raises an implementation's use count for a scope.
class Pin {
public:
    // The destructor makes the matching unpin, so the count comes down on every way out of the
    // scope, exceptions included.
    explicit Pin(UseCounted& implementation) : implementation_(implementation) {
        implementation_.pin();
    }
    // A copy would unpin a second time for a single pin.
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    ~Pin() { implementation_.unpin(); }

private:
    UseCounted& implementation_;
};

}  // namespace

Subscriber::Subscriber() : proxies_(kInitialSize) {}

Subscriber::~Subscriber() {
    // The proxies are copied out first, so the loop that calls them does not walk the set.
    std::vector<ORB_proxy*> subscribed;
    IdentSetIter<ORB_proxy> walk(proxies_);
    for (ORB_proxy* proxy = walk.first(); proxy != nullptr; proxy = walk.next()) {
        subscribed.push_back(proxy);
    }
    // Emptied before the proxies are told, so the set no longer lists them while removeObserver
    // runs.
    proxies_.clear(0);
    for (ORB_proxy* proxy : subscribed) proxy->removeObserver(this);
}

void Subscriber::objectChanged(const ORB_object& /*object*/) {}

void Subscriber::objectDeleted(const ORB_object& /*object*/) {}

void Subscriber::objectReleased(const ORB_object& /*object*/) {}

int Subscriber::subscribe(const ORB_object& object) {
    ORB_proxy* proxy = object.get();
    if (proxy == nullptr) return -1;
    proxy->fetched();
    // A duplicate returns here, before addObserver, which keeps one observer registration for each
    // entry of the set.
    if (!proxies_.insert(proxy)) return -1;
    proxy->addObserver(this);
    return 0;
}

int Subscriber::unsubscribe(const ORB_object& object) {
    ORB_proxy* proxy = object.get();
    if (proxy == nullptr) return -1;
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Marks the height of the error stack: with 2 messages before and 3 after the fetch,
    // removeFrom(2) drops the new one and keeps the caller's 2.
    const int before = errors.count();
    proxy->fetched();
    if (errors.count() > before) errors.removeFrom(before);
    if (!proxies_.remove(proxy)) return -1;
    proxy->removeObserver(this);
    return 0;
}

SwitchSubscriber::~SwitchSubscriber() {
    switchRegistry().remove(this);
}

void SwitchSubscriber::subscribeSwitch() {
    switchRegistry().append(this);
}

void SwitchSubscriber::notifySwitch(ServerConnection* connection, UseCounted& implementation) {
    Pin pin(implementation);
    QZList<SwitchSubscriber>& registry = switchRegistry();
    // The count is read again on each pass, so a subscriber that switched appends to the registry
    // is called in this same round.
    for (int i = 0; i < registry.count(); ++i) registry[i]->switched(connection);
}

const QZList<SwitchSubscriber>& SwitchSubscriber::registry() {
    return switchRegistry();
}
