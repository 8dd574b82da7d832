// Versionable_proxy: the base of every repository object that has versions (module
// versable): configurations, phases, systems, files, groups and custom files. It ties the
// object to its version list (VersionList_proxy), whose members are the object's versions
// (Version_proxy, whose object() is this one), refuses to remove an object that still has
// versions, and removes or freezes one version on behalf of the owners' remove operations.
//
// It adds no column and nothing to writing, reading or forgetting a row, to setting up a new
// object or to passing rights: each concrete class declares its column "c_versionl", composes
// those from its other parts and creates its version list in its own create. destroy is the
// versionable's part of a removal; the concrete class deletes its row after it.
//
// Versions are removed inside the caller's repository transaction: the version (while it is
// working) and the version list are locked for writing with the reason "removal" until the
// transaction ends, and a progress line goes to the messenger. One thread.
//
// Failures are raised with module versable at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "repository/ControlledList.h"
#include "repository/Version.h"
#include "repository/VersionList.h"
#include "repository/Versionable.h"
#include "repository/Versionable_operations.h"
#include "repository/core/ControlledObject_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;
struct ORB_ClassInfo;

class Versionable_proxy : public virtual ControlledObject_proxy, public virtual Versionable_operations {
public:
    ~Versionable_proxy() override;

    const std::type_info& typeId() const override { return typeid(Versionable_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The object's version list: a null handle here; every concrete class answers its own.
    VersionList versionList() override;
    // The members of the version list; empty without a list.
    ORB_Sequence<Version> versions() override;
    // The controlled list that holds the object (a configuration's is its project's
    // configuration list), null when none.
    virtual ControlledList ownerList() = 0;

    // Removes the version list and the object's entry in its owner's list: 0, or -1 with
    // nothing removed when versions are left. Each failure is closed by 112157 with the
    // object's identifier: versions are left (after 112206), the version list is missing or
    // its destruction failed, the owner's list refused the removal.
    int destroy() override;
    // Removes version of this object when it may go (Version_proxy::isRemovable): locked,
    // reported with 118001, taken out of the version list and destroyed. A version that stays
    // is left (0), or, with freezeWhenKept and a working status, frozen with the text of
    // message 112113 (freeze's result). -1 after 112157 with the version, which closes a null
    // version (after 112173), the version of another object (after 112210 with the object's
    // identifier), a failed lock of the working version or of the list, no version list, and
    // the list's removal or the version's destruction failed.
    int removeVersion(const Version& version, int freezeWhenKept);

protected:
    // Nothing stored yet (the classes below name the identity).
    Versionable_proxy() = default;
    // An existing object, not yet fetched.
    explicit Versionable_proxy(const OBID& id);
    // The object of a result row; with readNow the controlled object's part is read from it.
    Versionable_proxy(const DatabaseObject& row, int readNow);
    // A new object of class info in the owner's tables.
    Versionable_proxy(const ORB_ClassInfo& info, const TableOwner& owner);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "versable";
    static constexpr int kLineVersionsLeft = 120;  // 112206: versions are left
    static constexpr int kLineVersionsLeftClosed = 121;  // 112157 after kLineVersionsLeft
    static constexpr int kLineListNotDestroyed = 127;  // 112157: the version list missing or kept
    static constexpr int kLineNotRemovedFromOwner = 133;  // 112157: the owner's list refused
    static constexpr int kLineNullVersion = 150;  // 112173: a null version
    static constexpr int kLineNullVersionClosed = 151;  // 112157 after kLineNullVersion
    static constexpr int kLineOtherObject = 156;  // 112210: the version of another object
    static constexpr int kLineOtherObjectClosed = 157;  // 112157 after kLineOtherObject
    static constexpr int kLineVersionNotLocked = 170;  // 112157: locking the working version
    static constexpr int kLineNoList = 180;  // 112157: no version list
    static constexpr int kLineListNotLocked = 182;  // 112157: locking the list
    static constexpr int kLineVersionNotRemoved = 188;  // 112157: the removal or the destruction
};
