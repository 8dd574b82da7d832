// VersionList_proxy: the base of the version lists, one per versioned object (configuration,
// phase, system, file, group and custom file version lists). A version list is a controlled
// list whose owner is its versioned object (Versionable_proxy): it lives in the owner's tables,
// takes the owner's corporate and security level, and its new-member rights pass to every
// version that joins it. The concrete lists keep their versions in indexes keyed by version
// number (and configuration) through Version_proxy::versionNumberKey, read them with the
// list's row and answer versions() and their look-ups from them; they take a leaving version
// out in their removeMember, after the list's own check.
//
// Its controlled list part is an ordinary base, so that a new list's owner is the one this
// class is given whichever class is the most derived. It raises no message of its own.
#pragma once

#include "repository/Version.h"
#include "repository/VersionList_operations.h"
#include "repository/Versionable.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
struct ORB_ClassInfo;

class VersionList_proxy : public ControlledList_proxy, public virtual VersionList_operations {
public:
    ~VersionList_proxy() override;

    const std::type_info& typeId() const override { return typeid(VersionList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The text of versionListFullName for the versioned object.
    String fullName() override;
    // The versioned object: the list's owner narrowed, null when the owner is not versionable
    // or the list cannot be loaded.
    Versionable versionable() override;
    // The versions in the list: none here; every concrete list answers its own.
    ORB_Sequence<Version> versions() override;

    // Message 112068 with the versioned object.
    static FullName versionListFullName(const Versionable& object);

protected:
    // An existing list, not yet fetched.
    explicit VersionList_proxy(const OBID& id);
    // The list of a result row; with readNow the controlled list's part is read from it.
    VersionList_proxy(const DatabaseObject& row, int readNow);
    // A new list of class info owned by object, in the object's tables.
    VersionList_proxy(const ORB_ClassInfo& info, const Versionable& object);
};
