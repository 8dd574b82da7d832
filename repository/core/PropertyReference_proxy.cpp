// Property references of system versions (module propref). See
// repository/core/PropertyReference_proxy.h.
#include "repository/core/PropertyReference_proxy.h"

#include "base/Date.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/Corporate.h"
#include "repository/SystemVersion_operations.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SplitList.h"

namespace {

// Holds a reference's name, type and system version, and answers project, system, corporate and
// security level by following that version. The accessors call ensureLoaded() first, so a proxy is
// filled on demand and a failed load gives an empty answer. To pick properties, refProperties()
// turns one property's text into names and selectProperties() looks these up in another object.
// nameKey() and typeKey() hand out the key fields themselves to the list's index.
constexpr char kRefPropertiesName[] = "refProperties";
constexpr char kAllProperties[] = "*";

}  // namespace

// This class is abstract, so the initializers of the virtual bases named here do not run: the
// constructor of each concrete kind has to initialize those bases itself. readRow() called from
// this body cannot reach a kind's override, so a kind reads its own further columns in its own
// constructor.
PropertyReference_proxy::PropertyReference_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), name_(this), type_(this) {
    if (read != 0) readRow(row);
}

PropertyReference_proxy::PropertyReference_proxy(const String& name, const String& type,
                                                 const SystemVersion& systemVersion, const ORB_ClassInfo& cls,
                                                 const TableOwner& owner)
    : RepositoryObject_proxy(cls, owner), name_(this, name), type_(this, type), systemVersion_(systemVersion) {}

PropertyReference_proxy::~PropertyReference_proxy() = default;

// name_ and type_ keep their text and only their index entries become stale; the system version
// handle is dropped.
void PropertyReference_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    systemVersion_ = SystemVersion();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

int PropertyReference_proxy::create() {
    // A name of exactly 80 characters passes, one of 81 is refused. Returning before the base's
    // create() keeps a refused reference out of the database.
    if (name().length() > kMaxNameLength) {
        raiseServerError(kMessageNameTooLong, kModule, kLineNameTooLong);
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << objectHandle(this);
        return -1;
    }
    return ControlledObject_proxy::create();
}

int PropertyReference_proxy::destroy() {
    // Narrows the result to two values: -1 stays -1, and whatever else the base returns becomes 0.
    return ControlledObject_proxy::destroy() == -1 ? -1 : 0;
}

String PropertyReference_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

String PropertyReference_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : String();
}

SystemVersion PropertyReference_proxy::systemVersion() {
    return ensureLoaded() == 0 ? systemVersion_ : SystemVersion();
}

Project PropertyReference_proxy::project() {
    const SystemVersion version = systemVersion();
    return version.isNull() ? Project() : partOf<SystemVersion_operations>(version)->project();
}

System PropertyReference_proxy::system() {
    const SystemVersion version = systemVersion();
    return version.isNull() ? System() : partOf<SystemVersion_operations>(version)->system();
}

Corporate PropertyReference_proxy::corporate() {
    const SystemVersion version = systemVersion();
    return version.isNull() ? Corporate() : partOf<RepositoryObject_proxy>(version)->corporate();
}

// A reference has no level of its own: the answer comes in two steps, from the system version to
// its system.
SecurityLevel PropertyReference_proxy::securityLevel() {
    const System owner = system();
    return owner.isNull() ? SecurityLevel() : partOf<Controlled_proxy>(owner)->securityLevel();
}

ORB_Sequence<PropertyValue> PropertyReference_proxy::referredProperties(const ConfigVersion&) {
    return ORB_Sequence<PropertyValue>();
}

Date PropertyReference_proxy::referredUpdateTime(const ConfigVersion&) {
    return Date(0);
}

ORB_Sequence<String> PropertyReference_proxy::refProperties() {
    ORB_Sequence<String> names;
    const PropertyValue listed = findProperty(String(kRefPropertiesName));
    if (listed.isNull()) return names;
    splitList(listed.get()->value(), names);
    return names;
}

ORB_Sequence<PropertyValue> PropertyReference_proxy::selectProperties(const PropertyObject& object) {
    ORB_Sequence<PropertyValue> selected;
    if (object.isNull()) return selected;
    const ORB_Sequence<String> names = refProperties();
    for (int32_t i = 0; i < names.length; ++i) {
        // The object's whole list replaces what was collected so far, so names listed before the
        // "*" do not appear twice. For "a b *" the finds for a and b are dropped.
        if (names[i] == String(kAllProperties)) return object.get()->properties();
        const PropertyValue found = object.get()->findProperty(names[i]);
        // A name the object lacks is skipped without a message, while a name listed twice is added
        // twice. With two values collected, the next goes to index 2.
        if (!found.isNull()) *selected.at(selected.length, 1) = found;
    }
    return selected;
}

KeyedValue<String>* PropertyReference_proxy::nameKey(const PropertyReference& ref) {
    if (ref.isNull()) return nullptr;
    PropertyReference_proxy* proxy = ref.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    // Points into the proxy, so it is valid only while the proxy lives.
    return &proxy->name_;
}

KeyedValue<String>* PropertyReference_proxy::typeKey(const PropertyReference& ref) {
    if (ref.isNull()) return nullptr;
    PropertyReference_proxy* proxy = ref.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->type_;
}

// The row code generated from the description (repository/generated/PropertyReference.orb).
#include "repository/rows/PropertyReference_row.inc"
