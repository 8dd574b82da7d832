// SystemVersionPropertyReferences: the property references of a system version (module
// systemv). A property reference is a named entry of the version that points at the
// properties of something else: an item as a versionable object declares it (an item
// property reference) or a file (a file property reference). Within one version at most one
// reference of each (name, type) pair exists; the version's property reference list
// (repository/core/PropertyReferenceList_proxy.h) holds them.
//
// None of the operations opens a transaction level: their changes join the caller's
// transaction, and no later failure undoes an earlier step (a reference made by copy stays
// listed when it cannot take over the properties).
//
// Failures are raised with module systemv at the lines of the kLine constants below: 112172
// (create: the name and type are taken), 112133 (after each failed step of a creation: the
// text of the new reference's full name, 112030 for an item reference, 112021 for a file
// reference), 112132 (copy: no reference was made, or it did not take over the properties;
// the source reference, the version), 112155 (remove: the list's removal or the destruction
// failed; the reference, the version).
// A null handle argument gets 112173 with its class name first, then the operation's closing
// message naming "?" (the text "?" for 112133).
#pragma once

#include "base/String.h"
#include "repository/File.h"
#include "repository/FilePropertyReference.h"
#include "repository/Item.h"
#include "repository/ItemPropertyReference.h"
#include "repository/PropertyReference.h"
#include "repository/RepositoryObject.h"
#include "repository/Versionable.h"

class PropertyReferenceList_proxy;
class SystemVersion_proxy;

class SystemVersionPropertyReferences {
public:
    // The property references of version, which outlives the object.
    explicit SystemVersionPropertyReferences(SystemVersion_proxy& version) : version_(version) {}

    // A new reference of name and type to item as object declares it, stored and in the
    // list; null after the modify check's messages, or after 112133.
    ItemPropertyReference createItemPropRef(const String& name, const String& type, const Versionable& object,
                                            const Item& item);
    // A new reference of name and type to file, stored and in the list; null as above.
    FilePropertyReference createFilePropRef(const String& name, const String& type, const File& file);
    // This version's reference of obj's name and type: the one there is, unchanged, or a new
    // one like obj with obj's properties; null after 112132.
    PropertyReference copy(const PropertyReference& obj);
    // obj out of the list, then destroyed: 0, or -1 after the modify check's messages or
    // after 112155.
    int remove(const PropertyReference& obj);
    // The reference of exactly that name and type, after the list's read check; null when
    // none or when the row cannot be loaded.
    PropertyReference find(const String& name, const String& type);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineExists = 3305;  // 112172: the name and type are taken
    static constexpr int kLineNotCreated = 3310;  // 112133: a step of the creation failed
    static constexpr int kLineNotCopied = 3320;  // 112132: copy failed
    static constexpr int kLineNotRemoved = 3330;  // 112155: remove failed

    // The checks and steps common to both creations, fullName the text the messages name:
    // reference stored and in the list, or null after its messages.
    PropertyReference store(const String& name, const String& type, const PropertyReference& reference,
                            const String& fullName);
    // Pushes 112133 with the text: a null reference.
    PropertyReference notCreated(const String& fullName);
    // Pushes message naming object and the version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);

    SystemVersion_proxy& version_;
};
