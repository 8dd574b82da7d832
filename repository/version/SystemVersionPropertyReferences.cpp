// The property references of a system version (module systemv). See
// repository/version/SystemVersionPropertyReferences.h.
#include "repository/version/SystemVersionPropertyReferences.h"

#include "message/Messages112.h"
#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/VersionNameTexts.h"

namespace {

// Creates, copies, finds and removes the named references that a system version holds to items and
// files. Both creation methods build a reference of their kind and hand it to store, which checks
// the modify right and the name, writes the row and enters it in the version's list. The copy
// operation goes through find and the same creation methods, so a copied reference passes the same
// checks. The list is asked for only after the version has been loaded, and a failure is reported
// on the error stack and answered with a null handle or -1.
template <class Handle>
PropertyReference asReference(const Handle& handle) {
    return widened<PropertyReference>(handle);
}

}  // namespace

ItemPropertyReference SystemVersionPropertyReferences::createItemPropRef(const String& name, const String& type,
                                                                         const Versionable& object, const Item& item) {
    // The test stops at the first null argument, so when both are null only object gets its own
    // message before the closing one with "?".
    if (refusedNull(object) || refusedNull(item)) {
        notCreated(String(kUnknown));
        return ItemPropertyReference();
    }
    // The text is composed from the arguments beforehand, because store needs it for its messages
    // even when the reference never gets stored.
    const String text = ItemPropertyReference_proxy::fullName(item, object, SystemVersion(&version_));
    const ItemPropertyReference made(
        new ItemPropertyReference_proxy(name, type, SystemVersion(&version_), object, item));
    // The answer of store only tells success from failure; made is the same object under its own
    // type, which the caller needs.
    return store(name, type, asReference(made), text).isNull() ? ItemPropertyReference() : made;
}

FilePropertyReference SystemVersionPropertyReferences::createFilePropRef(const String& name, const String& type,
                                                                         const File& file) {
    if (refusedNull(file)) {
        notCreated(String(kUnknown));
        return FilePropertyReference();
    }
    FullName text(kMessageReferenceText);
    text << objectHandle(file.get()) << objectHandle(&version_);
    const FilePropertyReference made(new FilePropertyReference_proxy(name, type, SystemVersion(&version_), file));
    return store(name, type, asReference(made), text.text()).isNull() ? FilePropertyReference() : made;
}

// The new reference is built before the checks but stored only after them: a refusal leaves
// nothing behind.
PropertyReference SystemVersionPropertyReferences::store(const String& name, const String& type,
                                                         const PropertyReference& reference, const String& fullName) {
    // These checks leave their own messages, so no creation message is added here.
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return PropertyReference();
    // The name is tested before anything is written, since nothing in this class takes a created
    // row back.
    if (!find(name, type).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineExists);
        return notCreated(fullName);
    }
    PropertyReferenceList_proxy* list = loadedProxy(version_.propertyReferenceList());
    // The order keeps the steps apart: without a list no row is created, and only a reference
    // whose row was created is entered in the list.
    if (list == nullptr || reference.get()->create() != 0 || list->insert(reference) != 0) return notCreated(fullName);
    return reference;
}

PropertyReference SystemVersionPropertyReferences::notCreated(const String& fullName) {
    raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName;
    return PropertyReference();
}

// The fixed -1 lets remove return this call directly; copy ignores it and answers a null
// reference.
int SystemVersionPropertyReferences::closing(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

// Only the creation checks the modify right. An object that is neither kind of reference
// makes none.
PropertyReference SystemVersionPropertyReferences::copy(const PropertyReference& obj) {
    if (version_.ensureLoaded() != 0) return PropertyReference();
    if (refusedNull(obj)) {
        closing(kMessageNotCopied, kLineNotCopied, RepositoryObject());
        return PropertyReference();
    }
    PropertyReference_proxy* source = loadedProxy(obj);
    const String name = source->name();
    const String type = source->type();
    const PropertyReference existing = find(name, type);
    if (!existing.isNull()) return existing;
    PropertyReference made;
    // Narrowing gives null for an object of another class, so the item kind is tried first and the
    // file kind only after it failed.
    const ItemPropertyReference itemReference = ORB_narrow<ItemPropertyReference>(ORB_object(source));
    if (!itemReference.isNull()) {
        made = asReference(createItemPropRef(name, type, itemReference.get()->referredObject(),
                                             itemReference.get()->referredItem()));
    } else {
        const FilePropertyReference fileReference = ORB_narrow<FilePropertyReference>(ORB_object(source));
        if (!fileReference.isNull()) made = asReference(createFilePropRef(name, type, fileReference.get()->file()));
    }
    // made is null when the creation was refused or when obj was of neither kind; that has to be
    // tested before made is used to take over the properties.
    if (made.isNull() || made.get()->copyProperties(PropertyObject(source)) != 0) {
        closing(kMessageNotCopied, kLineNotCopied, objectHandle(source));
        return PropertyReference();
    }
    return made;
}

// A reference the list does not hold is not destroyed.
int SystemVersionPropertyReferences::remove(const PropertyReference& obj) {
    if (refusedNull(obj)) return closing(kMessageLinkNotRemoved, kLineNotRemoved, RepositoryObject());
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    // The proxy is fetched before the list lets go of the reference, because it is still needed
    // for the destruction and for naming the reference in the message.
    PropertyReference_proxy* removed = loadedProxy(obj);
    PropertyReferenceList_proxy* list = loadedProxy(version_.propertyReferenceList());
    if (list == nullptr || list->remove(obj) != 0 || removed->destroy() != 0) {
        return closing(kMessageLinkNotRemoved, kLineNotRemoved, objectHandle(removed));
    }
    return 0;
}

// A null answer can mean no such entry as well as no readable list. In store and copy the version
// has been loaded before they ask, so a failed load ends them earlier.
PropertyReference SystemVersionPropertyReferences::find(const String& name, const String& type) {
    if (version_.ensureLoaded() != 0) return PropertyReference();
    PropertyReferenceList_proxy* list = loadedProxy(version_.propertyReferenceList());
    return list == nullptr ? PropertyReference() : list->find(name, type);
}
