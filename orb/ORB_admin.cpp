// The ORB's administration: object dictionary, class registry, implementation directory and
// the well-known broker and name server.
#include "orb/ORB_admin.h"

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "orb/AddrDescriptor.h"
#include "orb/NameServiceRequest.h"
#include "orb/ORB_Scheduler.h"
#include "orb/RemoteImp.h"
#include "orb/RemoteSeam.h"
#include "orb/RequestQueue.h"
#include "orb/TransportSeam.h"

#include <vector>

namespace {

// Made by instance() and deleted by destroy(). existing() and findProxy read it without making
// one.
ORB_admin* singleton = nullptr;

// The broker's implementation as this process describes it when the ORB opens.
constexpr char kBrokerProtocol[] = "udp";
// Linger, report, probe delay and probe time-out are in seconds, the units listed in
// orb/ORB_Parameters.h.
constexpr long kBrokerLinger = 1;
constexpr long kBrokerReport = -1;
constexpr int kBrokerProbeMinSamples = 4;
constexpr int kBrokerProbeWindow = 10;
constexpr long kBrokerProbeMaxDelay = 5;
constexpr long kBrokerProbeTimeout = 10;

// Name of this file in internal-error messages.
constexpr char kAdminModule[] = "orb_admin";

OBID& brokerIdStorage() {
    // Kept outside ORB_admin, so the references given out by brokerId() stay valid after
    // destroy(). bindBroker writes the value.
    static OBID id;
    return id;
}

OBID& nameServerIdStorage() {
    static OBID id;
    return id;
}

// The text of a setting, empty when it is not set.
String settingText(const char* key) {
    ZQVar* variable = ZQUBEnvironment::instance()->getVar(key);
    return variable == nullptr ? String() : variable->value();
}

// The other implementations are described by the broker itself, which cannot be asked before it is
// known. Its own description is therefore put together from constants, and only the identifier
// comes from the configuration.
ImpDescriptor brokerDescriptor(const OBID& broker) {
    ImpDescriptor descriptor;
    descriptor.implemId = broker.implemId;
    descriptor.name = ORB_admin::kBrokerService;
    descriptor.host = kLocalHostName;
    descriptor.protocol = kBrokerProtocol;
    descriptor.policy = kPolicyBroker;
    descriptor.linger = kBrokerLinger;
    descriptor.report = kBrokerReport;
    descriptor.maxInstances = 0;
    descriptor.maxClients = 0;
    descriptor.probeMinSamples = kBrokerProbeMinSamples;
    descriptor.probeWindow = kBrokerProbeWindow;
    descriptor.probeMaxDelay = kBrokerProbeMaxDelay;
    descriptor.probeTimeout = kBrokerProbeTimeout;
    descriptor.flags = 0;
    return descriptor;
}

// The registry entries of the ORB's own classes, made once.
std::vector<BindingDef>& ownBindings() {
    // fillRegistry stores pointers to these elements, so the vector must not grow or be reordered
    // once it is made. Being static, it also outlives an ORB_admin: a factory changed by
    // setFactory is still in place when a later one fills its registry.
    static std::vector<BindingDef> bindings = [] {
        size_t count = 0;
        const ORB_ClassRegistration* table = ORB_object::registrations(&count);
        std::vector<BindingDef> made;
        for (size_t i = 0; i < count; ++i) {
            // The link is null because these entries are registered from the vector and are not
            // part of the ORB_classList chain.
            made.push_back(BindingDef{table[i].factory, table[i].descriptor, table[i].type, nullptr});
        }
        return made;
    }();
    return bindings;
}

uint32_t hashImplemId(const unsigned long& id) {
    return hashUnsignedLong(id);
}

uint32_t hashClassName(const String& name) {
    return name.hash();
}

void deleteAll(Dictionary<unsigned long, Implementation>& imps) {
    imps.clear(kDeleteValuesMode);
}

}  // namespace

ORB_admin::ORB_admin()
    : classes_(&hashClassName), localImps_(&hashImplemId), remoteImps_(&hashImplemId) {
    // When the program has already made a scheduler, scheduler_ stays null. The ORB then uses that
    // one through ORB_Scheduler::current() and does not delete it.
    if (ORB_Scheduler::current() == nullptr) scheduler_.reset(new ORB_Scheduler);
}

ORB_admin::~ORB_admin() {
    // The two handles are dropped before the walk, so that the ORB's own references no longer
    // count when it looks for proxies nobody holds.
    broker_ = nullptr;
    nameServer_ = nullptr;
    // Proxies nobody holds any more would outlive the dictionary unowned.
    std::vector<ORB_proxy*> orphans;
    HashTableIter walk(objects_);
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        auto* proxy = static_cast<ORB_proxy*>(entry);
        // Only gathered here and deleted after the walk, so that nothing a proxy's destructor does
        // to the table can disturb the iterator. Proxies that are still referenced are left to
        // their holders.
        if (proxy->referenceCount() == 0) orphans.push_back(proxy);
    }
    for (ORB_proxy* proxy : orphans) delete proxy;
    // Both dictionaries own what they still hold. A local implementation that must survive has to
    // be taken out with removeLocalImplementation first.
    deleteAll(localImps_);
    deleteAll(remoteImps_);
}

ORB_admin* ORB_admin::instance() {
    // This only constructs the object. Until open() has run there is no broker and no filled
    // registry, and the remote side and transport are null unless they were installed.
    if (singleton == nullptr) singleton = new ORB_admin;
    return singleton;
}

ORB_admin* ORB_admin::existing() {
    return singleton;
}

void ORB_admin::destroy() {
    // The pointer is cleared only after the delete, so code that calls instance() during the
    // destructor gets the object being destroyed and does not start a second one.
    delete singleton;
    singleton = nullptr;
}

int ORB_admin::open() {
    // The ORB's own remote side and client transport, unless others were installed.
    if (remote_ == nullptr) remote_ = &RemoteImp::remoteSeam();
    // Both seams must be set before bindBroker, whose addImplementation makes the broker's
    // implementation through remote_.
    if (transport_ == nullptr) transport_ = &RequestQueue::standard();
    fillRegistry();
    return bindBroker();
}

void ORB_admin::fillRegistry() {
    // The classes linked into the program go in first. One of the ORB's own classes is added only
    // when its name is still free, so a program's entry for the same class name takes precedence.
    for (BindingDef* node = ORB_classList(); node != nullptr; node = node->next) {
        classes_.insert(node->descriptor->className, node);
    }
    for (BindingDef& own : ownBindings()) {
        if (classes_.lookup(own.descriptor->className) == nullptr) {
            classes_.insert(own.descriptor->className, &own);
        }
    }
}

// Two class names are at work: the descriptor's says which type the caller wants, the identifier's
// which class the object has. Asked for class A with an identifier of class B, this makes a B
// proxy when B is registered and an A proxy otherwise, then casts it to A. The result is a bare
// pointer that the caller must treat as the descriptor's type. A nil identifier gives null without
// a message.
void* ORB_admin::findOrCreateProxy(const ORB_ClassInfo& descriptor, const OBID& id) {
    if (id.isNil()) return nullptr;
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Looked up before the proxy, because the final cast needs entry->type. An unregistered class
    // therefore fails even when a proxy for the identifier already exists.
    const BindingDef* entry = classes_.lookup(descriptor.className);
    if (entry == nullptr) {
        errors.add(ERROR, 120044) << descriptor.name;
        errors.add(ERROR, 120043) << id.asString();
        return nullptr;
    }
    ORB_proxy* proxy = objects_.lookup(id);
    if (proxy == nullptr) {
        const BindingDef* maker = classes_.lookup(id.className);
        proxy = (maker != nullptr ? maker : entry)->create(id);
        if (proxy == nullptr) return nullptr;
    }
    return proxy->castTo(*entry->type);
}

ORB_proxy* ORB_admin::findProxy(const OBID& id) {
    // Uses the pointer directly, since instance() would make an ORB_admin just to answer that it
    // has no proxy.
    return singleton == nullptr ? nullptr : singleton->objects_.lookup(id);
}

BindingDef* ORB_admin::bindingFor(const String& className) const {
    return classes_.lookup(className);
}

ORB_Factory ORB_admin::setFactory(const ORB_ClassInfo& descriptor, ORB_Factory factory) {
    BindingDef* entry = classes_.lookup(descriptor.className);
    if (entry == nullptr) {
        ExceptionHandler::instance().add(ERROR, 120032);
        return nullptr;
    }
    ORB_Factory previous = entry->factory;
    // The registry entry itself is changed, so the new factory serves proxies made from now on;
    // those already in objects_ stay as they are. The former factory is returned so that the
    // caller can put it back.
    entry->factory = factory;
    return previous;
}

Implementation* ORB_admin::addImplementation(const ImpDescriptor& descriptor) {
    ORB_RemoteSeam::RemoteKind kind;
    // The activation policy decides which kind of remote object is made; shared and externally
    // started servers are treated alike. Any policy not listed gives ERROR 120012 and null, and
    // nothing is entered.
    switch (descriptor.policy) {
        case kPolicyShared:
        case kPolicyExternal:
            kind = ORB_RemoteSeam::kShared;
            break;
        case kPolicyUnshared:
            kind = ORB_RemoteSeam::kObject;
            break;
        case kPolicyBroker:
            kind = ORB_RemoteSeam::kBroker;
            break;
        default:  // per method, or no policy at all
            ExceptionHandler::instance().add(ERROR, 120012);
            return nullptr;
    }
    ORB_RemoteSeam* seam = seamFor(__LINE__);
    if (seam == nullptr) return nullptr;
    Implementation* implementation = seam->makeRemote(kind, descriptor);
    // From here on remoteImps_ owns the object. Callers must not delete it, and their pointer goes
    // stale once removeImplementation, discard or the destructor has deleted it.
    if (implementation != nullptr) remoteImps_.insert(descriptor.implemId, implementation);
    return implementation;
}

// Covers only the implementations this process knows as remote. A local one with the same
// identifier is not touched and does not prevent the errors.
int ORB_admin::removeImplementation(implemId_t id) {
    Implementation* implementation = remoteImps_.lookup(id);
    if (implementation == nullptr) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(ERROR, 120070) << implementationNumber(id) << implementationVersion(id);
        errors.add(ERROR, 120033);
        return -1;
    }
    // The key goes first, so the dictionary does not hold a pointer to a deleted object at any
    // moment.
    remoteImps_.removeKey(id);
    delete implementation;
    return 0;
}

void ORB_admin::enterLocalImplementation(Implementation* implementation) {
    localImps_.insert(implementation->implemId(), implementation);
}

// Unlike removeImplementation, this hands the object back undeleted, and the caller owns it from
// then on. An unknown identifier gives null without a message.
Implementation* ORB_admin::removeLocalImplementation(implemId_t id) {
    Implementation* implementation = localImps_.lookup(id);
    if (implementation != nullptr) localImps_.removeKey(id);
    return implementation;
}

Implementation* ORB_admin::implementationFor(const OBID& id) {
    // A local implementation wins over a remote one with the same identifier, and finding it costs
    // no call to the broker.
    if (Implementation* local = localImps_.lookup(id.implemId)) return local;
    return remoteEntryFor(id.implemId);
}

LocalImp* ORB_admin::localImplementationFor(const OBID& id) {
    // Looks only in the local dictionary: a miss is a normal answer, with no broker call and no
    // message.
    Implementation* local = localImps_.lookup(id.implemId);
    return local == nullptr ? nullptr : local->local();
}

RemoteImp* ORB_admin::remoteImplementationFor(const OBID& id) {
    // Passes over localImps_ on purpose of its result: connectionFor needs a remote implementation
    // even when this process serves the target itself.
    Implementation* remote = remoteEntryFor(id.implemId);
    return remote == nullptr ? nullptr : remote->remote();
}

Implementation* ORB_admin::remoteEntryFor(implemId_t id) {
    // Answers found before are reused without asking the broker. A failed lookup is not
    // remembered, so the next one for the same identifier asks again.
    if (Implementation* known = remoteImps_.lookup(id)) return known;
    ORB_RemoteSeam* seam = seamFor(__LINE__);
    if (seam == nullptr) return nullptr;
    // broker_ is null until bindBroker has set it, and there is then no proxy to call.
    if (!broker_.isNull()) broker_.get()->fetched();
    ImpDescriptor descriptor;
    if (seam->getImpById(broker_, id, descriptor) < 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(ERROR, 120071) << implementationNumber(id) << implementationVersion(id);
        errors.add(ERROR, 120033);
        return nullptr;
    }
    return addImplementation(descriptor);
}

Implementation* ORB_admin::implementationByName(const String& service) {
    Implementation* found = findByName(remoteImps_, service);
    if (found == nullptr) found = findByName(localImps_, service);
    ORB_RemoteSeam* seam = seamFor(__LINE__);
    if (seam == nullptr) return nullptr;
    ImpDescriptor descriptor;
    // The broker is asked even when a known implementation has the name, because the name may
    // meanwhile belong to another server. If the broker does not confirm it, the known entry is
    // deleted as well, and pointers to it go stale.
    if (seam->getImpByName(broker_, service, descriptor) < 0) {
        if (found != nullptr) discard(found);
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(ERROR, 120072) << service;
        errors.add(ERROR, 120033);
        return nullptr;
    }
    if (found == nullptr) return addImplementation(descriptor);
    // The host counts only when the description fixes it. With the same identifier and policy, a
    // known entry on host "a" is kept when the broker says "b" without fixing it, and replaced
    // when "b" is fixed.
    const bool sameServer = found->implemId() == descriptor.implemId &&
                            found->policy() == descriptor.policy &&
                            (!descriptor.hostFixed() || found->host() == descriptor.host);
    if (sameServer) return found;
    discard(found);
    return addImplementation(descriptor);
}

int ORB_admin::getAddrFor(const String& host, const OBID& obj, methId_t meth,
                          const String& proto, AddrDescriptor& out) {
    ORB_RemoteSeam* seam = seamFor(__LINE__);
    if (seam == nullptr) return -1;
    const AddrBook book(host, brokerId());
    return seam->getAddrFor(book, obj, meth, proto, out);
}

ServerConnection* ORB_admin::connectionFor(const OBID& target, methId_t method,
                                           const String& host) {
    // A plain lookup that makes no proxy: a target without one is fine. A proxy marked deleted
    // ends the call here, before the broker or a server is contacted.
    ORB_proxy* known = objects_.lookup(target);
    if (known != nullptr && known->stateWord() == ORB_proxy::kDeleted) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        errors.add(ERROR, 120064) << target.asString();
        errors.add(ERROR, 120015) << target.asString();
        return nullptr;
    }
    RemoteImp* implementation = remoteImplementationFor(target);
    if (implementation == nullptr) return nullptr;
    if (transport_ == nullptr) {
        ExceptionHandler::instance().add(INTERNAL, 120017) << kAdminModule << __LINE__;
        return nullptr;
    }
    return transport_->connection(*implementation, target, method, host);
}

int ORB_admin::resolveName(const String& service, const String& name, String& result) {
    return NameServiceRequest::resolve(service, name, result);
}

int ORB_admin::bindBroker() {
    OBID& broker = brokerIdStorage();
    if (broker.fromString(settingText(kBrokerIdKey)) != 0) {
        ExceptionHandler::instance().add(FATAL, 120019);
        return -1;
    }
    // Entered before broker_ is set, so that a search for the broker's identifier finds this entry
    // and does not have to ask the broker about itself.
    addImplementation(brokerDescriptor(broker));
    broker_ = broker;
    return 0;
}

ORB_object ORB_admin::nameServer() {
    // Read on first use and not in open(). A setting that does not read gives the nil identifier,
    // where bindBroker pushes a FATAL error. As long as nameServer_ stays null, each call reads
    // the setting again.
    if (nameServer_.isNull()) {
        OBID& id = nameServerIdStorage();
        if (id.fromString(settingText(kNameServerIdKey)) != 0) id = OBID::nil();
        nameServer_ = id;
    }
    return nameServer_;
}

const OBID& ORB_admin::brokerId() {
    return brokerIdStorage();
}

const OBID& ORB_admin::nameServerId() {
    // Filled in by nameServer(); before its first call this is still the default-constructed
    // identifier.
    return nameServerIdStorage();
}

ORB_Scheduler* ORB_admin::scheduler() const {
    return scheduler_ != nullptr ? scheduler_.get() : ORB_Scheduler::current();
}

ORB_RemoteSeam* ORB_admin::seamFor(int line) const {
    // The caller passes its own __LINE__, so the message points to the method that needed the
    // remote side and not to this helper.
    if (remote_ == nullptr) ExceptionHandler::instance().add(INTERNAL, 120017) << kAdminModule << line;
    return remote_;
}

Implementation* ORB_admin::findByName(const Dictionary<unsigned long, Implementation>& imps,
                                      const String& service) {
    // The dictionaries are keyed by identifier, so a name needs a walk over the entries. If two
    // share the name, the first one met is the answer.
    DictIter<unsigned long, Implementation> walk(imps);
    for (auto* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (entry->value->name() == service) return entry->value;
    }
    return nullptr;
}

void ORB_admin::discard(Implementation* implementation) {
    const implemId_t id = implementation->implemId();
    // Both dictionaries may hold the same identifier for different objects. Comparing the pointers
    // removes only the entry for this object and leaves the other in place.
    if (remoteImps_.lookup(id) == implementation) remoteImps_.removeKey(id);
    if (localImps_.lookup(id) == implementation) localImps_.removeKey(id);
    delete implementation;
}
